/*
 * Checks and converts text encodings. utf8_sequence measures one well-formed UTF-8 sequence, and
 * valid_utf8, utf8_or_windows1252 and printable_text all walk text with it. Windows-1252 bytes are
 * mapped one by one, through a table for 0x80 to 0x9F. Wide text is decoded with the header's
 * UTF-16 and surrogate helpers.
 */
#include "base/utf8.h"

#include <array>
#include <cstddef>

namespace quorvelin {

namespace {

// Code points for the bytes 0x80 to 0x9F, indexed by the byte minus 0x80; every other byte keeps
// its own value.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t windows1252_char(unsigned char c) {
  return c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80U] : char32_t{c};
}

std::size_t utf8_sequence(std::string_view bytes, std::size_t i, bool& broken_off) {
  broken_off = false;
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) return 1;
  std::size_t follow = 0;
  // lo and hi bound only the first follow byte; the loop resets them to 0x80..0xBF for the bytes
  // after it.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    follow = 1;
  } else if (lead == 0xE0) {
    follow = 2;
    lo = 0xA0;  // no overlong forms
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    follow = 2;
  } else if (lead == 0xED) {
    follow = 2;
    hi = 0x9F;  // no surrogates
  } else if (lead == 0xF0) {
    follow = 3;
    lo = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    follow = 3;
  } else if (lead == 0xF4) {
    follow = 3;
    hi = 0x8F;  // nothing beyond U+10FFFF
  } else {
    // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF start no sequence: follow bytes, overlong two-byte
    // forms, and values beyond U+10FFFF.
    return 0;
  }
  for (std::size_t k = 1; k <= follow; ++k) {
    // broken_off is set only when the text ends; a wrong byte before the end returns 0 without it.
    if (i + k >= bytes.size()) {
      broken_off = true;
      return 0;
    }
    const auto c = static_cast<unsigned char>(bytes[i + k]);
    if (c < lo || c > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
  }
  return follow + 1;
}

bool valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool broken_off = false;
    const std::size_t n = utf8_sequence(bytes, i, broken_off);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_from_windows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const char c : bytes) append_utf8(out, windows1252_char(static_cast<unsigned char>(c)));
  return out;
}

std::string utf8_or_windows1252(std::string_view bytes) {
  return valid_utf8(bytes) ? std::string(bytes) : utf8_from_windows1252(bytes);
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_escape(std::string& out, char32_t c) {
  switch (c) {
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\t':
      out += "\\t";
      return;
    default:
      break;
  }
  const int digits = c < 0x80 ? 2 : 4;
  out += c < 0x80 ? "\\x" : "\\u";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(c >> shift) & 0xF];
}

}  // namespace

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool broken_off = false;
    const std::size_t n = utf8_sequence(text, i, broken_off);
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (n == 0) {
      append_utf8(out, 0xFFFD);
      // Only the lead byte is replaced, and scanning resumes at the next byte, so E2 80 41 gives
      // two U+FFFD and then "A".
      ++i;
      continue;
    }
    const char32_t b1 = n > 1 ? static_cast<unsigned char>(text[i + 1]) : 0U;
    const char32_t b2 = n > 2 ? static_cast<unsigned char>(text[i + 2]) : 0U;
    if (n == 1 && (b0 < 0x20 || b0 == 0x7F)) {
      append_escape(out, b0);
    } else if (n == 2 && b0 == 0xC2 && b1 < 0xA0) {
      append_escape(out, b1);  // C1: U+0080 to U+009F
    } else if (n == 3 && b0 == 0xE2 && b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9)) {
      // E2 80 A8 gives 0x2000 + 0x28 = U+2028, and E2 80 A9 gives U+2029.
      append_escape(out, 0x2000U + (b2 & 0x3FU));
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string utf8_from_wide(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size();) {
    char32_t c = 0;
    // With 16-bit wchar_t, surrogate pairs are joined; with 32-bit wchar_t, each unit is a code
    // point, and values that are no character become U+FFFD.
    if constexpr (sizeof(wchar_t) == 2) {
      c = next_utf16_char(wide, i);
    } else {
      c = static_cast<char32_t>(wide[i++]);
      if (c > 0x10FFFF || is_high_surrogate(c) || is_low_surrogate(c)) c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace quorvelin
