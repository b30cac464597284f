// The streaming converter, fed in random parts through a small output buffer, against the
// character-by-character rules, on bytes, on UTF-8 and on UTF-16 in both byte orders, with and
// without a limit on the LFs of the output; now and then also a whole run on real files.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "fuzz_support.h"
#include "support/oracle.h"

namespace quorvelin::fuzzing {
namespace {

// Keeps the bytes and checks that no empty block is passed on.
class CheckingSink final : public ByteSink {
 public:
  void write(const char* data, std::size_t size) override {
    check(size != 0, "the buffer passes no empty blocks");
    bytes.append(data, size);
  }
  std::string bytes;
};

ConvertRules options_from_bits(unsigned bits, std::uint64_t reclen) {
  ConvertRules o;
  o.Zeilenvorschuebe = (bits & 1U) != 0;
  o.reclen = (bits & 2U) != 0 ? reclen : 0;
  o.FileMakerCR = (bits & 4U) != 0;
  o.FileMakerWdh = (bits & 8U) != 0;
  return o;
}

std::string describe(const ConvertRules& o) {
  return "options: lf=" + std::to_string(o.Zeilenvorschuebe) +
         " reclen=" + std::to_string(o.reclen) + " vt=" + std::to_string(o.FileMakerCR) +
         " gs=" + std::to_string(o.FileMakerWdh);
}

// The output units as the bytes Text writes them.
template <class Text>
std::string bytes_of(const testing::Units& units) {
  std::string bytes;
  for (const std::uint16_t v : units) {
    const auto u = Text::unit(v);
    bytes.append(reinterpret_cast<const char*>(&u), sizeof u);
  }
  return bytes;
}

struct Setup {
  unsigned flags = 0;
  std::uint64_t reclen = 1;
  int first_letztes = kNoChar;
  std::size_t capacity = 1;
  std::size_t max_part = 1;
  bool limited = false;
  std::uint64_t lfs = 0;
};

// The text as units of Text, in one to three pieces, each with options of its own (as lines of a
// run whose options change between them), fed in parts of random size.
template <class Text>
void check_pieces(const testing::Units& text, const Setup& setup, std::minstd_rand& rng) {
  using Unit = typename Text::Unit;
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  std::size_t at = 0;
  const unsigned piece_count = 1 + (setup.flags >> 6) % 3;
  for (unsigned k = 1; k < piece_count && at < text.size(); ++k) {
    const std::size_t n = rng() % (text.size() - at + 1);
    pieces.emplace_back(at, n);
    at += n;
  }
  pieces.emplace_back(at, text.size() - at);

  std::basic_string<Unit> units;
  for (const std::uint16_t v : text) units += Text::unit(v);

  const bool utf16 = sizeof(Unit) != 1;
  const bool utf8 = Text::kUtf8;
  ConvertState state{setup.first_letztes, 7};
  ConvertState expected_state = state;
  BasicPieceConverter<Text> converter(state);
  CheckingSink sink;
  std::vector<char> storage(setup.capacity);
  OutBuffer out(sink, storage.data(), storage.size());
  LineLimit limit{setup.lfs};
  testing::NaiveOutput expected;
  if (setup.limited) expected.lfs_left = setup.lfs;
  bool complete = true;
  unsigned bits = setup.flags & 0x0FU;
  for (const auto& [from, size] : pieces) {
    const ConvertRules options = options_from_bits(bits, setup.reclen);
    converter.begin(options);
    std::size_t fed = 0;
    while (fed < size && complete) {
      // Parts of random size, empty ones included.
      const std::size_t n = std::min<std::size_t>(rng() % (setup.max_part + 1), size - fed);
      const std::basic_string_view<Unit> part(units.data() + from + fed, n);
      if (setup.limited) {
        complete = converter.feed(part, out, limit);
      } else {
        converter.feed(part, out);
      }
      fed += n;
    }
    if (complete) {
      if (setup.limited) {
        complete = converter.finish(out, limit);
      } else {
        converter.finish(out);
      }
    }
    if (!setup.limited && !utf16 && !(utf8 && options.reclen != 0)) {
      check(converter.position() == size, "position after the piece", describe(options));
    }
    const testing::Units piece(text.begin() + static_cast<std::ptrdiff_t>(from),
                               text.begin() + static_cast<std::ptrdiff_t>(from + size));
    if (utf8) {
      testing::naive_convert_utf8(piece, options, expected_state, expected);
    } else {
      testing::naive_convert_units(piece, utf16, options, expected_state, expected);
    }
    if (!complete || expected.cut) break;
    bits = static_cast<unsigned>(rng()) & 0x0FU;
  }
  out.flush();
  check_same_bytes("converted bytes", sink.bytes, bytes_of<Text>(expected.units));
  check(complete == !expected.cut, "stopped at the limit",
        std::to_string(complete) + " vs " + std::to_string(!expected.cut));
  check(state.ergaenzt == expected_state.ergaenzt, "ergaenzt",
        std::to_string(state.ergaenzt) + " vs " + std::to_string(expected_state.ergaenzt));
  if (setup.limited) check(limit.lfs_left == expected.lfs_left, "LFs left");
  if (complete) check(state.letztes == expected_state.letztes, "letztes");
}

}  // namespace
}  // namespace quorvelin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvelin;
  using namespace quorvelin::fuzzing;
  FuzzedDataProvider in(data, size);
  Setup setup;
  setup.flags = in.ConsumeIntegral<std::uint8_t>();
  const auto mode = in.ConsumeIntegral<std::uint8_t>();
  setup.reclen = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint64_t>(1, 8)
                                  : in.ConsumeIntegralInRange<std::uint64_t>(1, 5000);
  setup.first_letztes = in.ConsumeIntegralInRange<int>(kNoChar, 255);
  setup.capacity = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  setup.max_part = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  setup.limited = (mode & 4U) != 0;
  setup.lfs = in.ConsumeIntegralInRange<std::uint64_t>(0, 40);
  std::minstd_rand rng(in.ConsumeIntegral<std::uint32_t>());
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  const Encoding encoding = static_cast<Encoding>(mode % 4);

  testing::Units text;
  if (encoding == Encoding::Bytes || encoding == Encoding::Utf8) {
    for (const char c : bytes) text.push_back(static_cast<unsigned char>(c));
    if (encoding == Encoding::Utf8) {
      check_pieces<Utf8Units>(text, setup, rng);
    } else {
      check_pieces<ByteUnits>(text, setup, rng);
    }
  } else {
    // Pairs of bytes as units; a few byte values stand for surrogates so that pairs are common.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      auto v = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
      if ((v >> 8) == 0xF0) v = static_cast<std::uint16_t>(0xD800 | (v & 0xFF));
      if ((v >> 8) == 0xF1) v = static_cast<std::uint16_t>(0xDC00 | (v & 0xFF));
      text.push_back(v);
    }
    if (encoding == Encoding::Utf16Le) {
      check_pieces<Utf16LeUnits>(text, setup, rng);
    } else {
      check_pieces<Utf16BeUnits>(text, setup, rng);
    }
  }

  // The whole run, with the first piece's options, read in chunks of random size; for UTF-16
  // the file starts with a byte order mark and may end in an odd byte.
  if ((setup.flags & 0x10U) != 0) {
    const RunPacing pacing{std::chrono::nanoseconds(0), rng() % 4096,
                           1 + static_cast<std::size_t>(rng() % 4096)};
    std::string file = bytes;
    if (encoding == Encoding::Utf8) {
      file = "\xEF\xBB\xBF" + bytes;
    } else if (encoding != Encoding::Bytes) {
      file = testing::utf16_file(u"", encoding) + bytes;
    }
    check_run(file, options_from_bits(setup.flags & 0x0FU, setup.reclen), pacing,
              setup.limited ? setup.lfs + 1 : 0);
  }
  return 0;
}
