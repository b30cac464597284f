/*
 * Pins the number-to-text helpers: count_text's leading space, length_text's dot grouping up to
 * the largest 64-bit value, numeric_value's lenient reading, and positive_whole_number's refusal
 * of anything but a whole number that is not negative.
 */
#include "engine/texts.h"
#include "base/options.h"

#include <gtest/gtest.h>

namespace quorvelin {
namespace {

TEST(Texts, CountText) {
  EXPECT_EQ(count_text(0), " 0");
  EXPECT_EQ(count_text(12), " 12");
}

// German grouping whatever the system's language, like every other text of the program.
TEST(Texts, LengthTextGroupsByThreesTheGermanWayAndWritesZeroAsNothing) {
  const struct {
    std::uint64_t n;
    const char* text;
  } table[] = {
      {0, "Länge:  Bytes"},
      {7, "Länge: 7 Bytes"},
      {999, "Länge: 999 Bytes"},
      {1000, "Länge: 1.000 Bytes"},
      {123456789, "Länge: 123.456.789 Bytes"},
      {5368709120ULL, "Länge: 5.368.709.120 Bytes"},  // beyond 4 GiB
      {18446744073709551615ULL, "Länge: 18.446.744.073.709.551.615 Bytes"},
  };
  for (const auto& row : table) EXPECT_EQ(length_text(row.n), row.text);
}

TEST(Texts, NumericValueOfAFieldText) {
  const struct {
    const char* text;
    double value;
  } table[] = {
      {"", 0},
      {"abc", 0},
      {"12", 12},
      {" 1 2 ", 12},
      {"-5", -5},
      {"+7", 7},
      {"3.75", 3.75},
      {"1,5", 1},
      {"12abc", 12},
      {"- 3", -3},
      {".5", 0.5},
      {"1.2.3", 1.2},
      {"99999999999", 99999999999.0},
  };
  // Spaces are skipped anywhere and reading stops at the first unusable character, so "1,5" gives
  // 1, "1.2.3" gives 1.2 and text without digits gives 0.
  for (const auto& row : table) EXPECT_DOUBLE_EQ(numeric_value(row.text), row.value) << row.text;
}

TEST(Texts, PositiveWholeNumberOrZero) {
  const struct {
    const char* text;
    std::uint64_t length;
  } table[] = {{"128", 128}, {" 1", 1}, {"4.0", 4}, {"0", 0},  {"-3", 0},
               {"2.5", 0},   {"", 0},   {"x", 0},   {"5x", 5}, {"1e3", 1}};
  // A fraction such as "2.5" or a negative gives 0, while "4.0" counts as whole and "1e3" stops at
  // the e, giving 1.
  for (const auto& row : table) EXPECT_EQ(positive_whole_number(row.text), row.length) << row.text;
}

}  // namespace
}  // namespace quorvelin
