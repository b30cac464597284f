#pragma once

// The loop of a run over the input's lines: reads the input in chunks, converts it and writes
// both files, paces the window's updates and reacts to cancels and option changes.

#include <cstdint>
#include <string_view>

#include "engine/run.h"
#include "engine/text_units.h"

namespace quorvelin {

// Converts the input of session.run_files into its output and backup, from lauf to the run's
// end, on the code units of the encoding. bom: the byte order mark the input starts with,
// written first; head: the first bytes of the input after it, already read. lines is set to the
// lines converted.
RunOutcome run_lines(Session& session, Host& host, const RunPacing& pacing, const RunExtras& extras,
                     Encoding encoding, std::uint64_t length, std::string_view bom,
                     std::string_view head, std::uint64_t& lines);

}  // namespace quorvelin
