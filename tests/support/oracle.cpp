#include "support/oracle.h"

namespace quorvelin::testing {

std::string naive_convert(std::string_view piece, const ConvertOptions& options,
                          ConvertState& state) {
  std::string out;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    const std::uint64_t p = i + 1;
    if (options.Zeilenvorschuebe && c == kLF && state.letztes != kCR) {
      out += kCR;
      ++state.ergaenzt;
    }
    if (options.reclen != 0 && p > 1 && (p - 1) % options.reclen == 0) {
      out += "\r\n";
      ++state.ergaenzt;
    }
    bool replaced = false;
    if (options.FileMakerCR && c == kVT) {
      out += "\r\n";
      ++state.ergaenzt;
      replaced = true;
    }
    if (options.FileMakerWdh && c == kGS) {
      out += "\r\n";
      ++state.ergaenzt;
    }
    if (!replaced) out += c;
    state.letztes = static_cast<unsigned char>(c);
  }
  return out;
}

std::string naive_run(std::string_view input, const ConvertOptions& options, ConvertState& state,
                      std::uint64_t* lines) {
  std::string out;
  std::size_t i = 0;
  while (i < input.size()) {
    std::string line;
    while (i < input.size() && input[i] != kCR) line += input[i++];
    if (i < input.size()) {
      ++i;  // the CR
      if (i < input.size() && input[i] == kLF) ++i;
    }
    out += naive_convert(line, options, state);
    out += "\r\n";
    if (lines != nullptr) ++*lines;
  }
  return out;
}

}  // namespace quorvelin::testing
