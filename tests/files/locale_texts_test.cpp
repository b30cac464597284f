/*
 * Checks that platform::system_locale_texts falls back to a default-constructed LocaleTexts under
 * the C locale and under a locale name the system does not know. LC_ALL is forced through an RAII
 * guard, and separators, month names and day names are compared field by field.
 */
#include "files/locale_texts.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quorvelin {
namespace {

// Sets LC_ALL for the life of the object and restores it afterwards.
class ScopedLcAll {
 public:
  explicit ScopedLcAll(const char* value) {
    // old_ stays empty when LC_ALL was unset, so the destructor removes the variable instead of
    // setting it to an empty value.
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    setenv("LC_ALL", value, 1);
  }
  ScopedLcAll(const ScopedLcAll&) = delete;
  ScopedLcAll& operator=(const ScopedLcAll&) = delete;
  ~ScopedLcAll() {
    if (old_) {
      setenv("LC_ALL", old_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  std::optional<std::string> old_;
};

void expect_english_defaults(const LocaleTexts& l) {
  const LocaleTexts d;
  EXPECT_EQ(l.thousands_sep, d.thousands_sep);
  EXPECT_EQ(l.date_sep, d.date_sep);
  EXPECT_EQ(l.time_sep, d.time_sep);
  EXPECT_EQ(l.month_short, d.month_short);
  EXPECT_EQ(l.month_long, d.month_long);
  EXPECT_EQ(l.day_short, d.day_short);
  EXPECT_EQ(l.day_long, d.day_long);
}

TEST(SystemLocaleTexts, CLocaleGivesEnglishNamesInOrder) {
  const ScopedLcAll c("C");
  expect_english_defaults(platform::system_locale_texts());
}

TEST(SystemLocaleTexts, UnknownLocaleKeepsTheDefaults) {
  const ScopedLcAll bad("xx_NOWHERE.UTF-8");
  expect_english_defaults(platform::system_locale_texts());
}

}  // namespace
}  // namespace quorvelin
