// The line reader of the run: CR, CR LF and bare LF falling on every chunk boundary, in bytes and
// in UTF-16 of both byte orders (where a boundary also falls inside a unit). The same input is
// run with input chunks of 1 to 8 bytes, each against the character-by-character rules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/convert.h"
#include "fuzz_support.h"
#include "support/oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvelin;
  using namespace quorvelin::fuzzing;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  ConvertRules options;
  options.Zeilenvorschuebe = (flags & 1U) != 0;
  options.reclen = (flags & 2U) != 0 ? 1U + ((flags >> 4) & 7U) : 0;
  options.FileMakerCR = (flags & 4U) != 0;
  options.FileMakerWdh = (flags & 8U) != 0;

  const Encoding encoding = static_cast<Encoding>((flags >> 6) % 3);

  // Mostly line-end characters, so that they meet the chunk boundaries in every combination.
  std::u16string text;
  text.reserve(size - 1);
  for (std::size_t i = 1; i < size; ++i) {
    const std::uint8_t b = data[i];
    switch (b & 7U) {
      case 0:
      case 1:
        text += kCR;
        break;
      case 2:
      case 3:
        text += kLF;
        break;
      case 4:
        text += 'a';
        break;
      case 5:
        text += kVT;
        break;
      case 6:
        text += kGS;
        break;
      default:
        // Any byte; in UTF-16 also either half of a surrogate pair.
        text += encoding == Encoding::Bytes ? static_cast<char16_t>(b >> 3)
                : (b & 8U) != 0             ? static_cast<char16_t>(0xD83D)
                                            : static_cast<char16_t>(0xDE00 | (b >> 4));
        break;
    }
  }
  std::string file;
  if (encoding == Encoding::Bytes) {
    for (const char16_t u : text) file += static_cast<char>(u);
  } else {
    file = testing::utf16_file(text, encoding);
    if ((size & 1U) != 0) file += 'o';  // an odd last byte
  }
  for (std::size_t chunk = 1; chunk <= 8; ++chunk) {
    // Yield after every line and chunk, and also with the fast copy of CR LF blocks.
    check_run(file, options, RunPacing{std::chrono::nanoseconds(0), 0, chunk});
    check_run(file, options, RunPacing{std::chrono::nanoseconds(0), 1U << 20, chunk});
  }
  return 0;
}
