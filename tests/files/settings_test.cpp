#include "files/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "support/temp_dir.h"

namespace quorvelin {

// Shows a record in failure messages.
void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{Inpfad=" << s.Inpfad << "|Outpfad=" << s.Outpfad << "|Outdir=" << s.Outdir
      << "|Backpfad=" << s.Backpfad << "|Date=" << s.Date << "|Time=" << s.Time << "}";
}

namespace {

using testing::TempDir;

Settings with(std::string Settings::*field, std::string value) {
  Settings s;
  s.*field = std::move(value);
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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_settings(c.content), c.expected) << c.content;
  }
}

TEST(ReadSettingsFile, ReadsARealFile) {
  TempDir dir;
  const auto path =
      dir.write("quorvelin.ini", "' Sicherung\r\nBackpfad=/srv/b_%%DAT%%.txt\nDate=yyyy\r");
  const auto result = read_settings_file(path);
  ASSERT_TRUE(std::holds_alternative<Settings>(result));
  const auto& s = std::get<Settings>(result);
  EXPECT_EQ(s.Backpfad, "/srv/b_%%DAT%%.txt");
  EXPECT_EQ(s.Date, "yyyy");
  EXPECT_EQ(s.Time, "");
}

TEST(ReadSettingsFile, MissingFileOrFolderGivesPathAndReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "ordner.ini");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.file("fehlt.ini"), "No such file or directory"},
      {dir.file("ordner.ini"), "Is a directory"},
  };
  for (const auto& c : cases) {
    const auto result = read_settings_file(c.path);
    ASSERT_TRUE(std::holds_alternative<FileError>(result)) << c.path;
    EXPECT_EQ(std::get<FileError>(result).path, c.path);
    EXPECT_EQ(std::get<FileError>(result).reason, c.reason);
  }
}

}  // namespace
}  // namespace quorvelin
