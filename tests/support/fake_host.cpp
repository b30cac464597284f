/*
 * Implements the fake host's clock step and builds full local times for tests.
 */
#include "support/fake_host.h"

#include <chrono>

namespace quorvelin::testing {

// Counts the yield and moves the clock before the hook runs, so a hook sees this yield in both
// yields and clock.
void FakeHost::yield() {
  ++yields;
  clock += advance_per_yield;
  if (on_yield) on_yield();
}

std::tm FakeHost::make_time(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days date{year_month_day{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}}};
  const sys_days new_year{std::chrono::year{year} / January / 1};
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_wday = static_cast<int>(weekday{date}.c_encoding());
  // Counts from January 1: for 13 December 2026 this is 334 days plus 12, giving 346.
  t.tm_yday = static_cast<int>((date - new_year).count());
  return t;
}

}  // namespace quorvelin::testing
