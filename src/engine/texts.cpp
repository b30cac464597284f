/*
 * Formats German window texts: a blank-led count, a byte length grouped in threes, and the
 * unreadable-input message with a printable path.
 */
#include "engine/texts.h"

#include <cmath>

#include "base/utf8.h"

namespace quorvelin {

std::string count_text(std::uint64_t n) {
  return " " + std::to_string(n);
}

std::string length_text(std::uint64_t n) {
  std::string number;
  if (n != 0) {
    const std::string digits = std::to_string(n);
    // The first group takes the leftover digits, or three: 1234567 gives "1", ".234", ".567".
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    number.append(digits, 0, first);
    for (std::size_t i = first; i < digits.size(); i += 3) {
      number += '.';
      number.append(digits, i, 3);
    }
  }
  return "Länge: " + number + " Bytes";
}

std::string input_read_failure(const FileError& error) {
  return "Die Eingabedatei '" + printable_text(error.path) +
         "' kann nicht gelesen werden: " + error.reason;
}

}  // namespace quorvelin
