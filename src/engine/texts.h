#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_error.h"

namespace quorvelin {

// A count with one leading blank in place of a plus sign: 12 -> " 12".
std::string count_text(std::uint64_t n);

// "Länge: " + n grouped by threes with a full stop, as in German whatever the system's
// language + " Bytes"; 0 is written as nothing.
std::string length_text(std::uint64_t n);

// "Die Eingabedatei '<path>' kann nicht gelesen werden: <reason>": the input could not be
// opened or read. The preview shows it as it stands, a run after "Fehler: ".
std::string input_read_failure(const FileError& error);

}  // namespace quorvelin
