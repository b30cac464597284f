#include "control/conversion.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "control/session.h"
#include "engine/run_files.h"
#include "engine/texts.h"
#include "platform/path.h"
#include "platform/system.h"
#include "support/fake_host.h"
#include "support/oracle.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::naive_run;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::utf16_file;
using testing::write_file;

// Pacing that yields after every line and every chunk, as the plain rules describe.
RunPacing every_line(std::size_t chunk) {
  return RunPacing{std::chrono::nanoseconds(0), 0, chunk};
}

class RunTest : public ::testing::Test {
 public:
  RunTest() {
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
    host.wall_time = FakeHost::make_time(2026, 12, 13, 9, 5, 7);
    s.locale.thousands_sep = ".";
  }

  // Writes the input and points the window state at it and at out.txt.
  void input(std::string_view bytes) {
    in_path = dir.write("in.txt", bytes);
    s.w.PfadInput = in_path;
    s.w.PfadOutput = dir.file("out.txt");
  }

  // Runs and notes the backup's name: a name that exists already gives way to a numbered one.
  RunOutcome run(std::size_t chunk = 1 << 20) { return run(every_line(chunk)); }
  RunOutcome run(const RunPacing& pacing) {
    RunReport report;
    const RunOutcome outcome = run_conversion(s, host, pacing, RunExtras{"", &report});
    if (!report.backup_path.empty()) last_backup = report.backup_path;
    return outcome;
  }

  void set_options(const ConvertRules& o) {
    s.w.options.Zeilenvorschuebe = o.Zeilenvorschuebe;
    s.w.options.FixeLaenge = o.reclen != 0;
    s.w.set_reclen_text(std::to_string(o.reclen));
    s.w.options.FileMakerCR = o.FileMakerCR;
    s.w.options.FileMakerWdh = o.FileMakerWdh;
  }

  // The backup of the last run, or where a run at the fake host's time writes it.
  [[nodiscard]] std::string backup_path() const {
    return last_backup.empty() ? dir.file("sicher_20261213_090507.txt") : last_backup;
  }
  [[nodiscard]] std::string output() const { return read_file(s.w.PfadOutput); }
  [[nodiscard]] std::string backup() const { return read_file(backup_path()); }
  [[nodiscard]] bool outputs_exist() const {
    return fs::exists(s.w.PfadOutput) || fs::exists(backup_path());
  }

  // The window is idle and the run holds no files.
  void expect_idle() const {
    EXPECT_FALSE(run_in_progress(s));
    EXPECT_EQ(s.w.Ende_caption, "Ende");
    EXPECT_FALSE(run_holds_files(s));
    EXPECT_FALSE(s.abbruch);
  }

  TempDir dir;
  Session s;
  FakeHost host;
  std::string in_path;
  std::string last_backup;
  platform::HeldFile other_run;  // a file another run is writing
};

struct RunCase {
  const char* name;
  std::string input;
  ConvertRules options;
};

constexpr ConvertRules kLfOnly{true, 0, false, false};

// Bytes of UTF-16 text in both byte orders.
std::string le(std::u16string_view units) {
  return utf16_file(units, Encoding::Utf16Le);
}
std::string be(std::u16string_view units) {
  return utf16_file(units, Encoding::Utf16Be);
}

// A character beyond the first 65536 (two units) and a character of one unit beyond ASCII.
constexpr std::u16string_view kPair = u"\U0001F600";
constexpr std::u16string_view kUmlaut = u"\u00e4";

TEST_F(RunTest, OutputAndBackupHoldTheConvertedLinesAtEveryChunkSize) {
  const std::u16string pairs_in_records =
      u"ab" + std::u16string(kPair) + u"c" + std::u16string(kPair) + std::u16string(kPair) + u"d";
  const RunCase table[] = {
      {"CR LF lines", "eins\r\nzwei\r\ndrei\r\n", kLfOnly},
      {"bare CR and a last line without end", "a\rb\r\nc", kLfOnly},
      {"empty lines", "\r\n\r\r\nx\r\n", kLfOnly},
      {"bare LF only", "l1\nl2\nl3\n", kLfOnly},
      {"bare LF kept", "l1\nl2\n", {false, 0, false, false}},
      {"bare LF inside CR LF lines", "a\r\nb\nc\r\nd\r\n", kLfOnly},
      {"LF at the start of the run", "\nx", kLfOnly},
      {"fixed records, no line end", std::string(300, 'r'), {true, 128, false, false}},
      {"records restart per line", "abcdefg\r\nhijklmn\r\n", {false, 3, false, false}},
      {"FileMaker export",
       "a\vb\x1d"
       "c\r\nd\v\r\n",
       {false, 0, true, true}},
      {"FileMaker line break at the end", "a\vb\v", {false, 0, true, false}},
      {"CR at the very end", "abc\r", kLfOnly},
      {"high bytes", "\xe4\xf6\xfc\n\xdf\r\n", kLfOnly},
      {"UTF-8 byte order mark passes as bytes",
       "\xef\xbb\xbf"
       "a\nb\n",
       kLfOnly},
      {"a lone FF FE is no byte order mark without its second byte", "\xff", kLfOnly},
      {"UTF-16 LE bare LF", le(u"eins\nzwei\n"), kLfOnly},
      {"UTF-16 BE bare LF", be(u"eins\nzwei\n"), kLfOnly},
      {"UTF-16 LE CR LF", le(u"a\r\nb\r\n"), kLfOnly},
      {"UTF-16 BE bare CR and no end", be(u"a\rb\r\nc"), kLfOnly},
      {"UTF-16 LE 0A and 0D bytes inside other characters", le(u"\u0a0d\u0d0a\n\u0a00\r\n"),
       kLfOnly},
      {"UTF-16 LE pairs across record boundaries",
       le(pairs_in_records + u"\r\n" + pairs_in_records),
       {false, 3, false, false}},
      {"UTF-16 BE pairs across record boundaries", be(pairs_in_records), {true, 1, false, false}},
      {"UTF-16 lone surrogates count as one character each",
       le(u"\xd800"
          u"a\xdc00"
          u"bc\xd800"),
       {false, 2, false, false}},
      {"UTF-16 LE FileMaker export",
       le(u"a\vb\x1d"
          u"c\r\n" +
          std::u16string(kUmlaut)),
       {true, 0, true, true}},
      {"UTF-16 LE odd length", le(u"a\nb") + "X", kLfOnly},
      {"UTF-16 BE odd length after a last LF", be(u"a\n") + "X", kLfOnly},
      {"UTF-16 byte order mark only", le(u""), kLfOnly},
      {"UTF-16 byte order mark and one byte", be(u"") + "\n", kLfOnly},
      // UTF-8: records count characters; a sequence is never split.
      {"UTF-8 records",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC\r\nStra\xC3\x9F"
       "e",
       {false, 3, false, false}},
      {"UTF-8 with byte order mark",
       "\xEF\xBB\xBF"
       "\xC3\xA4"
       "bcdef\n\xC3\xB6",
       {true, 2, false, false}},
      {"UTF-8 byte order mark before Windows-1252",
       "\xEF\xBB\xBF\xE4\xFC"
       "abc",
       {false, 2, false, false}},
      {"UTF-8 with a broken sequence",
       "\xC3\xA4\xE2\x82\rx\xF0\x9F\x98\x80y\xE2",
       {true, 1, true, true}},
      {"UTF-8 sequence across the sample's end",
       std::string(599, 'a') + "\xE2\x82\xAC" + std::string(700, 'b'),
       {false, 128, false, false}},
      {"Windows-1252 stays bytes",
       "Gr\xFC\xDF"
       "e\r\n",
       {false, 2, false, false}},
  };
  for (const RunCase& c : table) {
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      input(c.input);
      set_options(c.options);
      s.conv.letztes = kCR;  // a preview that ended with CR must not spare the first LF
      const testing::NaiveRun expected = naive_run(c.input, c.options);

      EXPECT_EQ(run(chunk), RunOutcome::Finished);
      EXPECT_EQ(output(), expected.output);
      EXPECT_EQ(backup(), expected.output);
      EXPECT_EQ(s.w.Meldung,
                "Fertig!  " + std::to_string(expected.state.ergaenzt) + " <CR> ergänzt.");
      expect_idle();
    }
  }
}

// The expectations above come from the character-by-character rules; these spell out the
// results for the line ends at the end of a file, in both encodings.
TEST_F(RunTest, NoEmptyLineIsAddedAfterTheLastLine) {
  const struct {
    const char* name;
    std::string input;
    ConvertRules options;
    std::string expected;
  } table[] = {
      {"bare LF lines", "a\nb\n", kLfOnly, "a\r\nb\r\n"},
      {"bare LF lines, rule off", "a\nb\n", {false, 0, false, false}, "a\nb\n"},
      {"bare LF lines, last one without end", "a\nb", kLfOnly, "a\r\nb\r\n"},
      {"CR LF lines", "a\r\nb\r\n", kLfOnly, "a\r\nb\r\n"},
      {"CR lines", "a\rb\r", kLfOnly, "a\r\nb\r\n"},
      {"CR LF line, then a last LF", "a\r\n\n", {false, 0, false, false}, "a\r\n\n"},
      {"last line ends with a FileMaker break", "a\v", {false, 0, true, false}, "a\r\n"},
      {"last line ends at a record boundary", "abcd", {false, 2, false, false}, "ab\r\ncd\r\n"},
      {"empty input", "", kLfOnly, ""},
      {"UTF-16 LE bare LF lines", le(u"a\nb\n"), kLfOnly,
       std::string("\xff\xfe"
                   "a\0\r\0\n\0b\0\r\0\n\0",
                   14)},
      {"UTF-16 BE last line without end", be(u"a\nb"), kLfOnly,
       std::string("\xfe\xff\0a\0\r\0\n\0b\0\r\0\n", 14)},
      {"UTF-8 records of characters after the byte order mark",
       "\xEF\xBB\xBF\xC3\xA4\xC3\xB6\xE2\x82\xAC",
       {false, 2, false, false},
       "\xEF\xBB\xBF\xC3\xA4\xC3\xB6\r\n\xE2\x82\xAC\r\n"},
      {"UTF-16 LE odd byte after the last line end", le(u"a") + "Z", kLfOnly,
       std::string("\xff\xfe"
                   "a\0\r\0\n\0Z",
                   9)},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(naive_run(row.input, row.options).output, row.expected) << "oracle";
    input(row.input);
    set_options(row.options);
    EXPECT_EQ(run(), RunOutcome::Finished);
    EXPECT_EQ(output(), row.expected);
    EXPECT_EQ(backup(), row.expected);
  }
}

TEST_F(RunTest, RandomInputsMatchTheLineByLineRules) {
  std::mt19937 rng(4711);
  const char alphabet[] = {'x', 'y', kCR, kLF, kLF, kVT, kGS};
  const char16_t wide[] = {u'x',   u'\r',  u'\n',  u'\n',  u'\v', u'\x1d',
                           0xD83D, 0xDE00, 0xDC00, 0x0A0D, 0x0D0A};
  const char* const utf8[] = {"x",    "\r",          "\n",           "\v",
                              "\x1D", "\xC3\xA4",    "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                              "\xE2", "\xEF\xBB\xBF"};
  for (int round = 0; round < 120; ++round) {
    const int kind = round % 4;  // bytes, UTF-16 LE, UTF-16 BE, UTF-8
    std::string bytes;
    if (kind == 0) {
      bytes.assign(rng() % 3000, 'x');
      for (char& ch : bytes) ch = alphabet[rng() % sizeof alphabet];
    } else if (kind == 3) {
      bytes = rng() % 2 == 0 ? "\xEF\xBB\xBF" : "\xC3\xA4";
      for (std::size_t n = rng() % 1500; n > 0; --n) bytes += utf8[rng() % (std::size(utf8) - 1)];
    } else {
      std::u16string units(rng() % 1500, u'x');
      for (char16_t& u : units) u = wide[rng() % std::size(wide)];
      bytes = utf16_file(units, kind == 1 ? Encoding::Utf16Le : Encoding::Utf16Be);
      if (rng() % 4 == 0) bytes += 'o';
    }
    const ConvertRules o{rng() % 2 == 0, rng() % 3 == 0 ? 1 + rng() % 40 : 0, rng() % 4 == 0,
                         rng() % 4 == 0};
    const std::uint64_t limit = rng() % 3 == 0 ? 1 + rng() % 60 : 0;
    input(bytes);
    set_options(o);
    s.w.options.Kuerzen = limit != 0;
    s.w.set_groesse_zeilen_text(std::to_string(limit));
    const testing::NaiveRun expected = naive_run(bytes, o, limit);
    const RunPacing pacing{std::chrono::milliseconds(20), 1 + rng() % 500, 1 + rng() % 700};
    ASSERT_EQ(run(pacing), expected.cut ? RunOutcome::Cut : RunOutcome::Finished) << s.w.Meldung;
    ASSERT_EQ(output(), expected.output) << "round " << round;
    ASSERT_EQ(backup(), expected.output);
    ASSERT_EQ(s.conv.ergaenzt, expected.state.ergaenzt);
  }
}

// Lines that the block copy cannot take (bare CR, bare LF among CR LF) must not make the run
// look at the same bytes again and again: a few MiB of them take well under a second.
TEST_F(RunTest, LineEndsThatNeedConvertingStayLinearInTime) {
  std::string bytes;
  for (int i = 0; i < 150000; ++i) bytes += i % 20 == 0 ? "bare lf line\n" : "mac line \r";
  input(bytes);
  s.w.options.Warnbigfile = false;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_conversion(s, host, RunPacing{}), RunOutcome::Finished);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(output(), naive_run(bytes, kLfOnly).output);
}

TEST_F(RunTest, LengthsProgressAndButtonStates) {
  input("ab\ncd\r\nxy\n");  // 10 bytes: "ab\ncd" and "xy\n", which needs no line end of its own
  s.w.options.Warnbigfile = false;
  std::vector<float> progress;
  std::vector<std::string> lengths;
  host.on_yield = [&] {
    progress.push_back(s.w.ProgressBar1);
    lengths.push_back(s.w.LaengeOutput);
    EXPECT_TRUE(run_in_progress(s));
    EXPECT_EQ(s.w.Ende_caption, "Abbrechen");
    EXPECT_TRUE(s.w.Ende_default);
    EXPECT_FALSE(s.w.Start_enabled);
    EXPECT_FALSE(s.w.Inputfile_enabled);
    EXPECT_FALSE(s.w.Outputfile_enabled);
  };
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(s.w.LaengeInput, "Länge: 10 Bytes");
  ASSERT_GE(progress.size(), 2U);
  // B is 5 + 2 after the first line and 7 + 3 + 2 after the second.
  EXPECT_FLOAT_EQ(progress[0], 70.0F);
  EXPECT_FLOAT_EQ(progress.back(), 100.0F);
  // The bytes written: "ab\r\ncd\r\n", then "xy\r\n".
  EXPECT_EQ(lengths[0], "Länge: 8 Bytes");
  EXPECT_EQ(s.w.LaengeOutput, "Länge: 12 Bytes");
  EXPECT_EQ(output().size(), 12U);
  EXPECT_TRUE(s.w.Start_enabled);
  EXPECT_TRUE(s.w.Ende_default) << "Ende stays the default button";
}

TEST_F(RunTest, Utf16LengthsAndProgressCountBytes) {
  input(le(u"ab\r\ncd"));  // 2 + 12 bytes
  std::vector<float> progress;
  std::vector<std::string> lengths;
  host.on_yield = [&] {
    progress.push_back(s.w.ProgressBar1);
    lengths.push_back(s.w.LaengeOutput);
  };
  ASSERT_EQ(run(), RunOutcome::Finished);
  ASSERT_GE(progress.size(), 2U);
  // B: the byte order mark, then each line's bytes and 4 for its line end.
  EXPECT_FLOAT_EQ(progress[0], 10.0F * (100.0F / 14.0F));
  EXPECT_FLOAT_EQ(progress.back(), 100.0F);
  EXPECT_EQ(lengths[0], "Länge: 10 Bytes");
  EXPECT_EQ(s.w.LaengeOutput, "Länge: 18 Bytes");
  EXPECT_EQ(output(), le(u"ab\r\ncd\r\n"));
}

TEST_F(RunTest, EmptyInputLeavesProgressAndOutputLengthAlone) {
  input("");
  s.w.ProgressBar1 = 42.0F;
  s.w.LaengeOutput = "vorher";
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(s.w.Meldung, "Fertig!  0 <CR> ergänzt.");
  EXPECT_EQ(s.w.ProgressBar1, 42.0F);
  EXPECT_EQ(s.w.LaengeOutput, "vorher");
  EXPECT_TRUE(fs::exists(s.w.PfadOutput));
  EXPECT_EQ(output(), "");
  EXPECT_EQ(backup(), "");
}

TEST_F(RunTest, NoPathsAndTheDefaultOutputName) {
  s.w.PfadInput.clear();
  s.w.PfadOutput.clear();
  EXPECT_EQ(run(), RunOutcome::NoFiles);
  EXPECT_EQ(s.w.Meldung, "Es wurden keine Dateien gewählt!");

  input("x\r\n");
  s.w.PfadOutput.clear();
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(s.w.PfadOutput, dir.file("in_Out.txt"));
  EXPECT_EQ(read_file(dir.file("in_Out.txt")), "x\r\n");
}

std::string repeat(std::string_view line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// The output ends right after its M-th LF, wherever that LF came from, when more would follow.
TEST_F(RunTest, LineLimitCutsTheOutputAfterItsMthLf) {
  const struct {
    const char* name;
    std::string input;
    ConvertRules options;
    std::uint64_t limit;
    std::string expected;
    bool cut;
    std::uint64_t ergaenzt;
  } table[] = {
      {"bare LF lines", repeat("zeile\n", 50), kLfOnly, 10, repeat("zeile\r\n", 10), true, 10},
      {"bare LF lines, rule off", "a\nb\nc\n", {false, 0, false, false}, 2, "a\nb\n", true, 0},
      {"CR LF lines", repeat("z\r\n", 50), kLfOnly, 10, repeat("z\r\n", 10), true, 0},
      {"exactly M CR LF lines", repeat("z\r\n", 3), kLfOnly, 3, repeat("z\r\n", 3), false, 0},
      {"exactly M bare LF lines", "a\nb\nc\n", kLfOnly, 3, "a\r\nb\r\nc\r\n", false, 3},
      {"a last line without end beyond M", "a\nb\nc", kLfOnly, 2, "a\r\nb\r\n", true, 2},
      {"an empty line beyond M", "a\r\n\r\n", kLfOnly, 1, "a\r\n", true, 0},
      {"record breaks inside a long line",
       std::string(300, 'x'),
       {true, 128, false, false},
       2,
       std::string(128, 'x') + "\r\n" + std::string(128, 'x') + "\r\n",
       true,
       2},
      {"FileMaker line breaks", "a\vb\vc\r\n", {false, 0, true, false}, 2, "a\r\nb\r\n", true, 2},
      {"FileMaker repeating fields",
       "x\x1dy\x1dz",
       {false, 0, false, true},
       2,
       "x\r\n\x1dy\r\n",
       true,
       2},
      // The LF meets a record boundary: its CR and the record break are written, the LF is not.
      {"cut inside the breaks of one character",
       "abcd\nx",
       {true, 4, false, false},
       1,
       "abcd\r\r\n",
       true,
       2},
      {"UTF-16 LE bare LF lines", le(u"a\nb\nc\n"), kLfOnly, 2, le(u"a\r\nb\r\n"), true, 2},
      {"UTF-16 BE records",
       be(u"abcdef"),
       {false, 2, false, false},
       2,
       be(u"ab\r\ncd\r\n"),
       true,
       2},
      {"UTF-16 odd last byte beyond M", le(u"a\n") + "X", kLfOnly, 1, le(u"a\r\n"), true, 1},
      {"UTF-16 odd last byte within M", le(u"a\n") + "X", kLfOnly, 2, le(u"a\r\n") + "X", false, 1},
  };
  for (const auto& row : table) {
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(row.name) + ", chunk " + std::to_string(chunk));
      const testing::NaiveRun naive = naive_run(row.input, row.options, row.limit);
      EXPECT_EQ(naive.output, row.expected) << "oracle";
      EXPECT_EQ(naive.cut, row.cut) << "oracle";
      input(row.input);
      set_options(row.options);
      s.w.options.Kuerzen = true;
      s.w.set_groesse_zeilen_text(std::to_string(row.limit));
      EXPECT_EQ(run(chunk), row.cut ? RunOutcome::Cut : RunOutcome::Finished);
      EXPECT_EQ(output(), row.expected);
      EXPECT_EQ(backup(), row.expected);
      EXPECT_EQ(s.w.Meldung,
                "Fertig! " + count_text(row.ergaenzt) + " <CR> ergänzt" +
                    (row.cut ? "; nach " + std::to_string(row.limit) + " Zeilen gekürzt." : "."));
      EXPECT_EQ(s.w.LaengeOutput, length_text(row.expected.size()));
      if (row.cut) {
        EXPECT_EQ(s.w.ProgressBar1, 100.0F);
      }
      expect_idle();
    }
  }
}

TEST_F(RunTest, LineLimitChangedDuringTheRun) {
  const struct {
    const char* typed;
    std::size_t lines_out;
  } table[] = {{"5", 5}, {"abc", 3}, {"0", 3}, {"", 3}};
  for (const auto& row : table) {
    SCOPED_TRACE(std::string("typed '") + row.typed + "'");
    input(repeat("z\r\n", 10));
    s.w.options.Kuerzen = true;
    s.w.set_groesse_zeilen_text("3");
    host.on_yield = [&] { s.w.set_groesse_zeilen_text(row.typed); };
    EXPECT_EQ(run(), RunOutcome::Cut);
    EXPECT_EQ(output(), repeat("z\r\n", static_cast<int>(row.lines_out)));
  }
}

TEST_F(RunTest, CancelRemovesTheFilesUnlessKuerzen) {
  for (bool kuerzen : {false, true}) {
    SCOPED_TRACE(kuerzen ? "Kuerzen" : "no Kuerzen");
    input("a\nb\r\nc\r\nd\r\n");
    s.w.options.Kuerzen = kuerzen;
    s.w.set_groesse_zeilen_text("1000");
    int yields = 0;
    host.on_yield = [&] {
      if (++yields == 2) s.abbruch = true;
    };
    EXPECT_EQ(run(), RunOutcome::Aborted);
    EXPECT_EQ(s.w.Meldung, " 1 <CR> ergänzt; Ausführung wurde abgebrochen!");
    if (kuerzen) {
      EXPECT_EQ(output(), "a\r\nb\r\nc\r\n");
      EXPECT_EQ(backup(), "a\r\nb\r\nc\r\n");
    } else {
      EXPECT_FALSE(outputs_exist());
    }
    expect_idle();
  }
}

TEST_F(RunTest, AbortCompletedByTheTimerDuringAYieldEndsTheLoopWithoutTouchingFiles) {
  input("a\r\nb\r\nc\r\n");
  s.w.options.Kuerzen = true;
  s.w.set_groesse_zeilen_text("100");
  host.on_yield = [&] {
    s.abbruch = true;
    abort_handling(s, host);  // what the timer tick does
    // Something else now owns the names: the loop must not write into them any more.
    testing::write_file(s.w.PfadOutput, "fremd");
  };
  EXPECT_EQ(run(), RunOutcome::Aborted);
  EXPECT_EQ(output(), "fremd");
  EXPECT_EQ(backup(), "a\r\n");
  EXPECT_EQ(s.w.Meldung, " 0 <CR> ergänzt; Ausführung wurde abgebrochen!");
  expect_idle();
}

TEST_F(RunTest, CancelInsideALongLineKeepsWhatWasWritten) {
  input(std::string(1000, 'q') + "\n" + std::string(1000, 'w'));
  s.w.options.Kuerzen = true;
  s.w.set_groesse_zeilen_text("100");
  s.w.options.Warnbigfile = false;
  std::vector<float> progress;
  host.on_yield = [&] {
    progress.push_back(s.w.ProgressBar1);
    if (progress.size() == 3) s.abbruch = true;
  };
  EXPECT_EQ(run(64), RunOutcome::Aborted);
  ASSERT_EQ(progress.size(), 3U);
  EXPECT_LT(progress[0], progress[1]) << "progress moves inside the line";
  EXPECT_EQ(output(), std::string(64 * 3, 'q')) << "cut where the cancel came";
  EXPECT_EQ(backup(), output());
}

TEST_F(RunTest, OptionsChangedDuringAYieldApplyFromTheNextLine) {
  input("a\nb\rc\nd\re\nf\r");
  host.on_yield = [&] {
    s.w.options.Zeilenvorschuebe = false;
    s.w.options.FixeLaenge = true;
    s.w.set_reclen_text(host.yields == 1 ? "1" : "kaputt");  // invalid: keeps the last valid length
  };
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(output(), "a\r\nb\r\nc\r\n\n\r\nd\r\ne\r\n\n\r\nf\r\n");
}

TEST_F(RunTest, ProgramEndingDuringAYieldKeepsWhatWasWritten) {
  input("a\r\nb\r\nc\r\n");
  host.on_yield = [&] { end_program(s, host); };
  EXPECT_EQ(run(), RunOutcome::Ended);
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(output(), "a\r\n");
  EXPECT_EQ(backup(), "a\r\n");
}

TEST_F(RunTest, BigFileQuestion) {
  const struct {
    std::size_t size;
    bool warn;
    bool kuerzen;
    const char* limit;
    bool asked;
    std::uint64_t warngroesse = 10000;
  } table[] = {
      {10000, true, false, "", false},
      {10001, true, false, "", true},
      {10001, true, true, "99", true},
      {10001, true, true, "100", false},
      {10001, false, false, "", false},
      {10001, true, true, "1 000", false},
      // The limit from the settings file.
      {20000, true, false, "", false, 20000},
      {20001, true, false, "", true, 20000},
      {1, true, false, "", true, 0},
      {0, true, false, "", false, 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::to_string(row.size) + (row.warn ? " warn" : "") +
                 (row.kuerzen ? " kuerzen " : " ") + row.limit + " over " +
                 std::to_string(row.warngroesse));
    input(std::string(row.size, 'x'));
    s.w.options.Warngroesse = row.warngroesse;
    s.w.options.Warnbigfile = row.warn;
    s.w.options.Kuerzen = row.kuerzen;
    s.w.set_groesse_zeilen_text(row.limit);
    host.big_file_questions = 0;
    host.big_file_answer = true;
    EXPECT_EQ(run(), RunOutcome::Finished);
    EXPECT_EQ(host.big_file_questions, row.asked ? 1 : 0);
  }
}

TEST_F(RunTest, NoAtTheBigFileQuestionLeavesEveryFileAndTheWindowAsItWas) {
  for (const bool earlier_files : {false, true}) {
    SCOPED_TRACE(earlier_files ? "earlier output and backup" : "no files yet");
    input(std::string(20000, 'x'));
    if (earlier_files) {
      testing::write_file(s.w.PfadOutput, "frueher");
      testing::write_file(backup_path(), "frueher gesichert");
    }
    const auto before = testing::list_dir(dir.path());
    host.big_file_answer = false;
    s.w.Start_enabled = true;
    EXPECT_EQ(run(), RunOutcome::Declined);
    EXPECT_EQ(host.big_file_questions, 1);
    EXPECT_EQ(s.w.Meldung, kDeclinedMessage);
    EXPECT_EQ(s.w.Ende_caption, "Ende");
    EXPECT_FALSE(s.w.Ende_default);
    EXPECT_TRUE(s.w.Start_enabled);
    EXPECT_EQ(testing::list_dir(dir.path()), before);
    if (earlier_files) {
      EXPECT_EQ(output(), "frueher");
      EXPECT_EQ(backup(), "frueher gesichert");
    }
    EXPECT_FALSE(run_holds_files(s));
    host.big_file_questions = 0;
  }
}

TEST_F(RunTest, ProgramEndingDuringTheBigFileQuestionConvertsNothing) {
  input(std::string(20000, 'x'));
  struct EndingHost : FakeHost {
    Session* session = nullptr;
    bool confirm_big_file() override {
      quorvelin::end_program(*session, *this);
      return true;
    }
  } ending;
  ending.session = &s;
  EXPECT_EQ(run_conversion(s, ending, every_line(1 << 20)), RunOutcome::Ended);
  EXPECT_FALSE(outputs_exist());
  EXPECT_EQ(s.w.Ende_caption, "Ende");
  EXPECT_FALSE(run_holds_files(s));
}

// Paths that would destroy data are refused before any file is deleted or created.
TEST_F(RunTest, RefusesHarmfulPathsAndOptionsWithoutTouchingFiles) {
  struct Row {
    const char* name;
    std::function<void(RunTest&)> arrange;
    const char* message_start;
  };
  const Row table[] = {
      {"output is the input", [](RunTest& t) { t.s.w.PfadOutput = t.in_path; },
       "Die Ausgabedatei '"},
      {"output is the input by another spelling",
       [](RunTest& t) { t.s.w.PfadOutput = t.dir.file("./in.txt"); }, "Die Ausgabedatei '"},
      {"backup is the input",
       [](RunTest& t) {
         t.in_path = t.dir.write("a_b.txt", "data\n");
         t.s.w.PfadInput = t.in_path;
         t.s.settings = {"", "", "", t.dir.file("a%%DAT%%b.txt"), "", ""};
       },
       "Die Sicherungsdatei '"},
      {"backup is the output",
       [](RunTest& t) {
         t.s.settings = {"", "", "", t.dir.file("o%%DAT%%ut.txt"), "", ""};
         t.s.w.PfadOutput = t.dir.file("o_ut.txt");
       },
       "Die Sicherungsdatei '"},
      {"output is a folder", [](RunTest& t) { fs::create_directory(t.s.w.PfadOutput); },
       "Die Ausgabedatei '"},
      {"backup is a folder", [](RunTest& t) { fs::create_directory(t.backup_path()); },
       "Die Sicherungsdatei '"},
#ifndef _WIN32  // symbolic links need rights that Windows users and Wine often lack
      {"backup and output the same file through a folder link",
       [](RunTest& t) {
         fs::create_directory(t.dir.file("echt"));
         if (!testing::make_symlink(t.dir.file("echt"), t.dir.file("verweis"))) return;
         t.s.settings = {"", "", "", t.dir.file("verweis/o%%DAT%%.txt"), "", ""};
         t.s.w.PfadOutput = t.dir.file("echt/o_.txt");
       },
       "Die Sicherungsdatei '"},
#endif
      {"another run writes the output",
       [](RunTest& t) {
         platform::HeldFile::Claim claim{};
         ASSERT_FALSE(t.other_run.create(temporary_name(t.s.w.PfadOutput), claim));
       },
       "Die Datei '"},
#ifndef _WIN32
      {"input is a device", [](RunTest& t) { t.s.w.PfadInput = "/dev/null"; },
       "Die Eingabedatei '/dev/null' ist keine normale Datei."},
#endif
      {"record length not a whole number",
       [](RunTest& t) {
         t.s.w.options.FixeLaenge = true;
         t.s.w.set_reclen_text("0");
       },
       "Die Datensatzlänge '0'"},
      {"line limit empty",
       [](RunTest& t) {
         t.s.w.options.Kuerzen = true;
         t.s.w.set_groesse_zeilen_text("");
       },
       "Die maximale Zeilenzahl '' ist keine positive ganze Zahl."},
      {"line limit 0",
       [](RunTest& t) {
         t.s.w.options.Kuerzen = true;
         t.s.w.set_groesse_zeilen_text("0");
       },
       "Die maximale Zeilenzahl '0' ist keine positive ganze Zahl."},
      {"line limit negative",
       [](RunTest& t) {
         t.s.w.options.Kuerzen = true;
         t.s.w.set_groesse_zeilen_text("-3");
       },
       "Die maximale Zeilenzahl '-3' ist keine positive ganze Zahl."},
      {"line limit fractional",
       [](RunTest& t) {
         t.s.w.options.Kuerzen = true;
         t.s.w.set_groesse_zeilen_text("2.5");
       },
       "Die maximale Zeilenzahl '2.5' ist keine positive ganze Zahl."},
      {"line limit not a number",
       [](RunTest& t) {
         t.s.w.options.Kuerzen = true;
         t.s.w.set_groesse_zeilen_text("abc");
       },
       "Die maximale Zeilenzahl 'abc' ist keine positive ganze Zahl."},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    input("data\n");
    testing::write_file(dir.file("keep.txt"), "keep");
    row.arrange(*this);
    const auto before = testing::list_dir(dir.path());
    EXPECT_EQ(run(), RunOutcome::Refused);
    EXPECT_EQ(s.w.Meldung.rfind(row.message_start, 0), 0U) << s.w.Meldung;
    EXPECT_EQ(testing::list_dir(dir.path()), before);
    EXPECT_EQ(read_file(in_path), "data\n");
    expect_idle();
    other_run.remove();
    s.w.PfadInput = in_path;
    fs::remove(in_path);
    s.w.options.FixeLaenge = false;
    s.w.options.Kuerzen = false;
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
    std::error_code ec;
    fs::remove(s.w.PfadOutput, ec);
    fs::remove(backup_path(), ec);
  }
}

TEST_F(RunTest, ASecondWriterOfTheOutputIsRefusedWithTheOutputsName) {
  input("data\n");
  testing::write_file(s.w.PfadOutput, "frueher");
  platform::HeldFile::Claim claim{};
  ASSERT_FALSE(other_run.create(temporary_name(s.w.PfadOutput), claim));
  ASSERT_EQ(claim, platform::HeldFile::Claim::Created);
  ASSERT_FALSE(other_run.write("halb", 4));
  EXPECT_EQ(run(), RunOutcome::Refused);
  EXPECT_EQ(s.w.Meldung, "Die Datei '" + s.w.PfadOutput +
                             "' wird gerade von einem anderen Quorvelin-Vorgang geschrieben.");
  EXPECT_EQ(output(), "frueher");
  EXPECT_EQ(read_file(temporary_name(s.w.PfadOutput)), "halb");
  EXPECT_FALSE(testing::exists(backup_path()));
  // Once the other run has let go, its leftover is cleared and the run writes.
  other_run.release();
  EXPECT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(output(), "data\r\n");
  EXPECT_EQ(testing::list_dir(dir.path()).size(), 3U) << "no temporary file stays";
}

// Two runs in the same second, with a stamped template or with empty Date and Time patterns:
// every run keeps its own backup, also while another run is writing the stamped name.
TEST_F(RunTest, NoBackupReplacesAnother) {
  for (const bool stamped : {true, false}) {
    SCOPED_TRACE(stamped ? "stamped template" : "empty patterns");
    TempDir folder;
    s.settings.Backpfad = platform::join_path(platform::utf8_from_path(folder.path()),
                                              stamped ? "kopie_%%DAT%%.txt" : "kopie%%DAT%%");
    s.settings.Date = stamped ? "yyyymmdd" : "";
    s.settings.Time = stamped ? "hhnnss" : "";
    const std::string name = stamped ? "kopie_20261213_090507" : "kopie_";
    const std::string ext = stamped ? ".txt" : "";
    const std::string first = folder.file(name + ext);
    for (const char* content : {"eins\n", "zwei\n", "drei\n"}) {
      input(content);
      EXPECT_EQ(run(), RunOutcome::Finished);
    }
    // A fourth run while another process writes the next free name.
    platform::HeldFile::Claim claim{};
    ASSERT_FALSE(other_run.create(temporary_name(folder.file(name + " (4)" + ext)), claim));
    input("vier\n");
    EXPECT_EQ(run(), RunOutcome::Finished);
    EXPECT_EQ(last_backup, folder.file(name + " (5)" + ext));
    other_run.remove();
    EXPECT_EQ(read_file(first), "eins\r\n");
    EXPECT_EQ(read_file(folder.file(name + " (2)" + ext)), "zwei\r\n");
    EXPECT_EQ(read_file(folder.file(name + " (3)" + ext)), "drei\r\n");
    EXPECT_EQ(read_file(folder.file(name + " (5)" + ext)), "vier\r\n");
    EXPECT_EQ(testing::list_dir(folder.path()).size(), 4U);
  }
}

// Names up to the file system's limit (255 bytes here) can be written: a temporary name that
// would be too long is a shorter one, the same for every run to that name.
TEST_F(RunTest, OutputNamesUpToTheNameLimitAreWritten) {
  for (const std::size_t length : {200U, 237U, 238U, 245U, 251U, 255U}) {
    SCOPED_TRACE(length);
    input("a\nb\n");
    s.w.PfadOutput = dir.file(std::string(length - 4, 'o') + ".txt");
    EXPECT_EQ(run(), RunOutcome::Finished) << s.w.Meldung;
    EXPECT_EQ(output(), "a\r\nb\r\n");
    EXPECT_EQ(temporary_name(s.w.PfadOutput), temporary_name(s.w.PfadOutput));
    EXPECT_EQ(testing::list_dir(dir.path()).size(), 3U) << "no temporary file stays";
    fs::remove(platform::path_from_utf8(s.w.PfadOutput));
    fs::remove(platform::path_from_utf8(backup_path()));
  }
  // A long name with umlauts is cut between characters.
  const std::string umlauts = dir.file(std::string(1, 'x') + [] {
    std::string u;
    for (int i = 0; i < 120; ++i) u += "ä";
    return u;
  }() + ".txt");
  const std::string temporary = temporary_name(umlauts);
  EXPECT_TRUE(temporary.ends_with(".quorvelin-partial"));
  EXPECT_TRUE(platform::name_fits(temporary));
  EXPECT_NE(temporary.find("xä"), std::string::npos);
}

TEST_F(RunTest, ALeftoverTemporaryNameThatIsAFolderIsNamedItself) {
  input("data\n");
  const std::string folder = temporary_name(s.w.PfadOutput);
  fs::create_directory(platform::path_from_utf8(folder));
  EXPECT_EQ(run(), RunOutcome::Failed);
  EXPECT_EQ(s.w.Meldung.rfind("Fehler: Die Datei '" + folder + "' ", 0), 0U) << s.w.Meldung;
  EXPECT_FALSE(testing::exists(s.w.PfadOutput));
}

// The input changes while the run reads it: shortened, grown, or rewritten with the same
// length. The run fails, and earlier files stay as they were.
TEST_F(RunTest, AnInputChangedDuringTheRunFailsTheRun) {
  const std::string text(64 * 1024, 'x');
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
  } table[] = {
      {"shortened",
       [](const std::string& p) { fs::resize_file(platform::path_from_utf8(p), 100); }},
      {"grown",
       [&](const std::string& p) { testing::write_file(p, text + "\n" + text + "\nmehr\n"); }},
      {"rewritten with the same length",
       [&](const std::string& p) {
         testing::write_file(p, text + "\n" + std::string(text.size(), 'y') + "\n");
         fs::last_write_time(
             platform::path_from_utf8(p),
             fs::last_write_time(platform::path_from_utf8(p)) + std::chrono::hours(1));
       }},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    input(text + "\n" + text + "\n");
    testing::write_file(s.w.PfadOutput, "frueher");
    bool changed = false;
    host.on_yield = [&] {
      if (changed) return;
      changed = true;
      row.change(in_path);
    };
    EXPECT_EQ(run(every_line(4096)), RunOutcome::Failed);
    EXPECT_EQ(s.w.Meldung, "Fehler: Die Eingabedatei '" + in_path +
                               "' wurde während der Konvertierung verändert.");
    EXPECT_EQ(output(), "frueher");
    EXPECT_EQ(testing::list_dir(dir.path()).size(), 2U) << "no backup and no temporary file";
    expect_idle();
    host.on_yield = nullptr;
  }
}

#ifndef _WIN32
// SIGTERM, SIGINT or SIGHUP during a run cancel it as Abbrechen does and end the program; after
// the run the system's handling of the signals is back.
TEST_F(RunTest, ASignalDuringTheRunCancelsItAndEndsTheProgram) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    input("eins\nzwei\rdrei\nvier\r");
    testing::write_file(s.w.PfadOutput, "frueher");
    bool sent = false;
    host.on_yield = [&] {
      if (sent) return;
      sent = true;
      std::raise(signal);
    };
    s.ending = false;
    host.ended = false;
    EXPECT_EQ(run(), RunOutcome::Aborted);
    EXPECT_EQ(s.end_request, signal);
    EXPECT_TRUE(host.ended);
    EXPECT_EQ(s.w.Meldung, " 1 <CR> ergänzt; Ausführung wurde abgebrochen!");
    EXPECT_EQ(output(), "frueher");
    EXPECT_EQ(testing::list_dir(dir.path()).size(), 2U) << "no backup and no temporary file";
    struct sigaction after {};
    sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    host.on_yield = nullptr;
  }
}
#endif

// Logging off during a run: the run is cancelled within the event that tells it, and the program
// ends afterwards.
TEST_F(RunTest, TheSessionEndingDuringARunCancelsItAndEndsTheProgram) {
  input("eins\nzwei\rdrei\nvier\r");
  testing::write_file(s.w.PfadOutput, "frueher");
  session_ending(s, host);  // no run: nothing happens
  EXPECT_EQ(s.end_request, 0);
  host.on_yield = [&] {
    session_ending(s, host);
    EXPECT_EQ(testing::list_dir(dir.path()).size(), 2U) << "removed at once";
  };
  EXPECT_EQ(run(), RunOutcome::Aborted);
  EXPECT_EQ(s.end_request, platform::session_end_request());
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(output(), "frueher");
  EXPECT_EQ(testing::list_dir(dir.path()).size(), 2U);
}

TEST_F(RunTest, FileFailuresNameTheFileAndLeaveNoIncompleteOutput) {
  struct Row {
    const char* name;
    std::function<void(RunTest&)> arrange;
    std::string expected_start;
  };
  const Row table[] = {
      {"input missing", [](RunTest& t) { fs::remove(t.in_path); }, "Fehler: Die Eingabedatei '"},
      {"input is a folder",
       [](RunTest& t) {
         fs::remove(t.in_path);
         fs::create_directory(t.in_path);
       },
       "Fehler: Die Eingabedatei '"},
      // A missing folder is named as such, with the role of the file that was to go there.
      {"output folder missing", [](RunTest& t) { t.s.w.PfadOutput = t.dir.file("fehlt/out.txt"); },
       "Fehler: Der Ordner '"},
      {"backup folder missing",
       [](RunTest& t) { t.s.settings.Backpfad = t.dir.file("fehlt/b_%%DAT%%.txt"); },
       "Fehler: Der Ordner '"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    input("data\n");
    row.arrange(*this);
    EXPECT_EQ(run(), RunOutcome::Failed);
    EXPECT_EQ(s.w.Meldung.rfind(row.expected_start, 0), 0U) << s.w.Meldung;
    EXPECT_NE(s.w.Meldung.find("' "), std::string::npos) << "names the file";
    if (std::string(row.name).find("folder missing") != std::string::npos) {
      const bool output = std::string(row.name).rfind("output", 0) == 0;
      EXPECT_EQ(s.w.Meldung, "Fehler: Der Ordner '" + dir.file("fehlt") + "' für die " +
                                 (output ? "Ausgabedatei" : "Sicherungsdatei") + " fehlt.");
    }
    EXPECT_FALSE(fs::exists(dir.file("out.txt")));
    EXPECT_FALSE(fs::exists(backup_path()));
    expect_idle();
    std::error_code ec;
    fs::remove_all(in_path, ec);
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
  }
}

// A backup name starting with "~/" counts from the home folder, and the folders on the way are
// made when missing, so that one settings file for all users sends each one's backups home.
TEST_F(RunTest, ABackupNameFromTheHomeFolderGetsItsFoldersMade) {
#ifdef _WIN32
  const char* home_variable = "USERPROFILE";
#else
  const char* home_variable = "HOME";
#endif
  const std::string home = dir.folder("Heim Jürgen");
  const ScopedEnv set_home(home_variable, home);
  s.settings.Backpfad = "~/Quorvelin-Sicherungen/Dezember/kopie_%%DAT%%.txt";

  input("a\nb\n");
  ASSERT_EQ(run(), RunOutcome::Finished) << s.w.Meldung;
  EXPECT_EQ(
      read_file(dir.file("Heim Jürgen/Quorvelin-Sicherungen/Dezember/kopie_20261213_090507.txt")),
      "a\r\nb\r\n");
  input("c\n");
  host.wall_time = FakeHost::make_time(2026, 12, 13, 9, 5, 8);
  ASSERT_EQ(run(), RunOutcome::Finished) << "the folders being there is no error: " << s.w.Meldung;
  EXPECT_EQ(
      read_file(dir.file("Heim Jürgen/Quorvelin-Sicherungen/Dezember/kopie_20261213_090508.txt")),
      "c\r\n");

  // A file where a folder is to go fails the run like any other backup folder that is not there,
  // and leaves the earlier output as it was.
  fs::remove_all(dir.path() / fs::path(u8"Heim Jürgen") / "Quorvelin-Sicherungen");
  write_file(dir.file("Heim Jürgen/Quorvelin-Sicherungen"), "im Weg");
  input("d\n");
  EXPECT_EQ(run(), RunOutcome::Failed);
  EXPECT_EQ(s.w.Meldung.rfind("Fehler: Der Ordner '" +
                                  dir.file("Heim Jürgen/Quorvelin-Sicherungen/Dezember") +
                                  "' für die Sicherungsdatei kann nicht angelegt werden: ",
                              0),
            0U)
      << s.w.Meldung;
  EXPECT_EQ(output(), "c\r\n");
  expect_idle();
}

// The disk fills up: a file size limit makes the writes fail half-way. Earlier files of the
// final names stay exactly as they were.
TEST_F(RunTest, FullDiskLeavesTheEarlierFilesAndNoPartialOnes) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a limit on the size of files (setrlimit), which Windows does not have";
#else
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "zeile\n";
  for (const bool earlier_files : {false, true}) {
    SCOPED_TRACE(earlier_files ? "earlier output and backup" : "no files yet");
    input(bytes);
    if (earlier_files) {
      testing::write_file(s.w.PfadOutput, "frueher");
      testing::write_file(backup_path(), "frueher gesichert");
    }
    const auto before = testing::list_dir(dir.path());
    s.w.options.Warnbigfile = false;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const RunOutcome outcome = run_conversion(s, host, RunPacing{});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_EQ(outcome, RunOutcome::Failed);
    EXPECT_EQ(s.w.Meldung.rfind("Fehler: Die Ausgabedatei '" + s.w.PfadOutput + "'", 0), 0U)
        << s.w.Meldung;
    EXPECT_EQ(s.w.Meldung.find("Fertig"), std::string::npos);
    EXPECT_EQ(testing::list_dir(dir.path()), before);
    EXPECT_EQ(read_file(in_path), bytes);
    expect_idle();
    EXPECT_TRUE(s.w.Start_enabled);
  }
#endif
}

// The run writes under temporary names beside the final ones; they take the final names only
// when the run ends with its files kept. A backup of the stamped name stays: the run's backup
// takes the next free name.
TEST_F(RunTest, EarlierFilesAreReplacedOnlyWhenTheRunKeepsItsFiles) {
  enum class End { Finished, Cut, CancelKuerzen, ProgramEnded, Cancel };
  const struct {
    const char* name;
    End end;
    RunOutcome outcome;
    std::string kept;  // what the final names hold afterwards; empty: the earlier files
  } table[] = {
      {"finished", End::Finished, RunOutcome::Finished, "a\r\nb\r\nc\r\n"},
      {"cut at the line limit", End::Cut, RunOutcome::Cut, "a\r\nb\r\n"},
      {"cancelled with Kuerzen", End::CancelKuerzen, RunOutcome::Aborted, "a\r\n"},
      {"program ended", End::ProgramEnded, RunOutcome::Ended, "a\r\n"},
      {"cancelled without Kuerzen", End::Cancel, RunOutcome::Aborted, ""},
  };
  const std::string partial_output = dir.file("out.txt.quorvelin-partial");
  const std::string stamped = dir.file("sicher_20261213_090507.txt");
  const std::string numbered = dir.file("sicher_20261213_090507 (2).txt");
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    input("a\r\nb\r\nc\r\n");
    testing::write_file(s.w.PfadOutput, "frueher");
    testing::write_file(stamped, "frueher gesichert");
    testing::write_file(partial_output, "von einem abgebrochenen Lauf");
    s.w.options.Kuerzen = row.end == End::Cut || row.end == End::CancelKuerzen;
    s.w.set_groesse_zeilen_text(row.end == End::Cut ? "2" : "100");
    bool checked = false;
    host.on_yield = [&] {
      if (checked) return;
      checked = true;
      // The final names are untouched during the run.
      EXPECT_EQ(output(), "frueher");
      EXPECT_EQ(read_file(stamped), "frueher gesichert");
      EXPECT_FALSE(testing::exists(numbered));
      EXPECT_EQ(read_file(partial_output), "a\r\n");
      EXPECT_EQ(read_file(numbered + ".quorvelin-partial"), "a\r\n");
      if (row.end == End::CancelKuerzen || row.end == End::Cancel) s.abbruch = true;
      if (row.end == End::ProgramEnded) end_program(s, host);
    };
    EXPECT_EQ(run(), row.outcome);
    EXPECT_TRUE(checked);
    EXPECT_EQ(output(), row.kept.empty() ? "frueher" : row.kept);
    EXPECT_EQ(read_file(stamped), "frueher gesichert");
    if (row.kept.empty()) {
      EXPECT_FALSE(testing::exists(numbered));
    } else {
      EXPECT_EQ(read_file(numbered), row.kept);
    }
    EXPECT_EQ(testing::list_dir(dir.path()).size(), row.kept.empty() ? 3U : 4U)
        << "no temporary file stays";
    fs::remove(platform::path_from_utf8(numbered));
    s.ending = false;
  }
}

TEST_F(RunTest, AReplacedOutputKeepsItsPermissionsAndALinkIsWrittenThrough) {
  input("x\n");
  fs::create_directory(dir.file("ziel"));
  const std::string target = dir.file("ziel/wirklich.txt");
  testing::write_file(target, "frueher");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  if (!testing::make_symlink(target, s.w.PfadOutput)) {
    GTEST_SKIP() << "this system does not let the user create symbolic links";
  }
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_TRUE(fs::is_symlink(s.w.PfadOutput));
  EXPECT_EQ(read_file(target), "x\r\n");
#ifndef _WIN32  // Windows keeps no such permission bits
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  EXPECT_EQ(testing::list_dir(dir.file("ziel")), std::vector<std::string>{"wirklich.txt 3"});
}

TEST_F(RunTest, AnInputThatIsTheTemporaryFileOfTheOutputIsRefused) {
  input("x\n");
  const std::string leftover = dir.write("out.txt.quorvelin-partial", "halb\n");
  s.w.PfadInput = leftover;
  const auto before = testing::list_dir(dir.path());
  EXPECT_EQ(run(), RunOutcome::Refused);
  EXPECT_EQ(s.w.Meldung, "Die Eingabedatei '" + leftover +
                             "' ist eine unfertige Ausgabe- oder Sicherungsdatei.");
  EXPECT_EQ(testing::list_dir(dir.path()), before);
}

}  // namespace
}  // namespace quorvelin
