#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/convert.h"
#include "engine/run.h"

namespace quorvelin::fuzzing {

// A folder for the files of this fuzzing process, on a memory file system when there is one
// (QUORVELIN_FUZZ_TMP overrides the place); removed when the process exits normally.
const std::filesystem::path& scratch_dir();

// Bytes shown with control and non-ASCII characters escaped, cut after a few hundred.
std::string printable(std::string_view bytes);

// Reports a broken expectation and stops the fuzzer, which keeps the input as a crash.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

inline void check(bool condition, std::string_view what, std::string_view detail = {}) {
  if (!condition) fail(what, detail);
}

// Compares two byte strings; on a difference reports the first differing offset and stops.
void check_same_bytes(std::string_view what, std::string_view actual, std::string_view expected);

// Converts the bytes of an input file with a whole run on real files (the scratch folder), with
// Kuerzen checked when max_lines is not 0, and checks output, backup, count, lines, lengths,
// progress and what a window would show against the character-by-character rules. Returns the
// number of lines converted.
std::uint64_t check_run(std::string_view input, const ConvertRules& options,
                        const RunPacing& pacing, std::uint64_t max_lines = 0);

}  // namespace quorvelin::fuzzing
