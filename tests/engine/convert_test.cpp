/*
 * Checks the streaming converters for plain bytes, UTF-16 in both byte orders and UTF-8 against
 * tables and slower oracle functions. Each input is fed in parts of varying size through an
 * OutBuffer of varying capacity, so split line ends, records and sequences must give the same
 * bytes as one feed. ConvertState carries the insert count (ergaenzt) and the last character
 * (letztes) across calls, and the tests check both after every run. Line-limit runs check where
 * output stops and whether the cut is reported, and encoding_of is checked for its choice of
 * encoding from the first bytes.
 */
#include "engine/convert.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "control/session.h"
#include "support/oracle.h"

namespace quorvelin {
namespace {

using testing::naive_convert;
using testing::naive_convert_units;
using testing::NaiveOutput;
using testing::Units;

// Feeds the piece in parts of `chunk` bytes through an output buffer of `capacity` bytes.
std::string stream(std::string_view piece, const ConvertRules& options, ConvertState& state,
                   std::size_t chunk, std::size_t capacity) {
  // A capacity of 1 makes the buffer pass each byte on at once, while 4096 holds whole pieces.
  StringSink sink;
  std::vector<char> storage(capacity);
  OutBuffer out(sink, storage.data(), storage.size());
  PieceConverter converter(state);
  // begin takes the rules before any feed.
  converter.begin(options);
  for (std::size_t i = 0; i < piece.size(); i += chunk) {
    converter.feed(piece.substr(i, chunk), out);
  }
  // Without the flush, bytes still held in the buffer would be missing from the sink.
  out.flush();
  return sink.bytes;
}

// Argument order: add CR before bare LF, record length (0 means no records), replace VT, break
// before GS.
ConvertRules opts(bool lf, std::uint64_t reclen = 0, bool vt = false, bool gs = false) {
  return ConvertRules{lf, reclen, vt, gs};
}

struct Case {
  const char* name;
  std::string input;
  ConvertRules options;
  // The last character of the previous call, or kNoChar when there was none; it decides whether a
  // leading LF counts as bare.
  int letztes_before;
  std::string expected;
  // Number of insertions, not bytes: a CR and a CR LF each count as one.
  std::uint64_t inserted;
};

// "LF at a record boundary": the LF rule first writes a CR after abcd, then the LF is the fifth
// character and gets the record-break CR LF before it, giving abcd CR CR LF LF x with two
// insertions.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"empty piece", "", opts(true, 4, true, true), 'q', "", 0},
      {"bare LF gets CR", "a\nb", opts(true), kNoChar, "a\r\nb", 1},
      {"leading LF judged by previous call", "\nb", opts(true), 'x', "\r\nb", 1},
      {"leading LF after a CR of the previous call", "\nb", opts(true), kCR, "\nb", 0},
      {"CR LF in a sample stays", "a\r\nb\r\n", opts(true), kNoChar, "a\r\nb\r\n", 0},
      {"only LFs", "\n\n", opts(true), kNoChar, "\r\n\r\n", 2},
      {"rule 1 off keeps bare LF", "a\nb", opts(false), kNoChar, "a\nb", 0},
      {"records of 4", "abcdefghij", opts(false, 4), kNoChar, "abcd\r\nefgh\r\nij", 2},
      {"record of exactly R", "abcd", opts(false, 4), kNoChar, "abcd", 0},
      {"record length 1", "abc", opts(false, 1), kNoChar, "a\r\nb\r\nc", 2},
      {"LF at a record boundary", "abcd\nx", opts(true, 4), kNoChar, "abcd\r\r\n\nx", 2},
      {"repeating field", "x\x1dy", opts(false, 0, false, true), kNoChar, "x\r\n\x1dy", 1},
      {"FileMaker line break replaced", "x\vy", opts(false, 0, true), kNoChar, "x\r\ny", 1},
      {"FileMaker line break first", "\vy", opts(false, 0, true), kNoChar, "\r\ny", 1},
      {"VT and GS kept when off", "x\vy\x1dz", opts(true), kNoChar, "x\vy\x1dz", 0},
      {"all rules at once", "ab\v\x1d\ncd", opts(true, 2, true, true), kNoChar,
       "ab\r\n\r\n\r\n\x1d\r\r\n\nc\r\nd", 6},
      {"all off changes nothing", "a\nb\vc\x1d\r", opts(false), kNoChar, "a\nb\vc\x1d\r", 0},
      {"high bytes pass", "\xff\x80\n\xe4", opts(true, 3), kNoChar, "\xff\x80\r\n\r\n\xe4", 2},
  };
  return table;
}

TEST(Convert, TableAtEveryChunkingAgainstTheSameBytes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
      for (std::size_t capacity : {std::size_t{1}, std::size_t{4096}}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk) + " capacity " + std::to_string(capacity));
        // Starting ergaenzt at 7 shows that insertions are added to the count rather than
        // replacing it.
        ConvertState state{c.letztes_before, 7};
        EXPECT_EQ(stream(c.input, c.options, state, chunk, capacity), c.expected);
        EXPECT_EQ(state.ergaenzt, 7 + c.inserted);
        const int last =
            c.input.empty() ? c.letztes_before : static_cast<unsigned char>(c.input.back());
        EXPECT_EQ(state.letztes, last);
      }
    }
    ConvertState naive{c.letztes_before, 0};
    EXPECT_EQ(naive_convert(c.input, c.options, naive), c.expected) << "oracle disagrees";
  }
}

TEST(Convert, RandomPiecesMatchTheCharacterByCharacterRules) {
  // A fixed seed makes each failing round repeatable.
  std::mt19937 rng(20261213);
  const char alphabet[] = {'a', 'b', kCR, kLF, kVT, kGS, '\xe4'};
  for (int round = 0; round < 400; ++round) {
    std::string piece(rng() % 200, 'a');
    for (char& ch : piece) ch = alphabet[rng() % sizeof alphabet];
    // The record length is 0 in about a third of the rounds and otherwise 1 to 9.
    const ConvertRules o =
        opts(rng() % 2 == 0, rng() % 3 == 0 ? 0 : 1 + rng() % 9, rng() % 2 == 0, rng() % 2 == 0);
    // rng() % 3 - 1 is zero only for 1, so a CR precedes the piece in one round out of three.
    ConvertState expected_state{static_cast<int>(rng() % 3) - 1 == 0 ? kCR : 'z', 0};
    ConvertState state = expected_state;
    const std::string expected = naive_convert(piece, o, expected_state);
    const std::size_t chunk = 1 + rng() % 17;
    ASSERT_EQ(stream(piece, o, state, chunk, 1 + rng() % 8), expected) << "round " << round;
    ASSERT_EQ(state.ergaenzt, expected_state.ergaenzt);
    ASSERT_EQ(state.letztes, expected_state.letztes);
  }
}

// The bytes of logical UTF-16 units in a byte order, without a byte order mark.
std::string utf16_bytes(const Units& units, Encoding encoding) {
  std::string bytes = testing::utf16_file(std::u16string(units.begin(), units.end()), encoding);
  // utf16_file writes a byte order mark, which is dropped so that only the units remain.
  return bytes.substr(kBomSize);
}

// Feeds logical UTF-16 units in parts of `chunk` units, in the byte order of Text; with a limit,
// stops at the first feed that reports the cut. Returns the output bytes.
template <class Text>
std::string stream_utf16(const Units& piece, const ConvertRules& options, ConvertState& state,
                         std::size_t chunk, std::size_t capacity, LineLimit* limit = nullptr,
                         bool* complete = nullptr) {
  std::u16string units;
  // Text::unit gives each value the form that the converter for Text reads.
  for (const std::uint16_t v : piece) units += Text::unit(v);
  StringSink sink;
  std::vector<char> storage(capacity);
  OutBuffer out(sink, storage.data(), storage.size());
  BasicPieceConverter<Text> converter(state);
  converter.begin(options);
  bool ok = true;
  // Feeding stops at the first call that reports the limit used up.
  for (std::size_t i = 0; i < units.size() && ok; i += chunk) {
    const std::u16string_view part = std::u16string_view(units).substr(i, chunk);
    if (limit != nullptr) {
      ok = converter.feed(part, out, *limit);
    } else {
      converter.feed(part, out);
    }
  }
  out.flush();
  if (complete != nullptr) *complete = ok;
  return sink.bytes;
}

Units units_of(std::u16string_view text) {
  return Units(text.begin(), text.end());
}

TEST(Convert, Utf16InBothByteOrdersAtEveryChunking) {
  const struct {
    const char* name;
    std::u16string input;
    ConvertRules options;
    std::u16string expected;
    std::uint64_t inserted;
  } table[] = {
      {"bare LF gets CR", u"a\nb", opts(true), u"a\r\nb", 1},
      {"CR LF stays", u"a\r\nb", opts(true), u"a\r\nb", 0},
      {"units holding 0A and 0D bytes are no line ends", u"\x0a0d\x0d0a\x0b0b", opts(true, 0, true),
       u"\x0a0d\x0d0a\x0b0b", 0},
      {"a pair is one character", u"a\U0001F600b", opts(false, 1), u"a\r\n\U0001F600\r\nb", 2},
      {"a pair across a record boundary", u"ab\U0001F600cd", opts(false, 2),
       u"ab\r\n\U0001F600c\r\nd", 2},
      {"lone surrogates are one character each",
       u"\xd800"
       u"a\xdc00",
       opts(false, 1), u"\xd800\r\na\r\n\xdc00", 2},
      {"a high half before a pair", u"\xd800\U0001F600x", opts(false, 1),
       u"\xd800\r\n\U0001F600\r\nx", 2},
      {"FileMaker", u"x\vy\x1dz", opts(false, 0, true, true), u"x\r\ny\r\n\x1dz", 2},
      {"all rules at once", u"\U0001F600\v\x1d\nc", opts(true, 1, true, true),
       u"\U0001F600\r\n\r\n\r\n\r\n\x1d\r\r\n\n\r\nc", 7},
  };
  // The oracle gets true here for UTF-16, as in the line-limit test.
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    // "units holding 0A and 0D bytes" shows that line ends are judged per unit, not per byte.
    const Units input = units_of(c.input);
    ConvertState naive{kNoChar, 0};
    NaiveOutput naive_out;
    naive_convert_units(input, true, c.options, naive, naive_out);
    EXPECT_EQ(naive_out.units, units_of(c.expected)) << "oracle disagrees";
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
      for (std::size_t capacity : {std::size_t{1}, std::size_t{4096}}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk) + " capacity " + std::to_string(capacity));
        ConvertState le{kNoChar, 0};
        EXPECT_EQ(stream_utf16<Utf16LeUnits>(input, c.options, le, chunk, capacity),
                  utf16_bytes(units_of(c.expected), Encoding::Utf16Le));
        ConvertState be{kNoChar, 0};
        EXPECT_EQ(stream_utf16<Utf16BeUnits>(input, c.options, be, chunk, capacity),
                  utf16_bytes(units_of(c.expected), Encoding::Utf16Be));
        EXPECT_EQ(le.ergaenzt, c.inserted);
        EXPECT_EQ(be.ergaenzt, c.inserted);
        // letztes is the final unit; each table input ends in a single unit, not a pair.
        EXPECT_EQ(le.letztes, c.input.back());
        EXPECT_EQ(be.letztes, c.input.back());
      }
    }
  }
}

// With a limit the converter writes nothing after the LF that uses it up, counts only what it
// wrote, and says whether more would have followed.
TEST(Convert, RandomPiecesWithinALineLimit) {
  std::mt19937 rng(8128);
  // Byte rounds draw only from the first six entries, which fit a byte; LF appears twice to make
  // line ends more frequent. The rest are surrogate halves and a unit with 0A bytes.
  const std::uint16_t alphabet[] = {'a', kCR, kLF, kLF, kVT, kGS, 0xD83D, 0xDE00, 0xDC00, 0x0A0A};
  for (int round = 0; round < 600; ++round) {
    const int kind = round % 3;  // bytes, UTF-16 LE, UTF-16 BE
    Units piece(rng() % 120);
    for (std::uint16_t& u : piece) u = alphabet[rng() % (kind == 0 ? 6 : std::size(alphabet))];
    const ConvertRules o =
        opts(rng() % 2 == 0, rng() % 3 == 0 ? 0 : 1 + rng() % 9, rng() % 2 == 0, rng() % 2 == 0);
    const std::uint64_t lfs = rng() % 12;
    ConvertState expected_state{'z', 0};
    NaiveOutput expected;
    // The oracle gets the same number of LFs to allow as the converter.
    expected.lfs_left = lfs;
    naive_convert_units(piece, kind != 0, o, expected_state, expected);
    ConvertState state{'z', 0};
    LineLimit limit{lfs};
    const std::size_t chunk = 1 + rng() % 17;
    const std::size_t capacity = 1 + rng() % 8;
    bool complete = false;
    std::string actual;
    std::string wanted;
    if (kind == 0) {
      // Every unit here is below 256, so each becomes one byte.
      std::string bytes(piece.begin(), piece.end());
      StringSink sink;
      std::vector<char> storage(capacity);
      OutBuffer out(sink, storage.data(), storage.size());
      PieceConverter converter(state);
      converter.begin(o);
      complete = true;
      for (std::size_t i = 0; i < bytes.size() && complete; i += chunk) {
        complete = converter.feed(std::string_view(bytes).substr(i, chunk), out, limit);
      }
      out.flush();
      actual = sink.bytes;
      wanted.assign(expected.units.begin(), expected.units.end());
    } else if (kind == 1) {
      actual = stream_utf16<Utf16LeUnits>(piece, o, state, chunk, capacity, &limit, &complete);
      wanted = utf16_bytes(expected.units, Encoding::Utf16Le);
    } else {
      actual = stream_utf16<Utf16BeUnits>(piece, o, state, chunk, capacity, &limit, &complete);
      wanted = utf16_bytes(expected.units, Encoding::Utf16Be);
    }
    ASSERT_EQ(actual, wanted) << "round " << round;
    // complete means no cut, that is no call returned false.
    ASSERT_EQ(complete, !expected.cut) << "round " << round;
    ASSERT_EQ(state.ergaenzt, expected_state.ergaenzt) << "round " << round;
    ASSERT_EQ(limit.lfs_left, expected.lfs_left) << "round " << round;
  }
}

// Feeds UTF-8 bytes in parts of `chunk` bytes and ends the piece; with a limit, stops at the first
// call that reports the cut.
std::string stream_utf8(std::string_view piece, const ConvertRules& options, ConvertState& state,
                        std::size_t chunk, std::size_t capacity, LineLimit* limit = nullptr,
                        bool* complete = nullptr) {
  // finish runs only if no feed reported a cut; it writes a sequence left open at the end of the
  // piece.
  StringSink sink;
  std::vector<char> storage(capacity);
  OutBuffer out(sink, storage.data(), storage.size());
  Utf8PieceConverter converter(state);
  converter.begin(options);
  bool ok = true;
  for (std::size_t i = 0; i < piece.size() && ok; i += chunk) {
    if (limit != nullptr) {
      ok = converter.feed(piece.substr(i, chunk), out, *limit);
    } else {
      converter.feed(piece.substr(i, chunk), out);
    }
  }
  if (ok) {
    if (limit != nullptr) {
      ok = converter.finish(out, *limit);
    } else {
      converter.finish(out);
    }
  }
  out.flush();
  if (complete != nullptr) *complete = ok;
  return sink.bytes;
}

Units byte_units(std::string_view bytes) {
  Units units;
  // The unsigned cast keeps high bytes at 128 to 255 instead of negative values.
  for (const char c : bytes) units.push_back(static_cast<unsigned char>(c));
  return units;
}

// Records count characters, not bytes. Broken or invalid sequences count one per byte:
// \xC0\xAF\xED\xA0\x80 at length 2 splits as C0 AF, ED A0, 80. Windows-1252 bytes count one each:
// with length 4, three umlaut bytes and a fill the first record.
TEST(Convert, Utf8RecordsCountCharactersAtEveryChunking) {
  const struct {
    const char* name;
    std::string input;
    ConvertRules options;
    std::string expected;
    std::uint64_t inserted;
  } table[] = {
      {"umlauts and the euro sign are one character each",
       "\xC3\xA4\xC3\x9F\xE2\x82\xAC"
       "ab",
       opts(false, 2),
       "\xC3\xA4\xC3\x9F\r\n\xE2\x82\xAC"
       "a\r\nb",
       2},
      {"a four-byte character",
       "a\xF0\x9F\x98\x80"
       "bc",
       opts(false, 1), "a\r\n\xF0\x9F\x98\x80\r\nb\r\nc", 3},
      {"a sequence broken off by another byte: each byte a character",
       "\xE2\x82"
       "ab",
       opts(false, 1), "\xE2\r\n\x82\r\na\r\nb", 3},
      {"a sequence broken off by the end of the piece", "a\xF0\x9F\x98", opts(false, 1),
       "a\r\n\xF0\r\n\x9F\r\n\x98", 3},
      {"a lead byte after a lead byte",
       "\xE2\xE2\x82\xAC"
       "x",
       opts(false, 1), "\xE2\r\n\xE2\x82\xAC\r\nx", 2},
      {"overlong forms and surrogates are no sequences", "\xC0\xAF\xED\xA0\x80", opts(false, 2),
       "\xC0\xAF\r\n\xED\xA0\r\n\x80", 2},
      {"Windows-1252 bytes count one each",
       "\xE4\xFC\xF6"
       "abc",
       opts(false, 4),
       "\xE4\xFC\xF6"
       "a\r\nbc",
       1},
      {"the other rules work on bytes",
       "\xC3\xA4\n\v\x1D"
       "b",
       opts(true, 0, true, true),
       "\xC3\xA4\r\n\r\n\r\n\x1D"
       "b",
       3},
      {"all rules with records", "\xC3\xA4\n\xE2\x82\xAC\x1D", opts(true, 1, false, true),
       "\xC3\xA4\r\r\n\n\r\n\xE2\x82\xAC\r\n\r\n\x1D", 5},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    ConvertState naive{kNoChar, 0};
    NaiveOutput naive_out;
    testing::naive_convert_utf8(byte_units(c.input), c.options, naive, naive_out);
    EXPECT_EQ(naive_out.units, byte_units(c.expected)) << "oracle disagrees";
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
      for (std::size_t capacity : {std::size_t{1}, std::size_t{4096}}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk) + " capacity " + std::to_string(capacity));
        ConvertState state{kNoChar, 0};
        EXPECT_EQ(stream_utf8(c.input, c.options, state, chunk, capacity), c.expected);
        EXPECT_EQ(state.ergaenzt, c.inserted);
        // letztes is the last raw byte, even inside a sequence.
        EXPECT_EQ(state.letztes, static_cast<unsigned char>(c.input.back()));
      }
    }
  }
}

// Random UTF-8 and broken sequences, with and without a limit, against the oracle.
TEST(Convert, RandomUtf8PiecesMatchTheCharacterRules) {
  std::mt19937 rng(4711);
  const char* const pieces[] = {
      "a",    "\r",   "\n",       "\v",   "\x1D",    "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\xE2", "\x82", "\xF0\x9F", "\xFF", "\xED\xA0"};
  for (int round = 0; round < 1500; ++round) {
    std::string piece;
    for (std::size_t n = rng() % 40; n > 0; --n) piece += pieces[rng() % std::size(pieces)];
    // The record length is always at least 1, so every round splits records.
    const ConvertRules o = opts(rng() % 2 == 0, 1 + rng() % 7, rng() % 3 == 0, rng() % 3 == 0);
    const bool limited = rng() % 2 == 0;
    const std::uint64_t lfs = rng() % 12;
    ConvertState expected_state{'z', 0};
    NaiveOutput expected;
    if (limited) expected.lfs_left = lfs;
    testing::naive_convert_utf8(byte_units(piece), o, expected_state, expected);
    ConvertState state{'z', 0};
    LineLimit limit{lfs};
    bool complete = true;
    const std::string actual = stream_utf8(piece, o, state, 1 + rng() % 9, 1 + rng() % 8,
                                           limited ? &limit : nullptr, &complete);
    ASSERT_EQ(actual, std::string(expected.units.begin(), expected.units.end()))
        << "round " << round;
    ASSERT_EQ(complete, !expected.cut) << "round " << round;
    ASSERT_EQ(state.ergaenzt, expected_state.ergaenzt) << "round " << round;
    // After a cut the last character is not compared.
    if (complete) {
      ASSERT_EQ(state.letztes, expected_state.letztes) << "round " << round;
    }
  }
}

// The case with 597 a, an umlaut and a broken-off E2 82 is cut at the sample's end and counts as
// UTF-8. With 600 a and the umlaut only after them, the result is Bytes. Without the cut, an open
// sequence at the end means Bytes. A byte order mark means UTF-8 even before invalid bytes, and FF
// FE means UTF-16 LE.
TEST(Convert, Utf8DecidedFromTheFirstBytes) {
  const std::string umlaut = "\xC3\xA4";
  const struct {
    const char* name;
    std::string head;
    bool cut;
    Encoding encoding;
  } table[] = {
      {"byte order mark",
       "\xEF\xBB\xBF"
       "abc",
       false, Encoding::Utf8},
      {"byte order mark before Windows-1252", "\xEF\xBB\xBF\xE4", false, Encoding::Utf8},
      {"valid with an umlaut", "abc" + umlaut, false, Encoding::Utf8},
      {"ASCII only", "abc\r\n", false, Encoding::Bytes},
      {"Windows-1252",
       "Gr\xFC\xDF"
       "e",
       false, Encoding::Bytes},
      {"valid, then a broken byte", umlaut + "\xE4", false, Encoding::Bytes},
      {"cut inside a sequence at the sample's end", std::string(597, 'a') + umlaut + "\xE2\x82",
       true, Encoding::Utf8},
      {"broken off at the end of a short file", umlaut + "\xE2\x82", false, Encoding::Bytes},
      {"only beyond the sample", std::string(600, 'a') + umlaut, true, Encoding::Bytes},
      {"UTF-16 stays UTF-16",
       "\xFF\xFE"
       "a",
       false, Encoding::Utf16Le},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encoding_of(c.head, c.cut), c.encoding);
  }
}

}  // namespace
}  // namespace quorvelin
