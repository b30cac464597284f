// The settings reader on any content: no crash, no value over 350 characters, UTF-8 values
// (read as Windows-1252 where the bytes are no UTF-8), the same record as a plain line-by-line
// reading, and the same record when read from a real file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "files/settings.h"
#include "files/utf8.h"
#include "fuzz_support.h"
#include "support/temp_dir.h"

namespace quorvelin::fuzzing {
namespace {

constexpr std::size_t kMaxValue = 350;

std::size_t characters(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The first 350 characters: of UTF-8 text when the whole rest of the line is UTF-8, otherwise
// of Windows-1252 text.
std::string plain_value(const std::string& rest) {
  if (!valid_utf8(rest)) {
    std::string out;
    for (const char c : rest.substr(0, kMaxValue)) {
      append_utf8(out, windows1252_char(static_cast<unsigned char>(c)));
    }
    return out;
  }
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80 && characters(out) == kMaxValue) {
      break;
    }
    out += rest[i];
  }
  return out;
}

// The rules written as plainly as possible: lines end at CR LF, CR or LF; comments and short
// lines are skipped; every key that begins a line takes the rest after one separator.
Settings plain_reading(std::string_view content) {
  Settings s;
  struct Key {
    std::string_view name;
    std::string Settings::*field;
  };
  const Key keys[] = {{"Inpfad", &Settings::Inpfad}, {"Outpfad", &Settings::Outpfad},
                      {"Outdir", &Settings::Outdir}, {"Backpfad", &Settings::Backpfad},
                      {"Date", &Settings::Date},     {"Time", &Settings::Time}};
  std::size_t i = 0;
  while (i < content.size()) {
    std::string line;
    while (i < content.size() && content[i] != '\r' && content[i] != '\n') line += content[i++];
    if (i < content.size()) {
      if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
      ++i;
    }
    if (line.size() <= 4 || line[0] == '\'') continue;
    for (const Key& key : keys) {
      if (line.compare(0, key.name.size(), key.name) != 0) continue;
      const std::size_t start = key.name.size() + 1;
      s.*key.field = start < line.size() ? plain_value(line.substr(start)) : std::string();
    }
  }
  return s;
}

std::string show(const Settings& s) {
  return "Inpfad=" + printable(s.Inpfad) + "\nOutpfad=" + printable(s.Outpfad) +
         "\nOutdir=" + printable(s.Outdir) + "\nBackpfad=" + printable(s.Backpfad) +
         "\nDate=" + printable(s.Date) + "\nTime=" + printable(s.Time);
}

}  // namespace
}  // namespace quorvelin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvelin;
  using namespace quorvelin::fuzzing;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const Settings s = parse_settings(content);
  for (const std::string* value :
       {&s.Inpfad, &s.Outpfad, &s.Outdir, &s.Backpfad, &s.Date, &s.Time}) {
    check(characters(*value) <= kMaxValue, "a value holds at most 350 characters", show(s));
    check(valid_utf8(*value), "a value is UTF-8", show(s));
    check(value->find_first_of("\r\n") == std::string::npos, "a value holds no line end", show(s));
  }
  const Settings expected = plain_reading(content);
  check(s == expected, "the record of a plain reading",
        show(s) + "\n--- expected:\n" + show(expected));

  const auto path = scratch_dir() / "quorvelin.ini";
  testing::write_file(path, content);
  const auto from_file = read_settings_file(path);
  const auto* read = std::get_if<Settings>(&from_file);
  check(read != nullptr, "the file can be read");
  check(*read == s, "the file gives the same record", show(*read));
  return 0;
}
