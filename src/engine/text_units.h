#pragma once

// The code units a file's text is made of: single bytes (also for UTF-8), or the 16-bit units of
// a UTF-16 file in that file's byte order. The conversion works on units as they lie in memory
// after reading, so a unit type compares against constants given in the file's byte order and never
// swaps data.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvelin {

// How a file's text is stored, decided once per file from its first bytes.
enum class Encoding {
  Bytes,    // one character per byte
  Utf16Le,  // starts with FF FE
  Utf16Be,  // starts with FE FF
  Utf8,     // starts with EF BB BF, or its first bytes are UTF-8 with a character beyond ASCII
};

// The byte order mark of a UTF-16 file is its first two bytes.
inline constexpr std::size_t kBomSize = 2;
// UTF-8's byte order mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The first bytes of a file that decide whether it is UTF-8 (as many as the preview shows).
inline constexpr std::size_t kEncodingSampleSize = 600;

// The encoding of a file that starts with these bytes (at least its first two, when it has them).
// UTF-8 without a byte order mark needs the first kEncodingSampleSize bytes: they must be valid
// UTF-8 and hold a character of more than one byte; with cut set they are the start of a longer
// file, so a character broken off at their end still counts as valid.
Encoding encoding_of(std::string_view head, bool cut = false);

// The length of the byte order mark at the start of a file of that encoding that starts with
// head: 2 for UTF-16, 3 or 0 for UTF-8, 0 for bytes.
std::size_t bom_size(Encoding encoding, std::string_view head);

// The number of bytes of the UTF-8 sequence that begins with this byte (2 to 4); 1 for an ASCII
// byte, 0 for a byte that begins none.
constexpr std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// Whether byte b can stand at index i (1 to 3) of a sequence that begins with lead: the second
// byte's range excludes overlong forms, surrogates and values beyond U+10FFFF.
constexpr bool utf8_fits(unsigned char lead, std::size_t i, unsigned char b) {
  if (i == 1) {
    if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
    if (lead == 0xED) return b >= 0x80 && b <= 0x9F;
    if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
    if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;
  }
  return b >= 0x80 && b <= 0xBF;
}

// Bytes: memchr finds a unit.
struct ByteUnits {
  using Unit = char;
  static constexpr bool kSurrogates = false;
  static constexpr bool kUtf8 = false;
  static constexpr char kCrLfBytes[2] = {'\r', '\n'};

  static constexpr Unit unit(std::uint16_t value) { return static_cast<Unit>(value); }
  static constexpr int value(Unit u) { return static_cast<unsigned char>(u); }
  static bool is_high(Unit /*u*/) { return false; }
  static bool is_low(Unit /*u*/) { return false; }

  static const Unit* find(const Unit* p, const Unit* end, Unit u) {
    const void* hit = std::memchr(p, u, static_cast<std::size_t>(end - p));
    return hit != nullptr ? static_cast<const Unit*>(hit) : end;
  }
};

constexpr std::uint16_t swap_bytes(std::uint16_t v) {
  return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

// UTF-16 in the byte order kOrder, read into memory as it lies in the file.
template <std::endian kOrder>
struct Utf16Units {
  using Unit = char16_t;
  static constexpr bool kSurrogates = true;
  static constexpr bool kUtf8 = false;
  // CR LF as bytes in the file's byte order.
  static constexpr char kCrLfBytes[4] = {
      kOrder == std::endian::little ? '\r' : '\0', kOrder == std::endian::little ? '\0' : '\r',
      kOrder == std::endian::little ? '\n' : '\0', kOrder == std::endian::little ? '\0' : '\n'};

  // The unit in memory that holds this value in the file's byte order.
  static constexpr Unit unit(std::uint16_t value) {
    return static_cast<Unit>(kOrder == std::endian::native ? value : swap_bytes(value));
  }
  static constexpr int value(Unit u) { return static_cast<std::uint16_t>(unit(u)); }
  static bool is_high(Unit u) { return (value(u) & 0xFC00) == 0xD800; }
  static bool is_low(Unit u) { return (value(u) & 0xFC00) == 0xDC00; }

  // Searches for the unit's low byte with memchr (the byte that is not zero for the control
  // characters looked for) and takes a hit only where it lies in a whole unit of that value.
  static const Unit* find(const Unit* p, const Unit* end, Unit u) {
    const auto byte = static_cast<unsigned char>(value(u) & 0xFF);
    const auto* base = reinterpret_cast<const unsigned char*>(p);
    std::size_t from = 0;
    const auto size = static_cast<std::size_t>(end - p) * 2;
    while (from < size) {
      const void* hit = std::memchr(base + from, byte, size - from);
      if (hit == nullptr) break;
      const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - base) / 2;
      if (p[at] == u) return p + at;
      from = (at + 1) * 2;
    }
    return end;
  }
};

// UTF-8: bytes, of which a valid sequence is one character for the record length; a byte that is
// part of no valid sequence is a character of its own.
struct Utf8Units : ByteUnits {
  static constexpr bool kUtf8 = true;
};

using Utf16LeUnits = Utf16Units<std::endian::little>;
using Utf16BeUnits = Utf16Units<std::endian::big>;

// Calls f with the unit type of the encoding (a ByteUnits, Utf8Units, Utf16LeUnits or
// Utf16BeUnits value).
template <class F>
decltype(auto) with_units(Encoding encoding, F&& f) {
  switch (encoding) {
    case Encoding::Utf8:
      return f(Utf8Units{});
    case Encoding::Utf16Le:
      return f(Utf16LeUnits{});
    case Encoding::Utf16Be:
      return f(Utf16BeUnits{});
    case Encoding::Bytes:
      break;
  }
  return f(ByteUnits{});
}

}  // namespace quorvelin
