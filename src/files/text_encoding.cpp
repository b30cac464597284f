/*
 * Decides whether bytes are UTF-8 or Windows-1252 and makes displayable UTF-8 of them.
 * utf8_sequence checks one sequence against the strict well-formed ranges. sample_encoding runs it
 * across a buffer and picks Windows-1252 at the first bad sequence. display_text either maps each
 * Windows-1252 byte to its code point, or copies valid UTF-8 and puts U+FFFD in place of each bad
 * byte. The cut flag marks a buffer that is a truncated sample: a sequence broken off at its end
 * still counts as UTF-8 and is dropped rather than replaced.
 */
#include "files/text_encoding.h"

#include <array>

#include "files/utf8.h"

namespace quorvelin {

namespace detail {

namespace {

unsigned char byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

// Windows-1252 at 0x80 to 0x9F; the five unassigned codes keep their C1 control values.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

// Returns the sequence length 1-4, or 0 when the sequence is not valid. broken_off is set only
// when the bytes end before the continuation bytes do. Only the first continuation byte has a
// narrowed range, so E0 80 80 (overlong) is rejected. The lead bytes C0, C1, F5 and above, and
// stray continuation bytes, give 0.
std::size_t utf8_sequence(std::string_view bytes, std::size_t i, bool& broken_off) {
  broken_off = false;
  const unsigned char lead = byte_at(bytes, i);
  if (lead < 0x80) return 1;
  std::size_t follow = 0;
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
    return 0;
  }
  for (std::size_t k = 1; k <= follow; ++k) {
    if (i + k >= bytes.size()) {
      broken_off = true;
      return 0;
    }
    const unsigned char c = byte_at(bytes, i + k);
    if (c < lo || c > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
  }
  return follow + 1;
}

TextEncoding sample_encoding(std::string_view bytes, bool cut) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool broken_off = false;
    const std::size_t n = utf8_sequence(bytes, i, broken_off);
    // A sequence cut off by the end of a truncated sample still counts as UTF-8; any other failure
    // selects Windows-1252.
    if (n == 0) return broken_off && cut ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    i += n;
  }
  return TextEncoding::Utf8;
}

std::string display_text(std::string_view bytes, TextEncoding encoding, bool cut) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  if (encoding == TextEncoding::Windows1252) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char c = byte_at(bytes, i);
      // Outside 0x80-0x9F, each Windows-1252 byte has the same value as its code point.
      if (c >= 0x80 && c <= 0x9F) {
        append_utf8(out, kCp1252High[c - 0x80U]);
      } else {
        append_utf8(out, c);
      }
    }
    return out;
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool broken_off = false;
    const std::size_t n = utf8_sequence(bytes, i, broken_off);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else if (broken_off && cut) {
      break;  // the rest of this character lies beyond the sample
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

}  // namespace detail

bool is_valid_utf8(std::string_view bytes) {
  return detail::sample_encoding(bytes, false) == detail::TextEncoding::Utf8;
}

std::string windows1252_to_utf8(std::string_view bytes) {
  return detail::display_text(bytes, detail::TextEncoding::Windows1252, false);
}

// Counts lead bytes and cuts before the character numbered max_chars + 1. For "äb" with max_chars
// 1, the cut falls at byte 2, giving "ä"; max_chars 0 gives an empty view.
std::string_view utf8_prefix(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every byte but a continuation byte starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U && chars++ == max_chars) {
      return text.substr(0, i);
    }
  }
  return text;
}

}  // namespace quorvelin
