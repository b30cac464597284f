#pragma once

// The loop of a run over the input's lines: reads the input in chunks, converts it and writes
// both files, paces the observer's ticks and follows its answers (a cancel, the program's end,
// changed options).

#include <memory>
#include <string>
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

// What a run writes for text held in memory: the text is what a run reads of an input after its
// byte order mark, in that encoding, converted with these options by the run's own loop (its
// lines read and ended as the run reads and ends them, cut at the line limit as the run cuts).
// With whole false the text is only the start of a longer input, and the result is what the run
// writes before it reads past that start: the line the start ends in gets no line end, and
// neither the bytes the conversion holds back for a character that may go on nor an odd last
// byte are written. state is counted into. Nothing is read and no observer is told anything.
std::string convert_text(std::string_view text, Encoding encoding, const Options& options,
                         bool whole, ConvertState& state);

}  // namespace quorvelin
