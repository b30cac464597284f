// What a run on a bare request writes and shows: the converted lines at every chunk size and
// encoding, the line ends at the end of a file, the line limit, options changed at a tick, and
// the progress and lengths the observer is told.
#include "engine/run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/texts.h"
#include "support/oracle.h"
#include "support/run_recorder.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::naive_run;
using testing::read_file;
using testing::utf16_file;

// Adds nothing to RunOnFiles; each test feeds a file with input, picks rules with set_options,
// runs the engine and reads back output, backup, message and what the observer was told.
class RunOutput : public testing::RunOnFiles {};

// One row of the chunk-size table: a label for SCOPED_TRACE, the raw bytes of the input file and
// the rules they are converted with.
struct RunCase {
  const char* name;
  std::string input;
  ConvertRules options;
};

// Only the first rule is on: with it the rows "bare LF lines" turn a\nb\n into a\r\nb\r\n, and
// with it off a\nb\n stays. A zero second field gives no record breaks, and both FileMaker rules
// are off.
constexpr ConvertRules kLfOnly{true, 0, false, false};

// Bytes of UTF-16 text in both byte orders.
std::string le(std::u16string_view units) {
  // The bytes start with the byte order mark, so le(u"") is the mark alone and le(u"ab\r\ncd") is
  // 2 + 12 bytes.
  return utf16_file(units, Encoding::Utf16Le);
}
std::string be(std::u16string_view units) {
  return utf16_file(units, Encoding::Utf16Be);
}

// A character beyond the first 65536 (two units) and a character of one unit beyond ASCII.
constexpr std::u16string_view kPair = u"\U0001F600";
constexpr std::u16string_view kUmlaut = u"\u00e4";

// Concatenates line times times; a count of zero or less gives an empty string.
std::string repeat(std::string_view line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

TEST_F(RunOutput, OutputAndBackupHoldTheConvertedLinesAtEveryChunkSize) {
  // Ten units but seven characters (a, b, pair, c, pair, pair, d). If records counted units, a
  // break after three would fall between the two halves of the first pair (a, b, D83D | DE00), so
  // records of three or one character test that a pair is never split.
  const std::u16string pairs_in_records =
      u"ab" + std::u16string(kPair) + u"c" + std::u16string(kPair) + std::u16string(kPair) + u"d";
  // Rows cover line ends, fixed records, both FileMaker rules, byte order marks, odd UTF-16
  // lengths and broken or cut UTF-8 sequences. None needs a literal expectation, since naive_run
  // derives it.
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
    // Chunks of 1, 2 and 3 bytes split every CR LF, every UTF-16 unit and every UTF-8 sequence
    // across reads. 1 << 20 is larger than any input here (the biggest is 599 + 3 + 700 bytes), so
    // the whole file comes in one read.
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      input(c.input);
      set_options(c.options);
      // The oracle is asked before the run, so the expected text and the count of added CRs do not
      // depend on the engine under test.
      const testing::NaiveRun expected = naive_run(c.input, c.options);

      EXPECT_EQ(run(chunk), RunOutcome::Finished);
      EXPECT_EQ(output(), expected.output);
      EXPECT_EQ(backup(), expected.output);
      // The message carries the number of CRs the oracle says were added, for example 2 for
      // "a\nb\n" under kLfOnly.
      EXPECT_EQ(message(),
                "Fertig!  " + std::to_string(expected.state.ergaenzt) + " <CR> ergänzt.");
      expect_idle();
    }
  }
}

// The expectations above come from the character-by-character rules; these spell out the
// results for the line ends at the end of a file, in both encodings.
TEST_F(RunOutput, NoEmptyLineIsAddedAfterTheLastLine) {
  // Spelled-out results: "abcd" with records of two gives ab\r\ncd\r\n and no third, empty line,
  // and "a\r\n\n" with the rule off keeps its lone last LF.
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
    // Checking the oracle against the literal text first tells an oracle mistake ("oracle" in the
    // failure) apart from an engine mistake.
    EXPECT_EQ(naive_run(row.input, row.options).output, row.expected) << "oracle";
    input(row.input);
    set_options(row.options);
    EXPECT_EQ(run(), RunOutcome::Finished);
    EXPECT_EQ(output(), row.expected);
    EXPECT_EQ(backup(), row.expected);
  }
}

TEST_F(RunOutput, RandomInputsMatchTheLineByLineRules) {
  // A fixed seed makes every round and its failure repeatable.
  std::mt19937 rng(4711);
  // kLF is listed twice, so an LF is drawn twice as often as each other byte.
  const char alphabet[] = {'x', 'y', kCR, kLF, kLF, kVT, kGS};
  // Besides line ends, the units hold a full surrogate pair, a lone low surrogate and two
  // characters whose bytes contain 0A and 0D.
  const char16_t wide[] = {u'x',   u'\r',  u'\n',  u'\n',  u'\v', u'\x1d',
                           0xD83D, 0xDE00, 0xDC00, 0x0A0D, 0x0D0A};
  const char* const utf8[] = {"x",    "\r",          "\n",           "\v",
                              "\x1D", "\xC3\xA4",    "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                              "\xE2", "\xEF\xBB\xBF"};
  // round % 4 cycles through the four kinds, so each is tried 30 times.
  for (int round = 0; round < 120; ++round) {
    const int kind = round % 4;  // bytes, UTF-16 LE, UTF-16 BE, UTF-8
    std::string bytes;
    if (kind == 0) {
      bytes.assign(rng() % 3000, 'x');
      for (char& ch : bytes) ch = alphabet[rng() % sizeof alphabet];
    } else if (kind == 3) {
      // A UTF-8 input begins either with the byte order mark or with a two-byte sequence, so both
      // starts are covered.
      bytes = rng() % 2 == 0 ? "\xEF\xBB\xBF" : "\xC3\xA4";
      for (std::size_t n = rng() % 1500; n > 0; --n) bytes += utf8[rng() % (std::size(utf8) - 1)];
    } else {
      std::u16string units(rng() % 1500, u'x');
      for (char16_t& u : units) u = wide[rng() % std::size(wide)];
      bytes = utf16_file(units, kind == 1 ? Encoding::Utf16Le : Encoding::Utf16Be);
      // One UTF-16 input in four gets an odd trailing byte.
      if (rng() % 4 == 0) bytes += 'o';
    }
    // Elements of a braced list are evaluated left to right, so the four draws happen in a fixed
    // order and the seed fixes the rules; a record length of 1 to 40 comes in about one round in
    // three, otherwise 0.
    const ConvertRules o{rng() % 2 == 0, rng() % 3 == 0 ? 1 + rng() % 40 : 0, rng() % 4 == 0,
                         rng() % 4 == 0};
    // A limit of 1 to 60 lines in about a third of the rounds; 0 means no limit, and Kuerzen is
    // switched on only for a non-zero limit.
    const std::uint64_t limit = rng() % 3 == 0 ? 1 + rng() % 60 : 0;
    input(bytes);
    set_options(o);
    r.options.Kuerzen = limit != 0;
    line_limit(std::to_string(limit));
    const testing::NaiveRun expected = naive_run(bytes, o, limit);
    const RunPacing pacing{std::chrono::milliseconds(20), 1 + rng() % 500, 1 + rng() % 700};
    // ASSERT stops at the first wrong round, and the round number in the message finds it again
    // under the fixed seed.
    ASSERT_EQ(run(pacing), expected.cut ? RunOutcome::Cut : RunOutcome::Finished) << message();
    ASSERT_EQ(output(), expected.output) << "round " << round;
    ASSERT_EQ(backup(), expected.output);
    ASSERT_EQ(state.ergaenzt, expected.state.ergaenzt);
  }
}

// Lines that the block copy cannot take (bare CR, bare LF among CR LF) must not make the run
// look at the same bytes again and again: a few MiB of them take well under a second.
TEST_F(RunOutput, LineEndsThatNeedConvertingStayLinearInTime) {
  std::string bytes;
  // 7500 bare-LF lines of 13 bytes and 142500 CR lines of 10 bytes: 1522500 bytes in all.
  for (int i = 0; i < 150000; ++i) bytes += i % 20 == 0 ? "bare lf line\n" : "mac line \r";
  input(bytes);
  r.options.Warnbigfile = false;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run(RunPacing{}), RunOutcome::Finished);
  // The bound is generous: a run that rescans the same bytes would grow with the square of the
  // size, far past it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(output(), naive_run(bytes, kLfOnly).output);
}

// Progress is input bytes read out of 14; the first tick comes after the mark and "ab\r\n", 10
// bytes, about 71.4 percent.
TEST_F(RunOutput, Utf16LengthsAndProgressCountBytes) {
  input(le(u"ab\r\ncd"));  // 2 + 12 bytes
  std::vector<float> progress;
  std::vector<std::string> lengths;
  observer.on_tick = [&] {
    progress.push_back(static_cast<float>(observer.percent));
    lengths.push_back(length_text(observer.output_bytes));
    return TickAnswer{};
  };
  ASSERT_EQ(run(), RunOutcome::Finished);
  ASSERT_GE(progress.size(), 2U);
  // B: the byte order mark, then each line's bytes and 4 for its line end.
  EXPECT_FLOAT_EQ(progress[0], 10.0F * (100.0F / 14.0F));
  EXPECT_FLOAT_EQ(progress.back(), 100.0F);
  EXPECT_EQ(lengths[0], "Länge: 10 Bytes");
  // Final length 18: 2 for the mark, 8 for "ab\r\n" and 8 for "cd" with the CR LF it gains.
  EXPECT_EQ(length_text(observer.output_bytes), "Länge: 18 Bytes");
  EXPECT_EQ(output(), le(u"ab\r\ncd\r\n"));
}

// The observer is told no progress, so a window keeps its progress bar and output length.
TEST_F(RunOutput, EmptyInputLeavesProgressAndOutputLengthAlone) {
  input("");
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(message(), "Fertig!  0 <CR> ergänzt.");
  // The output and backup files are still created, each empty.
  EXPECT_EQ(observer.progress_calls, 0);
  EXPECT_TRUE(fs::exists(r.output));
  EXPECT_EQ(output(), "");
  EXPECT_EQ(backup(), "");
}

// The output ends right after its M-th LF, wherever that LF came from, when more would follow.
TEST_F(RunOutput, LineLimitCutsTheOutputAfterItsMthLf) {
  // ergaenzt is the number of CRs added within the kept part: 300 x with records of 128 and a
  // limit of 2 keep two records and their two added breaks, while the last 44 x are cut.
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
      // The limit only applies with Kuerzen on; line_limit gives its text.
      r.options.Kuerzen = true;
      line_limit(std::to_string(row.limit));
      EXPECT_EQ(run(chunk), row.cut ? RunOutcome::Cut : RunOutcome::Finished);
      EXPECT_EQ(output(), row.expected);
      EXPECT_EQ(backup(), row.expected);
      EXPECT_EQ(message(),
                "Fertig! " + count_text(row.ergaenzt) + " <CR> ergänzt" +
                    (row.cut ? "; nach " + std::to_string(row.limit) + " Zeilen gekürzt." : "."));
      EXPECT_EQ(length_text(observer.output_bytes), length_text(row.expected.size()));
      if (row.cut) {
        // A cut run reports 100 percent although input remained unread.
        EXPECT_EQ(observer.percent, 100.0);
      }
      expect_idle();
    }
  }
}

TEST_F(RunOutput, LineLimitChangedDuringTheRun) {
  const struct {
    const char* typed;
    std::size_t lines_out;
  } table[] = {{"5", 5}, {"abc", 3}, {"0", 3}, {"", 3}};
  for (const auto& row : table) {
    SCOPED_TRACE(std::string("typed '") + row.typed + "'");
    input(repeat("z\r\n", 10));
    r.options.Kuerzen = true;
    line_limit("3");
    // The user types into GroesseZeilen during the run.
    observer.on_tick = [&] {
      Options typed = r.options;
      typed.GroesseZeilen = positive_whole_number(row.typed);
      // Go continues the run with the returned options in place of the current ones.
      return TickAnswer{RunCommand::Go, typed};
    };
    EXPECT_EQ(run(), RunOutcome::Cut);
    EXPECT_EQ(output(), repeat("z\r\n", static_cast<int>(row.lines_out)));
  }
}

TEST_F(RunOutput, OptionsChangedDuringAYieldApplyFromTheNextLine) {
  // Each line ends alternately in LF and CR, so both kinds are met before and after the change.
  input("a\nb\rc\nd\re\nf\r");
  observer.on_tick = [&] {
    Options changed = r.options;
    changed.Zeilenvorschuebe = false;
    changed.FixeLaenge = true;
    // An invalid length (0) keeps the last valid one.
    changed.Reclen = positive_whole_number(observer.ticks == 1 ? "1" : "kaputt");
    return TickAnswer{RunCommand::Go, changed};
  };
  ASSERT_EQ(run(), RunOutcome::Finished);
  // Before the change a\n became a\r\n; after it c\n comes out as c\r\n\n\r\n, and the later
  // "kaputt" lengths keep records of one, so e\n gives e\r\n\n\r\n as well.
  EXPECT_EQ(output(), "a\r\nb\r\nc\r\n\n\r\nd\r\ne\r\n\n\r\nf\r\n");
}

}  // namespace
}  // namespace quorvelin
