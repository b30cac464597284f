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
  }
  *os << "|Reclen text=" << s.reclen_text << "|GroesseZeilen text=" << s.groesse_zeilen_text << "}";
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

Settings with_check(bool Options::*field, bool value) {
  Settings s;
  s.options.*field = value;
  return s;
}

// A number field's line: its text and its value.
Settings with_number(std::uint64_t Options::*field, std::string text) {
  Settings s;
  s.options.*field = positive_whole_number(text);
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
      {"Date=a\nDate=b", with(&Settings::Date, "b")},
      {"Date=a\nDate=", with(&Settings::Date, "")},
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
      {"Warnbigfile=x\nWarnbigfile=0", with_check(&Options::Warnbigfile, false)},
      {"Warnbigfile=0\nWarnbigfile=x", {}},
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

// The examples that the packages install: the Linux one (also the system's settings file of the
// Debian package) and the Windows one.
TEST(ReadSettingsFile, TheInstalledExamplesSendBackupsHomeAndTheirOptionLinesAreTheUsualValues) {
  const struct {
    const char* path;
    const char* backpfad;
  } examples[] = {
      {QUORVELIN_EXAMPLE_SETTINGS, "~/Quorvelin-Sicherungen/kopie_%%DAT%%.txt"},
      {QUORVELIN_WINDOWS_EXAMPLE_SETTINGS,
       "~\\Documents\\Quorvelin-Sicherungen\\kopie_%%DAT%%.txt"},
  };
  for (const auto& example : examples) {
    SCOPED_TRACE(example.path);
    const auto result = read_settings_file(example.path);
    ASSERT_TRUE(std::holds_alternative<Settings>(result));
    Settings expected;
    expected.Backpfad = example.backpfad;
    expected.Date = "yyyymmdd";
    expected.Time = "hhnnss";
    EXPECT_EQ(std::get<Settings>(result), expected);

    // With their comment marks taken away, the option lines give the options' usual start
    // values.
    std::string content = testing::read_file(example.path);
    for (auto at = content.find("\n'"); at != std::string::npos; at = content.find("\n'", at + 1)) {
      if (at + 2 < content.size() && std::isalpha(static_cast<unsigned char>(content[at + 2]))) {
        content.erase(at + 1, 1);
      }
    }
    EXPECT_EQ(parse_settings(content), expected);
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
