#include "engine/convert.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/session.h"
#include "support/oracle.h"

namespace quorvelin {
namespace {

using testing::naive_convert;

class StringSink final : public ByteSink {
 public:
  void write(const char* data, std::size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

// Feeds the piece in parts of `chunk` bytes through an output buffer of `capacity` bytes.
std::string stream(std::string_view piece, const ConvertOptions& options, ConvertState& state,
                   std::size_t chunk, std::size_t capacity) {
  StringSink sink;
  std::vector<char> storage(capacity);
  OutBuffer out(sink, storage.data(), storage.size());
  PieceConverter converter(state);
  converter.begin(options);
  for (std::size_t i = 0; i < piece.size(); i += chunk) {
    converter.feed(piece.substr(i, chunk), out);
  }
  out.flush();
  return sink.bytes;
}

ConvertOptions opts(bool lf, std::uint64_t reclen = 0, bool vt = false, bool gs = false) {
  return ConvertOptions{lf, reclen, vt, gs};
}

struct Case {
  const char* name;
  std::string input;
  ConvertOptions options;
  int letztes_before;
  std::string expected;
  std::uint64_t inserted;
};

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
  std::mt19937 rng(20261213);
  const char alphabet[] = {'a', 'b', kCR, kLF, kVT, kGS, '\xe4'};
  for (int round = 0; round < 400; ++round) {
    std::string piece(rng() % 200, 'a');
    for (char& ch : piece) ch = alphabet[rng() % sizeof alphabet];
    const ConvertOptions o =
        opts(rng() % 2 == 0, rng() % 3 == 0 ? 0 : 1 + rng() % 9, rng() % 2 == 0, rng() % 2 == 0);
    ConvertState expected_state{static_cast<int>(rng() % 3) - 1 == 0 ? kCR : 'z', 0};
    ConvertState state = expected_state;
    const std::string expected = naive_convert(piece, o, expected_state);
    const std::size_t chunk = 1 + rng() % 17;
    ASSERT_EQ(stream(piece, o, state, chunk, 1 + rng() % 8), expected) << "round " << round;
    ASSERT_EQ(state.ergaenzt, expected_state.ergaenzt);
    ASSERT_EQ(state.letztes, expected_state.letztes);
  }
}

TEST(Convert, ReadsOptionsFromTheWindowStateAndWritesTheStatusLine) {
  Session s;
  s.w.Zeilenvorschuebe = true;
  s.w.FixeLaenge = true;
  s.w.Reclen = " 2 ";
  EXPECT_EQ(convert(s, "ab\ncd"), "ab\r\r\n\nc\r\nd");
  EXPECT_EQ(s.conv.ergaenzt, 3U);
  // The previous call ended with 'd', so the leading LF gets its CR; positions restart at 1.
  EXPECT_EQ(convert(s, "\nx"), "\r\nx");
  EXPECT_EQ(s.w.Meldung, "Arbeite...  4 <CR> ergänzt");

  s.w.Meldung = "unchanged";
  s.w.Zeilenvorschuebe = false;
  EXPECT_EQ(convert(s, "a"), "a");
  EXPECT_EQ(s.w.Meldung, "unchanged") << "no rule fired, no message";
}

TEST(Convert, InvalidRecordLengthTurnsRule2Off) {
  for (const char* text : {"", "abc", "0", "-4", "2.5"}) {
    Session s;
    s.w.Zeilenvorschuebe = false;
    s.w.FixeLaenge = true;
    s.w.Reclen = text;
    EXPECT_EQ(convert(s, "abcdef"), "abcdef") << "Reclen '" << text << "'";
  }
}

}  // namespace
}  // namespace quorvelin
