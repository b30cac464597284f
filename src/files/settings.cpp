#include "files/settings.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

namespace quorvelin {

namespace detail {
namespace {

constexpr std::size_t kMaxValue = 350;
constexpr std::size_t kShortLine = 4;

void apply_line(std::string_view line, Settings& s) {
  if (line.size() <= kShortLine || line.front() == '\'') return;
  const std::array<std::pair<std::string_view, std::string*>, 6> keys{{
      {"Inpfad", &s.Inpfad},
      {"Outpfad", &s.Outpfad},
      {"Outdir", &s.Outdir},
      {"Backpfad", &s.Backpfad},
      {"Date", &s.Date},
      {"Time", &s.Time},
  }};
  for (const auto& [key, field] : keys) {
    if (!line.starts_with(key)) continue;
    // The character right after the key separates it from the value, whatever it is.
    const std::size_t start = key.size() + 1;
    *field = start < line.size() ? std::string(line.substr(start, kMaxValue)) : std::string();
  }
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace
}  // namespace detail

Settings parse_settings(std::string_view content) {
  Settings s;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const std::size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      detail::apply_line(content.substr(pos), s);
      break;
    }
    detail::apply_line(content.substr(pos, end - pos), s);
    pos = end + 1;
    if (content[end] == '\r' && pos < content.size() && content[pos] == '\n') ++pos;
  }
  return s;
}

std::variant<Settings, FileError> read_settings_file(const std::filesystem::path& path) {
  errno = 0;
  std::unique_ptr<std::FILE, detail::FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return file_error(path.string(), std::error_code(errno, std::generic_category()));

  std::string content;
  std::array<char, 4096> buffer{};
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    content.append(buffer.data(), got);
    if (got < buffer.size()) break;
  }
  if (std::ferror(file.get())) {
    const int err = errno != 0 ? errno : EIO;
    return file_error(path.string(), std::error_code(err, std::generic_category()));
  }
  return parse_settings(content);
}

}  // namespace quorvelin
