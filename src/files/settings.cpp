#include "files/settings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "platform/file.h"
#include "platform/path.h"

namespace quorvelin {

namespace detail {
namespace {

constexpr std::size_t kMaxValue = 350;
constexpr std::size_t kShortLine = 4;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A value as UTF-8, at most 350 characters: taken as it stands when it is UTF-8, otherwise read
// as Windows-1252, as older Windows editors write it.
std::string value_text(std::string_view rest) {
  if (!valid_utf8(rest)) return utf8_from_windows1252(rest.substr(0, kMaxValue));
  std::size_t characters = 0;
  std::size_t end = 0;
  for (; end < rest.size(); ++end) {
    const bool starts_character = (static_cast<unsigned char>(rest[end]) & 0xC0) != 0x80;
    if (starts_character && ++characters > kMaxValue) break;
  }
  return std::string(rest.substr(0, end));
}

// The value of a line that begins with a key of key_size characters.
std::string value_after(std::string_view line, std::size_t key_size) {
  // The character right after the key separates it from the value, whatever it is.
  const std::size_t start = key_size + 1;
  return start < line.size() ? value_text(line.substr(start)) : std::string();
}

// An option's line: a check box takes "1" or "0", and anything else gives it back its
// built-in value; a number field keeps the text and its value.
void apply_option(const OptionField& field, std::string value, Settings& s) {
  if (field.check != nullptr) {
    bool& check = s.options.*field.check;
    const bool named = value == "1" || value == "0";
    check = named ? value == "1" : Options{}.*field.check;
    s.named.*field.flag = named;
    return;
  }
  s.options.*field.number = positive_whole_number(value);
  s.named.*field.flag = s.options.*field.number != 0;
  (field.number == &Options::Reclen ? s.reclen_text : s.groesse_zeilen_text) = std::move(value);
}

// Warngroesse: a whole number of bytes in digits; anything else keeps the built-in limit.
void apply_warngroesse(std::string_view value, Settings& s) {
  constexpr std::size_t kMaxDigits = 19;  // below 2^64 whatever the digits
  const bool digits = !value.empty() && value.size() <= kMaxDigits &&
                      value.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits) {
    s.options.Warngroesse = Options{}.Warngroesse;
    return;
  }
  std::uint64_t bytes = 0;
  for (const char c : value) bytes = bytes * 10 + static_cast<std::uint64_t>(c - '0');
  s.options.Warngroesse = bytes;
}

constexpr std::string_view kWarngroesse = "Warngroesse";

// Applies a line; key_set learns the name of every key the line sets.
template <typename KeySet>
void apply_line(std::string_view line, Settings& s, KeySet&& key_set) {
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
    *field = value_after(line, key.size());
    key_set(key);
  }
  for (const OptionField& field : kOptionFields) {
    if (!line.starts_with(field.name)) continue;
    apply_option(field, value_after(line, field.name.size()), s);
    key_set(field.name);
  }
  if (line.starts_with(kWarngroesse)) {
    apply_warngroesse(value_after(line, kWarngroesse.size()), s);
    key_set(kWarngroesse);
  }
}

std::string line_list(const RepeatedKey& r) {
  std::string text;
  const std::size_t n = r.ignored.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += i + 1 == n && r.more_ignored == 0 ? " und " : ", ";
    text += std::to_string(r.ignored[i]);
  }
  if (r.more_ignored > 0) text += " und " + std::to_string(r.more_ignored) + " weitere";
  return text;
}

}  // namespace
}  // namespace detail

void SettingsReader::feed(std::string_view chunk) {
  std::size_t pos = 0;
  while (pos < chunk.size()) {
    if (after_cr_) {
      after_cr_ = false;
      // The LF of a CR LF that the previous chunk ended in the middle of.
      if (chunk[pos] == '\n') {
        ++pos;
        continue;
      }
    }
    const std::size_t end = chunk.find_first_of("\r\n", pos);
    const std::string_view piece =
        chunk.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    in_line_ = true;
    if (!too_long_) {
      if (line_.size() + piece.size() > kMaxLine) {
        too_long_ = true;
        line_.clear();
        line_.shrink_to_fit();
      } else {
        line_.append(piece);
      }
    }
    if (end == std::string_view::npos) break;
    end_line();
    pos = end + 1;
    if (chunk[end] == '\r') {
      if (pos < chunk.size()) {
        if (chunk[pos] == '\n') ++pos;
      } else {
        after_cr_ = true;
      }
    }
  }
}

void SettingsReader::end_line() {
  std::string_view line = line_;
  if (first_line_ && line.starts_with(detail::kByteOrderMark)) {
    line.remove_prefix(detail::kByteOrderMark.size());
  }
  ++line_number_;
  if (!too_long_) {
    detail::apply_line(line, settings_, [this](std::string_view key) { key_set(key); });
  }
  first_line_ = false;
  in_line_ = false;
  too_long_ = false;
  line_.clear();
}

void SettingsReader::key_set(std::string_view key) {
  const auto it =
      std::find_if(keys_.begin(), keys_.end(), [&](const RepeatedKey& r) { return r.key == key; });
  if (it == keys_.end()) {
    keys_.push_back({std::string(key), line_number_});
    return;
  }
  // One line may set a key only once, so an earlier line is ignored now.
  if (it->ignored.size() < RepeatedKey::kListed) {
    it->ignored.push_back(it->line);
  } else {
    ++it->more_ignored;
  }
  it->line = line_number_;
}

Settings SettingsReader::finish() {
  if (in_line_) end_line();
  for (RepeatedKey& r : keys_) {
    if (!r.ignored.empty()) settings_.repeated_keys.push_back(std::move(r));
  }
  keys_.clear();
  return std::move(settings_);
}

std::string repeated_keys_notice(const std::string& path, const Settings& settings) {
  if (settings.repeated_keys.empty()) return {};
  std::string text = "Hinweis: In der Einstellungsdatei '" + path + "' gilt ";
  bool first = true;
  for (const RepeatedKey& r : settings.repeated_keys) {
    if (!first) text += "; ";
    first = false;
    const bool one = r.ignored.size() == 1 && r.more_ignored == 0;
    text += r.key + " aus Zeile " + std::to_string(r.line) + ", " + (one ? "Zeile " : "Zeilen ") +
            detail::line_list(r) + (one ? " wird" : " werden") + " ignoriert";
  }
  return text + ".";
}

Settings parse_settings(std::string_view content) {
  SettingsReader reader;
  reader.feed(content);
  return reader.finish();
}

std::string find_settings_file(const std::string& cwd, const std::string& config_file,
                               const std::vector<std::string>& shared_files) {
  const auto there = [](const std::string& path) {
    return platform::status(path).kind != platform::FileKind::Missing;
  };
  for (const std::string_view name : {kSettingsFileName, kSettingsFileNameCapitalised}) {
    std::string candidate = platform::join_path(cwd, name);
    if (there(candidate)) return candidate;
  }
  if (!config_file.empty() && there(config_file)) return config_file;
  for (const auto& file : shared_files) {
    if (there(file)) return file;
  }
  return {};
}

namespace detail {
namespace {

// The text of a settings file as UTF-8, block by block: UTF-16 after its byte order mark is
// turned into UTF-8, any other text goes on as it stands. Units broken off at the end of a block
// wait for the next one.
class SettingsText {
 public:
  // The block as UTF-8; at_end for the last one.
  std::string_view next(std::string_view block, bool at_end) {
    if (first_) {
      first_ = false;
      if (block.starts_with("\xFF\xFE") || block.starts_with("\xFE\xFF")) {
        big_endian_ = block.front() == '\xFE';
        utf16_ = true;
        block.remove_prefix(2);
      }
    }
    if (!utf16_) return block;
    pending_.append(block);
    std::u16string units;
    units.reserve(pending_.size() / 2);
    std::size_t used = 0;
    for (; used + 1 < pending_.size(); used += 2) {
      const auto first = static_cast<unsigned char>(pending_[used]);
      const auto second = static_cast<unsigned char>(pending_[used + 1]);
      units.push_back(
          static_cast<char16_t>(big_endian_ ? (first << 8) | second : (second << 8) | first));
    }
    // A first half of a pair at the end of the block waits for its second half.
    if (!at_end && !units.empty() && is_high_surrogate(units.back())) {
      units.pop_back();
      used -= 2;
    }
    pending_.erase(0, used);
    utf8_.clear();
    const std::u16string_view view(units);
    for (std::size_t i = 0; i < view.size();) append_utf8(utf8_, next_utf16_char(view, i));
    if (at_end && !pending_.empty()) append_utf8(utf8_, 0xFFFD);  // an odd last byte
    return utf8_;
  }

 private:
  bool first_ = true;
  bool utf16_ = false;
  bool big_endian_ = false;
  std::string pending_;
  std::string utf8_;
};

}  // namespace
}  // namespace detail

std::variant<Settings, FileError> read_settings_file(const std::string& path) {
  platform::File file;
  if (auto error = file.open(path, platform::File::Mode::Read)) {
    return *std::move(error);
  }
  // Read in blocks: a file of any size takes no more memory than a block and a longest line.
  SettingsReader reader;
  detail::SettingsText text;
  std::vector<char> buffer(std::size_t{64} * 1024);
  for (;;) {
    std::size_t got = 0;
    if (auto error = file.read(buffer.data(), buffer.size(), got)) return *std::move(error);
    const bool at_end = got < buffer.size();
    const std::string_view utf8 = text.next(std::string_view(buffer.data(), got), at_end);
    // A NUL byte is no part of any text (a file in UTF-16 without its mark, a binary file).
    if (utf8.find('\0') != std::string_view::npos)
      return FileError{path, std::string(kNoTextReason)};
    reader.feed(utf8);
    if (at_end) break;
  }
  return reader.finish();
}

}  // namespace quorvelin
