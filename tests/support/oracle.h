#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/convert.h"

namespace quorvelin::testing {

// The conversion rules applied one character at a time, written as plainly as possible to serve
// as the expectation for the streaming converter.
std::string naive_convert(std::string_view piece, const ConvertOptions& options,
                          ConvertState& state);

// What a whole run writes to each file for this input: lines end at CR or CR LF, every line is
// converted on its own and followed by CR LF. Counts lines into `lines` when given.
std::string naive_run(std::string_view input, const ConvertOptions& options, ConvertState& state,
                      std::uint64_t* lines = nullptr);

}  // namespace quorvelin::testing
