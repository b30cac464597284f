#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvelin {

// Whether the bytes are valid UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// The bytes read as Windows-1252, as UTF-8 text.
std::string windows1252_to_utf8(std::string_view bytes);

// The first max_chars characters of a valid UTF-8 text (all of it when it is shorter).
std::string_view utf8_prefix(std::string_view text, std::size_t max_chars);

namespace detail {

enum class TextEncoding { Utf8, Windows1252 };

// The length of the valid UTF-8 sequence that starts at bytes[i]; 0 when none starts there.
// broken_off is set when the bytes end inside what is a valid sequence so far.
std::size_t utf8_sequence(std::string_view bytes, std::size_t i, bool& broken_off);

// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252. With cut set, the bytes are the
// start of a longer text, so a sequence broken off at their end still counts as valid.
TextEncoding sample_encoding(std::string_view bytes, bool cut);

// The bytes as UTF-8 text for display. In UTF-8, a byte that starts no valid sequence shows as
// U+FFFD; with cut set, a sequence broken off at the end is left out.
std::string display_text(std::string_view bytes, TextEncoding encoding, bool cut);

}  // namespace detail

}  // namespace quorvelin
