#include "control/preview.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "control/session.h"
#include "engine/convert.h"
#include "engine/run.h"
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
  // What a run writes: the LF after a CR is part of the line end, the bare one gets its CR, and
  // the last line, ended by the end of the file, its CR LF.
  EXPECT_EQ(s.w.Outputtext, "ab\r\ncd\r\ne\vf\x1dg\r\n");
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

// An empty file calls for nothing, neither does one that holds only a byte order mark.
TEST_F(PreviewTest, EmptyFile) {
  for (const std::string& content :
       {std::string(), std::string("\xef\xbb\xbf"), testing::utf16_file(u"", Encoding::Utf16Le)}) {
    s.w.Inputtext = "alt";
    s.w.Outputtext = "alt";
    s.w.set_reclen_text("7");
    ASSERT_TRUE(preview_of(content).ok());
    EXPECT_EQ(s.w.Inputtext, "");
    EXPECT_EQ(s.w.Outputtext, "");
    EXPECT_FALSE(s.w.options.FixeLaenge);
    EXPECT_EQ(s.w.reclen_text(), "7");
    EXPECT_EQ(preview_of(content).detection, Detection{});
  }
  EXPECT_EQ(s.w.LaengeInput, "Länge: 2 Bytes");
  ASSERT_TRUE(preview_of("").ok());
  EXPECT_EQ(s.w.LaengeInput, "Länge:  Bytes");
}

struct DetectionCase {
  const char* name;
  std::string content;
  bool zeilen_before;
  bool fixe_before;
  std::string reclen_before;
  OptionFlags user_set;  // which of these the user set
  std::string output;    // the converted view: what a run with the options after detection writes
  bool zeilen_after;
  bool fixe_after;
  std::string reclen_after;
  bool focus_reclen;  // the preview clicked FixeLaenge on
};

void PrintTo(const DetectionCase& c, std::ostream* os) {
  *os << c.name;
}

class DetectionTest : public PreviewTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(DetectionTest, SwitchesOnWhatTheSampleCallsForUnlessTheUserSetIt) {
  const DetectionCase& c = GetParam();
  s.w.options.Zeilenvorschuebe = c.zeilen_before;
  s.w.options.FixeLaenge = c.fixe_before;
  s.w.Reclen_enabled = c.fixe_before;
  s.w.set_reclen_text(c.reclen_before);
  s.w.user_set = c.user_set;
  ASSERT_TRUE(preview_of(c.content).ok());
  EXPECT_EQ(s.w.Outputtext, c.output);
  EXPECT_EQ(s.w.options.Zeilenvorschuebe, c.zeilen_after);
  EXPECT_EQ(s.w.options.FixeLaenge, c.fixe_after);
  EXPECT_EQ(s.w.Reclen_enabled, c.fixe_after);
  EXPECT_EQ(s.w.reclen_text(), c.reclen_after);
  const std::vector<FocusTarget> focus =
      c.focus_reclen ? std::vector<FocusTarget>{FocusTarget::Reclen} : std::vector<FocusTarget>{};
  EXPECT_EQ(host.focus_requests, focus);
  EXPECT_EQ(s.w.user_set, c.user_set) << "detection never makes an option the user's";
}

const std::string kLongLine = std::string(700, 'x') + "\n";
constexpr OptionFlags kNone{};
constexpr OptionFlags kZeilenByUser{.Zeilenvorschuebe = true};
constexpr OptionFlags kFixeByUser{.FixeLaenge = true};
constexpr OptionFlags kReclenByUser{.Reclen = true};

INSTANTIATE_TEST_SUITE_P(
    Samples, DetectionTest,
    ::testing::Values(DetectionCase{"CrLf", "a\r\nb\r\n", false, false, "128", kNone, "a\r\nb\r\n",
                                    false, false, "128", false},
                      DetectionCase{"BareLfChecked", "a\nb\n", true, false, "128", kNone,
                                    "a\r\nb\r\n", true, false, "128", false},
                      DetectionCase{"BareLfUnchecked", "a\nb\n", false, false, "128", kNone,
                                    "a\r\nb\r\n", true, false, "128", false},
                      // A last line ended by its own LF gets no further line end.
                      DetectionCase{"BareLfUncheckedByTheUser", "a\nb\n", false, false, "128",
                                    kZeilenByUser, "a\nb\n", false, false, "128", false},
                      DetectionCase{"CrThenBareLf", "a\rb\nc\n", false, false, "128", kNone,
                                    "a\r\nb\nc\n", false, false, "128", false},
                      DetectionCase{"NoLineEnd", "abcdef", true, false, "7", kNone, "abcdef\r\n",
                                    true, true, "128", true},
                      DetectionCase{"NoLineEndFixeUncheckedByTheUser", "abcdef", true, false, "7",
                                    kFixeByUser, "abcdef\r\n", true, false, "7", false},
                      DetectionCase{"NoLineEndLengthTypedByTheUser", "abcdefghij", true, false, "4",
                                    kReclenByUser, "abcd\r\nefgh\r\nij\r\n", true, true, "4", true},
                      // The first line end lies beyond the sample: the file has lines, no records.
                      // The view shows the first 600 bytes of that line.
                      DetectionCase{"LongFirstLine", kLongLine, true, false, "128", kNone,
                                    std::string(600, 'x'), true, false, "128", false},
                      // Already checked: nothing to switch on, and the record length stays.
                      DetectionCase{"FixeAlreadyChecked", "abcdefghij", true, true, "4", kNone,
                                    "abcd\r\nefgh\r\nij\r\n", true, true, "4", false},
                      // An unusable record length converts without splitting.
                      DetectionCase{"InvalidReclen", "abcdefghij", true, true, "x", kNone,
                                    "abcdefghij\r\n", true, true, "x", false},
                      DetectionCase{"VtGsOnly",
                                    "a\vb\x1d"
                                    "c",
                                    true, false, "128", kNone,
                                    "a\vb\x1d"
                                    "c\r\n",
                                    true, true, "128", true},
                      DetectionCase{"VtGsWithCrLf",
                                    "a\vb\x1d"
                                    "c\r\n",
                                    false, false, "128", kNone,
                                    "a\vb\x1d"
                                    "c\r\n",
                                    false, false, "128", false}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A sample without a line end means records only when the file has none in its first MiB
// either; the look further on is made in blocks and stops there.
TEST_F(PreviewTest, RecordsOnlyWithoutALineEndInTheFirstMiB) {
  const struct {
    const char* name;
    std::string content;
    bool records;
  } table[] = {
      {"line end just inside", std::string(kLineEndSearch - 1, 'x') + "\n", false},
      {"CR far on", std::string(300000, 'x') + "\r\n", false},
      {"line end just beyond", std::string(kLineEndSearch, 'x') + "\n", true},
      {"UTF-16 LF far on",
       testing::utf16_file(std::u16string(4000, u'x') + u"\n", Encoding::Utf16Be), false},
      // 0A and 0D bytes inside other characters are no line ends.
      {"UTF-16 without", testing::utf16_file(std::u16string(4000, u'\u0a0d'), Encoding::Utf16Le),
       true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    s.w.detected = {};
    s.w.options.FixeLaenge = false;
    const PreviewResult r = preview_of(row.content);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.detection.records, row.records);
    EXPECT_EQ(s.w.options.FixeLaenge, row.records);
    EXPECT_EQ(detect_file(s.w.PfadInput), r.detection) << "a run detects the same";
  }
}

TEST_F(PreviewTest, StartsFromACleanConversionState) {
  // A CR left over from an earlier conversion must not hide the LF at the start of the sample.
  s.conv.letztes = kCR;
  s.conv.ergaenzt = 41;
  ASSERT_TRUE(preview_of("\nab").ok());
  EXPECT_EQ(s.w.Outputtext, "\r\nab\r\n");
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
       "liste.txt (UTF-8)", "aä€b", "aä\r\n€b\r\n"},
      {"UTF-8 with byte order mark",
       "\xEF\xBB\xBF"
       "abc",
       "liste.txt (UTF-8)", "abc", "ab\r\nc\r\n"},
      // Windows-1252: one character per byte, as always.
      {"Windows-1252",
       "a\xE4\xFC"
       "b",
       "liste.txt", "aäüb", "aä\r\nüb\r\n"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    s.w.options.FixeLaenge = true;
    s.w.set_reclen_text("2");
    ASSERT_TRUE(preview_of(row.content).ok());
    EXPECT_EQ(s.w.Infilename, row.infilename);
    EXPECT_EQ(s.w.Inputtext, row.inputtext);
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
    EXPECT_EQ(s.w.Outputtext, "ab\r\ncd\r\ne\vf\x1dgrü😀\r\n");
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
      {"byte order mark only", u"", false, false},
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
  // The sample holds no line end, and the file none further on: records of 128, and no line end
  // after the last characters, whose line goes on beyond the sample.
  EXPECT_EQ(s.w.Outputtext,
            std::string(128, 'a') + "\r\n" + std::string(128, 'a') + "\r\n" + std::string(42, 'a'));

  // The whole file is in the sample: its odd last byte shows as a replacement character.
  ASSERT_TRUE(preview_of(testing::utf16_file(u"ab", Encoding::Utf16Be) + "X").ok());
  EXPECT_EQ(s.w.Inputtext, "ab\xef\xbf\xbd");
  EXPECT_EQ(s.w.Outputtext, "ab\r\n\xef\xbf\xbd");
  EXPECT_EQ(s.w.LaengeInput, "Länge: 7 Bytes");
}

TEST_F(PreviewTest, AUtf8ByteOrderMarkMakesAUtf8FileAndIsNotShown) {
  s.w.options.Zeilenvorschuebe = false;
  ASSERT_TRUE(preview_of("\xef\xbb\xbf"
                         "a\n")
                  .ok());
  EXPECT_EQ(s.w.Infilename, "liste.txt (UTF-8)");
  EXPECT_EQ(s.w.Inputtext, "a<lf> ");
  EXPECT_EQ(s.w.Outputtext, "a\r\n");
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

// The converted preview is what the run writes. For random files (bytes, UTF-8, UTF-16 in both
// byte orders) and random options, the preview's converted bytes are what a run of the file
// writes after its byte order mark: all of it for a file the sample holds whole. For a longer
// file they are the start of the run's output up to where the sample ends, which two files with
// the same sample and different bytes after it show: the preview is the start of both outputs,
// and where they still agree beyond it, only line ends follow and the units of a character the
// sample cut (a UTF-8 sequence, the first half of a UTF-16 pair).
class PreviewIsWhatTheRunWrites : public ::testing::Test {
 protected:
  // The bytes a run with these options writes for the file, without its byte order mark.
  std::string run_output(const std::string& content, const Options& options) {
    RunRequest r;
    r.input = dir.write("ein.txt", content);
    r.output = dir.file("aus.txt");
    r.backup = dir.file("sicher.txt");
    r.options = options;
    r.reclen_text = std::to_string(options.Reclen);
    r.groesse_zeilen_text = std::to_string(options.GroesseZeilen);
    r.ask_big_file = false;
    QuietObserver observer;
    ConversionRun run(r, observer);
    const RunOutcome outcome = run.run();
    EXPECT_TRUE(converted_completely(outcome)) << observer.last_message;
    const std::string written = testing::read_file(r.output);
    fs::remove(run.report().backup_path);  // so that the next run's backup takes the same name
    return written.substr(bom_size(run.report().encoding, content));
  }

  TempDir dir;
  std::mt19937 rng{20261213};
};

// The longest start two texts share.
std::string common_start(const std::string& a, const std::string& b) {
  const auto end = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return {a.begin(), end.first};
}

TEST_F(PreviewIsWhatTheRunWrites, ForRandomFilesAndOptions) {
  const char bytes[] = {'a', 'b', kCR, kLF, kLF, kVT, kGS, '\xE4', '\x80'};
  const char* const utf8[] = {"a",  "b",    "\r",       "\n",           "\n",
                              "\v", "\x1D", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  const char16_t wide[] = {u'a', u'\r', u'\n', u'\n', u'\v', u'\x1d', 0xE4, 0xD83D, 0xDE00, 0x0A0D};
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const Encoding kinds[] = {Encoding::Bytes, Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be};
  int cut_samples = 0;
  for (int round = 0; round < 480; ++round) {
    const Encoding kind = kinds[round % 4];
    const bool utf16 = kind == Encoding::Utf16Le || kind == Encoding::Utf16Be;
    // Half of the files fit into the sample, half go on beyond it.
    const std::size_t size = round % 8 < 4 ? pick(601) : 601 + pick(700);
    std::string content;
    std::u16string units;
    if (kind == Encoding::Utf8 && pick(3) == 0) content = "\xEF\xBB\xBF";
    while (content.size() + 2 * units.size() + (utf16 ? 2 : 0) < size) {
      if (kind == Encoding::Bytes) content += bytes[pick(sizeof bytes)];
      if (kind == Encoding::Utf8) content += utf8[pick(std::size(utf8))];
      if (utf16) units += wide[pick(std::size(wide))];
    }
    if (utf16) content = testing::utf16_file(units, kind) + (pick(4) == 0 ? "Z" : "");

    Options options;
    options.Zeilenvorschuebe = pick(2) == 0;
    options.FixeLaenge = pick(2) == 0;
    options.Reclen = 1 + pick(12);
    options.FileMakerCR = pick(2) == 0;
    options.FileMakerWdh = pick(2) == 0;
    options.Kuerzen = pick(4) == 0;
    options.GroesseZeilen = 1 + pick(15);
    SCOPED_TRACE("round " + std::to_string(round));

    Session s;
    FakeHost host;
    s.w.options = options;
    s.w.set_reclen_text(std::to_string(options.Reclen));
    s.w.set_groesse_zeilen_text(std::to_string(options.GroesseZeilen));
    // The options are the user's: detection leaves them as they are.
    for (const OptionField& field : kOptionFields) s.w.user_set.*field.flag = true;
    s.w.PfadInput = dir.write("ein.txt", content);
    ASSERT_TRUE(vorschau(s, host).ok());
    ASSERT_EQ(s.w.options, options);
    ConvertState state;
    const std::string preview = converted_sample(s.preview, s.w.options, state);
    EXPECT_EQ(s.w.Outputtext, converted_view(s.preview, preview));

    if (content.size() <= kPreviewBytes) {
      EXPECT_EQ(preview, run_output(content, options));
      continue;
    }
    ++cut_samples;
    // The same sample, and after it a line end or a letter.
    const std::string sample = content.substr(0, kPreviewBytes);
    const std::string rest = content.substr(kPreviewBytes);
    const std::string cr = utf16 ? testing::utf16_file(u"\r", kind).substr(kBomSize) : "\r";
    const std::string x = utf16 ? testing::utf16_file(u"x", kind).substr(kBomSize) : "x";
    const std::string one = run_output(sample + cr + rest, options);
    const std::string two = run_output(sample + x + rest, options);
    ASSERT_EQ(one.substr(0, preview.size()), preview);
    ASSERT_EQ(two.substr(0, preview.size()), preview);
    // What the sample decides beyond the preview: line ends, and the units of a cut character.
    std::string beyond = common_start(one, two).substr(preview.size());
    const std::string crlf = utf16 ? testing::utf16_file(u"\r\n", kind).substr(kBomSize) : "\r\n";
    for (auto at = beyond.find(crlf); at != std::string::npos; at = beyond.find(crlf, at)) {
      beyond.erase(at, crlf.size());
    }
    EXPECT_LE(beyond.size(), 3U);
    for (const char c : beyond) {
      EXPECT_TRUE(utf16 || static_cast<unsigned char>(c) >= 0x80) << static_cast<int>(c);
    }
  }
  EXPECT_GT(cut_samples, 200);
}

}  // namespace
}  // namespace quorvelin
