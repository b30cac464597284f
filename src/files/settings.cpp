#include "files/settings.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "files/text_encoding.h"

namespace quorvelin {

namespace detail {
namespace {

constexpr std::size_t kShortLine = 4;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void store(std::string* field, std::string value) {
  *field = std::move(value);
}

void store(std::optional<std::string>* field, std::string value) {
  *field = std::move(value);
}

// A check box takes "1" or "0"; anything else leaves the option at its built-in value.
void store(std::optional<bool>* field, const std::string& value) {
  if (value == "1") {
    *field = true;
  } else if (value == "0") {
    *field = false;
  } else {
    field->reset();
  }
}

// The text after the key and its separator, as UTF-8 and cut to its first characters.
std::string value_after(std::string_view line, std::size_t key_size) {
  // The character right after the key separates it from the value, whatever it is.
  const std::size_t start = key_size + 1;
  if (start >= line.size()) return {};
  const std::string_view rest = line.substr(start);
  if (is_valid_utf8(rest)) return std::string(utf8_prefix(rest, kMaxSettingsValue));
  return std::string(utf8_prefix(windows1252_to_utf8(rest), kMaxSettingsValue));
}

void apply_line(std::string_view line, Settings& s) {
  if (line.size() <= kShortLine || line.front() == '\'') return;
  using Field = std::variant<std::string*, std::optional<std::string>*, std::optional<bool>*>;
  const std::array<std::pair<std::string_view, Field>, 14> keys{{
      {"Inpfad", &s.Inpfad},
      {"Outpfad", &s.Outpfad},
      {"Outdir", &s.Outdir},
      {"Backpfad", &s.Backpfad},
      {"Date", &s.Date},
      {"Time", &s.Time},
      {"Zeilenvorschuebe", &s.Zeilenvorschuebe},
      {"FixeLaenge", &s.FixeLaenge},
      {"Reclen", &s.Reclen},
      {"Kuerzen", &s.Kuerzen},
      {"GroesseZeilen", &s.GroesseZeilen},
      {"FileMakerCR", &s.FileMakerCR},
      {"FileMakerWdh", &s.FileMakerWdh},
      {"Warnbigfile", &s.Warnbigfile},
  }};
  for (const auto& [key, field] : keys) {
    if (!line.starts_with(key)) continue;
    std::string value = value_after(line, key.size());
    std::visit([&value](auto* f) { store(f, std::move(value)); }, field);
  }
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace
}  // namespace detail

Settings parse_settings(std::string_view content) {
  Settings s;
  if (content.starts_with(detail::kByteOrderMark))
    content.remove_prefix(detail::kByteOrderMark.size());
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

std::filesystem::path find_settings_file(const std::filesystem::path& cwd,
                                         const std::filesystem::path& config_file) {
  const auto there = [](const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::status(p, ec).type() != std::filesystem::file_type::not_found;
  };
  for (const std::string_view name : {kSettingsFileName, kSettingsFileNameCapitalised}) {
    std::filesystem::path candidate = cwd / name;
    if (there(candidate)) return candidate;
  }
  if (!config_file.empty() && there(config_file)) return config_file;
  return {};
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
