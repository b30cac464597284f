#include "control/preview.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "control/session.h"
#include "engine/convert.h"
#include "platform/file.h"
#include "support/fake_host.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::TempDir;

class PreviewTest : public ::testing::Test {
 protected:
  PreviewTest() { s.locale.thousands_sep = "."; }

  PreviewResult preview_of(std::string_view content, std::string_view name = "liste.txt") {
    s.w.PfadInput = dir.write(name, content);
    return vorschau(s, host);
  }

  TempDir dir;
  Session s;
  FakeHost host;
};

TEST_F(PreviewTest, ShowsMarkersNameLengthAndConvertedSample) {
  const PreviewResult r = preview_of("ab\r\ncd\ne\vf\x1dg");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.length, 12U);
  EXPECT_EQ(s.w.Infilename, "liste.txt");
  EXPECT_EQ(s.w.LaengeInput, "Länge: 12 Bytes");
  EXPECT_EQ(s.w.Inputtext, "ab<cr> <lf> cd<lf> e<FMP cr> f<FMP sep> g");
  // The LF after a CR is left alone; the bare one gets its CR.
  EXPECT_EQ(s.w.Outputtext, "ab\r\ncd\r\ne\vf\x1dg");
  EXPECT_EQ(s.conv.ergaenzt, 1U);
  EXPECT_EQ(s.w.Meldung, working_message(1));
  EXPECT_GE(host.status_paints, 1);
}

TEST_F(PreviewTest, ReadsOnlyTheFirst600BytesAndShowsTheFullLength) {
  std::string content;
  for (int i = 0; i < 150; ++i) content += "abc\n";  // 600 bytes
  content += std::string(1400, 'z');
  ASSERT_TRUE(preview_of(content).ok());
  EXPECT_EQ(s.w.LaengeInput, "Länge: 2.000 Bytes");
  std::string expected_raw;
  for (int i = 0; i < 150; ++i) expected_raw += "abc<lf> ";
  EXPECT_EQ(s.w.Inputtext, expected_raw);
  EXPECT_EQ(s.w.Outputtext.find('z'), std::string::npos);
  EXPECT_EQ(s.conv.ergaenzt, 150U);
}

TEST_F(PreviewTest, EmptyFile) {
  s.w.Inputtext = "alt";
  s.w.Outputtext = "alt";
  ASSERT_TRUE(preview_of("").ok());
  EXPECT_EQ(s.w.Inputtext, "");
  EXPECT_EQ(s.w.Outputtext, "");
  EXPECT_EQ(s.w.LaengeInput, "Länge:  Bytes");
  EXPECT_TRUE(s.w.options.FixeLaenge);
  EXPECT_EQ(s.w.reclen_text(), "128");
}

struct DetectionCase {
  const char* name;
  std::string content;
  bool zeilen_before;
  bool fixe_before;
  std::string reclen_before;
  std::string output;  // converted view, with the options as they stood before
  bool zeilen_after;
  bool fixe_after;
  std::string reclen_after;
  bool focus_reclen;  // the preview clicked FixeLaenge on
};

void PrintTo(const DetectionCase& c, std::ostream* os) {
  *os << c.name;
}

class DetectionTest : public PreviewTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(DetectionTest, SwitchesOnOnlyWhatTheSampleCallsFor) {
  const DetectionCase& c = GetParam();
  s.w.options.Zeilenvorschuebe = c.zeilen_before;
  s.w.options.FixeLaenge = c.fixe_before;
  s.w.Reclen_enabled = c.fixe_before;
  s.w.set_reclen_text(c.reclen_before);
  ASSERT_TRUE(preview_of(c.content).ok());
  EXPECT_EQ(s.w.Outputtext, c.output);
  EXPECT_EQ(s.w.options.Zeilenvorschuebe, c.zeilen_after);
  EXPECT_EQ(s.w.options.FixeLaenge, c.fixe_after);
  EXPECT_EQ(s.w.Reclen_enabled, c.fixe_after);
  EXPECT_EQ(s.w.reclen_text(), c.reclen_after);
  const std::vector<FocusTarget> focus =
      c.focus_reclen ? std::vector<FocusTarget>{FocusTarget::Reclen} : std::vector<FocusTarget>{};
  EXPECT_EQ(host.focus_requests, focus);
}

const std::string kLongLine = std::string(700, 'x') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Samples, DetectionTest,
    ::testing::Values(
        DetectionCase{"CrLf", "a\r\nb\r\n", false, false, "128", "a\r\nb\r\n", false, false, "128",
                      false},
        DetectionCase{"BareLfChecked", "a\nb\n", true, false, "128", "a\r\nb\r\n", true, false,
                      "128", false},
        DetectionCase{"BareLfUnchecked", "a\nb\n", false, false, "128", "a\nb\n", true, false,
                      "128", false},
        DetectionCase{"CrThenBareLf", "a\rb\nc\n", false, false, "128", "a\rb\nc\n", false, false,
                      "128", false},
        DetectionCase{"NoLineEnd", "abcdef", true, false, "7", "abcdef", true, true, "128", true},
        DetectionCase{"LongFirstLine", kLongLine, true, false, "128", std::string(600, 'x'), true,
                      true, "128", true},
        // Converted with the record length as it stood; only its text changes afterwards.
        DetectionCase{"FixeAlreadyChecked", "abcdefghij", true, true, "4", "abcd\r\nefgh\r\nij",
                      true, true, "128", false},
        // An unusable record length converts without splitting.
        DetectionCase{"InvalidReclen", "abcdefghij", true, true, "x", "abcdefghij", true, true,
                      "128", false},
        DetectionCase{"VtGsOnly",
                      "a\vb\x1d"
                      "c",
                      true, false, "128",
                      "a\vb\x1d"
                      "c",
                      true, true, "128", true},
        DetectionCase{"VtGsWithCrLf",
                      "a\vb\x1d"
                      "c\r\n",
                      false, false, "128",
                      "a\vb\x1d"
                      "c\r\n",
                      false, false, "128", false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(PreviewTest, StartsFromACleanConversionState) {
  // A CR left over from an earlier conversion must not hide the LF at the start of the sample.
  s.conv.letztes = kCR;
  s.conv.ergaenzt = 41;
  ASSERT_TRUE(preview_of("\nab").ok());
  EXPECT_EQ(s.w.Outputtext, "\r\nab");
  EXPECT_EQ(s.conv.ergaenzt, 1U);
  EXPECT_EQ(s.conv.letztes, 'b');
}

struct DisplayCase {
  const char* name;
  std::string content;
  std::string raw;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << c.name;
}

class DisplayTest : public PreviewTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayTest, DecodesAsUtf8OrElseWindows1252) {
  ASSERT_TRUE(preview_of(GetParam().content).ok());
  EXPECT_EQ(s.w.Inputtext, GetParam().raw);
}

// 599 bytes, then a two-byte character that the 600-byte limit cuts in half.
const std::string kCutUtf8 = "ä" + std::string(597, 'a') + "ü" + "rest";

INSTANTIATE_TEST_SUITE_P(
    Samples, DisplayTest,
    ::testing::Values(DisplayCase{"Utf8", "Grüße\n€", "Grüße<lf> €"},
                      DisplayCase{"Windows1252",
                                  "Gr\xfc\xdf"
                                  "e\n\x80\x84\x81",
                                  "Grüße<lf> €„\xc2\x81"},
                      // Valid UTF-8 except for one byte: the whole sample is taken as Windows-1252.
                      DisplayCase{"MixedIsWindows1252", "ä\xe4", "Ã¤ä"},
                      DisplayCase{"SequenceCutAtTheLimit", kCutUtf8, "ä" + std::string(597, 'a')},
                      // The same broken-off byte at the real end of the file is not valid UTF-8.
                      DisplayCase{"SequenceBrokenAtEndOfFile", "ä" + std::string(597, 'a') + "\xc3",
                                  "Ã¤" + std::string(597, 'a') + "Ã"},
                      DisplayCase{"OverlongIsNotUtf8", "\xc0\xaf", "À¯"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A UTF-8 file is named so, and its records count characters: no character is split. A byte
// order mark is not shown and not counted.
TEST_F(PreviewTest, Utf8IsNamedAndItsRecordsCountCharacters) {
  const struct {
    const char* name;
    std::string content;
    const char* infilename;
    const char* inputtext;
    const char* outputtext;
  } table[] = {
      {"UTF-8",
       "a\xC3\xA4\xE2\x82\xAC"
       "b",
       "liste.txt (UTF-8)", "aä€b", "aä\r\n€b"},
      {"UTF-8 with byte order mark",
       "\xEF\xBB\xBF"
       "abc",
       "liste.txt (UTF-8)", "abc", "ab\r\nc"},
      // Windows-1252: one character per byte, as always.
      {"Windows-1252",
       "a\xE4\xFC"
       "b",
       "liste.txt", "aäüb", "aä\r\nüb"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    s.w.options.FixeLaenge = true;
    s.w.set_reclen_text("2");
    ASSERT_TRUE(preview_of(row.content).ok());
    EXPECT_EQ(s.w.Infilename, row.infilename);
    EXPECT_EQ(s.w.Inputtext, row.inputtext);
    // No line end in the sample: the record length becomes 128 after the conversion.
    EXPECT_EQ(s.w.Outputtext, row.outputtext);
  }
}

TEST_F(PreviewTest, Utf16InBothByteOrdersIsShownDecodedAndNamed) {
  const struct {
    Encoding encoding;
    const char* name;
  } table[] = {{Encoding::Utf16Le, "liste.txt (UTF-16 LE)"},
               {Encoding::Utf16Be, "liste.txt (UTF-16 BE)"}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    s.w.options.Zeilenvorschuebe = true;
    const std::string content =
        testing::utf16_file(u"ab\r\ncd\ne\vf\x1dgr\u00fc\U0001F600", row.encoding);
    ASSERT_TRUE(preview_of(content).ok());
    EXPECT_EQ(s.w.Infilename, row.name);
    EXPECT_EQ(s.w.LaengeInput, "Länge: " + std::to_string(content.size()) + " Bytes");
    EXPECT_EQ(s.w.Inputtext, "ab<cr> <lf> cd<lf> e<FMP cr> f<FMP sep> grü😀");
    EXPECT_EQ(s.w.Outputtext, "ab\r\ncd\r\ne\vf\x1dgrü😀");
    EXPECT_EQ(s.conv.ergaenzt, 1U);
    EXPECT_FALSE(s.w.options.FixeLaenge);
  }
}

TEST_F(PreviewTest, Utf16DetectionCountsCodeUnits) {
  const struct {
    const char* name;
    std::u16string text;
    bool zeilen_after;
    bool fixe_after;
  } table[] = {
      {"bare LF", u"a\nb\n", true, false},
      {"CR LF", u"a\r\nb", false, false},
      // Bytes 0A and 0D inside other characters are no line ends.
      {"no line end", u"\u0a0d\u0d0a\u0a0a", false, true},
      {"byte order mark only", u"", false, true},
  };
  for (const auto& row : table) {
    for (const Encoding encoding : {Encoding::Utf16Le, Encoding::Utf16Be}) {
      SCOPED_TRACE(row.name);
      s.w.options.Zeilenvorschuebe = false;
      s.w.options.FixeLaenge = false;
      ASSERT_TRUE(preview_of(testing::utf16_file(row.text, encoding)).ok());
      EXPECT_EQ(s.w.options.Zeilenvorschuebe, row.zeilen_after);
      EXPECT_EQ(s.w.options.FixeLaenge, row.fixe_after);
    }
  }
}

TEST_F(PreviewTest, Utf16SampleCutInsideAPairOrEndingInAnOddByte) {
  // Units 1 to 298 fill bytes 2 to 597; the pair takes bytes 598 to 601, across the limit.
  const std::u16string before(298, u'a');
  ASSERT_TRUE(
      preview_of(testing::utf16_file(before + u"\U0001F600" + u"zz", Encoding::Utf16Le)).ok());
  EXPECT_EQ(s.w.Inputtext, std::string(298, 'a'));
  EXPECT_EQ(s.w.Outputtext, std::string(298, 'a'));

  // The whole file is in the sample: its odd last byte shows as a replacement character.
  ASSERT_TRUE(preview_of(testing::utf16_file(u"ab", Encoding::Utf16Be) + "X").ok());
  EXPECT_EQ(s.w.Inputtext, "ab\xef\xbf\xbd");
  EXPECT_EQ(s.w.Outputtext, "ab\xef\xbf\xbd");
  EXPECT_EQ(s.w.LaengeInput, "Länge: 7 Bytes");
}

TEST_F(PreviewTest, AUtf8ByteOrderMarkMakesAUtf8FileAndIsNotShown) {
  s.w.options.Zeilenvorschuebe = false;
  ASSERT_TRUE(preview_of("\xef\xbb\xbf"
                         "a\n")
                  .ok());
  EXPECT_EQ(s.w.Infilename, "liste.txt (UTF-8)");
  EXPECT_EQ(s.w.Inputtext, "a<lf> ");
  EXPECT_EQ(s.w.Outputtext, "a\n");
  EXPECT_TRUE(s.w.options.Zeilenvorschuebe) << "detection judges the text after the mark";
}

class PreviewFailureTest : public PreviewTest {
 protected:
  void SetUp() override {
    s.w.Infilename = "alt.txt";
    s.w.LaengeInput = "Länge: 5 Bytes";
    s.w.Inputtext = "alt";
    s.w.Outputtext = "alt";
    s.w.options.Zeilenvorschuebe = false;
  }
  void expect_unchanged() {
    EXPECT_EQ(s.w.Infilename, "alt.txt");
    EXPECT_EQ(s.w.LaengeInput, "Länge: 5 Bytes");
    EXPECT_EQ(s.w.Inputtext, "alt");
    EXPECT_EQ(s.w.Outputtext, "alt");
    EXPECT_FALSE(s.w.options.Zeilenvorschuebe);
    EXPECT_FALSE(s.w.options.FixeLaenge);
    EXPECT_TRUE(host.focus_requests.empty());
  }
};

TEST_F(PreviewFailureTest, MissingFileIsReportedAndNotCreated) {
  for (const std::string& path : {dir.file("fehlt.txt"), dir.file("kein/ordner.txt")}) {
    s.w.PfadInput = path;
    const PreviewResult r = vorschau(s, host);
    EXPECT_EQ(r.status, PreviewStatus::NotFound);
    EXPECT_EQ(r.error.path, path);
    EXPECT_EQ(s.w.Meldung, "Die Eingabedatei '" + path + "' wurde nicht gefunden!");
    EXPECT_FALSE(fs::exists(path));
    expect_unchanged();
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(PreviewFailureTest, FolderIsReportedWithTheReason) {
  s.w.PfadInput = dir.path().string();
  const PreviewResult r = vorschau(s, host);
  EXPECT_EQ(r.status, PreviewStatus::Unreadable);
  const std::string reason = platform::failure("", platform::Failure::IsFolder).reason;
  EXPECT_EQ(r.error.reason, reason);
  EXPECT_NE(s.w.Meldung.find("'" + dir.path().string() + "'"), std::string::npos);
  EXPECT_NE(s.w.Meldung.find(reason), std::string::npos);
  expect_unchanged();
}

TEST_F(PreviewFailureTest, PipeIsReportedWithoutWaitingForAWriter) {
#ifdef _WIN32
  GTEST_SKIP() << "named pipes in the file system (mkfifo) exist on POSIX systems only";
#else
  const std::string path = dir.file("rohr");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  s.w.PfadInput = path;
  const PreviewResult r = vorschau(s, host);
  EXPECT_EQ(r.status, PreviewStatus::Unreadable);
  EXPECT_NE(s.w.Meldung.find("'" + path + "'"), std::string::npos);
  EXPECT_FALSE(r.error.reason.empty());
  expect_unchanged();
#endif
}

TEST_F(PreviewFailureTest, FileWithoutReadPermissionIsReportedWithTheReason) {
  const std::string path = dir.write("gesperrt.txt", "abc\n");
  fs::permissions(path, fs::perms::none);
  if (FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
    GTEST_SKIP() << "permissions are not enforced for this user";
  }
  s.w.PfadInput = path;
  const PreviewResult r = vorschau(s, host);
  EXPECT_EQ(r.status, PreviewStatus::Unreadable);
  const std::string reason = std::make_error_code(std::errc::permission_denied).message();
  EXPECT_NE(s.w.Meldung.find("'" + path + "'"), std::string::npos);
  EXPECT_NE(s.w.Meldung.find(reason), std::string::npos);
  expect_unchanged();
}

}  // namespace
}  // namespace quorvelin
