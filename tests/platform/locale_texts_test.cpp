/*
 * Tests how the platform layer turns a locale into LocaleTexts, which holds separators and month
 * and day names. named_locale_texts takes a locale spelled the system's way and gives nothing for
 * one it does not know. On POSIX, system_locale_texts reads the user's locale from LC_ALL in the
 * environment. For C or an unknown locale it is expected to give the fields of a
 * default-constructed LocaleTexts. The German checks skip where that locale is not installed.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "base/locale_texts.h"
#include "platform/system.h"
#include "support/scoped_env.h"

namespace quorvelin {
namespace {

// Locale names as the system spells them.
#ifdef _WIN32
constexpr const char* kGerman = "de-DE";
constexpr const char* kEnglish = "en-US";
constexpr const char* kUnknown = "xx-NOWHERE";
#else
constexpr const char* kGerman = "de_DE.UTF-8";
// C stands in for English here because it is expected to give exactly the defaults.
constexpr const char* kEnglish = "C";
constexpr const char* kUnknown = "xx_NOWHERE.UTF-8";
#endif

// Compares field by field with a default-constructed LocaleTexts, so English means whatever those
// defaults are.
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

void expect_german(const LocaleTexts& l) {
  EXPECT_EQ(l.thousands_sep, ".");
  EXPECT_EQ(l.date_sep, ".");
  EXPECT_EQ(l.time_sep, ":");
  EXPECT_EQ(l.month_long, (std::array<std::string, 12>{"Januar", "Februar", "März", "April", "Mai",
                                                       "Juni", "Juli", "August", "September",
                                                       "Oktober", "November", "Dezember"}));
  EXPECT_EQ(l.day_long, (std::array<std::string, 7>{"Sonntag", "Montag", "Dienstag", "Mittwoch",
                                                    "Donnerstag", "Freitag", "Samstag"}));
  // Systems differ in the short forms ("Mär", "März"; "So", "So.").
  EXPECT_EQ(l.month_short[2].rfind("Mär", 0), 0U) << l.month_short[2];
  // rfind(prefix, 0) == 0 is a prefix test, so "Dez" and "Dez." both pass; index 11 is December
  // because months count from 0.
  EXPECT_EQ(l.month_short[11].rfind("Dez", 0), 0U) << l.month_short[11];
  // Days start at index 0 with Sunday.
  EXPECT_EQ(l.day_short[0].rfind("So", 0), 0U) << l.day_short[0];
  EXPECT_EQ(l.day_short[1].rfind("Mo", 0), 0U) << l.day_short[1];
}

TEST(NamedLocaleTexts, EnglishGivesTheDefaultsInOrder) {
  const auto texts = platform::named_locale_texts(kEnglish);
  ASSERT_TRUE(texts);
  expect_english_defaults(*texts);
}

TEST(NamedLocaleTexts, GermanNamesAndSeparators) {
  const auto texts = platform::named_locale_texts(kGerman);
  if (!texts) GTEST_SKIP() << "the locale " << kGerman << " is not installed";
  expect_german(*texts);
}

TEST(NamedLocaleTexts, UnknownLocaleGivesNothing) {
  EXPECT_FALSE(platform::named_locale_texts(kUnknown));
}

#ifndef _WIN32
// On POSIX systems the user's locale comes from the environment.
TEST(SystemLocaleTexts, FollowTheEnvironment) {
  {
    const testing::ScopedEnv c("LC_ALL", "C");
    expect_english_defaults(platform::system_locale_texts());
  }
  {
    // An unknown LC_ALL falls back to the defaults rather than failing.
    const testing::ScopedEnv unknown("LC_ALL", kUnknown);
    expect_english_defaults(platform::system_locale_texts());
  }
  // Probed before LC_ALL is set, so a missing German locale skips the rest instead of failing it.
  if (!platform::named_locale_texts(kGerman)) GTEST_SKIP() << kGerman << " is not installed";
  const testing::ScopedEnv german("LC_ALL", kGerman);
  expect_german(platform::system_locale_texts());
}
#endif

}  // namespace
}  // namespace quorvelin
