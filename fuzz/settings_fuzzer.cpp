// The settings reader on any content: no crash, every value UTF-8 and at most 350 characters
// long, the same record as a plain line-by-line reading, and the same record when read from a
// real file (which is refused with a NUL byte, and read as UTF-16 after its byte order mark).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/options.h"
#include "base/utf8.h"
#include "files/settings.h"
#include "fuzz_support.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace quorvelin::fuzzing {
namespace {

// The 350 of the check messages below.
constexpr std::size_t kMaxValue = 350;

// Whether the bytes decode as UTF-8: each code point in its shortest form, no surrogates,
// nothing beyond U+10FFFF.
bool decodes_as_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t n = 0;
    char32_t c = 0;
    // The lead byte gives the sequence length and its payload bits; a continuation byte (0x80 to
    // 0xBF) or a byte from 0xF8 up as lead is refused.
    if (lead < 0x80) {
      n = 1;
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      n = 2;
      c = lead & 0x1FU;
    } else if ((lead & 0xF0) == 0xE0) {
      n = 3;
      c = lead & 0x0FU;
    } else if ((lead & 0xF8) == 0xF0) {
      n = 4;
      c = lead & 0x07U;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused.
    if (i + n > bytes.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      c = (c << 6) | (b & 0x3FU);
    }
    // Indexed by the sequence length: C0 80 decodes to 0, below 0x80, and is refused as overlong;
    // ED A0 80 gives U+D800, a surrogate; F4 90 80 80 lies beyond U+10FFFF.
    const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < shortest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// The number of characters of a UTF-8 text.
std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  // Counts the bytes that are not continuation bytes, which on valid UTF-8 is the number of code
  // points.
  for (const char b : text) n += (static_cast<unsigned char>(b) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The rules written as plainly as possible: a byte order mark at the start is dropped; lines
// end at CR LF, CR or LF; comments and short lines are skipped; every key that begins a line
// takes the rest after one separator, as UTF-8 or else Windows-1252, cut to 350 characters.
Settings plain_reading(std::string_view content) {
  // The UTF-8 byte order mark is dropped only at the very start.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content = content.substr(3);
  const std::string_view names[] = {
      "Inpfad",        "Outpfad",          "Outdir",       "Backpfad",    "Date",
      "Time",          "Zeilenvorschuebe", "FixeLaenge",   "Reclen",      "Kuerzen",
      "GroesseZeilen", "FileMakerCR",      "FileMakerWdh", "Warnbigfile", "Warngroesse"};
  // A later line of the same key overwrites the earlier value.
  std::map<std::string_view, std::string> last;
  // Every line that set a key, in the order of the keys' first lines.
  std::vector<std::pair<std::string_view, std::vector<std::size_t>>> lines_of;
  std::size_t i = 0;
  std::size_t number = 0;
  while (i < content.size()) {
    std::string line;
    while (i < content.size() && content[i] != '\r' && content[i] != '\n') line += content[i++];
    if (i < content.size()) {
      // CR LF is taken as one line end, a lone CR or LF as one each: "a\r\r\nb" gives the lines
      // "a", "" and "b".
      if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
      ++i;
    }
    // Every line is counted, skipped ones too, starting at 1, so numbers match the file's lines.
    ++number;
    // Lines of four bytes or fewer, comments starting with ' and lines longer than kMaxLine set
    // nothing, though they still count.
    if (line.size() <= 4 || line[0] == '\'' || line.size() > SettingsReader::kMaxLine) continue;
    for (const std::string_view name : names) {
      // A prefix match with any one separator character after it: "Inpfadxyz" gives Inpfad the
      // value "yz".
      if (line.compare(0, name.size(), name) != 0) continue;
      auto seen = std::find_if(lines_of.begin(), lines_of.end(),
                               [&](const auto& entry) { return entry.first == name; });
      if (seen == lines_of.end()) seen = lines_of.insert(lines_of.end(), {name, {}});
      seen->second.push_back(number);
      // A line of exactly the name plus its separator gives an empty value.
      std::string value = line.size() > name.size() + 1 ? line.substr(name.size() + 1) : "";
      if (!decodes_as_utf8(value)) value = utf8_from_windows1252(value);
      // One character per round from the end: trailing continuation bytes first, then their lead
      // byte; the value is valid UTF-8 here, so every round removes a whole character.
      while (characters(value) > kMaxValue) {
        while ((static_cast<unsigned char>(value.back()) & 0xC0) == 0x80) value.pop_back();
        value.pop_back();
      }
      last[name] = value;
    }
  }
  // A check box's last line gives "1" or "0", anything else its built-in value.
  const auto check_box = [&](std::string_view name, bool built_in) {
    const auto it = last.find(name);
    // A missing key or any value other than "1" or "0" gives the built-in value.
    if (it == last.end() || (it->second != "1" && it->second != "0")) return built_in;
    return it->second == "1";
  };
  const auto named = [&](std::string_view name) {
    const auto it = last.find(name);
    return it != last.end() && (it->second == "1" || it->second == "0");
  };
  const auto text = [&](std::string_view name) -> std::optional<std::string> {
    const auto it = last.find(name);
    if (it == last.end()) return std::nullopt;
    return it->second;
  };
  Settings s;
  s.Inpfad = text("Inpfad").value_or("");
  s.Outpfad = text("Outpfad").value_or("");
  s.Outdir = text("Outdir").value_or("");
  s.Backpfad = text("Backpfad").value_or("");
  s.Date = text("Date").value_or("");
  s.Time = text("Time").value_or("");
  s.options.Zeilenvorschuebe = check_box("Zeilenvorschuebe", true);
  s.options.FixeLaenge = check_box("FixeLaenge", false);
  // Without a Reclen line the text is "128", which then gives the number.
  s.reclen_text = text("Reclen").value_or("128");
  s.options.Reclen = positive_whole_number(s.reclen_text);
  s.options.Kuerzen = check_box("Kuerzen", false);
  s.groesse_zeilen_text = text("GroesseZeilen").value_or("");
  s.options.GroesseZeilen = positive_whole_number(s.groesse_zeilen_text);
  s.options.FileMakerCR = check_box("FileMakerCR", false);
  s.options.FileMakerWdh = check_box("FileMakerWdh", false);
  s.options.Warnbigfile = check_box("Warnbigfile", true);
  // What the lines name: a check box by "1" or "0", a number field by a positive whole number.
  s.named.Zeilenvorschuebe = named("Zeilenvorschuebe");
  s.named.FixeLaenge = named("FixeLaenge");
  // Reclen counts as named only with a line and a positive number; GroesseZeilen has an empty
  // default text, so a positive number alone implies a line.
  s.named.Reclen = s.options.Reclen != 0 && text("Reclen").has_value();
  s.named.Kuerzen = named("Kuerzen");
  s.named.GroesseZeilen = s.options.GroesseZeilen != 0;
  s.named.FileMakerCR = named("FileMakerCR");
  s.named.FileMakerWdh = named("FileMakerWdh");
  s.named.Warnbigfile = named("Warnbigfile");
  // Warngroesse: digits only, at most 19 of them.
  if (const auto limit = text("Warngroesse");
      limit && !limit->empty() && limit->size() <= 19 &&
      limit->find_first_not_of("0123456789") == std::string::npos) {
    // At most 19 digits stay below the largest unsigned long long, so stoull cannot throw here.
    s.options.Warngroesse = std::stoull(*limit);
  }
  for (const auto& [name, lines] : lines_of) {
    if (lines.size() < 2) continue;
    RepeatedKey r{std::string(name), lines.back()};
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
      if (r.ignored.size() < RepeatedKey::kListed) {
        r.ignored.push_back(lines[k]);
      } else {
        ++r.more_ignored;
      }
    }
    s.repeated_keys.push_back(std::move(r));
  }
  return s;
}

std::string repeated(const Settings& s) {
  std::string text;
  for (const RepeatedKey& r : s.repeated_keys) {
    text += "\n" + r.key + " from line " + std::to_string(r.line) + ", ignored";
    for (const std::size_t line : r.ignored) text += " " + std::to_string(line);
    text += " and " + std::to_string(r.more_ignored) + " more";
  }
  return text;
}

std::string show_option(bool b) {
  return b ? "1" : "0";
}

// The whole record in one text, with values escaped, for the failure messages.
std::string show(const Settings& s) {
  return "Inpfad=" + printable(s.Inpfad) + "\nOutpfad=" + printable(s.Outpfad) +
         "\nOutdir=" + printable(s.Outdir) + "\nBackpfad=" + printable(s.Backpfad) +
         "\nDate=" + printable(s.Date) + "\nTime=" + printable(s.Time) +
         "\nZeilenvorschuebe=" + show_option(s.options.Zeilenvorschuebe) +
         "\nFixeLaenge=" + show_option(s.options.FixeLaenge) +
         "\nReclen=" + printable(s.reclen_text) + " (" + std::to_string(s.options.Reclen) + ")" +
         "\nKuerzen=" + show_option(s.options.Kuerzen) +
         "\nGroesseZeilen=" + printable(s.groesse_zeilen_text) + " (" +
         std::to_string(s.options.GroesseZeilen) + ")" +
         "\nFileMakerCR=" + show_option(s.options.FileMakerCR) +
         "\nFileMakerWdh=" + show_option(s.options.FileMakerWdh) +
         "\nWarnbigfile=" + show_option(s.options.Warnbigfile) +
         "\nWarngroesse=" + std::to_string(s.options.Warngroesse) + repeated(s) +
         "\nnamed:" + (s.named.Zeilenvorschuebe ? " Zeilenvorschuebe" : "") +
         (s.named.FixeLaenge ? " FixeLaenge" : "") + (s.named.Reclen ? " Reclen" : "") +
         (s.named.Kuerzen ? " Kuerzen" : "") + (s.named.GroesseZeilen ? " GroesseZeilen" : "") +
         (s.named.FileMakerCR ? " FileMakerCR" : "") +
         (s.named.FileMakerWdh ? " FileMakerWdh" : "") +
         (s.named.Warnbigfile ? " Warnbigfile" : "");
}

}  // namespace
}  // namespace quorvelin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvelin;
  using namespace quorvelin::fuzzing;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  // The reader under test, run on the raw bytes in memory.
  const Settings s = parse_settings(content);
  for (const std::string& value : {s.Inpfad, s.Outpfad, s.Outdir, s.Backpfad, s.Date, s.Time,
                                   s.reclen_text, s.groesse_zeilen_text}) {
    check(decodes_as_utf8(value), "a value is UTF-8", show(s));
    check(characters(value) <= kMaxValue, "a value holds at most 350 characters", show(s));
    check(value.find_first_of("\r\n") == std::string::npos, "a value holds no line end", show(s));
  }
  const Settings expected = plain_reading(content);
  // The whole record, repeated keys included, must equal the plain reading.
  check(s == expected, "the record of a plain reading",
        show(s) + "\n--- expected:\n" + show(expected));

  // The same file name in every round, overwritten each time.
  const auto path = scratch_dir() / "quorvelin.ini";
  testing::write_file(path, content);
  const auto from_file = read_settings_file(platform::utf8_from_path(path));
  const auto* read = std::get_if<Settings>(&from_file);
  // With a UTF-16 byte order mark the file is either read or refused as no text; its record is not
  // compared with the in-memory one.
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) {
    // UTF-16: read, or refused for a NUL character.
    const auto* error = std::get_if<FileError>(&from_file);
    check(read != nullptr || error->reason == kNoTextReason, "UTF-16 is read",
          error != nullptr ? error->reason : std::string());
    if (read != nullptr) {
      for (const std::string& value : {read->Inpfad, read->Backpfad, read->Date, read->Time}) {
        check(decodes_as_utf8(value) && characters(value) <= kMaxValue,
              "a value read from UTF-16 is UTF-8 of at most 350 characters", show(*read));
      }
    }
    return 0;
  }
  // Any other content holding a NUL byte must be refused as no text.
  if (content.find('\0') != std::string_view::npos) {
    const auto* error = std::get_if<FileError>(&from_file);
    check(error != nullptr && error->reason == kNoTextReason, "a NUL byte makes no text");
    return 0;
  }
  check(read != nullptr, "the file can be read");
  // Otherwise reading the file must give the record parsed from the bytes in memory.
  check(*read == s, "the file gives the same record", show(*read));
  return 0;
}
