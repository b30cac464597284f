#pragma once

// The loop of a run over the input's lines: reads the input in chunks, converts it and writes
// both files, paces the observer's ticks and follows its answers (a cancel, the program's end,
// changed options).

#include <memory>
#include <string_view>

#include "engine/convert.h"
#include "engine/run_request.h"

namespace quorvelin {

class RunFiles;

// Converts the input of the files into their output and backup, from the creation of the files
// to the run's end, on the code units of the input's encoding, and closes the files: puts them in
// place when the run finished or was cut at the line limit, removes them otherwise. report holds
// the input's length and encoding; its count of lines is set. bom: the byte order mark the input
// starts with, written first; head: the first bytes of the input after it, already read. state
// is the conversion's, counted into.
RunOutcome run_lines(const RunRequest& request, RunObserver& observer,
                     std::unique_ptr<RunFiles> files, std::string_view bom, std::string_view head,
                     RunReport& report, ConvertState& state);

}  // namespace quorvelin
