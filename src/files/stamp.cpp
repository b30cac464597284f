/*
 * Splits a date-time pattern into tokens once, then uses them in one of two ways. format_stamp
 * prints the tokens for a std::tm, and stamp_pattern turns them into a NamePattern that describes
 * such printed stamps. tokenize reads the pattern left to right and merges neighbouring literal
 * text. A second pass then reads m or mm after an hour token as minutes. format_stamp takes the
 * weekday and day of the year from the calendar date through day_info, and uses a 12-hour clock as
 * soon as any AM/PM token appears. sanitize_stamp replaces characters that do not fit file names,
 * and stamp_pattern applies it to literals and locale names so they match sanitized stamps.
 */
#include "files/stamp.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace quorvelin {

namespace detail {
namespace {

enum class Field {
  Literal,
  Day,
  Day2,
  DayShort,
  DayLong,
  Weekday,
  Week,
  Month,
  Month2,
  MonthShort,
  MonthLong,
  Quarter,
  DayOfYear,
  Year2,
  Year4,
  Hour,
  Hour2,
  Minute,
  Minute2,
  Second,
  Second2,
  AmPm,
};

// For AmPm, both markers are copied from the pattern itself, so the output keeps the pattern's
// case: "am/pm" prints "am" or "pm", "A/P" prints "A" or "P".
struct Token {
  Field field = Field::Literal;
  std::string text;  // Literal: the text; AmPm: the morning marker
  std::string pm;    // AmPm: the afternoon marker
};

// Only ASCII A-Z are lowered; every other byte, including UTF-8 bytes, stays as it is.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// word must already be lower case, because only the side taken from s is lowered; "AM/PM" matches
// "am/pm". Callers pass at < s.size().
bool starts_with_nocase(std::string_view s, std::size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (lower(s[at + k]) != word[k]) return false;
  }
  return true;
}

// How many of the run of `letter` starting at `at` one token takes.
std::size_t run_length(std::string_view s, std::size_t at, char letter) {
  // Counts the whole run, e.g. 5 for "ddddd"; the caller decides how many of them one token takes.
  std::size_t n = 0;
  while (at + n < s.size() && lower(s[at + n]) == letter) ++n;
  return n;
}

std::vector<Token> tokenize(std::string_view pattern, const LocaleTexts& locale) {
  std::vector<Token> tokens;
  auto literal = [&tokens](std::string_view text) {
    if (!tokens.empty() && tokens.back().field == Field::Literal) {
      tokens.back().text.append(text);
    } else {
      tokens.push_back({Field::Literal, std::string(text), {}});
    }
  };
  auto field = [&tokens](Field f) { tokens.push_back({f, {}, {}}); };

  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    // A quote with no closing quote makes the rest of the pattern literal: the pattern `x"at`
    // gives x followed by "at".
    if (c == '"') {
      const std::size_t close = pattern.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
      literal(pattern.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? pattern.size() : close + 1;
      continue;
    }
    // A backslash as the very last character falls through to the default case and is printed as
    // itself.
    if (c == '\\' && i + 1 < pattern.size()) {
      literal(pattern.substr(i + 1, 1));
      i += 2;
      continue;
    }
    // Characters 0-1 give the morning marker and 3-4 the afternoon one. This check runs before the
    // '/' case so that the slash inside is not replaced by the date separator.
    if (starts_with_nocase(pattern, i, "am/pm")) {
      tokens.push_back(
          {Field::AmPm, std::string(pattern.substr(i, 2)), std::string(pattern.substr(i + 3, 2))});
      i += 5;
      continue;
    }
    if (starts_with_nocase(pattern, i, "a/p")) {
      tokens.push_back(
          {Field::AmPm, std::string(pattern.substr(i, 1)), std::string(pattern.substr(i + 2, 1))});
      i += 3;
      continue;
    }
    if (c == '/') {
      literal(locale.date_sep);
      ++i;
      continue;
    }
    if (c == ':') {
      literal(locale.time_sep);
      ++i;
      continue;
    }
    const char l = lower(c);
    const std::size_t run = run_length(pattern, i, l);
    std::size_t take = 1;
    switch (l) {
      // Runs longer than 4 split into several tokens: "ddddd" gives DayLong and then Day. run is
      // at least 1, so take - 1 stays in range.
      case 'd': {
        take = run < 4 ? run : 4;
        constexpr std::array<Field, 4> kDays{Field::Day, Field::Day2, Field::DayShort,
                                             Field::DayLong};
        field(kDays[take - 1]);
        break;
      }
      case 'm': {
        take = run < 4 ? run : 4;
        constexpr std::array<Field, 4> kMonths{Field::Month, Field::Month2, Field::MonthShort,
                                               Field::MonthLong};
        field(kMonths[take - 1]);
        break;
      }
      case 'w':
        take = run < 2 ? run : 2;
        field(take == 1 ? Field::Weekday : Field::Week);
        break;
      // Each q is its own token, so "qq" prints the quarter twice.
      case 'q':
        field(Field::Quarter);
        break;
      case 'y':
        // "yyy" takes 2 letters as Year2; the remaining y then becomes DayOfYear.
        take = run >= 4 ? 4 : (run >= 2 ? 2 : 1);
        field(take == 4 ? Field::Year4 : (take == 2 ? Field::Year2 : Field::DayOfYear));
        break;
      case 'h':
        take = run < 2 ? run : 2;
        field(take == 1 ? Field::Hour : Field::Hour2);
        break;
      case 'n':
        take = run < 2 ? run : 2;
        field(take == 1 ? Field::Minute : Field::Minute2);
        break;
      case 's':
        take = run < 2 ? run : 2;
        field(take == 1 ? Field::Second : Field::Second2);
        break;
      // Any other byte, a non-ASCII one too, is added one at a time and merges into the preceding
      // literal.
      default:
        literal(pattern.substr(i, 1));
        break;
    }
    i += take;
  }

  // m and mm right after an hour token (with only literal text between) are minutes.
  bool after_hour = false;
  // Only Literal tokens keep after_hour alive. "hh:mm" gives Minute2, but in "hh dd mm" the dd
  // resets it, so mm stays a month; an AmPm token in between resets it as well.
  for (Token& t : tokens) {
    switch (t.field) {
      case Field::Literal:
        break;
      case Field::Hour:
      case Field::Hour2:
        after_hour = true;
        break;
      case Field::Month:
      case Field::Month2:
        if (after_hour) t.field = t.field == Field::Month ? Field::Minute : Field::Minute2;
        after_hour = false;
        break;
      default:
        after_hour = false;
        break;
    }
  }
  return tokens;
}

// Pads only 0-9; negative values and values of 100 or more are printed as they are.
std::string two_digits(int v) {
  if (v >= 0 && v < 10) return "0" + std::to_string(v);
  return std::to_string(v);
}

// Year 987 gives "0987"; a negative year is not padded.
std::string four_digits(int v) {
  std::string s = std::to_string(v);
  if (v >= 0 && s.size() < 4) s.insert(0, 4 - s.size(), '0');
  return s;
}

// An index out of range, such as a tm_mon of 12, gives an empty name. The static string keeps the
// returned reference valid.
template <std::size_t N>
const std::string& name_at(const std::array<std::string, N>& names, int index) {
  static const std::string none;
  if (index < 0 || static_cast<std::size_t>(index) >= N) return none;
  return names[static_cast<std::size_t>(index)];
}

// Weekday (0 = Sunday) and day of the year (0 = 1 January) from the calendar date, so they
// do not depend on whoever filled in the std::tm; its own fields serve for dates out of range.
struct DayInfo {
  int wday;
  int yday;
};

// The ranges are checked before the casts to unsigned, and ok() rejects dates such as 31 February;
// both cases fall back to the tm's own fields. For 1 March 2024 the date minus 1 January is 60
// days, so yday is 60.
DayInfo day_info(const std::tm& t) {
  using namespace std::chrono;
  if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31) {
    return {t.tm_wday, t.tm_yday};
  }
  const year_month_day ymd{year{t.tm_year + 1900}, month{static_cast<unsigned>(t.tm_mon + 1)},
                           day{static_cast<unsigned>(t.tm_mday)}};
  if (!ymd.ok()) return {t.tm_wday, t.tm_yday};
  const sys_days date{ymd};
  const sys_days first{ymd.year() / January / 1};
  return {static_cast<int>(weekday{date}.c_encoding()), static_cast<int>((date - first).count())};
}

}  // namespace
}  // namespace detail

std::string format_stamp(std::string_view pattern, const std::tm& t, const LocaleTexts& locale) {
  using detail::Field;
  const std::vector<detail::Token> tokens = detail::tokenize(pattern, locale);
  // One AmPm token anywhere switches every hour token to the 12-hour clock, including hour tokens
  // that come before it.
  bool twelve_hour = false;
  for (const auto& tok : tokens) twelve_hour = twelve_hour || tok.field == Field::AmPm;

  const detail::DayInfo di = detail::day_info(t);
  const int year = t.tm_year + 1900;
  int hour = t.tm_hour;
  // Hour 0 gives 12, 12 stays 12, and 13 gives 1.
  if (twelve_hour) hour = hour % 12 == 0 ? 12 : hour % 12;
  // Week 1 holds 1 January; every Sunday begins a new week.
  const int jan1_wday = ((di.wday - di.yday) % 7 + 7) % 7;

  std::string out;
  for (const auto& tok : tokens) {
    switch (tok.field) {
      case Field::Literal:
        out += tok.text;
        break;
      case Field::Day:
        out += std::to_string(t.tm_mday);
        break;
      case Field::Day2:
        out += detail::two_digits(t.tm_mday);
        break;
      case Field::DayShort:
        out += detail::name_at(locale.day_short, di.wday);
        break;
      case Field::DayLong:
        out += detail::name_at(locale.day_long, di.wday);
        break;
      case Field::Weekday:
        // c_encoding counts Sunday as 0, so Sunday prints 1.
        out += std::to_string(di.wday + 1);
        break;
      case Field::Week:
        // If 10 January (yday 9) is a Wednesday (3), jan1_wday is ((3-9)%7+7)%7 = 1, a Monday. The
        // week is then (9+1)/7+1 = 2, because Sunday 7 January began week 2.
        out += std::to_string((di.yday + jan1_wday) / 7 + 1);
        break;
      case Field::Month:
        out += std::to_string(t.tm_mon + 1);
        break;
      case Field::Month2:
        out += detail::two_digits(t.tm_mon + 1);
        break;
      case Field::MonthShort:
        out += detail::name_at(locale.month_short, t.tm_mon);
        break;
      case Field::MonthLong:
        out += detail::name_at(locale.month_long, t.tm_mon);
        break;
      case Field::Quarter:
        // Months 0-2 give quarter 1, and months 9-11 give quarter 4.
        out += std::to_string(t.tm_mon / 3 + 1);
        break;
      case Field::DayOfYear:
        out += std::to_string(di.yday + 1);
        break;
      case Field::Year2:
        // Keeps negative years in 00-99: year -5 gives "95".
        out += detail::two_digits((year % 100 + 100) % 100);
        break;
      case Field::Year4:
        out += detail::four_digits(year);
        break;
      case Field::Hour:
        out += std::to_string(hour);
        break;
      case Field::Hour2:
        out += detail::two_digits(hour);
        break;
      case Field::Minute:
        out += std::to_string(t.tm_min);
        break;
      case Field::Minute2:
        out += detail::two_digits(t.tm_min);
        break;
      case Field::Second:
        out += std::to_string(t.tm_sec);
        break;
      case Field::Second2:
        out += detail::two_digits(t.tm_sec);
        break;
      case Field::AmPm:
        // Uses the 24-hour tm_hour, so 0:xx gets the morning marker and 12:xx the afternoon one.
        out += t.tm_hour < 12 ? tok.text : tok.pm;
        break;
    }
  }
  return out;
}

// Works byte by byte; bytes of 0x80 and above are left alone, so UTF-8 names pass through
// unchanged.
std::string sanitize_stamp(std::string_view stamp) {
  std::string out(stamp);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
      c = '-';
  }
  return out;
}

namespace detail {
namespace {

template <std::size_t N>
std::vector<std::string> names_of(const std::array<std::string, N>& names) {
  std::vector<std::string> out;
  out.reserve(N);
  for (const std::string& name : names) out.push_back(sanitize_stamp(name));
  return out;
}

}  // namespace
}  // namespace detail

// The digit-count pairs follow what format_stamp prints: 1-2 digits for unpadded numbers (the week
// reaches 54 at most), exactly 2 for padded ones, 1 for weekday and quarter, 1-3 for the day of
// the year, and at least 4 for a year that four_digits pads. Literals are sanitized so they match
// the sanitized stamp.
NamePattern stamp_pattern(std::string_view pattern, const LocaleTexts& locale) {
  using detail::Field;
  NamePattern out;
  for (const auto& tok : detail::tokenize(pattern, locale)) {
    switch (tok.field) {
      case Field::Literal:
        out.literal(sanitize_stamp(tok.text));
        break;
      case Field::Day:
      case Field::Month:
      case Field::Week:
      case Field::Hour:
      case Field::Minute:
      case Field::Second:
        out.digits(1, 2);
        break;
      case Field::Day2:
      case Field::Month2:
      case Field::Year2:
      case Field::Hour2:
      case Field::Minute2:
      case Field::Second2:
        out.digits(2, 2);
        break;
      case Field::DayShort:
        out.one_of(detail::names_of(locale.day_short));
        break;
      case Field::DayLong:
        out.one_of(detail::names_of(locale.day_long));
        break;
      case Field::MonthShort:
        out.one_of(detail::names_of(locale.month_short));
        break;
      case Field::MonthLong:
        out.one_of(detail::names_of(locale.month_long));
        break;
      case Field::Weekday:
      case Field::Quarter:
        out.digits(1, 1);
        break;
      case Field::DayOfYear:
        out.digits(1, 3);
        break;
      case Field::Year4:
        out.digits(4, 9);
        break;
      case Field::AmPm:
        out.one_of({sanitize_stamp(tok.text), sanitize_stamp(tok.pm)});
        break;
    }
  }
  return out;
}

}  // namespace quorvelin
