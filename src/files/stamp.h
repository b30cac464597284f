#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "base/locale_texts.h"
#include "files/name_pattern.h"

namespace quorvelin {

// Formats a date and time by a pattern:
//   d dd       day of the month (1-31 / 01-31)   ddd dddd  short / long weekday name
//   w          weekday number (Sunday = 1)       ww        week of the year (from Sunday;
//                                                          week 1 holds 1 January)
//   m mm       month (1-12 / 01-12), or minute right after an h / hh token
//   mmm mmmm   short / long month name           q         quarter
//   y          day of the year                   yy yyyy   year (2 / 4 digits)
//   h hh       hour (0-23 / 00-23)               n nn      minute
//   s ss       second
//   AM/PM am/pm A/P a/p  12-hour clock; prints the marker in the pattern's own case
//   \x         the literal x                     "..."     literal text
//   /  :       the locale's date / time separator
// Letters count in either case; any other character stands for itself.
std::string format_stamp(std::string_view pattern, const std::tm& t, const LocaleTexts& locale);

// A stamp made fit for a file name: control characters and \ / : * ? " < > | become "-".
std::string sanitize_stamp(std::string_view stamp);

// A pattern that matches every text sanitize_stamp(format_stamp(pattern, t, locale)) gives,
// whatever the time t: digits where the pattern has numbers, the locale's names where it has
// names, its literal text as it stands.
NamePattern stamp_pattern(std::string_view pattern, const LocaleTexts& locale);

}  // namespace quorvelin
