#pragma once

// The loop of a run over the input's lines: reads the input in chunks, converts it and writes
// both files, paces the observer's ticks and reacts to cancels and option changes.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/run.h"
#include "engine/text_units.h"

namespace quorvelin {

// What the parts of a run reach of it.
struct ConversionRun::Access {
  static RunRequest& request(ConversionRun& run) { return run.request_; }
  static RunObserver& observer(ConversionRun& run) { return run.observer_; }
  static std::unique_ptr<RunFiles>& files(ConversionRun& run) { return run.files_; }
  static ConvertState& state(ConversionRun& run) { return run.state_; }
  static RunOutcome closed_as(const ConversionRun& run) { return run.closed_as_; }
};

// Converts the input of the run's files into its output and backup, from the creation of the
// files to the run's end, on the code units of the encoding. bom: the byte order mark the input
// starts with, written first; head: the first bytes of the input after it, already read. lines
// is set to the lines converted.
RunOutcome run_lines(ConversionRun& run, Encoding encoding, std::uint64_t length,
                     std::string_view bom, std::string_view head, std::uint64_t& lines);

}  // namespace quorvelin
