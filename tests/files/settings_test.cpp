#include "files/settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/file.h"
#include "support/temp_dir.h"

namespace quorvelin {

// Shows a record in failure messages.
void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{Inpfad=" << s.Inpfad << "|Outpfad=" << s.Outpfad << "|Outdir=" << s.Outdir
      << "|Backpfad=" << s.Backpfad << "|Date=" << s.Date << "|Time=" << s.Time;
  for (const OptionField& field : kOptionFields) {
    *os << "|" << field.name << "=";
    if (field.check != nullptr) *os << (s.options.*field.check ? "1" : "0");
    if (field.number != nullptr) *os << s.options.*field.number;
    if (s.named.*field.flag) *os << " (named)";
  }
  *os << "|Warngroesse=" << s.options.Warngroesse << "|Reclen text=" << s.reclen_text
      << "|GroesseZeilen text=" << s.groesse_zeilen_text;
  for (const RepeatedKey& r : s.repeated_keys) {
    *os << "|" << r.key << " twice: line " << r.line << " counts, ignored";
    for (const std::size_t line : r.ignored) *os << " " << line;
    *os << " and " << r.more_ignored << " more";
  }
  *os << "}";
}

namespace {

using testing::TempDir;
using testing::utf8;

template <typename Field, typename Value>
Settings with(Field Settings::*field, Value value) {
  Settings s;
  s.*field = std::move(value);
  return s;
}

Settings with_warngroesse(std::uint64_t bytes) {
  Settings s;
  s.options.Warngroesse = bytes;
  return s;
}

// A check box's line with "1" or "0": its value, and the option is named.
Settings with_check(bool Options::*field, bool value) {
  Settings s;
  s.options.*field = value;
  for (const OptionField& f : kOptionFields) {
    if (f.check == field) s.named.*f.flag = true;
  }
  return s;
}

// s, with a key that several lines set.
Settings repeated(Settings s, std::string key, std::size_t line, std::vector<std::size_t> ignored) {
  s.repeated_keys.push_back({std::move(key), line, std::move(ignored)});
  return s;
}

// A number field's line: its text and its value; named when that is a positive whole number.
Settings with_number(std::uint64_t Options::*field, std::string text) {
  Settings s;
  s.options.*field = positive_whole_number(text);
  for (const OptionField& f : kOptionFields) {
    if (f.number == field) s.named.*f.flag = s.options.*field != 0;
  }
  (field == &Options::Reclen ? s.reclen_text : s.groesse_zeilen_text) = std::move(text);
  return s;
}

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(ParseSettings, ContentToRecord) {
  const std::string v400(400, 'v');
  const std::string v350(350, 'v');
  Settings all;
  all.Inpfad = R"(C:\in.txt)";
  all.Outpfad = R"(C:\out.txt)";
  all.Outdir = R"(C:\aus)";
  all.Backpfad = R"(C:\sicher\export_%%DAT%%.txt)";
  all.Date = "yyyymmdd";
  all.Time = "hhnnss";
  const struct {
    std::string content;
    Settings expected;
  } cases[] = {
      {"", {}},
      {"Inpfad=C:\\in.txt\r\nOutpfad=C:\\out.txt\r\nOutdir=C:\\aus\r\n"
       "Backpfad=C:\\sicher\\export_%%DAT%%.txt\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n",
       all},
      // Line ends: LF, CR, CR LF and none at the end all work.
      {"Inpfad=C:\\in.txt\nOutpfad=C:\\out.txt\nOutdir=C:\\aus\n"
       "Backpfad=C:\\sicher\\export_%%DAT%%.txt\nDate=yyyymmdd\nTime=hhnnss",
       all},
      {"Inpfad=C:\\in.txt\rOutpfad=C:\\out.txt\rOutdir=C:\\aus\r"
       "Backpfad=C:\\sicher\\export_%%DAT%%.txt\rDate=yyyymmdd\rTime=hhnnss\r",
       all},
      {"Inpfad=C:\\in.txt\n\r\nOutpfad=C:\\out.txt\r\rOutdir=C:\\aus\r\n\n"
       "Backpfad=C:\\sicher\\export_%%DAT%%.txt\r\nDate=yyyymmdd\nTime=hhnnss\r",
       all},
      // Any separator character; values verbatim, blanks and quotes included.
      {"Inpfad:C:\\a.txt", with(&Settings::Inpfad, "C:\\a.txt")},
      {"Inpfad C:\\a.txt", with(&Settings::Inpfad, "C:\\a.txt")},
      {"Date= \"dd.mm\" ", with(&Settings::Date, " \"dd.mm\" ")},
      {"Backpfad==x", with(&Settings::Backpfad, "=x")},
      // Short lines are skipped; a key with nothing after its separator is empty.
      {"Date", {}},
      {"Date=", with(&Settings::Date, "")},
      {"Time\nDate=d", with(&Settings::Date, "d")},
      {"Inpfad", with(&Settings::Inpfad, "")},
      // A line that begins with a key matches it.
      {"Dateformat=x", with(&Settings::Date, "ormat=x")},
      {"Timer=5", with(&Settings::Time, "=5")},
      // Case, leading blanks, comments and unknown lines.
      {"inpfad=C:\\a.txt", {}},
      {"DATE=dd", {}},
      {" Inpfad=C:\\a.txt", {}},
      {"'Backpfad=C:\\x_%%DAT%%", {}},
      {"[Quorvelin]\nunbekannt=1", {}},
      // Values are cut to 350 characters.
      {"Backpfad=" + v400, with(&Settings::Backpfad, v350)},
      {"Backpfad=" + v350, with(&Settings::Backpfad, v350)},
      // Values come out as UTF-8: UTF-8 as it stands, anything else read as Windows-1252
      // (one character a byte), cut to 350 characters either way.
      {"Inpfad=C:\\daten\\Müller.txt", with(&Settings::Inpfad, "C:\\daten\\Müller.txt")},
      {"Inpfad=C:\\daten\\M\xFCller \x80.txt\r\nDate=\x84yy\x93",
       [] {
         Settings s;
         s.Inpfad = "C:\\daten\\Müller €.txt";
         s.Date = "„yy“";
         return s;
       }()},
      {"Backpfad=" + repeat("ä", 400), with(&Settings::Backpfad, repeat("ä", 350))},
      {"Backpfad=" + std::string(400, '\xE4'), with(&Settings::Backpfad, repeat("ä", 350))},
      // Later lines replace earlier ones, an empty value included.
      {"Date=a\nDate=b", repeated(with(&Settings::Date, "b"), "Date", 2, {1})},
      {"Date=a\nDate=", repeated(with(&Settings::Date, ""), "Date", 2, {1})},
      {"Date=a\n'Date=b", with(&Settings::Date, "a")},
      // A byte order mark is skipped at the start of the file only.
      {"\xEF\xBB\xBFInpfad=C:\\a.txt", with(&Settings::Inpfad, "C:\\a.txt")},
      {"Date=d\n\xEF\xBB\xBFInpfad=C:\\a.txt", with(&Settings::Date, "d")},
      // Each value on its own: one in UTF-8, the next in Windows-1252; a sequence broken off
      // at the end is no UTF-8.
      {"Inpfad=M\xC3\xBCller\nDate=\xFC",
       [] {
         Settings s;
         s.Inpfad = "M\u00fcller";
         s.Date = "\u00fc";
         return s;
       }()},
      {"Inpfad=\xC3", with(&Settings::Inpfad, "\u00c3")},
      // The 350 are characters: the last one is not split.
      {"Backpfad=" + std::string(349, 'v') + "\u00fc\u00fc",
       with(&Settings::Backpfad, std::string(349, 'v') + "\u00fc")},
      // The options: check boxes take "1" or "0", anything else gives them their built-in value.
      {"Zeilenvorschuebe=0", with_check(&Options::Zeilenvorschuebe, false)},
      {"FixeLaenge=1", with_check(&Options::FixeLaenge, true)},
      {"Kuerzen=1", with_check(&Options::Kuerzen, true)},
      {"FileMakerCR=1", with_check(&Options::FileMakerCR, true)},
      {"FileMakerWdh=1", with_check(&Options::FileMakerWdh, true)},
      {"Warnbigfile=0", with_check(&Options::Warnbigfile, false)},
      {"Warnbigfile:0", with_check(&Options::Warnbigfile, false)},
      {"Reclen=64", with_number(&Options::Reclen, "64")},
      {"Reclen=", with_number(&Options::Reclen, "")},
      {"GroesseZeilen= 1000", with_number(&Options::GroesseZeilen, " 1000")},
      {"Warnbigfile=ja", {}},
      {"Warnbigfile=0 ", {}},
      {"Warnbigfile=", {}},
      {"Warnbigfile=10", {}},
      {"warnbigfile=0", {}},
      {"Warnbigfile=x\nWarnbigfile=0",
       repeated(with_check(&Options::Warnbigfile, false), "Warnbigfile", 2, {1})},
      {"Warnbigfile=0\nWarnbigfile=x", repeated({}, "Warnbigfile", 2, {1})},
      // Warngroesse: a whole number of bytes in digits, else the built-in limit.
      {"Warngroesse=100000000", with_warngroesse(100000000)},
      {"Warngroesse=0", with_warngroesse(0)},
      {"Warngroesse:9999999999999999999", with_warngroesse(9999999999999999999U)},
      {"Warngroesse=100.000.000", {}},
      {"Warngroesse=1e8", {}},
      {"Warngroesse= 5000", {}},
      {"Warngroesse=-5", {}},
      {"Warngroesse=", {}},
      {"Warngroesse=99999999999999999999", {}},
      {"Warngroesse=5000\nWarngroesse=x", repeated({}, "Warngroesse", 2, {1})},
      // Old keys and option keys do not reach into each other.
      {"Dateformat=x\nTimer=5\nReclenx",
       [] {
         Settings s;
         s.Date = "ormat=x";
         s.Time = "=5";
         s.reclen_text = "";
         s.options.Reclen = 0;
         return s;
       }()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_settings(c.content), c.expected) << c.content;
  }
}

TEST(ReadSettingsFile, ReadsARealFile) {
  TempDir dir;
  const auto path = dir.write("quorvelin.ini",
                              "\xEF\xBB\xBF"
                              "Backpfad=/srv/b_%%DAT%%.txt\r\n' Sicherung\nDate=yyyy\r");
  const auto result = read_settings_file(path);
  ASSERT_TRUE(std::holds_alternative<Settings>(result));
  const auto& s = std::get<Settings>(result);
  EXPECT_EQ(s.Backpfad, "/srv/b_%%DAT%%.txt");
  EXPECT_EQ(s.Date, "yyyy");
  EXPECT_EQ(s.Time, "");
}

// A key set by several lines: the last one counts, and the notice names it and the others.
TEST(RepeatedKeys, TheLastLineCountsAndTheNoticeNamesTheIgnoredOnes) {
  const std::string path = "C:\\Q\\quorvelin.ini";
  const struct {
    std::string content;
    std::string notice;
  } cases[] = {
      {"Backpfad=a\r\nDate=d\r\n", ""},
      // Comments, short lines and overlong lines count as lines but set nothing.
      {"' Kopf\r\nBackpfad=a\r\n\r\n'Backpfad=b\r\nDate\r\nBackpfad=c\r\n",
       "Hinweis: In der Einstellungsdatei 'C:\\Q\\quorvelin.ini' gilt Backpfad aus Zeile 6, "
       "Zeile 2 wird ignoriert."},
      // A line that merely begins with the key sets it too.
      {"Date=a\nDateformat=b\nTime=t\nDate=c\rTime=u\r\nWarnbigfile=0\r\n",
       "Hinweis: In der Einstellungsdatei 'C:\\Q\\quorvelin.ini' gilt Date aus Zeile 4, "
       "Zeilen 1 und 2 werden ignoriert; Time aus Zeile 5, Zeile 3 wird ignoriert."},
      {"Time=" + std::string(SettingsReader::kMaxLine + 1, 't') + "\nTime=1\n", ""},
      // Five earlier lines are listed, the rest counted.
      {repeat("Reclen=1\n", 9),
       "Hinweis: In der Einstellungsdatei 'C:\\Q\\quorvelin.ini' gilt Reclen aus Zeile 9, "
       "Zeilen 1, 2, 3, 4, 5 und 3 weitere werden ignoriert."},
      {repeat("Kuerzen=1\n", 6),
       "Hinweis: In der Einstellungsdatei 'C:\\Q\\quorvelin.ini' gilt Kuerzen aus Zeile 6, "
       "Zeilen 1, 2, 3, 4 und 5 werden ignoriert."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(repeated_keys_notice(path, parse_settings(c.content)), c.notice) << c.content;
  }
  const Settings many = parse_settings(repeat("Kuerzen=1\n", 100000));
  ASSERT_EQ(many.repeated_keys.size(), 1U);
  EXPECT_EQ(many.repeated_keys[0].line, 100000U);
  EXPECT_EQ(many.repeated_keys[0].ignored, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(many.repeated_keys[0].more_ignored, 100000U - 6);
}

// The text in pieces of every size gives the record of the whole text; a line over 64 KiB sets
// nothing, and the lines after it are read.
TEST(SettingsReader, PiecesOfAnySizeAndOverlongLines) {
  const std::string text =
      "\xEF\xBB\xBF"
      "Date=dd\r\nTime=hh\rBackpfad=b_%%DAT%%\r\n\r\nInpfad=x\n";
  const Settings whole = parse_settings(text);
  EXPECT_EQ(whole.Date, "dd");
  EXPECT_EQ(whole.Inpfad, "x");
  for (std::size_t piece = 1; piece <= text.size(); ++piece) {
    SettingsReader reader;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      reader.feed(std::string_view(text).substr(at, piece));
    }
    EXPECT_EQ(reader.finish(), whole) << "pieces of " << piece;
  }
  const std::string longest(SettingsReader::kMaxLine - 7, 'x');
  const Settings s = parse_settings("Inpfad=" + longest + "\r\nTime=" +
                                    std::string(SettingsReader::kMaxLine, 'y') + "\r\nDate=d\r\n");
  EXPECT_EQ(s.Inpfad, longest.substr(0, 350));
  EXPECT_EQ(s.Time, "");
  EXPECT_EQ(s.Date, "d");
}

// A big file is read in blocks: its overlong lines cost no memory.
TEST(ReadSettingsFile, AFileOfManyMiBWithOverlongLines) {
  TempDir dir;
  std::string text =
      "Date=dd\r\nTime=" + std::string(std::size_t{8} << 20, 'y') + "\r\nBackpfad=b\r\n";
  const auto path = dir.write("quorvelin.ini", text);
  const auto result = read_settings_file(path);
  ASSERT_TRUE(std::holds_alternative<Settings>(result));
  EXPECT_EQ(std::get<Settings>(result).Date, "dd");
  EXPECT_EQ(std::get<Settings>(result).Time, "");
  EXPECT_EQ(std::get<Settings>(result).Backpfad, "b");
}

// UTF-16 as Windows' editors save it, in both byte orders: a character beyond 16 bits (a pair of
// units) and an umlaut arrive as UTF-8, also where a block of the reading ends between the two
// halves of a pair or the two bytes of a unit. A NUL byte without the mark is no text.
TEST(ReadSettingsFile, Utf16WithItsMarkAndNoTextWithANulByte) {
  const std::u16string value = u"Kopie_ä😀_%%DAT%%.txt";
  for (const bool big_endian : {false, true}) {
    for (const std::size_t padding : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(std::string(big_endian ? "BE" : "LE") + ", padding " + std::to_string(padding));
      // A comment line so long that the first block of 64 KiB ends just before, between the
      // halves of, or just after the pair of units of the value's last character.
      const std::u16string text = u"' " + std::u16string(32 * 1024 - 23 + padding, u'x') +
                                  u"\r\nBackpfad=" + value + u"\r\nDate=yyyy";
      std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
      for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
      }
      TempDir dir;
      const auto result = read_settings_file(dir.write("quorvelin.ini", bytes));
      ASSERT_TRUE(std::holds_alternative<Settings>(result));
      EXPECT_EQ(std::get<Settings>(result).Backpfad, "Kopie_ä😀_%%DAT%%.txt");
      EXPECT_EQ(std::get<Settings>(result).Date, "yyyy");
    }
  }
  TempDir dir;
  for (const std::string_view bytes :
       {std::string_view("Date=yy\0yy\r\n", 11), std::string_view("D\0a\0t\0e\0=\0y\0", 12)}) {
    const std::string path = dir.write("quorvelin.ini", bytes);
    const auto result = read_settings_file(path);
    ASSERT_TRUE(std::holds_alternative<FileError>(result));
    EXPECT_EQ(std::get<FileError>(result).path, path);
    EXPECT_EQ(std::get<FileError>(result).reason, kNoTextReason);
  }
}

TEST(ReadSettingsFile, MissingFileOrFolderGivesPathAndReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "ordner.ini");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.file("fehlt.ini"), platform::failure("", platform::Failure::NotFound).reason},
      {dir.file("ordner.ini"), platform::failure("", platform::Failure::IsFolder).reason},
  };
  for (const auto& c : cases) {
    const auto result = read_settings_file(c.path);
    ASSERT_TRUE(std::holds_alternative<FileError>(result)) << c.path;
    EXPECT_EQ(std::get<FileError>(result).path, c.path);
    EXPECT_EQ(std::get<FileError>(result).reason, c.reason);
  }
}

TEST(FindSettingsFile, CurrentDirectoryInEitherSpellingThenTheConfigurationFile) {
  const struct {
    const char* name;
    std::vector<std::string> in_cwd;  // a name ending in "/" is a folder
    bool in_config;
    std::string found;  // "cwd/<name>", "config" or "" for none
  } cases[] = {
      {"Lowercase", {"quorvelin.ini"}, false, "cwd/quorvelin.ini"},
      {"Capitalised", {"Quorvelin.ini"}, false, "cwd/Quorvelin.ini"},
      {"BothSpellings", {"Quorvelin.ini", "quorvelin.ini"}, false, "cwd/quorvelin.ini"},
      {"OtherSpelling", {"QUORVELIN.INI"}, false, ""},
      {"ConfigOnly", {}, true, "config"},
      {"CurrentDirectoryWins", {"Quorvelin.ini"}, true, "cwd/Quorvelin.ini"},
      {"AFolderCounts", {"quorvelin.ini/"}, true, "cwd/quorvelin.ini"},
      {"Neither", {}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    TempDir home;
    for (const auto& name : c.in_cwd) {
      if (name.back() == '/') {
        std::filesystem::create_directory(cwd.path() / name.substr(0, name.size() - 1));
      } else {
        cwd.write(name, "Date=x\r\n");
      }
    }
    const auto config = home.path() / "quorvelin" / "quorvelin.ini";
    if (c.in_config) {
      std::filesystem::create_directory(config.parent_path());
      testing::write_file(config, "Date=y\r\n");
    }
    std::filesystem::path expected;
    if (c.found == "config") {
      expected = config;
    } else if (!c.found.empty()) {
      expected = cwd.path() / c.found.substr(4);
    }
#ifdef _WIN32
    // Letter case does not count there: the first name looked for finds every spelling.
    if (!c.in_cwd.empty()) expected = cwd.path() / "quorvelin.ini";
#endif
    EXPECT_EQ(find_settings_file(cwd.utf8_path(), utf8(config)), utf8(expected));
  }
  // Without a configuration file only the current directory counts.
  TempDir cwd;
  EXPECT_EQ(find_settings_file(cwd.utf8_path(), {}), "");
}

// After the user's own file the shared ones count, the first one there.
TEST(FindSettingsFile, TheSharedFilesComeAfterTheUsersInTheirOrder) {
  TempDir cwd;
  TempDir places;
  const std::string config = utf8(places.path() / "benutzer" / "quorvelin.ini");
  const std::vector<std::string> shared{utf8(places.path() / "xdg-a" / "quorvelin.ini"),
                                        utf8(places.path() / "xdg-b" / "quorvelin.ini")};
  EXPECT_EQ(find_settings_file(cwd.utf8_path(), config, shared), "");
  places.folder("xdg-b");
  testing::write_file(shared[1], "Date=b\r\n");
  EXPECT_EQ(find_settings_file(cwd.utf8_path(), config, shared), shared[1]);
  places.folder("xdg-a");
  testing::write_file(shared[0], "Date=a\r\n");
  EXPECT_EQ(find_settings_file(cwd.utf8_path(), config, shared), shared[0]);
  places.folder("benutzer");
  testing::write_file(config, "Date=c\r\n");
  EXPECT_EQ(find_settings_file(cwd.utf8_path(), config, shared), config);
  EXPECT_EQ(find_settings_file(cwd.utf8_path(), {}, shared), shared[0]);
}

// The settings files that ship: the Linux example (also the system's settings file of the
// Debian package), the Windows one (beside the program in the zip, machine-wide from the
// installer) and the one of examples/ that scripts/run uses.
TEST(ReadSettingsFile, TheShippedFilesMatchBackupsToTheirFilesAndSetEachKeyOnce) {
  const struct {
    const char* path;
    const char* backpfad;
  } shipped[] = {
      {QUORVELIN_EXAMPLE_SETTINGS, "~/Quorvelin-Sicherungen/%%NAME%%_%%DAT%%%%EXT%%"},
      {QUORVELIN_WINDOWS_EXAMPLE_SETTINGS,
       "~\\Documents\\Quorvelin-Sicherungen\\%%NAME%%_%%DAT%%%%EXT%%"},
      {QUORVELIN_RUN_EXAMPLE_SETTINGS, "sicherung/%%NAME%%_%%DAT%%%%EXT%%"},
  };
  for (const auto& example : shipped) {
    SCOPED_TRACE(example.path);
    const auto result = read_settings_file(example.path);
    ASSERT_TRUE(std::holds_alternative<Settings>(result));
    Settings expected;
    expected.Backpfad = example.backpfad;
    expected.Date = "yyyymmdd";
    expected.Time = "hhnnss";
    expected.options.Warngroesse = 100000000;
    EXPECT_EQ(std::get<Settings>(result), expected) << "each key once, and these values";
    const std::string content = testing::read_file(example.path);
    // Warngroesse says what it is in the comment above it.
    const std::size_t warngroesse = content.find("\nWarngroesse=");
    ASSERT_NE(warngroesse, std::string::npos);
    const std::size_t line_above = content.rfind('\n', warngroesse - 1);
    ASSERT_NE(line_above, std::string::npos);
    EXPECT_EQ(content[line_above + 1], '\'') << "a comment right above";
  }
}

// With their comment marks taken away, the option lines of the Linux and the Windows example give
// the options' usual start values, and each check box takes "1" or "0".
TEST(ReadSettingsFile, TheExamplesOptionLinesAreTheUsualValues) {
  for (const char* path : {QUORVELIN_EXAMPLE_SETTINGS, QUORVELIN_WINDOWS_EXAMPLE_SETTINGS}) {
    SCOPED_TRACE(path);
    std::string content = testing::read_file(path);
    for (auto at = content.find("\n'"); at != std::string::npos; at = content.find("\n'", at + 1)) {
      if (at + 2 < content.size() && std::isalpha(static_cast<unsigned char>(content[at + 2]))) {
        content.erase(at + 1, 1);
      }
    }
    const Settings uncommented = parse_settings(content);
    EXPECT_EQ(uncommented.options, (Options{.Warngroesse = 100000000}));
    EXPECT_EQ(uncommented.reclen_text, "128");
    EXPECT_EQ(uncommented.groesse_zeilen_text, "");
    EXPECT_EQ(uncommented.repeated_keys, std::vector<RepeatedKey>{});
    // Each of them names its option, so that detection leaves it as it is; the empty maximum
    // number of lines names nothing.
    OptionFlags named;
    for (const OptionField& field : kOptionFields) named.*field.flag = true;
    named.GroesseZeilen = false;
    EXPECT_EQ(uncommented.named, named);
    // Every option has such a line, which a check box takes ("1" or "0").
    for (const OptionField& field : kOptionFields) {
      const std::size_t at = content.find("\n" + std::string(field.name) + "=");
      ASSERT_NE(at, std::string::npos) << field.name;
      if (field.check != nullptr) {
        const std::size_t value = at + 2 + field.name.size();
        EXPECT_TRUE(content.compare(value, 1, "1") == 0 || content.compare(value, 1, "0") == 0)
            << field.name;
        EXPECT_TRUE(content.size() == value + 1 || content[value + 1] == '\r' ||
                    content[value + 1] == '\n')
            << field.name;
      }
    }
  }
}

}  // namespace
}  // namespace quorvelin
