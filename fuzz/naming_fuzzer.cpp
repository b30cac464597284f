// Path parts, the default output name and the backup name on any path, template and pattern:
// no crash, parts that put the path back together, and no stamp that adds a directory
// separator to the backup name.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "base/locale_texts.h"
#include "base/utf8.h"
#include "files/naming.h"
#include "files/settings.h"
#include "files/stamp.h"

namespace {

// Prints both strings in brackets so that leading and trailing spaces show, then aborts so that
// libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, std::string_view a, std::string_view b = {}) {
  std::fprintf(stderr, "\n*** broken expectation: %s\n  [%.*s]\n  [%.*s]\n", what,
               static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data());
  std::abort();
}

// Both '/' and '\' count, whatever the platform.
std::size_t separators(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return c == '/' || c == '\\'; }));
}

// substr clips at the string's end, so a string shorter than the prefix simply compares unequal.
bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The first three keys are checked by prefix length 1 to 3; the first nine make up the table that
// check_path_parts excludes when it tests a free key.
constexpr const char* kKeys[] = {"Drive", "Drive:", "Drive:\\", "Path",     "Path\\", "Ext",
                                 ".Ext",  "Date",   "Nr",       "Filename", "Name",   "drive"};

void check_path_parts(const std::string& path, const std::string& other_key) {
  using quorvelin::dateiteil;
  // An empty path gives the error text for every key and an empty default output name, and has no
  // parts to check further.
  if (path.empty()) {
    for (const char* key : kKeys) {
      if (dateiteil(path, key) != "___ERROR EMPTY STRING___") fail("empty path", key);
    }
    if (!quorvelin::default_output_name(path).empty()) fail("empty input, empty output name", "");
    return;
  }
  const std::string dir = dateiteil(path, "Path\\");
  const std::string name = dateiteil(path, "Name");
  const std::string ext = dateiteil(path, ".Ext");
  // The three parts must put the path back together byte for byte.
  if (dir + name + ext != path)
    fail("folder + name + extension give the path", path, dir + "|" + name + "|" + ext);
  if (separators(name) != 0 || separators(ext) != 0)
    fail("name and extension hold no separator", path);
  // A non-empty folder ends with exactly one separator character.
  if (!dir.empty() && separators(dir.substr(dir.size() - 1)) != 1)
    fail("the folder ends at its separator", path, dir);
  // .Ext keeps the dot and Ext is the same without it.
  if (!ext.empty() && (ext[0] != '.' || dateiteil(path, "Ext") != ext.substr(1)))
    fail("Ext and .Ext", path, ext);
  if (ext.empty() && !dateiteil(path, "Ext").empty()) fail("Ext without a dot", path);
  // Path is the folder without its last separator; an empty folder gives an empty Path.
  if (dateiteil(path, "Path") != dir.substr(0, dir.empty() ? 0 : dir.size() - 1))
    fail("Path", path);
  if (dateiteil(path, "Filename") != name) fail("Filename gives the name", path);
  // table_key is true only for the first nine keys; any other key, including "Filename", "Name",
  // the lowercase "drive" and random text, must give the name.
  const bool table_key = std::find_if(std::begin(kKeys), std::end(kKeys) - 3, [&](const char* k) {
                           return other_key == k;
                         }) != std::end(kKeys) - 3;
  if (!table_key && dateiteil(path, other_key) != name)
    fail("other keys give the name", path, other_key);
  if (dateiteil(path, "Date") != path || dateiteil(path, "Nr") != path) fail("Date and Nr", path);
  for (std::size_t n = 1; n <= 3; ++n) {
    // "Drive" gives the first character, "Drive:" the first two, "Drive:\" the first three.
    if (dateiteil(path, kKeys[n - 1]) != path.substr(0, n)) fail("Drive keys", path);
  }
  const std::string output = quorvelin::default_output_name(path);
  // Example: "dir/a.txt" must give "dir/a_Out.txt".
  if (output != dir + name + "_Out" + ext) fail("default output name", path, output);
  if (dateiteil(output, "Path\\") != dir)
    fail("the output stays in the input's folder", path, output);
  // Shown with its control characters escaped, which may bring backslashes of its own.
  const std::string shown = quorvelin::displayed_file_name(path);
  if (shown != quorvelin::printable_text(name + ext) || separators(name + ext) != 0) {
    fail("displayed file name", path, shown);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvelin;
  FuzzedDataProvider in(data, size);
  // The input is consumed in a fixed order, each string with its own length cap, so one input
  // always yields the same fields.
  const std::string path = in.ConsumeRandomLengthString(300);
  const std::string key = in.ConsumeRandomLengthString(12);
  const std::string output_path = in.ConsumeRandomLengthString(300);
  const std::string templ = in.ConsumeRandomLengthString(600);
  const std::string date_pattern = in.ConsumeRandomLengthString(64);
  const std::string time_pattern = in.ConsumeRandomLengthString(64);
  LocaleTexts locale;
  locale.date_sep = in.ConsumeRandomLengthString(3);
  locale.time_sep = in.ConsumeRandomLengthString(3);
  // Only the first month and weekday names are fuzzed; the other entries keep their defaults.
  locale.month_short[0] = in.ConsumeRandomLengthString(6);
  locale.day_long[0] = in.ConsumeRandomLengthString(6);
  std::tm t{};
  // tm_year counts from 1900, so 0 to 300 covers the years 1900 to 2200.
  t.tm_year = in.ConsumeIntegralInRange(0, 300);
  t.tm_mon = in.ConsumeIntegralInRange(0, 11);
  t.tm_mday = in.ConsumeIntegralInRange(1, 31);
  t.tm_hour = in.ConsumeIntegralInRange(0, 23);
  t.tm_min = in.ConsumeIntegralInRange(0, 59);
  t.tm_sec = in.ConsumeIntegralInRange(0, 59);
  // Weekday and day of the year as a real clock gives them.
  std::tm copy = t;
  // timegm also normalises: day 31 of April becomes 1 May in t, and the weekday and day of the
  // year are filled in.
  const std::time_t secs = timegm(&copy);
  gmtime_r(&secs, &t);
  std::tm later = t;
  // One second later, capped at 59 so that the minute stays the same; at second 59 both times are
  // equal.
  later.tm_sec = std::min(59, later.tm_sec + 1);

  check_path_parts(path, key);
  check_path_parts(output_path, key);

  // Stamps of any content, raw: whatever they hold, they add no separator.
  const std::string date_stamp = format_stamp(date_pattern, t, locale);
  const std::string time_stamp = format_stamp(time_pattern, later, locale);
  // The path also goes through as a stamp, for text that no pattern produced.
  for (const std::string& stamp : {date_stamp, time_stamp, path}) {
    const std::string clean = sanitize_stamp(stamp);
    if (separators(clean) != 0) fail("a sanitised stamp holds no separator", stamp, clean);
    for (const char c : clean) {
      if (static_cast<unsigned char>(c) < 0x20)
        fail("a sanitised stamp holds no control character", clean);
    }
  }
  // plain is the baseline with two empty stamps; raw puts the fuzzed path and key in their place,
  // and both must hold as many separators.
  const std::string plain = backup_name(templ, output_path, "", "");
  const std::string raw = backup_name(templ, output_path, path, key);
  if (separators(raw) != separators(plain)) fail("raw stamps add no separator", raw, plain);
  Settings settings;
  settings.Backpfad = templ;
  settings.Date = date_pattern;
  settings.Time = time_pattern;
  // make_backup_name formats both stamps from the settings' patterns, for t and one second later.
  const std::string made = make_backup_name(settings, output_path, t, later, locale);
  if (separators(made) != separators(plain)) fail("patterns add no separator", made, plain);

  // With the token, the template's text around it stays, at most 250 characters after it.
  const std::size_t token = templ.rfind("%%DAT%%");
  if (token != std::string::npos) {
    const std::string head = templ.substr(0, token);
    const std::string tail = templ.substr(token + 7, 250);
    if (!starts_with(made, head) || !ends_with(made, tail))
      fail("text around the token", templ, made);
    // The two stamps are joined by one character: a head of 3, stamps of 8 and 6 and a tail of 4
    // give 3 + 8 + 1 + 6 + 4 = 22.
    if (made.size() != head.size() + sanitize_stamp(date_stamp).size() + 1 +
                           sanitize_stamp(time_stamp).size() + tail.size()) {
      fail("the stamps replace the token", templ, made);
    }
  }
  // libFuzzer expects 0 for an input that was handled.
  return 0;
}
