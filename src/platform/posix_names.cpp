// Names in folders: where a chain of symbolic links ends and who made its links, which names two
// paths stand for, the names a folder holds, and storing a folder's names on the disk.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <utility>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/system.h"

namespace quorvelin::platform {

namespace {

FileError error_of(std::string path, int code) {
  return {std::move(path), error_reason(code)};
}

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// The name a symbolic link at path points to, as a path: a relative target counts from the
// link's folder. link_size is the link's length as lstat tells it.
std::optional<FileError> link_target(const std::string& path, off_t link_size, std::string& next) {
  std::string link(static_cast<std::size_t>(std::max<off_t>(link_size, 0)) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return last_error(path);
    if (static_cast<std::size_t>(n) < link.size()) {
      link.resize(static_cast<std::size_t>(n));
      break;
    }
    link.resize(link.size() * 2);
  }
  if (!link.empty() && link.front() == '/') {
    next = std::move(link);
  } else {
    const std::size_t slash = path.rfind('/');
    next = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + link;
  }
  return std::nullopt;
}

// The folder a name is in: "." for a bare name.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<FileError> final_target(const std::string& path, std::string& target) {
  std::string current = path;
  for (int i = 0; i <= kMaxLinks; ++i) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = std::move(current);
      return std::nullopt;
    }
    if (auto error = link_target(current, st.st_size, current)) return error;
  }
  return error_of(path, ELOOP);
}

bool foreign_link(const std::string& path) {
  const uid_t self = ::geteuid();
  std::string current = path;
  for (int i = 0; i <= kMaxLinks; ++i) {
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
    struct stat folder {};
    if (link.st_uid != self && ::stat(folder_of(current).c_str(), &folder) == 0 &&
        (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return true;
    }
    if (link_target(current, link.st_size, current)) return false;
  }
  return false;
}

void sync_folder(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

bool name_fits(const std::string& path) {
  const std::filesystem::path p = path_from_utf8(path);
  const std::string name = utf8_from_path(p.filename());
  std::string folder = utf8_from_path(p.parent_path());
  if (folder.empty()) folder = ".";
  errno = 0;
  long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  return name.size() <= static_cast<std::size_t>(limit);
}

std::optional<FileError> create_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return std::nullopt;
  const int code = errno;
  struct stat st {};
  if (code == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
  errno = code;
  return last_error(path);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
      sa.st_ino == sb.st_ino) {
    return true;
  }
  // A name not there yet counts by where it would be: the links of the folders on the way,
  // and of the name itself, followed as far as they lead.
  const auto resolved = [](const std::string& path) {
    std::string target;
    if (final_target(path, target)) target = path;
    std::error_code ec;
    auto p = std::filesystem::absolute(path_from_utf8(target), ec);
    auto canonical = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : canonical;
  };
  return resolved(a) == resolved(b);
}

std::optional<FileError> list_folder(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return last_error(path);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({name, name.front() == '.'});
  }
  const int code = errno;
  ::closedir(dir);
  if (code != 0) return error_of(path, code);
  return std::nullopt;
}

}  // namespace quorvelin::platform
