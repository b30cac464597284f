#pragma once

#include <array>
#include <string>

namespace quorvelin {

// What a locale says about numbers, dates and times (UTF-8 texts); the platform layer reads
// them from the system.
struct LocaleTexts {
  std::string thousands_sep = ",";
  std::string date_sep = "/";
  std::string time_sep = ":";
  // Index 0 is January.
  std::array<std::string, 12> month_short{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> month_long{"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
  // Index 0 is Sunday.
  std::array<std::string, 7> day_short{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> day_long{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
};

}  // namespace quorvelin
