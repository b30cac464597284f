/*
 * Test helpers for files. TempDir makes a randomly named folder under the system's temporary
 * folder, resolves names inside it, and deletes the whole tree when it is destroyed. Free
 * functions read, write, list and link files by UTF-8 path. Each UTF-8 string goes through
 * path_from_utf8 or utf8_from_path, so callers never handle native path encodings. read_file goes
 * through platform::File, not a standard stream.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/file.h"
#include "platform/path.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <unistd.h>
#endif

namespace quorvelin::testing {

using platform::path_from_utf8;
using platform::utf8_from_path;

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  // std::filesystem::create_directory returns false when the name already exists, so a clash with
  // an earlier folder just tries another random number. Failures of any other kind throw from the
  // filesystem call. After 100 clashes the constructor gives up with runtime_error.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / path_from_utf8("quorvelin-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; anything left behind stays on
  // disk.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::utf8_path() const {
  return utf8_from_path(path_);
}

std::string TempDir::file(std::string_view name) const {
  return utf8_from_path(path_ / path_from_utf8(name));
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  const auto p = path_ / path_from_utf8(name);
  write_file(p, bytes);
  return utf8_from_path(p);
}

std::string TempDir::folder(std::string_view name) const {
  const auto p = path_ / path_from_utf8(name);
  std::filesystem::create_directories(p);
  return utf8_from_path(p);
}

std::string utf8(const std::filesystem::path& path) {
  return utf8_from_path(path);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  // trunc together with binary replaces any earlier content and writes the bytes unchanged, with
  // no line-end translation.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const std::string& utf8_path, std::string_view bytes) {
  write_file(path_from_utf8(utf8_path), bytes);
}

bool make_symlink(const std::string& utf8_target, const std::string& utf8_link) {
#ifdef _WIN32
  const auto target = path_from_utf8(utf8_target);
  const auto link = path_from_utf8(utf8_link);
  // Windows 10 lets users without the right create links in developer mode with this flag.
  constexpr DWORD kAllowUnprivileged = 0x2;
  DWORD flags = kAllowUnprivileged;
  std::error_code ec;
  // A relative target is resolved against the link's folder, as the link itself would resolve it.
  // This decides whether Windows needs the directory flag.
  if (std::filesystem::is_directory(link.parent_path() / target, ec)) {
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  }
  // Wine answers success and makes nothing: the link must be there afterwards.
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0 &&
         (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  return symlink(utf8_target.c_str(), utf8_link.c_str()) == 0;
#endif
}

bool exists(const std::string& utf8_path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path_from_utf8(utf8_path), ec));
}

std::vector<std::string> list_dir(const std::filesystem::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // generic_u8string uses '/' on every system, so an entry reads "sub/a.txt 3" on Windows too.
    const std::u8string relative = entry.path().lexically_relative(folder).generic_u8string();
    const std::string name(relative.begin(), relative.end());
    if (entry.is_directory()) {
      entries.push_back(name + "/");
    } else {
      entries.push_back(name + " " + std::to_string(entry.file_size()));
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<std::string> partial_files(const std::filesystem::path& folder) {
  std::vector<std::string> partial;
  for (const std::string& entry : list_dir(folder)) {
    // The marker may appear anywhere in the entry, not only at its end.
    if (entry.find(".quorvelin-partial") != std::string::npos) partial.push_back(entry);
  }
  return partial;
}

std::string read_file(const std::filesystem::path& path) {
  // Through the platform layer, which shares every right on Windows: a file another handle holds
  // with the right to delete it (a run's temporary file) can be read as well.
  platform::File file;
  std::uint64_t size = 0;
  // A true result from open, size or read counts as a failure here and makes the whole result
  // empty.
  if (file.open(utf8_from_path(path), platform::File::Mode::Read) || file.size(size)) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (file.read(bytes.data(), bytes.size(), got)) return {};
  // If fewer bytes arrive than the size reported, the string is trimmed to what was actually read.
  bytes.resize(got);
  return bytes;
}

std::string read_file(const std::string& utf8_path) {
  return read_file(path_from_utf8(utf8_path));
}

std::string read_file(const char* utf8_path) {
  return read_file(path_from_utf8(utf8_path));
}

}  // namespace quorvelin::testing
