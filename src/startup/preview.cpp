/*
 * Reads the first bytes of the input file and shows them twice: raw, with line-end characters
 * spelled out, and as the conversion would write them. vorschau checks the file, reads at most
 * kPreviewBytes, fills the input fields and keeps the sample in session.preview;
 * show_converted_sample renders the output side from that sample, also when options change later.
 * A sample is shown as UTF-8 only when all of it is valid UTF-8, allowing just a character broken
 * off at the end of a cut sample, and as Windows-1252 otherwise. Failures set the status message
 * and return a PreviewResult holding the error.
 */
#include "startup/preview.h"

#include <algorithm>
#include <array>

#include "engine/convert.h"
#include "engine/host.h"
#include "engine/session.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "files/utf8.h"
#include "platform/file.h"
#include "startup/commands.h"

namespace quorvelin {

namespace detail {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

// Each marker ends in a blank, so a kCR followed by kLF becomes "<cr> <lf> "; the 64 extra bytes
// reserved cover part of that growth.
std::string raw_view(std::string_view sample) {
  std::string out;
  out.reserve(sample.size() + 64);
  for (const char c : sample) {
    switch (c) {
      case kCR:
        out += "<cr> ";
        break;
      case kLF:
        out += "<lf> ";
        break;
      case kVT:
        out += "<FMP cr> ";
        break;
      case kGS:
        out += "<FMP sep> ";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

// One invalid sequence makes the whole sample Windows-1252. The only exception is a sequence that
// utf8_sequence reports as broken off, accepted only when cut says the file goes on past the
// sample.
TextEncoding sample_encoding(std::string_view bytes, bool cut) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool broken_off = false;
    const std::size_t n = utf8_sequence(bytes, i, broken_off);
    if (n == 0) return broken_off && cut ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    i += n;
  }
  return TextEncoding::Utf8;
}

// Valid sequences are copied as they are; each byte that starts no valid sequence becomes
// kReplacement, and a sequence broken off at the end of a cut sample is dropped.
std::string display_text(std::string_view bytes, TextEncoding encoding, bool cut) {
  if (encoding == TextEncoding::Windows1252) return utf8_from_windows1252(bytes);
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool broken_off = false;
    const std::size_t n = utf8_sequence(bytes, i, broken_off);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else if (broken_off && cut) {
      break;  // the rest of this character lies beyond the sample
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

}  // namespace detail

namespace {

// NotFound gets the same message start-up uses for a missing input; any other status names the
// path and the system's reason.
PreviewResult not_shown(Session& session, PreviewStatus status, FileError error) {
  if (status == PreviewStatus::NotFound) {
    session.w.Meldung = input_not_found_message(error.path);
  } else {
    session.w.Meldung =
        "Die Eingabedatei '" + error.path + "' kann nicht gelesen werden: " + error.reason;
  }
  PreviewResult result;
  result.status = status;
  result.error = std::move(error);
  return result;
}

}  // namespace

void show_converted_sample(Session& session) {
  const PreviewSample& sample = session.preview;
  const std::string converted = convert(session, sample.bytes);
  // The encoding is judged on the input bytes, not the converted ones, so both sides of the
  // preview are read the same way.
  const detail::TextEncoding encoding = detail::sample_encoding(sample.bytes, sample.cut);
  session.w.Outputtext = detail::display_text(converted, encoding, sample.cut);
}

std::string input_not_found_message(std::string_view path) {
  std::string text = "Die Eingabedatei '";
  text += path;
  text += "' wurde nicht gefunden!";
  return text;
}

PreviewResult vorschau(Session& session, Host& host) {
  WindowState& w = session.w;
  const std::string path = w.PfadInput;

  // Look before opening: the preview reads what is there and never creates anything.
  const platform::FileStatus status = platform::status(path);
  if (status.kind == platform::FileKind::Missing) {
    return not_shown(session, PreviewStatus::NotFound,
                     platform::failure(path, platform::Failure::NotFound));
  }
  // An error from the status lookup, other than a missing file, is reported as unreadable before
  // any open.
  if (status.error) return not_shown(session, PreviewStatus::Unreadable, *status.error);

  // Opening refuses a folder or special file, and never waits for the writer of a pipe.
  platform::File file;
  std::uint64_t length = 0;
  auto error = file.open(path, platform::File::Mode::Read);
  if (!error) error = file.size(length);
  // The read asks for the smaller of kPreviewBytes and the file's length, e.g. 200 bytes for a
  // 200-byte file.
  std::array<char, kPreviewBytes> buffer{};
  std::size_t got = 0;
  if (!error) {
    error =
        file.read(buffer.data(),
                  static_cast<std::size_t>(std::min<std::uint64_t>(length, kPreviewBytes)), got);
  }
  // Failures of open, size and read all end here in the same report.
  if (error) return not_shown(session, PreviewStatus::Unreadable, std::move(*error));
  (void)file.close();
  const std::string_view sample(buffer.data(), got);

  w.Infilename = displayed_file_name(path);
  w.LaengeInput = length_text(length, session.locale);

  // cut is true when the file holds more than was read; only then may a character split at the
  // sample's end pass as UTF-8.
  const bool cut = got < length;
  const detail::TextEncoding encoding = detail::sample_encoding(sample, cut);
  w.Inputtext = detail::display_text(detail::raw_view(sample), encoding, cut);

  // Each preview converts from a clean state, whatever was previewed or run before.
  session.preview.bytes.assign(sample);
  session.preview.cut = cut;
  session.preview.kept = true;
  session.conv.ergaenzt = 0;
  session.conv.letztes = kNoChar;
  show_converted_sample(session);
  // A conversion that added characters to the sample is reflected on the status line at once.
  if (session.conv.ergaenzt > 0) host.paint_status();

  // Detection only ever switches options on.
  const auto crs = std::count(sample.begin(), sample.end(), kCR);
  const auto lfs = std::count(sample.begin(), sample.end(), kLF);
  if (crs == 0 && lfs > 0) w.Zeilenvorschuebe = true;
  if (crs == 0 && lfs == 0) {
    if (!w.FixeLaenge) {
      w.FixeLaenge = true;
      on_fixe_laenge_click(session, host);
    }
    w.Reclen = "128";
  }

  PreviewResult result;
  result.length = length;
  return result;
}

}  // namespace quorvelin
