/*
 * Picks a file's encoding from its first bytes: a UTF-16 byte order mark first, then UTF-8's, then
 * a scan of the first kEncodingSampleSize bytes, which must be valid UTF-8 with a multi-byte
 * character.
 */
#include "engine/text_units.h"

namespace quorvelin {

Encoding encoding_of(std::string_view head, bool cut) {
  if (head.size() >= kBomSize) {
    const auto b0 = static_cast<unsigned char>(head[0]);
    const auto b1 = static_cast<unsigned char>(head[1]);
    if (b0 == 0xFF && b1 == 0xFE) return Encoding::Utf16Le;
    if (b0 == 0xFE && b1 == 0xFF) return Encoding::Utf16Be;
  }
  if (head.substr(0, kUtf8Bom.size()) == kUtf8Bom) return Encoding::Utf8;
  head = head.substr(0, kEncodingSampleSize);
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < head.size();) {
    const auto lead = static_cast<unsigned char>(head[i]);
    const std::size_t n = utf8_length(lead);
    if (n == 0) return Encoding::Bytes;
    std::size_t k = 1;
    while (k < n && i + k < head.size() &&
           utf8_fits(lead, k, static_cast<unsigned char>(head[i + k]))) {
      ++k;
    }
    // The sequence ended early or met a byte that cannot follow. With cut, a character broken off
    // at the sample's end stops the scan without counting as beyond ASCII.
    if (k < n) {
      // Broken off by the end of the sample: valid as far as it goes.
      if (cut && i + k == head.size()) break;
      return Encoding::Bytes;
    }
    beyond_ascii = beyond_ascii || n > 1;
    i += n;
  }
  // Pure ASCII such as "abc" stays Bytes; C3 A9 makes it Utf8.
  return beyond_ascii ? Encoding::Utf8 : Encoding::Bytes;
}

std::size_t bom_size(Encoding encoding, std::string_view head) {
  switch (encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
      return kBomSize;
    case Encoding::Utf8:
      return head.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    case Encoding::Bytes:
      break;
  }
  return 0;
}

}  // namespace quorvelin
