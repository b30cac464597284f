#include "files/naming.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_host.h"

namespace quorvelin {
namespace {

using testing::FakeHost;

struct PartCase {
  const char* path;
  const char* key;
  const char* expected;
};

TEST(Dateiteil, KeysPickTheirPart) {
  const PartCase cases[] = {
      // Every key on a complete Windows path.
      {R"(C:\daten\liste.txt)", "Drive", "C"},
      {R"(C:\daten\liste.txt)", "Drive:", "C:"},
      {R"(C:\daten\liste.txt)", R"(Drive:\)", R"(C:\)"},
      {R"(C:\daten\liste.txt)", "Path", R"(C:\daten)"},
      {R"(C:\daten\liste.txt)", R"(Path\)", R"(C:\daten\)"},
      {R"(C:\daten\liste.txt)", "Name", "liste"},
      {R"(C:\daten\liste.txt)", "Filename", "liste"},
      {R"(C:\daten\liste.txt)", "Ext", "txt"},
      {R"(C:\daten\liste.txt)", ".Ext", ".txt"},
      {R"(C:\daten\liste.txt)", "Date", R"(C:\daten\liste.txt)"},
      {R"(C:\daten\liste.txt)", "Nr", R"(C:\daten\liste.txt)"},
      // Keys are case-sensitive; unknown keys give the name.
      {R"(C:\daten\liste.txt)", "drive", "liste"},
      {R"(C:\daten\liste.txt)", "ext", "liste"},
      {R"(C:\daten\liste.txt)", "", "liste"},
      // Short paths for the drive keys.
      {"C", R"(Drive:\)", "C"},
      {"C:", "Drive", "C"},
      // No directory, no extension.
      {"liste", R"(Path\)", ""},
      {"liste", "Path", ""},
      {"liste", "Name", "liste"},
      {"liste", "Ext", ""},
      {"liste", ".Ext", ""},
      // A name ending in a dot; several dots.
      {"liste.", "Ext", ""},
      {"liste.", ".Ext", "."},
      {"liste.", "Name", "liste"},
      {"archiv.tar.gz", "Name", "archiv.tar"},
      {"archiv.tar.gz", ".Ext", ".gz"},
      // A dot in a folder name is not the extension's dot.
      {R"(C:\alt.dir\datei)", "Name", "datei"},
      {R"(C:\alt.dir\datei)", "Ext", ""},
      {R"(C:\alt.dir\datei)", ".Ext", ""},
      {R"(C:\alt.dir\datei)", "Path", R"(C:\alt.dir)"},
      {R"(C:\alt.dir\datei.csv)", "Name", "datei"},
      // Forward slashes separate directories too, alone or mixed.
      {"/home/anna/liste.txt", "Path", "/home/anna"},
      {"/home/anna/liste.txt", R"(Path\)", "/home/anna/"},
      {"/home/anna/liste.txt", "Name", "liste"},
      {"/home/a.b/liste", "Name", "liste"},
      {"/home/a.b/liste", ".Ext", ""},
      {"/liste.txt", "Path", ""},
      {"/liste.txt", R"(Path\)", "/"},
      {R"(C:\daten/sub\x.txt)", "Path", R"(C:\daten/sub)"},
      {R"(C:/daten\x.txt)", "Name", "x"},
      // A path ending in a separator has an empty name.
      {"/home/anna/", "Name", ""},
      {"/home/anna/", "Path", "/home/anna"},
      // An empty path gives the error text for every key.
      {"", "Name", "___ERROR EMPTY STRING___"},
      {"", "Path", "___ERROR EMPTY STRING___"},
      {"", ".Ext", "___ERROR EMPTY STRING___"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dateiteil(c.path, c.key), c.expected) << c.path << " / " << c.key;
  }
}

TEST(FileNames, OutputAndDisplayedName) {
  const struct {
    const char* input;
    const char* output;
    const char* displayed;
  } cases[] = {
      {R"(C:\daten\liste.txt)", R"(C:\daten\liste_Out.txt)", "liste.txt"},
      {"liste", "liste_Out", "liste"},
      {"liste.", "liste_Out.", "liste."},
      {R"(C:\alt.dir\datei)", R"(C:\alt.dir\datei_Out)", "datei"},
      {"/home/anna/export.2026.csv", "/home/anna/export.2026_Out.csv", "export.2026.csv"},
      {"/tmp/a.b/liste", "/tmp/a.b/liste_Out", "liste"},
      {"", "", "___ERROR EMPTY STRING______ERROR EMPTY STRING___"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(default_output_name(c.input), c.output) << c.input;
    EXPECT_EQ(displayed_file_name(c.input), c.displayed) << c.input;
  }
}

TEST(FileNames, NumberedNameGoesBeforeTheExtension) {
  EXPECT_EQ(numbered_name("/s/kopie_1.txt", 2), "/s/kopie_1 (2).txt");
  EXPECT_EQ(numbered_name("C:\\s\\kopie.tar.gz", 13), "C:\\s\\kopie.tar (13).gz");
  EXPECT_EQ(numbered_name("/alt.dir/kopie", 3), "/alt.dir/kopie (3)");
  EXPECT_EQ(numbered_name("kopie.txt", 1), "kopie.txt");
}

TEST(BackupName, SplicesStampsIntoTemplate) {
  const std::string tail300(300, 'x');
  const std::string tail250(250, 'x');
  const struct {
    std::string templ;
    std::string output;
    std::string expected;
  } cases[] = {
      {R"(C:\sicher\liste_%%DAT%%.txt)", "out.txt", R"(C:\sicher\liste_D_T.txt)"},
      // The token at the very end; the last of two tokens; the token alone.
      {"backup_%%DAT%%", "out.txt", "backup_D_T"},
      {"a%%DAT%%b%%DAT%%c", "out.txt", "a%%DAT%%bD_Tc"},
      {"%%DAT%%", "out.txt", "D_T"},
      // Only 250 characters of the template after the token are kept.
      {"x%%DAT%%" + tail300, "out.txt", "xD_T" + tail250},
      {"x%%DAT%%" + tail250, "out.txt", "xD_T" + tail250},
      // The token compares with case.
      {"b_%%dat%%.txt", "out.txt", "b_%%dat%%_D_T.txt"},
      // No token: the stamps go before the file name's extension, or at its end.
      {R"(C:\sicher\liste.txt)", "out.txt", R"(C:\sicher\liste_D_T.txt)"},
      {R"(C:\sicher\liste)", "out.txt", R"(C:\sicher\liste_D_T)"},
      {R"(C:\a.b\liste)", "out.txt", R"(C:\a.b\liste_D_T)"},
      {"/srv/backup/liste.csv", "out.txt", "/srv/backup/liste_D_T.csv"},
      {"ab", "out.txt", "ab_D_T"},
      // No template: beside the output.
      {"", R"(C:\daten\liste_Out.txt)", R"(C:\daten\liste_Out_D_T.txt)"},
      {"", "/home/anna/liste_Out", "/home/anna/liste_Out_D_T"},
      {"", "/home/a.b/liste", "/home/a.b/liste_D_T"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backup_name(c.templ, c.output, "D", "T"), c.expected) << c.templ;
  }
}

TEST(BackupName, StampsCannotLeaveTheFolder) {
  EXPECT_EQ(backup_name("/srv/b_%%DAT%%.txt", "o", "13/12/2026", "09:05:07"),
            "/srv/b_13-12-2026_09-05-07.txt");
  EXPECT_EQ(backup_name("", "/srv/o.txt", R"(..\..\x)", "a*b?c"), "/srv/o_..-..-x_a-b-c.txt");
}

TEST(BackupName, NameTokenStandsForTheInputsNameWithoutExtension) {
  const struct {
    std::string templ;
    std::string input;
    std::string expected;
  } cases[] = {
      {R"(sicherung\%%NAME%%_%%DAT%%.txt)", R"(C:\daten\liste.txt)", R"(sicherung\liste_D_T.txt)"},
      {"/srv/%%DAT%%_%%NAME%%.bak", "/home/a.b/export.2026.csv", "/srv/D_T_export.2026.bak"},
      // Every occurrence, on either side of the date token and without one.
      {"%%NAME%%/%%NAME%%-%%DAT%%", "/x/liste", "liste/liste-D_T"},
      {"/srv/%%NAME%%.txt", "/x/liste.csv", "/srv/liste_D_T.txt"},
      // A name that holds a token is taken as it stands.
      {"/srv/%%NAME%%_%%DAT%%.txt", "/x/a%%DAT%%b.txt", "/srv/a%%DAT%%b_D_T.txt"},
      // The token compares with case; without an input it stays.
      {"/srv/%%name%%_%%DAT%%", "/x/liste.txt", "/srv/%%name%%_D_T"},
      {"/srv/%%NAME%%_%%DAT%%", "", "/srv/%%NAME%%_D_T"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backup_name(c.templ, "out.txt", "D", "T", c.input), c.expected) << c.templ;
  }
}

TEST(BackupName, ExtTokenStandsForTheInputsExtensionWithItsDot) {
  const struct {
    std::string templ;
    std::string input;
    std::string expected;
  } cases[] = {
      // The shipped template: each backup keeps its input's name and extension.
      {R"(~\Documents\Q\%%NAME%%_%%DAT%%%%EXT%%)", R"(C:\daten\liste.csv)",
       R"(~\Documents\Q\liste_D_T.csv)"},
      {"/srv/%%NAME%%_%%DAT%%%%EXT%%", "/x/liste", "/srv/liste_D_T"},
      {"/srv/%%NAME%%_%%DAT%%%%EXT%%", "/x/liste.", "/srv/liste_D_T."},
      {"/srv/%%NAME%%_%%DAT%%%%EXT%%", "/x.d/archiv.tar.gz", "/srv/archiv.tar_D_T.gz"},
      // Before the date token too, every occurrence, next to a name token.
      {"/srv/%%EXT%%%%NAME%%%%EXT%%_%%DAT%%", "/x/a.b", "/srv/.ba.b_D_T"},
      // Without the date token the stamps go before the extension the expansion gave.
      {"/srv/kopie_%%NAME%%%%EXT%%", "/x/liste.txt", "/srv/kopie_liste_D_T.txt"},
      // An extension holding a token is taken as it stands; the token compares with case.
      {"/srv/%%NAME%%_%%DAT%%%%EXT%%", "/x/a.%%NAME%%", "/srv/a_D_T.%%NAME%%"},
      {"/srv/%%NAME%%_%%DAT%%%%ext%%", "/x/a.txt", "/srv/a_D_T%%ext%%"},
      {"/srv/b_%%DAT%%%%EXT%%", "", "/srv/b_D_T%%EXT%%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backup_name(c.templ, "out.txt", "D", "T", c.input), c.expected) << c.templ;
  }
}

TEST(PlaceAtHome, TildeIsTheHomeFolderAndTildeDocumentsTheDocumentsFolder) {
  const std::string home = R"(C:\Users\sabine)";
  const std::string docs = R"(\\server\profile\sabine\Eigene Dateien)";
  const struct {
    std::string name;
    std::string documents;
    bool backslash_too;
    PlacedName placed;
  } cases[] = {
      // The Documents folder wherever it lies (redirected here), "Documents" in any case.
      {R"(~\Documents\Q\a.txt)", docs, true, {docs + R"(\Q\a.txt)", docs}},
      {R"(~/documents/Q/a.txt)", docs, true, {docs + R"(/Q/a.txt)", docs}},
      {R"(~\DOCUMENTS/a.txt)", docs, true, {docs + R"(/a.txt)", docs}},
      // Not the Documents folder: a longer name, no separator after it, or no folder known.
      {R"(~\Documents2\a.txt)", docs, true, {home + R"(\Documents2\a.txt)", home}},
      {R"(~\Documents)", docs, true, {home + R"(\Documents)", home}},
      {R"(~\Documents\a.txt)", "", true, {home + R"(\Documents\a.txt)", home}},
      {R"(~\a.txt)", docs, true, {home + R"(\a.txt)", home}},
      // Without backslashes as separators (Linux) only "~/" counts.
      {R"(~\Documents\a.txt)", docs, false, {R"(~\Documents\a.txt)", ""}},
      {"~/a.txt", "", false, {home + "/a.txt", home}},
      // Names that do not start with "~" and a separator stay.
      {R"(C:\~\a.txt)", docs, true, {R"(C:\~\a.txt)", ""}},
      {"~a.txt", docs, true, {"~a.txt", ""}},
      {"~", docs, true, {"~", ""}},
      {"", docs, true, {"", ""}},
  };
  for (const auto& c : cases) {
    const PlacedName placed = place_at_home(c.name, home, c.documents, c.backslash_too);
    EXPECT_EQ(placed.path, c.placed.path) << c.name;
    EXPECT_EQ(placed.base, c.placed.base) << c.name;
  }
  EXPECT_EQ(place_at_home("~/a.txt", "", docs, true), (PlacedName{"~/a.txt", ""}))
      << "no home known";
}

TEST(BackupName, MakeFormatsDateAndTimeFromTheirOwnClockReadings) {
  Settings s;
  s.Backpfad = "/srv/liste_%%DAT%%.txt";
  s.Date = "yyyy/mm/dd";
  s.Time = "hh:nn:ss";
  const LocaleTexts locale;
  // The clock is read twice; here the second reading falls after midnight.
  const std::tm date_time = FakeHost::make_time(2026, 12, 31, 23, 59, 59);
  const std::tm time_time = FakeHost::make_time(2027, 1, 1, 0, 0, 0);
  EXPECT_EQ(make_backup_name(s, "/home/o.txt", date_time, time_time, locale),
            "/srv/liste_2026-12-31_00-00-00.txt");

  s.Backpfad.clear();
  EXPECT_EQ(make_backup_name(s, "/home/o.txt", date_time, time_time, locale),
            "/home/o_2026-12-31_00-00-00.txt");
}

}  // namespace
}  // namespace quorvelin
