/*
 * Tests format_stamp, which expands a date and time pattern into text using the month and day
 * names and the separators of a LocaleTexts, and sanitize_stamp, which makes such text fit for a
 * file name. Every format case builds a std::tm with FakeHost::make_time and uses the German texts
 * from german(), so names and separators show up in the expected strings. The cases cover each
 * pattern letter, the minutes reading of m, quoted and escaped literals, the twelve-hour markers
 * and the week numbering.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "files/stamp.h"
#include "support/fake_host.h"

namespace quorvelin {
namespace {

using testing::FakeHost;

// The separators "." and "-" differ from the pattern's "/" and ":", so the expected text shows
// whether a separator was replaced or copied as written. The day lists begin with Sunday, the
// order of tm_wday.
LocaleTexts german() {
  LocaleTexts l;
  l.date_sep = ".";
  l.time_sep = "-";
  l.month_short = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                   "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  l.month_long = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                  "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  l.day_short = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  l.day_long = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  return l;
}

struct StampCase {
  const char* pattern;
  const char* expected;
};

TEST(FormatStamp, PatternLetters) {
  // Thursday, 5 March 2026, 14:07:09: day 64 of the year, week 10.
  const std::tm t = FakeHost::make_time(2026, 3, 5, 14, 7, 9);
  // Only some letters are pattern letters, and the others pass through unchanged. In "Datum", D
  // gives the day 5 and m gives the month 3, because no hour comes before it, while a, t and u are
  // copied as they are.
  const StampCase cases[] = {
      {"d", "5"},
      {"dd", "05"},
      {"ddd", "Do"},
      {"dddd", "Donnerstag"},
      {"ddddd", "Donnerstag5"},
      {"w", "5"},
      {"ww", "10"},
      {"m", "3"},
      {"mm", "03"},
      {"mmm", "Mär"},
      {"mmmm", "März"},
      {"q", "1"},
      {"y", "64"},
      {"yy", "26"},
      {"yyy", "2664"},
      {"yyyy", "2026"},
      {"h", "14"},
      {"hh", "14"},
      {"n", "7"},
      {"nn", "07"},
      {"s", "9"},
      {"ss", "09"},
      // Either case; "/" and ":" are the locale's separators.
      {"DD/MM/YYYY", "05.03.2026"},
      {"Dddd, d. Mmmm yYyY", "Donnerstag, 5. März 2026"},
      {"HH:NN:SS", "14-07-09"},
      {"yyyymmdd_hhnnss", "20260305_140709"},
      // m and mm right after an hour (literals between) are minutes; names never are.
      {"hh:mm", "14-07"},
      {"h mm", "14 07"},
      {"hhmm", "1407"},
      {"hh\\hmm", "14h07"},
      {"hh\" Uhr \"mm", "14 Uhr 07"},
      {"mm hh", "03 14"},
      {"hh dd mm", "14 05 03"},
      {"hh:mmm", "14-Mär"},
      {"HH:M", "14-7"},
      // Literals: escapes, quoted text (also unclosed), other characters.
      {"\\d\\d", "dd"},
      {"\"dd/mm\"", "dd/mm"},
      {"\"yyyy", "yyyy"},
      {"d\\", "5\\"},
      {"Zeit", "Zeit"},
      {"Datum", "5atu3"},
      {"ä-_.,;#", "ä-_.,;#"},
      {"", ""},
  };
  const LocaleTexts locale = german();
  for (const auto& c : cases) {
    EXPECT_EQ(format_stamp(c.pattern, t, locale), c.expected) << c.pattern;
  }
}

// An AM/PM, am/pm or A/P marker turns the hours into 1 to 12: hour 0 gives 12 AM and hour 12 gives
// 12 PM. The marker keeps the case it is written in. "a/x" is no marker, so its "/" becomes the
// date separator, and "hh" with no marker stays at 21.
TEST(FormatStamp, TwelveHourClock) {
  const LocaleTexts locale = german();
  const struct {
    int hour;
    const char* pattern;
    const char* expected;
  } cases[] = {
      {0, "h AM/PM", "12 AM"},
      {1, "h AM/PM", "1 AM"},
      {11, "h AM/PM", "11 AM"},
      {12, "h AM/PM", "12 PM"},
      {13, "h AM/PM", "1 PM"},
      {23, "h AM/PM", "11 PM"},
      {14, "hh:nn am/pm", "02-07 pm"},
      {14, "hh:mm AM/PM", "02-07 PM"},
      {9, "h:nn A/P", "9-07 A"},
      {21, "h a/p", "9 p"},
      {21, "Am/pM h", "pM 9"},
      {21, "a/x", "a.x"},
      {21, "hh", "21"},
  };
  for (const auto& c : cases) {
    const std::tm t = FakeHost::make_time(2026, 3, 5, c.hour, 7, 9);
    EXPECT_EQ(format_stamp(c.pattern, t, locale), c.expected) << c.hour << " " << c.pattern;
  }
}

// Here w is the weekday, counting Sunday as 1, ww is the week, and y is the day of the year. Each
// Sunday begins a new week, so 2000, which starts on a Saturday, reaches week 54 on Sunday 31
// December, its day 366.
TEST(FormatStamp, WeeksStartOnSundayWithWeekOneHoldingFirstJanuary) {
  const LocaleTexts locale = german();
  const struct {
    int year, month, day;
    const char* expected;  // "w ww y"
  } cases[] = {
      {2026, 12, 31, "5 53 365"},                         // Thursday
      {2027, 1, 1, "6 1 1"},                              // Friday
      {2027, 1, 2, "7 1 2"},      {2027, 1, 3, "1 2 3"},  // the first Sunday opens week 2
      {2022, 1, 1, "7 1 1"},  // 1 January is a Saturday: week 1 has one day
      {2022, 1, 2, "1 2 2"},      {2022, 12, 31, "7 53 365"},
      {2023, 1, 1, "1 1 1"},  // 1 January is a Sunday
      {2023, 1, 7, "7 1 7"},      {2023, 1, 8, "1 2 8"},
      {2024, 12, 31, "3 53 366"},  // leap year
      {2000, 12, 31, "1 54 366"},  // leap year from a Saturday: a 54th week
  };
  // The time of day is fixed at noon so that only the date varies from case to case.
  for (const auto& c : cases) {
    const std::tm t = FakeHost::make_time(c.year, c.month, c.day, 12, 0, 0);
    EXPECT_EQ(format_stamp("w ww y", t, locale), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(FormatStamp, WeekdayComesFromTheDateNotFromUnfilledFields) {
  // Thursday, week 10 and day 64 can only come from the year, month and day, because the weekday
  // and day-of-year fields are still zero.
  std::tm t{};  // tm_wday and tm_yday left at 0
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  EXPECT_EQ(format_stamp("dddd w ww y", t, german()), "Donnerstag 5 10 64");
}

TEST(SanitizeStamp, ReplacesCharactersNotAllowedInFileNames) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"2026-12-13", "2026-12-13"},
      {R"(a\b/c:d*e?f"g<h>i|j)", "a-b-c-d-e-f-g-h-i-j"},
      {std::string("a\tb\nc\rd") + '\x01' + '\x7f' + std::string(1, '\0'), "a-b-c-d---"},
      {"13. März 2026, Sonntag", "13. März 2026, Sonntag"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_stamp(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quorvelin
