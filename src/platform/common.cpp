/*
 * Converts between UTF-8 texts and std::filesystem::path byte for byte through char8_t, and joins
 * a folder and a name with the system's separator. It also gives File its moves and destructor,
 * which close through close(); a moved-from File is left at kClosed, so it closes nothing.
 */
#include "platform/path.h"

#include <utility>

#include "base/file_error.h"
#include "platform/file.h"
#include "platform/system.h"

namespace quorvelin::platform {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool is_separator(char c) {
  return c == '\\' || c == '/';
}
#else
constexpr char kSeparator = '/';
bool is_separator(char c) {
  return c == '/';
}
#endif

}  // namespace

std::filesystem::path path_from_utf8(std::string_view utf8) {
  std::u8string text;
  text.reserve(utf8.size());
  for (const char c : utf8) text.push_back(static_cast<char8_t>(c));
  return {text};
}

std::string utf8_from_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  std::string out;
  out.reserve(text.size());
  for (const char8_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  // A self-move would close the handle it then takes back. The old file's close error is dropped,
  // so call close() first to learn it.
  if (this != &other) {
    (void)close();
    handle_ = std::exchange(other.handle_, kClosed);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  (void)close();
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // An empty folder gets no separator, so join_path("", "a") is "a", and "dir/" with "a" gives
  // "dir/a".
  if (!out.empty() && !is_separator(out.back())) out += kSeparator;
  out += name;
  return out;
}

FileError file_error(std::string path, const std::error_code& ec) {
  return {std::move(path), error_reason(ec)};
}

}  // namespace quorvelin::platform
