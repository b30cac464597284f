// quorvelin-bench-gen: writes the text files the benchmark converts.
//
//   quorvelin-bench-gen KIND MIB OUTPUT
//
//   lf80     lines of printable text ended by a bare LF, 60 to 100 bytes with their LF
//   crlf15   lines ended by CR LF, 9 to 21 bytes with their CR LF
//   norec    printable text without any line end (fixed-length records)
//   lf80u16  UTF-16 LE with a byte order mark: lines of 60 to 100 characters with their bare LF,
//            mostly ASCII, some umlauts and now and then a character of two units
//
// The file holds exactly MIB MiB; its last line ends with its line end, except for norec.
// The content is the same on every call.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A small deterministic generator (xorshift64*).
class Random {
 public:
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  // A value in [lo, hi].
  std::size_t between(std::size_t lo, std::size_t hi) {
    return lo + static_cast<std::size_t>(next() % (hi - lo + 1));
  }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// Letters, digits, blanks and punctuation, as in ordinary text.
constexpr std::string_view kAlphabet =
    "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,;-";

void fill_text(Random& random, char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = kAlphabet[random.next() % kAlphabet.size()];
}

// Appends lines of lo..hi bytes (line end included) until exactly `size` bytes are there.
void lines(Random& random, std::vector<char>& block, std::size_t size, std::size_t lo,
           std::size_t hi, std::string_view line_end) {
  block.resize(size);
  std::size_t at = 0;
  while (at < size) {
    std::size_t len = random.between(lo, hi);
    const std::size_t left = size - at;
    // The last line takes whatever is left, keeping room for its line end.
    if (left < len + lo) len = left;
    const std::size_t text = len >= line_end.size() ? len - line_end.size() : 0;
    fill_text(random, block.data() + at, text);
    std::memcpy(block.data() + at + text, line_end.data(), len - text);
    at += len;
  }
}

// Characters of one unit beyond ASCII, as they occur in German text.
constexpr char16_t kWide[] = {u'\u00e4', u'\u00f6', u'\u00fc', u'\u00df', u'\u00c4', u'\u20ac'};

// Appends UTF-16 lines of lo..hi units (LF included) until exactly `units` units are there.
void utf16_lines(Random& random, std::vector<char16_t>& block, std::size_t units, std::size_t lo,
                 std::size_t hi) {
  block.clear();
  while (block.size() < units) {
    std::size_t len = random.between(lo, hi);
    const std::size_t left = units - block.size();
    if (left < len + lo) len = left;
    const std::size_t end = block.size() + len - 1;
    while (block.size() < end) {
      const std::uint64_t pick = random.next();
      if (pick % 211 == 0 && block.size() + 2 <= end) {
        block.push_back(0xD83D);  // U+1F600 and its neighbours
        block.push_back(static_cast<char16_t>(0xDE00 + (pick >> 8) % 64));
      } else if (pick % 13 == 0) {
        block.push_back(kWide[(pick >> 8) % std::size(kWide)]);
      } else {
        block.push_back(static_cast<char16_t>(kAlphabet[(pick >> 8) % kAlphabet.size()]));
      }
    }
    block.push_back(u'\n');
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quorvelin-bench-gen lf80|crlf15|norec|lf80u16 MIB OUTPUT\n");
    return 2;
  }
  const std::string kind = argv[1];
  const long mib = std::strtol(argv[2], nullptr, 10);
  if (mib <= 0 || (kind != "lf80" && kind != "crlf15" && kind != "norec" && kind != "lf80u16")) {
    std::fprintf(stderr, "quorvelin-bench-gen: unknown kind or size\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  // One MiB block is made at a time; every block ends at a line end.
  constexpr std::size_t kBlock = 1024 * 1024;
  Random random;
  std::vector<char> block;
  std::vector<char16_t> units;
  for (long i = 0; i < mib; ++i) {
    if (kind == "lf80u16") {
      // The byte order mark takes the first unit of the first block.
      const std::size_t bom = i == 0 ? 1 : 0;
      utf16_lines(random, units, kBlock / 2 - bom, 60, 100);
      block.clear();
      if (bom != 0) block.insert(block.end(), {'\xff', '\xfe'});
      for (const char16_t u : units) {
        block.push_back(static_cast<char>(u & 0xFF));
        block.push_back(static_cast<char>(u >> 8));
      }
    } else if (kind == "lf80") {
      lines(random, block, kBlock, 60, 100, "\n");
    } else if (kind == "crlf15") {
      lines(random, block, kBlock, 9, 21, "\r\n");
    } else {
      block.resize(kBlock);
      fill_text(random, block.data(), kBlock);
    }
    if (std::fwrite(block.data(), 1, block.size(), out) != block.size()) {
      std::perror(argv[3]);
      return 1;
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
