// The streaming converter, fed in random parts through a small output buffer, against the
// character-by-character rules; now and then also a whole run on real files.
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

class StringSink final : public ByteSink {
 public:
  void write(const char* data, std::size_t size) override {
    check(size != 0, "the buffer passes no empty blocks");
    bytes.append(data, size);
  }
  std::string bytes;
};

ConvertOptions options_from_bits(unsigned bits, std::uint64_t reclen) {
  ConvertOptions o;
  o.Zeilenvorschuebe = (bits & 1U) != 0;
  o.reclen = (bits & 2U) != 0 ? reclen : 0;
  o.FileMakerCR = (bits & 4U) != 0;
  o.FileMakerWdh = (bits & 8U) != 0;
  return o;
}

std::string describe(const ConvertOptions& o) {
  return "options: lf=" + std::to_string(o.Zeilenvorschuebe) +
         " reclen=" + std::to_string(o.reclen) + " vt=" + std::to_string(o.FileMakerCR) +
         " gs=" + std::to_string(o.FileMakerWdh);
}

}  // namespace
}  // namespace quorvelin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvelin;
  using namespace quorvelin::fuzzing;
  FuzzedDataProvider in(data, size);
  const auto flags = in.ConsumeIntegral<std::uint8_t>();
  const std::uint64_t reclen = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint64_t>(1, 8)
                                                : in.ConsumeIntegralInRange<std::uint64_t>(1, 5000);
  const int first_letztes = in.ConsumeIntegralInRange<int>(kNoChar, 255);
  const auto capacity = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  const auto max_part = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  std::minstd_rand rng(in.ConsumeIntegral<std::uint32_t>());
  const std::string text = in.ConsumeRemainingBytesAsString();

  // The text in one to three pieces, each with options of its own (as lines of a run whose
  // options change between them).
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  const unsigned piece_count = 1 + (flags >> 6) % 3;
  for (unsigned k = 1; k < piece_count && at < text.size(); ++k) {
    const std::size_t n = rng() % (text.size() - at + 1);
    pieces.emplace_back(text.data() + at, n);
    at += n;
  }
  pieces.emplace_back(text.data() + at, text.size() - at);

  ConvertState state{first_letztes, 7};
  ConvertState expected_state = state;
  PieceConverter converter(state);
  StringSink sink;
  std::vector<char> storage(capacity);
  OutBuffer out(sink, storage.data(), storage.size());
  std::string expected;
  unsigned bits = flags & 0x0FU;
  for (const std::string_view piece : pieces) {
    const ConvertOptions options = options_from_bits(bits, reclen);
    converter.begin(options);
    std::size_t fed = 0;
    while (fed < piece.size()) {
      // Parts of random size, empty ones included.
      const std::size_t n = std::min<std::size_t>(rng() % (max_part + 1), piece.size() - fed);
      converter.feed(piece.substr(fed, n), out);
      fed += n;
    }
    check(converter.position() == piece.size(), "position after the piece", describe(options));
    expected += testing::naive_convert(piece, options, expected_state);
    bits = static_cast<unsigned>(rng()) & 0x0FU;
  }
  out.flush();
  check_same_bytes("converted bytes", sink.bytes, expected);
  check(state.ergaenzt == expected_state.ergaenzt, "ergaenzt",
        std::to_string(state.ergaenzt) + " vs " + std::to_string(expected_state.ergaenzt));
  check(state.letztes == expected_state.letztes, "letztes");

  // The whole run, with the first piece's options, read in chunks of random size.
  if ((flags & 0x10U) != 0) {
    const RunPacing pacing{std::chrono::nanoseconds(0), rng() % 4096,
                           1 + static_cast<std::size_t>(rng() % 4096)};
    check_run(text, options_from_bits(flags & 0x0FU, reclen), pacing);
  }
  return 0;
}
