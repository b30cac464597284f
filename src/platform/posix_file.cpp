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

// The largest block handed to one read or write call.
constexpr std::size_t kMaxBlock = std::size_t{1} << 30;

int fd_of(std::intptr_t handle) {
  return static_cast<int>(handle);
}

FileError error_of(std::string path, int code) {
  return {std::move(path), error_reason(code)};
}

}  // namespace

FileError failure(std::string path, Failure what) {
  switch (what) {
    case Failure::NotFound:
      return error_of(std::move(path), ENOENT);
    case Failure::IsFolder:
      return error_of(std::move(path), EISDIR);
    case Failure::NotRegular:
      break;
  }
  return error_of(std::move(path), ENOTSUP);
}

FileStatus status(const std::string& path, Links links) {
  struct stat st {};
  const int result =
      links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  FileStatus s;
  if (result != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return s;
    s.kind = FileKind::Unknown;
    s.error = last_error(path);
    return s;
  }
  if (S_ISREG(st.st_mode)) {
    s.kind = FileKind::Regular;
    s.size = static_cast<std::uint64_t>(st.st_size);
  } else if (S_ISDIR(st.st_mode)) {
    s.kind = FileKind::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    s.kind = FileKind::Link;
  } else {
    s.kind = FileKind::Other;
  }
  return s;
}

std::optional<FileError> File::open(const std::string& path, Mode mode) {
  (void)close();
  path_ = path;
  // Without O_NONBLOCK opening a pipe would wait for its other end.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY;
      break;
    case Mode::Replace:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case Mode::CreateNew:
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      break;
  }
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_error(path);
  if (mode == Mode::Read) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      auto error = last_error(path);
      ::close(fd);
      return error;
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return failure(path, S_ISDIR(st.st_mode) ? Failure::IsFolder : Failure::NotRegular);
    }
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl != -1) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  handle_ = fd;
  return std::nullopt;
}

std::optional<FileError> File::read(char* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd_of(handle_), data + got, std::min(size - got, kMaxBlock));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error(path_);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::optional<FileError> File::write(const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_of(handle_), data + done, std::min(size - done, kMaxBlock));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error(path_);
    }
    if (n == 0) return error_of(path_, EIO);
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::optional<FileError> File::size(std::uint64_t& bytes) const {
  struct stat st {};
  if (::fstat(fd_of(handle_), &st) != 0) return last_error(path_);
  bytes = static_cast<std::uint64_t>(st.st_size);
  return std::nullopt;
}

std::optional<FileError> File::sync() {
  if (::fsync(fd_of(handle_)) != 0) return last_error(path_);
  return std::nullopt;
}

std::optional<FileError> File::close() {
  if (handle_ == kClosed) return std::nullopt;
  // The descriptor is gone after close() also when it reports a failure (EINTR included).
  const int result = ::close(fd_of(std::exchange(handle_, kClosed)));
  if (result != 0 && errno != EINTR) return last_error(path_);
  return std::nullopt;
}

std::optional<FileError> create_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return std::nullopt;
  const int code = errno;
  struct stat st {};
  if (code == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
  errno = code;
  return last_error(path);
}

std::optional<FileError> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_error(path);
  return std::nullopt;
}

std::optional<FileError> rename_replacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    // The name the user knows is the one replaced.
    return last_error(to);
  }
  return std::nullopt;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
      sa.st_ino == sb.st_ino) {
    return true;
  }
  std::error_code ec;
  const auto norm_a = std::filesystem::absolute(path_from_utf8(a), ec).lexically_normal();
  const auto norm_b = std::filesystem::absolute(path_from_utf8(b), ec).lexically_normal();
  return norm_a == norm_b;
}

std::optional<FileError> final_target(const std::string& path, std::string& target) {
  // As many links as the system itself follows before it gives up with ELOOP.
  constexpr int kMaxLinks = 40;
  std::string current = path;
  for (int i = 0; i <= kMaxLinks; ++i) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = std::move(current);
      return std::nullopt;
    }
    std::string link(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
      if (n < 0) return last_error(current);
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);
    }
    if (!link.empty() && link.front() == '/') {
      current = std::move(link);
    } else {
      // A relative target counts from the link's folder.
      const std::size_t slash = current.rfind('/');
      current.resize(slash == std::string::npos ? 0 : slash + 1);
      current += link;
    }
  }
  return error_of(path, ELOOP);
}

std::optional<FileError> copy_permissions(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return last_error(from);
  if (::chmod(to.c_str(), st.st_mode & 0777) != 0) return last_error(to);
  return std::nullopt;
}

}  // namespace quorvelin::platform
