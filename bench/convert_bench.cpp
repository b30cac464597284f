// Micro-benchmarks of the converter on data held in memory: the bytes per second the rules
// reach without any file in the way.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/convert.h"

namespace quorvelin {
namespace {

// Keeps the converted bytes from being optimised away, and nothing else.
class DiscardSink final : public ByteSink {
 public:
  void write(const char* data, std::size_t size) override {
    benchmark::DoNotOptimize(data);
    bytes += size;
  }
  std::uint64_t bytes = 0;
};

constexpr std::size_t kSize = 8 * 1024 * 1024;

std::string text(std::size_t size, std::size_t line, char line_end) {
  std::string s(size, 'x');
  std::uint32_t r = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    r = r * 1103515245U + 12345U;
    s[i] = static_cast<char>('a' + (r >> 16) % 26);
    if (line != 0 && i % line == line - 1) s[i] = line_end;
  }
  return s;
}

// One piece converted with the given options, by the converter for its code units.
template <typename Converter, typename Text>
void convert_units(benchmark::State& state, const Text& input, const ConvertRules& options) {
  ConvertState conv;
  DiscardSink sink;
  std::vector<char> storage(1024 * 1024);
  OutBuffer out(sink, storage.data(), storage.size());
  Converter converter(conv);
  for (auto _ : state) {
    converter.begin(options);
    converter.feed(input, out);
    out.flush();
  }
  const auto bytes = input.size() * sizeof(typename Text::value_type);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// One piece of 8 MiB converted with the given options.
void convert_piece(benchmark::State& state, const std::string& input,
                   const ConvertRules& options) {
  convert_units<PieceConverter>(state, input, options);
}

// With every rule off a piece goes to the sink without being copied: this shows the cost of a
// call, not of the bytes.
void BM_NoRules(benchmark::State& state) {
  convert_piece(state, text(kSize, 80, 'y'), ConvertRules{});
}

void BM_BareLf80(benchmark::State& state) {
  ConvertRules o;
  o.Zeilenvorschuebe = true;
  convert_piece(state, text(kSize, 80, '\n'), o);
}

// The same text as UTF-16 LE units: twice the bytes for the same lines.
void BM_BareLf80Utf16(benchmark::State& state) {
  const std::string bytes = text(kSize / 2, 80, '\n');
  std::u16string units;
  units.reserve(bytes.size());
  for (const char c : bytes) units += Utf16LeUnits::unit(static_cast<unsigned char>(c));
  ConvertRules o;
  o.Zeilenvorschuebe = true;
  convert_units<Utf16LePieceConverter>(state, units, o);
}

void BM_FixedRecords(benchmark::State& state) {
  ConvertRules o;
  o.Zeilenvorschuebe = true;
  o.reclen = static_cast<std::uint64_t>(state.range(0));
  convert_piece(state, text(kSize, 0, 'y'), o);
}

// Records of characters in UTF-8 text: German text with an umlaut in every tenth character.
void BM_FixedRecordsUtf8(benchmark::State& state) {
  std::string input = text(kSize, 0, 'y');
  for (std::size_t i = 0; i + 1 < input.size(); i += 10) {
    input[i] = '\xC3';
    input[i + 1] = '\xA4';
  }
  ConvertRules o;
  o.Zeilenvorschuebe = true;
  o.reclen = static_cast<std::uint64_t>(state.range(0));
  convert_units<Utf8PieceConverter>(state, input, o);
}

void BM_FileMaker(benchmark::State& state) {
  ConvertRules o;
  o.Zeilenvorschuebe = true;
  o.FileMakerCR = true;
  o.FileMakerWdh = true;
  std::string input = text(kSize, 80, '\n');
  for (std::size_t i = 20; i < input.size(); i += 40) input[i] = i % 80 == 20 ? kVT : kGS;
  convert_piece(state, input, o);
}

// Many short pieces, as the run converts the lines of a CR LF file one by one.
void BM_ShortLines(benchmark::State& state) {
  const auto line = static_cast<std::size_t>(state.range(0));
  const std::string input = text(kSize, 0, 'y');
  ConvertRules o;
  o.Zeilenvorschuebe = true;
  ConvertState conv;
  DiscardSink sink;
  std::vector<char> storage(1024 * 1024);
  OutBuffer out(sink, storage.data(), storage.size());
  PieceConverter converter(conv);
  for (auto _ : state) {
    for (std::size_t at = 0; at + line <= input.size(); at += line) {
      converter.begin(o);
      converter.feed(std::string_view(input).substr(at, line), out);
      out.put(ByteUnits::kCrLfBytes, sizeof ByteUnits::kCrLfBytes);
    }
    out.flush();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

BENCHMARK(BM_NoRules);
BENCHMARK(BM_BareLf80);
BENCHMARK(BM_BareLf80Utf16);
BENCHMARK(BM_FixedRecords)->Arg(1)->Arg(16)->Arg(128)->Arg(4096);
BENCHMARK(BM_FixedRecordsUtf8)->Arg(16)->Arg(128);
BENCHMARK(BM_FileMaker);
BENCHMARK(BM_ShortLines)->Arg(13)->Arg(78);

}  // namespace
}  // namespace quorvelin

BENCHMARK_MAIN();
