/*
 * Judges a file's first bytes for line ends that lack their CRs and for fixed-length records, and
 * keeps the window's options apart from what that judgement switched on. detect counts CR and LF
 * units in the sample, as bytes or as UTF-16 units. Only when it finds neither and the file goes
 * on does it read further through the open file in blocks; detect_file opens the file itself for
 * this. apply_detection checks options the user has not set and notes them in w.detected, which
 * forget_detection reads to undo exactly those. user_options and options_for do the same on a
 * copy, so the window is left untouched.
 */
#include "control/detection.h"

#include <algorithm>
#include <array>
#include <vector>

#include "control/window_state.h"
#include "engine/convert.h"
#include "platform/file.h"

namespace quorvelin {

namespace {

// The sample detection judges: as many bytes as the preview shows.
constexpr std::size_t kSampleBytes = 600;
// Every block is this even size except the last, so a UTF-16 unit never straddles two reads.
constexpr std::size_t kSearchBlock = std::size_t{64} * 1024;

// The value of each code unit of the text in its encoding: bytes, or UTF-16 units.
template <class F>
void for_each_unit(std::string_view text, Encoding encoding, F&& f) {
  if (encoding != Encoding::Utf16Le && encoding != Encoding::Utf16Be) {
    for (const char c : text) f(static_cast<unsigned char>(c));
    return;
  }
  const bool little = encoding == Encoding::Utf16Le;
  // The loop forms a unit only from two bytes that are present: 5 bytes give units at offsets 0
  // and 2, and byte 4 is skipped.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(text[i + (little ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(text[i + (little ? 1 : 0)]);
    f(static_cast<unsigned>(lo | (hi << 8)));
  }
}

bool is_line_end(unsigned unit) {
  return unit == static_cast<unsigned>(kCR) || unit == static_cast<unsigned>(kLF);
}

// Whether the file, read on from the sample's end, holds a CR or LF before kLineEndSearch
// bytes into it. UTF-16 units stay whole: the sample ends at an even offset and every block but
// the last has an even size.
bool line_end_further(platform::File& file, std::uint64_t from, Encoding encoding) {
  std::vector<char> block(kSearchBlock);
  for (std::uint64_t at = from; at < kLineEndSearch;) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kSearchBlock, kLineEndSearch - at));
    std::size_t got = 0;
    // A failed read, or end of file (got 0), ends the search as "no line end", so a file that ends
    // without one counts as records.
    if (file.read(block.data(), want, got) || got == 0) return false;
    bool found = false;
    for_each_unit({block.data(), got}, encoding,
                  [&](unsigned u) { found = found || is_line_end(u); });
    if (found) return true;
    at += got;
  }
  return false;
}

}  // namespace

Detection detect(std::string_view text, Encoding encoding, platform::File* rest,
                 std::uint64_t sample_size) {
  std::size_t units = 0;
  std::size_t crs = 0;
  std::size_t lfs = 0;
  Detection found;
  for_each_unit(text, encoding, [&](unsigned u) {
    ++units;
    crs += u == static_cast<unsigned>(kCR) ? 1 : 0;
    lfs += u == static_cast<unsigned>(kLF) ? 1 : 0;
    found.vt = found.vt || u == static_cast<unsigned>(kVT);
    found.gs = found.gs || u == static_cast<unsigned>(kGS);
  });
  // An empty text, or a UTF-16 text of one byte, calls for nothing, although it holds no line end
  // either.
  if (units == 0) return {};
  // A single CR anywhere in the sample rules this out, even when other LFs stand alone.
  found.bare_lf = crs == 0 && lfs > 0;
  // Through short-circuiting, the file is read further only when the sample holds no CR or LF and
  // the file is longer than the sample.
  found.records =
      crs == 0 && lfs == 0 && (rest == nullptr || !line_end_further(*rest, sample_size, encoding));
  return found;
}

Detection detect_file(const std::string& path) {
  platform::File file;
  std::uint64_t length = 0;
  std::array<char, kSampleBytes> sample{};
  std::size_t got = 0;
  if (file.open(path, platform::File::Mode::Read) || file.size(length) ||
      file.read(sample.data(), sample.size(), got)) {
    return {};
  }
  const std::string_view head(sample.data(), got);
  const bool cut = got < length;
  const Encoding encoding = encoding_of(head, cut);
  // The byte order mark is cut off the text, but the search resumes at got, the offset where the
  // file was left after reading the whole sample.
  return detect(head.substr(bom_size(encoding, head)), encoding, cut ? &file : nullptr, got);
}

void forget_detection(WindowState& w) {
  if (w.detected.Zeilenvorschuebe) w.options.Zeilenvorschuebe = false;
  if (w.detected.FixeLaenge) {
    w.options.FixeLaenge = false;
    w.Reclen_enabled = false;
  }
  if (w.detected.Reclen) w.set_reclen_text(w.reclen_before_detection);
  w.detected = {};
}

bool apply_detection(WindowState& w, const Detection& found) {
  // The option is marked as detected only when detection itself turned it on, so forget_detection
  // never switches off a box that was already checked.
  if (found.bare_lf && !w.user_set.Zeilenvorschuebe && !w.options.Zeilenvorschuebe) {
    w.options.Zeilenvorschuebe = true;
    w.detected.Zeilenvorschuebe = true;
  }
  // false also when FixeLaenge was already on, so the caller enables Reclen and moves the focus
  // only when detection newly checked it.
  if (!found.records || w.user_set.FixeLaenge || w.options.FixeLaenge) return false;
  w.options.FixeLaenge = true;
  w.detected.FixeLaenge = true;
  w.Reclen_enabled = true;
  if (!w.user_set.Reclen && w.reclen_text() != kDefaultReclenText) {
    w.reclen_before_detection = w.reclen_text();
    w.set_reclen_text(std::string(kDefaultReclenText));
    w.detected.Reclen = true;
  }
  return true;
}

FileOptions user_options(const WindowState& w) {
  WindowState user = w;
  forget_detection(user);
  return {user.options, user.reclen_text()};
}

FileOptions options_for(const WindowState& w, const Detection& found) {
  WindowState file = w;
  forget_detection(file);
  apply_detection(file, found);
  return {file.options, file.reclen_text()};
}

void set_by_user(WindowState& w, const OptionField& field) {
  // field.flag selects the same member in user_set and in detected; clearing detected keeps
  // forget_detection from switching the user's choice off.
  w.user_set.*field.flag = true;
  w.detected.*field.flag = false;
}

}  // namespace quorvelin
