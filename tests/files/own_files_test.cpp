// The names the program writes into folders, told apart from the user's files by the settings'
// backup template: a folder run must skip every backup the template can give, and nothing else.
#include "files/own_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/name_pattern.h"
#include "files/naming.h"
#include "platform/file.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

using testing::TempDir;

// Builds Settings with only the backup template and the date and time patterns set; every other
// field keeps its default.
Settings settings(const std::string& backpfad, const std::string& date, const std::string& time) {
  Settings s;
  s.Backpfad = backpfad;
  s.Date = date;
  s.Time = time;
  return s;
}

// Dots between date parts and German month names, so a "mmmm" pattern gives names such as
// "Dezember" or "März".
LocaleTexts german() {
  LocaleTexts l;
  l.date_sep = ".";
  l.month_long = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                  "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  return l;
}

// Each row pairs a template with names it must claim and near misses it must refuse: a wrong digit
// count, another extension, a number 1 or with a leading zero, a short month name, or a missing
// literal token.
TEST(OwnFiles, EveryNameTheTemplateCanGiveAndNothingElse) {
  TempDir dir;
  const std::string folder = dir.utf8_path();
  const auto in = [&](const std::string& name) { return platform::join_path(folder, name); };
  const struct {
    const char* name;
    Settings settings;
    std::vector<std::string> own;
    std::vector<std::string> not_own;
  } table[] = {
      {"%%NAME%% and %%DAT%% in the folder converted",
       settings(in("%%NAME%%_%%DAT%%.txt"), "yyyymmdd", "hhnnss"),
       {"liste_20261213_090507.txt", "liste_20261213_090507 (2).txt",
        "kunden_liste_20270101_235959 (317).txt", "_20261213_090507.txt"},
       {"kunden_liste.txt", "liste_2026121_090507.txt", "liste_20261213_090507.csv",
        "liste_20261213_090507 (1).txt", "liste_20261213_090507 (02).txt", "liste_20261213.txt"}},
      {"no template: beside the outputs",
       settings("", "yyyymmdd", "hhnnss"),
       {"liste_Out_20261213_090507.txt", "liste_Out_20261213_090507", "a.b_Out_20261213_090507.csv",
        "liste_Out_20261213_090507 (12).txt"},
       {"liste_Out_2026.txt", "Bericht_Outlook_20261213_090507.txt", "liste_20261213_090507.txt"}},
      {"names of months and weekdays, a literal text, a token left in place",
       settings(in("Kopie %%DAT%% %%DAT%% von %%NAME%%.txt"), "dd/mmmm yyyy", "\"Uhr\" h-nn"),
       {"Kopie %%DAT%% 13.Dezember 2026_Uhr 9-05 von liste.txt",
        "Kopie %%DAT%% 01.März 2027_Uhr 23-59 von a b.txt (3).txt"},
       {"Kopie %%DAT%% 13.Dez 2026_Uhr 9-05 von liste.txt",
        "Kopie 13.Dezember 2026_Uhr 9-05 von liste.txt"}},
      {"no %%DAT%%: the stamps before the extension",
       settings(in("sicher.txt"), "yymmdd", "hhnn"),
       {"sicher_261213_0905.txt", "sicher_261213_0905 (2).txt"},
       {"sicher.txt", "sicher_261213.txt"}},
      {"empty patterns", settings(in("s%%DAT%%.txt"), "", ""), {"s_.txt", "s_ (4).txt"}, {"s.txt"}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const OwnFiles own(row.settings, german());
    // Every row's template lies in folder; ASSERT ends the test here because the own() checks
    // below rely on that.
    ASSERT_TRUE(own.holds_backups(folder));
    for (const std::string& name : row.own) EXPECT_TRUE(own.own(name, true)) << name;
    for (const std::string& name : row.not_own) {
      EXPECT_FALSE(own.own(name, true)) << name;
      // Elsewhere only outputs and temporary files are the program's.
      EXPECT_FALSE(own.own(name, false)) << name;
    }
  }
}

// One template under sicherung: only that folder holds backups, while outputs and partial files
// are the program's wherever they lie.
TEST(OwnFiles, OutputsAndTemporaryFilesAnywhereBackupsOnlyWhereTheTemplatePutsThem) {
  TempDir dir;
  const std::string backups = dir.folder("sicherung");
  const std::string inputs = dir.folder("eingang");
  const OwnFiles own(settings(platform::join_path(backups, "%%NAME%%_%%DAT%%.txt"), "yyyy", "hh"),
                     LocaleTexts{});
  EXPECT_TRUE(own.holds_backups(backups));
  EXPECT_TRUE(own.holds_backups(platform::join_path(inputs, "../sicherung")));
  EXPECT_FALSE(own.holds_backups(inputs));
  // here is false, so the loops below check what the program owns outside its backup folder.
  const bool here = own.holds_backups(inputs);
  EXPECT_FALSE(own.own("liste_2026_09.txt", here)) << "a user's file in the folder converted";
  EXPECT_TRUE(own.own("liste_2026_09.txt", true));
  // The _Out output name and both partial-file forms, with the plain suffix or with a tilde and
  // hex digits before it, count in any folder.
  for (const char* name : {"liste_Out.txt", "liste_Out", "liste.txt.quorvelin-partial",
                           "liste.t~0123456789abcdef.quorvelin-partial"}) {
    EXPECT_TRUE(own.own(name, here)) << name;
  }
  // A name that merely holds the suffix is the user's.
  for (const char* name : {"a.quorvelin-partial.txt", "Outbox.txt", "a.quorvelin-partial~"}) {
    EXPECT_FALSE(own.own(name, here)) << name;
  }

  // A token in the folder part: every folder the template can give.
  const OwnFiles per_name(
      settings(platform::join_path(backups, "%%NAME%%/%%DAT%%.txt"), "yyyy", "hh"), LocaleTexts{});
  // With %%NAME%% in the folder part, a subfolder such as sicherung/liste can hold backups.
  EXPECT_TRUE(per_name.holds_backups(dir.folder("sicherung/liste")));
  EXPECT_FALSE(per_name.holds_backups(inputs));
}

// Pieces match in order and must cover the whole text: any run (possibly empty), a literal, 2 to 4
// digits, one listed word, then nothing or a dot with anything after it.
TEST(NamePattern, MatchesTheWholeNameByItsPieces) {
  NamePattern p;
  p.any();
  p.literal("_");
  p.digits(2, 4);
  p.one_of({"Mai", "März"});
  p.extension();
  const struct {
    const char* text;
    bool matches;
  } table[] = {
      {"_12Mai", true},       {"a_b_1234März.txt", true}, {"x_99Mai.", true},
      {"x_1Mai", false},      {"x_12345Mai", false},      {"x_12Juni", false},
      {"x_12Maitxt", false},  {"x_12Mai.a.b", true},      {"", false},
      {"_12Mai_12Mai", true}, {"x_12_34Mai", true},       {"x_12Mai x", false},
  };
  for (const auto& row : table) EXPECT_EQ(p.matches(row.text), row.matches) << row.text;
  // A pattern without pieces matches only the empty text.
  EXPECT_TRUE(NamePattern().matches(""));
  EXPECT_FALSE(NamePattern().matches("a"));
}

// name_number reverses numbered_name for numbers of 2 and up: the number comes back and unnumbered
// receives the original path, even when that path already holds brackets.
TEST(NameNumber, ReadsBackWhatNumberedNameWrites) {
  for (const char* path : {"kopie.txt", "/a/b.c/kopie", "kopie (x).txt", ".txt", "a (2) b.txt"}) {
    for (const unsigned n : {2U, 17U, kMaxBackupNumber}) {
      std::string unnumbered;
      EXPECT_EQ(name_number(numbered_name(path, n), unnumbered), n) << path;
      EXPECT_EQ(unnumbered, path);
    }
  }
  // Names numbered_name never writes read as 0 and leave the path whole: 1, a leading zero, empty
  // brackets, text after the bracket, brackets in a folder, or 100001.
  for (const char* path : {"kopie.txt", "kopie (1).txt", "kopie (02).txt", "kopie ().txt",
                           "kopie (2)x.txt", "/a (2)/kopie.txt", "kopie (100001).txt"}) {
    std::string unnumbered;
    EXPECT_EQ(name_number(path, unnumbered), 0U) << path;
    EXPECT_EQ(unnumbered, path);
  }
}

// A backup name longer than the file system allows has the input's name in it shortened, cut
// between characters, so that it fits with room for a number; the template's own text stays.
TEST(MakeBackupName, ShortensTheInputsNameWhenTheWholeIsTooLong) {
  TempDir dir;
  std::string umlauts;
  // Two hundred two-byte UTF-8 characters make a name that must be shortened, and the cut has to
  // fall between characters.
  for (int i = 0; i < 200; ++i) umlauts += "ä";
  const std::string input = dir.file(umlauts + ".txt");
  // tm_year counts from 1900 and tm_mon from 0, so this is 13 December 2026 at midnight, giving
  // the 20261213_000000 stamp.
  const std::tm t = [] {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 13;
    return tm;
  }();
  const Settings with_name = settings(dir.file("%%NAME%%_%%DAT%%.txt"), "yyyymmdd", "hhnnss");
  const std::string name = make_backup_name(with_name, "", t, t, LocaleTexts{}, input);
  EXPECT_TRUE(platform::name_fits(numbered_name(name, kMaxBackupNumber))) << name;
  EXPECT_TRUE(name.ends_with("ää_20261213_000000.txt")) << name;
  EXPECT_TRUE(OwnFiles(with_name, LocaleTexts{})
                  .own(platform::utf8_from_path(platform::path_from_utf8(name).filename()), true));
  // A name that fits is left as it is; one without %%NAME%% cannot be shortened.
  EXPECT_EQ(make_backup_name(with_name, "", t, t, LocaleTexts{}, dir.file("kurz.txt")),
            dir.file("kurz_20261213_000000.txt"));
  const Settings long_text =
      settings(dir.file(std::string(250, 's') + "_%%DAT%%.txt"), "yyyymmdd", "hhnnss");
  // 250 characters of template text alone overflow the limit; with no %%NAME%% to shorten, the
  // result stays too long.
  EXPECT_FALSE(platform::name_fits(make_backup_name(long_text, "", t, t, LocaleTexts{}, input)));
}

}  // namespace
}  // namespace quorvelin
