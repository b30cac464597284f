/*
 * Implements the plain reference conversion that the tests compare the engine against. Input
 * becomes code units and is split into lines at CR. naive_convert_marked applies the rules one
 * unit at a time to each line and writes through NaiveOutput, whose LF budget can cut the output
 * short. The helpers for each encoding only decide which units begin a character, since record
 * lengths count characters, and append_unit turns the units back into bytes in the file's byte
 * order.
 */
#include "support/oracle.h"

#include <vector>

namespace quorvelin::testing {

namespace {

// Values of CR, LF, VT and GS as code units, the same in bytes and in UTF-16.
constexpr std::uint16_t kCrValue = 13;
constexpr std::uint16_t kLfValue = 10;
constexpr std::uint16_t kVtValue = 11;
constexpr std::uint16_t kGsValue = 29;

bool is_high(std::uint16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(std::uint16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// For Bytes and UTF-8 each unit holds one byte, so only its low byte is written; 0xFEFF comes out
// as FE FF in BE and FF FE in LE.
void append_unit(std::string& bytes, std::uint16_t u, Encoding encoding) {
  const char lo = static_cast<char>(u & 0xFF);
  const char hi = static_cast<char>(u >> 8);
  switch (encoding) {
    case Encoding::Bytes:
    case Encoding::Utf8:
      bytes += lo;
      break;
    case Encoding::Utf16Le:
      bytes += lo;
      bytes += hi;
      break;
    case Encoding::Utf16Be:
      bytes += hi;
      bytes += lo;
      break;
  }
}

}  // namespace

// The limit is checked once per call, not per unit: with one LF left, {CR, LF} is written whole
// and the next put cuts.
bool NaiveOutput::put(std::initializer_list<std::uint16_t> more) {
  if (cut || lfs_left == 0) {
    cut = true;
    return false;
  }
  for (const std::uint16_t u : more) {
    units.push_back(u);
    if (u == kLfValue) --lfs_left;
  }
  return true;
}

namespace {

// The length of the valid UTF-8 sequence at piece[i], or 0, by the table of well-formed
// sequences.
std::size_t valid_sequence_at(const Units& piece, std::size_t i) {
  const auto in = [&](std::size_t k, std::uint16_t lo, std::uint16_t hi) {
    return i + k < piece.size() && piece[i + k] >= lo && piece[i + k] <= hi;
  };
  const std::uint16_t b = piece[i];
  // Second bytes narrower than 80–BF rule out overlong forms after E0 and F0, surrogate code
  // points after ED, and values past U+10FFFF after F4; C0, C1, F5 and above, and lone
  // continuation bytes give 0.
  if (b >= 0xC2 && b <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  if (b == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (b == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
  if (b == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  if (b >= 0xF1 && b <= 0xF3) {
    return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  }
  if (b == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// The rules, with begins[i] telling whether unit i begins a character.
void naive_convert_marked(const Units& piece, const std::vector<bool>& begins_at,
                          const ConvertRules& options, ConvertState& state, NaiveOutput& out) {
  // p restarts at each call, so record positions count from the start of each piece.
  std::uint64_t p = 0;  // the position of the current character, from 1
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const std::uint16_t c = piece[i];
    const bool begins = begins_at[i];
    if (begins) ++p;
    // letztes is carried in state, so it may come from an earlier piece.
    if (options.Zeilenvorschuebe && c == kLfValue && state.letztes != kCR) {
      if (!out.put({kCrValue})) return;
      ++state.ergaenzt;
    }
    // A break goes before each character that starts a new record: with reclen 128, p = 129 and p
    // = 257 get CR LF first. Only units that begin a character qualify, so a character is never
    // split.
    if (options.reclen != 0 && begins && p > 1 && (p - 1) % options.reclen == 0) {
      if (!out.put({kCrValue, kLfValue})) return;
      ++state.ergaenzt;
    }
    bool replaced = false;
    // A VT is replaced by CR LF, while a GS is still written after the CR LF put before it; either
    // way letztes becomes the input unit, not the CR LF.
    if (options.FileMakerCR && c == kVtValue) {
      if (!out.put({kCrValue, kLfValue})) return;
      ++state.ergaenzt;
      replaced = true;
    }
    if (options.FileMakerWdh && c == kGsValue) {
      if (!out.put({kCrValue, kLfValue})) return;
      ++state.ergaenzt;
    }
    // Any dropped write returns at once, leaving state as it was up to that unit.
    if (!replaced && !out.put({c})) return;
    state.letztes = c;
  }
}

}  // namespace

void naive_convert_units(const Units& piece, bool surrogates, const ConvertRules& options,
                         ConvertState& state, NaiveOutput& out) {
  // A low surrogate continues a character only right after a high one that itself began a
  // character: D83D DE00 marks true then false, and a low after a complete pair begins its own
  // character.
  std::vector<bool> begins(piece.size(), true);
  bool after_high = false;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    begins[i] = !(surrogates && after_high && is_low(piece[i]));
    after_high = begins[i] && surrogates && is_high(piece[i]);
  }
  naive_convert_marked(piece, begins, options, state, out);
}

void naive_convert_utf8(const Units& piece, const ConvertRules& options, ConvertState& state,
                        NaiveOutput& out) {
  std::vector<bool> begins(piece.size(), true);
  // A valid sequence marks its trailing bytes as not beginning; a byte in no valid sequence counts
  // as one character and the scan moves on by one.
  for (std::size_t i = 0; i < piece.size();) {
    const std::size_t n = valid_sequence_at(piece, i);
    for (std::size_t k = 1; k < n; ++k) begins[i + k] = false;
    i += n == 0 ? 1 : n;
  }
  naive_convert_marked(piece, begins, options, state, out);
}

// Without a limit nothing is dropped, and since the units here never exceed 255, narrowing back to
// char restores each byte.
std::string naive_convert(std::string_view piece, const ConvertRules& options,
                          ConvertState& state) {
  Units units;
  for (const char c : piece) units.push_back(static_cast<unsigned char>(c));
  NaiveOutput out;
  naive_convert_units(units, false, options, state, out);
  std::string bytes;
  for (const std::uint16_t u : out.units) bytes += static_cast<char>(u);
  return bytes;
}

NaiveRun naive_run(std::string_view file, const ConvertRules& options, std::uint64_t max_lines) {
  NaiveRun run;
  // The flag tells encoding_of whether the file goes on past the 600 bytes it sees.
  run.encoding = encoding_of(file.substr(0, 600), file.size() > 600);
  const bool utf16 = run.encoding == Encoding::Utf16Le || run.encoding == Encoding::Utf16Be;
  const bool utf8 = run.encoding == Encoding::Utf8;
  // A UTF-8 mark is kept aside and written back first; for UTF-16, kBomSize bytes are skipped and
  // the mark is rewritten from 0xFEFF at the end.
  const std::string_view bom = utf8 && file.substr(0, 3) == "\xEF\xBB\xBF" ? file.substr(0, 3) : "";
  Units input;
  std::string odd;
  if (!utf16) {
    for (const char c : file.substr(bom.size())) input.push_back(static_cast<unsigned char>(c));
  } else {
    const std::string_view text = file.substr(kBomSize);
    const bool little = run.encoding == Encoding::Utf16Le;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
      const auto a = static_cast<unsigned char>(text[i]);
      const auto b = static_cast<unsigned char>(text[i + 1]);
      input.push_back(static_cast<std::uint16_t>(little ? a | (b << 8) : (a << 8) | b));
    }
    // A trailing odd byte makes no unit; it is appended unconverted after the output unless the
    // output was cut.
    if (text.size() % 2 != 0) odd = text.substr(text.size() - 1);
  }

  NaiveOutput out;
  if (max_lines != 0) out.lfs_left = max_lines;
  std::size_t i = 0;
  while (i < input.size() && !out.cut) {
    Units line;
    while (i < input.size() && input[i] != kCrValue) line.push_back(input[i++]);
    // Lines end only at CR, with an optional LF after it; a lone LF stays inside the line for the
    // Zeilenvorschuebe rule.
    const bool ended_by_cr = i < input.size();
    if (ended_by_cr) {
      ++i;  // the CR
      if (i < input.size() && input[i] == kLfValue) ++i;
    }
    const std::size_t before = out.units.size();
    if (utf8) {
      naive_convert_utf8(line, options, run.state, out);
    } else {
      naive_convert_units(line, utf16, options, run.state, out);
    }
    if (out.cut) break;
    // For a\nb\nc there is no CR, so it is one line converted to a CR LF b CR LF c, which does not
    // end in LF, so CR LF is added.
    const bool ends_with_lf = out.units.size() > before && out.units.back() == kLfValue;
    if (ended_by_cr || !ends_with_lf) out.put({kCrValue, kLfValue});
    if (!out.cut) ++run.lines;
  }
  // An odd byte still to come when the LF budget is used up exactly counts as more output, so the
  // run is cut.
  if (!odd.empty() && !out.cut && out.lfs_left == 0) out.cut = true;
  run.cut = out.cut;

  if (utf16) append_unit(run.output, 0xFEFF, run.encoding);
  run.output += bom;
  for (const std::uint16_t u : out.units) append_unit(run.output, u, run.encoding);
  if (!out.cut) run.output += odd;
  return run;
}

// The mark also goes through append_unit, so it comes out in the chosen byte order.
std::string utf16_file(std::u16string_view units, Encoding encoding) {
  std::string bytes;
  append_unit(bytes, 0xFEFF, encoding);
  for (const char16_t u : units) append_unit(bytes, u, encoding);
  return bytes;
}

}  // namespace quorvelin::testing
