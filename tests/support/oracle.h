#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/convert.h"
#include "engine/text_units.h"

namespace quorvelin::testing {

// The rules applied one character at a time, written as plainly as possible to serve as the
// expectation for the streaming converter and the run. Texts are the values of their code units:
// bytes, or the 16-bit units of UTF-16 whatever their byte order in a file.
using Units = std::vector<std::uint16_t>;

// The output as it grows, with an optional limit on its LFs: once it holds as many as it may,
// the next write is dropped and marks the output as cut, and so is everything after it.
struct NaiveOutput {
  Units units;
  std::uint64_t lfs_left = ~std::uint64_t{0};
  bool cut = false;

  // Writes the units; false (and nothing written) when the output is full or already cut.
  bool put(std::initializer_list<std::uint16_t> more);
};

// Converts one piece; stops at the first write the output drops. surrogates: a UTF-16 text,
// in which a pair counts as one character for the record length.
void naive_convert_units(const Units& piece, bool surrogates, const ConvertRules& options,
                         ConvertState& state, NaiveOutput& out);

// The same for a piece of UTF-8 bytes: a valid sequence is one character for the record length,
// and so is each byte that is part of no valid sequence.
void naive_convert_utf8(const Units& piece, const ConvertRules& options, ConvertState& state,
                        NaiveOutput& out);

// The same for a piece of bytes, without a limit.
std::string naive_convert(std::string_view piece, const ConvertRules& options, ConvertState& state);

// What a whole run writes to each file for the bytes of an input file.
struct NaiveRun {
  std::string output;
  ConvertState state;       // letztes and ergaenzt at the end
  std::uint64_t lines = 0;  // lines converted in full (N); not the one a cut fell in
  bool cut = false;         // the line limit ended the run
  Encoding encoding = Encoding::Bytes;
};

// The encoding from the first 600 bytes; lines end at CR or CR LF; every line converted on its own
// and followed by CR LF, except a last line ended by the end of the file whose converted text
// ends with LF; a byte order mark written first and an odd last byte last; with max_lines (not
// 0) the output ends after its max_lines-th LF when more would follow.
NaiveRun naive_run(std::string_view file, const ConvertRules& options, std::uint64_t max_lines = 0);

// The bytes of UTF-16 units in the byte order of the encoding, after a byte order mark.
std::string utf16_file(std::u16string_view units, Encoding encoding);

}  // namespace quorvelin::testing
