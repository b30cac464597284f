#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvelin {

// Appends one Unicode code point to a UTF-8 text.
inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

inline bool is_high_surrogate(char32_t c) {
  return c >= 0xD800 && c < 0xDC00;
}
inline bool is_low_surrogate(char32_t c) {
  return c >= 0xDC00 && c < 0xE000;
}

// The character of UTF-16 text (16-bit units of any type, as numbers) that starts at units[i];
// i moves past it. A surrogate without its other half is U+FFFD.
template <class Unit>
char32_t next_utf16_char(std::basic_string_view<Unit> units, std::size_t& i) {
  const char32_t c = static_cast<char32_t>(units[i++]) & 0xFFFF;
  if (is_high_surrogate(c) && i < units.size()) {
    const char32_t low = static_cast<char32_t>(units[i]) & 0xFFFF;
    if (is_low_surrogate(low)) {
      ++i;
      return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return is_high_surrogate(c) || is_low_surrogate(c) ? char32_t{0xFFFD} : c;
}

// The Unicode code point of a Windows-1252 character. The five codes that Windows-1252 leaves
// unassigned keep their C1 control values.
char32_t windows1252_char(unsigned char c);

// The length of the well-formed UTF-8 sequence that starts at bytes[i]; 0 when none starts
// there. broken_off is set when the bytes end inside what is a well-formed sequence so far.
std::size_t utf8_sequence(std::string_view bytes, std::size_t i, bool& broken_off);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values beyond
// U+10FFFF, nothing broken off at the end).
bool valid_utf8(std::string_view bytes);

// Windows-1252 text as UTF-8.
std::string utf8_from_windows1252(std::string_view bytes);

// The bytes themselves when they are valid UTF-8, otherwise read as Windows-1252.
std::string utf8_or_windows1252(std::string_view bytes);

// A name or path as it may be shown on one line of the status line or of standard output, so that
// no name can pass for another file's result line: control characters (C0, DEL, C1) and the
// line and paragraph separators U+2028 and U+2029 are written as escapes ("\n", "\r", "\t",
// "\x1b", "\u0085", "\u2028"), and every byte that is not part of valid UTF-8 as U+FFFD. Other
// text, backslashes too, stays as it is. Only for showing: files are opened by their real names.
std::string printable_text(std::string_view text);

// Wide text as UTF-8: UTF-16 where wchar_t has 16 bits, UTF-32 where it has 32. A code unit
// that is no character becomes U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);

}  // namespace quorvelin
