/*
 * Turns a field's text into a number: numeric_value reads the leading signed decimal, skipping
 * blanks before and between its characters, and positive_whole_number keeps that value only when
 * it is a whole number of at least 1.
 */
#include "base/options.h"

#include <cmath>

namespace quorvelin {

double numeric_value(std::string_view text) {
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skip_blanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0.0;
  double scale = 0.0;  // 0 while before the decimal point
  for (;; ++i) {
    skip_blanks();
    if (i >= text.size()) break;
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      const double digit = c - '0';
      if (scale == 0.0) {
        value = value * 10.0 + digit;
      } else {
        value += digit * scale;
        scale /= 10.0;
      }
    } else if (c == '.' && scale == 0.0) {
      scale = 0.1;
    } else {
      break;
    }
  }
  return negative ? -value : value;
}

std::uint64_t positive_whole_number(std::string_view text) {
  const double v = numeric_value(text);
  // Lengths beyond 2^62 cannot occur within a line of any real file; they stay whole numbers.
  constexpr double kLargest = 4611686018427387904.0;
  // Zero, negative numbers and fractions all give 0; for example "1.5" gives 0 and "-3" gives 0.
  if (!(v >= 1.0) || v != std::floor(v)) return 0;
  if (v >= kLargest) return static_cast<std::uint64_t>(kLargest);
  return static_cast<std::uint64_t>(v);
}

}  // namespace quorvelin
