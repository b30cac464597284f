// The settings reader on any content: no crash, no value over 350 characters, the same record
// as a plain line-by-line reading, and the same record when read from a real file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "files/settings.h"
#include "fuzz_support.h"
#include "support/temp_dir.h"

namespace quorvelin::fuzzing {
namespace {

constexpr std::size_t kMaxValue = 350;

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
      s.*key.field = start < line.size() ? line.substr(start, kMaxValue) : std::string();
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
    check(value->size() <= kMaxValue, "a value holds at most 350 characters", show(s));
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
