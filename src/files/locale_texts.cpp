#include "files/locale_texts.h"

#include <cstddef>
#include <ctime>
#include <iterator>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "files/utf8.h"

namespace quorvelin {

namespace detail {
namespace {

// Wide text as UTF-8 (UTF-32 where wchar_t has 32 bits, UTF-16 where it has 16).
std::string to_utf8(std::wstring_view w) {
  std::string out;
  for (std::size_t i = 0; i < w.size(); ++i) {
    auto c = static_cast<char32_t>(w[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size()) {
        const auto low = static_cast<char32_t>(w[i + 1]);
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
    append_utf8(out, c);
  }
  return out;
}

// One strftime conversion (%b, %B, %a, %A, %x, %X) in the locale.
std::wstring put_time(const std::locale& loc, const std::tm& t, char conversion) {
  std::wostringstream out;
  out.imbue(loc);
  const auto& facet = std::use_facet<std::time_put<wchar_t>>(loc);
  facet.put(std::ostreambuf_iterator<wchar_t>(out), out, L' ', &t, conversion);
  return out.str();
}

// The first character that is not a digit or blank of a formatted date or time, as UTF-8;
// empty when there is none.
std::string first_separator(std::wstring_view text) {
  for (const wchar_t c : text) {
    if ((c < L'0' || c > L'9') && c != L' ') return to_utf8(std::wstring_view(&c, 1));
  }
  return {};
}

}  // namespace
}  // namespace detail

LocaleTexts system_locale_texts() {
  LocaleTexts texts;
  std::locale loc;
  try {
    loc = std::locale("");
  } catch (const std::runtime_error&) {
    return texts;
  }

  texts.thousands_sep =
      detail::to_utf8(std::wstring(1, std::use_facet<std::numpunct<wchar_t>>(loc).thousands_sep()));

  // The first of every month gives the month names, 7 to 13 January 2001 the day names.
  std::tm t{};
  t.tm_year = 2001 - 1900;
  for (int m = 0; m < 12; ++m) {
    t.tm_mon = m;
    t.tm_mday = 1;
    const auto i = static_cast<std::size_t>(m);
    texts.month_short[i] = detail::to_utf8(detail::put_time(loc, t, 'b'));
    texts.month_long[i] = detail::to_utf8(detail::put_time(loc, t, 'B'));
  }
  for (int d = 0; d < 7; ++d) {
    t.tm_mon = 0;
    t.tm_mday = 7 + d;  // 7 January 2001 was a Sunday
    t.tm_wday = d;
    t.tm_yday = 6 + d;
    const auto i = static_cast<std::size_t>(d);
    texts.day_short[i] = detail::to_utf8(detail::put_time(loc, t, 'a'));
    texts.day_long[i] = detail::to_utf8(detail::put_time(loc, t, 'A'));
  }

  // 22 November 2001, 13:45:56: every field has two digits, so the first other character
  // is the separator.
  std::tm when{};
  when.tm_year = 2001 - 1900;
  when.tm_mon = 10;
  when.tm_mday = 22;
  when.tm_wday = 4;
  when.tm_yday = 325;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 56;
  if (auto sep = detail::first_separator(detail::put_time(loc, when, 'x')); !sep.empty()) {
    texts.date_sep = sep;
  }
  if (auto sep = detail::first_separator(detail::put_time(loc, when, 'X')); !sep.empty()) {
    texts.time_sep = sep;
  }
  return texts;
}

}  // namespace quorvelin
