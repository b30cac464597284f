#include "support/fake_host.h"

namespace quorvelin::testing {

void FakeHost::yield() {
  ++yields;
  clock += advance_per_yield;
  if (on_yield) on_yield();
}

std::tm FakeHost::make_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  // timegm normalises and fills tm_wday and tm_yday without looking at the time zone.
  std::tm copy = t;
  const std::time_t secs = timegm(&copy);
  gmtime_r(&secs, &t);
  return t;
}

}  // namespace quorvelin::testing
