/*
 * Reads up to kPreviewBytes from an input and fills the window's raw and converted views, its
 * name, length and status line. vorschau checks the path's status before opening it, reads the
 * sample, decides its encoding, and strips the byte order mark. It keeps the rest in
 * session.preview, which show_converted_sample converts with the options as they stand. Byte and
 * UTF-8 samples pass through raw_view and display_text; UTF-16 samples become units and pass
 * through utf16_text. Detection on the sample replaces what the previous input switched on before
 * the converted view is built, so that view shows what a run would write.
 */
#include "control/preview.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "control/conversion.h"
#include "control/detection.h"
#include "control/host.h"
#include "control/option_fields.h"
#include "control/session.h"
#include "engine/convert.h"
#include "engine/run_loop.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/file.h"

namespace quorvelin {

namespace detail {

namespace {

// U+FFFD as UTF-8, shown for a byte or unit that makes no character.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How the raw view spells out a line-structure character; null for any other character.
const char* marker(char32_t c) {
  switch (c) {
    case kCR:
      return "<cr> ";
    case kLF:
      return "<lf> ";
    case kVT:
      return "<FMP cr> ";
    case kGS:
      return "<FMP sep> ";
    default:
      return nullptr;
  }
}

}  // namespace

std::string raw_view(std::string_view sample) {
  std::string out;
  out.reserve(sample.size() + 64);
  for (const char c : sample) {
    // The cast keeps bytes above 0x7F positive, so a byte such as 0xE9 can never match a control
    // code.
    if (const char* m = marker(static_cast<unsigned char>(c))) {
      out += m;
    } else {
      out += c;
    }
  }
  return out;
}

TextEncoding sample_encoding(std::string_view bytes, bool cut) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool broken_off = false;
    const std::size_t n = utf8_sequence(bytes, i, broken_off);
    // The first invalid sequence makes the sample Windows-1252. The exception is a sequence broken
    // off at the end of a cut sample: one ending in two bytes of a three-byte character stays
    // UTF-8.
    if (n == 0) return broken_off && cut ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    i += n;
  }
  return TextEncoding::Utf8;
}

std::string display_text(std::string_view bytes, TextEncoding encoding, bool cut) {
  // Each Windows-1252 byte is one character, so cut changes nothing here.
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
      // Only one byte is skipped, so the next byte is tried as the start of a sequence.
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

std::u16string utf16_units(std::string_view bytes, Encoding encoding) {
  // Integer division drops a last odd byte: 7 bytes give 3 units.
  std::u16string units(bytes.size() / 2, u'\0');
  const bool little = encoding == Encoding::Utf16Le;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto lo = static_cast<unsigned char>(bytes[2 * i + (little ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + (little ? 1 : 0)]);
    units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return units;
}

std::string utf16_text(std::u16string_view units, bool markers) {
  std::string out;
  out.reserve(units.size() + units.size() / 2);
  for (std::size_t i = 0; i < units.size();) {
    // The converted view passes false, so its line ends are shown as they are rather than as
    // markers.
    if (const char* m = markers ? marker(units[i]) : nullptr) {
      out += m;
      ++i;
    } else {
      // next_utf16_char advances i itself, by one unit or by two for a pair.
      append_utf8(out, next_utf16_char(units, i));
    }
  }
  return out;
}

}  // namespace detail

namespace {

PreviewResult not_shown(Session& session, PreviewStatus status, FileError error) {
  if (status == PreviewStatus::NotFound) {
    session.w.Meldung = input_not_found_message(error.path);
  } else {
    session.w.Meldung = input_read_failure(error);
  }
  PreviewResult result;
  result.status = status;
  result.error = std::move(error);
  result.message = session.w.Meldung;
  return result;
}

}  // namespace

std::string converted_view(const PreviewSample& sample, std::string_view converted) {
  // The encoding is judged from the original sample, not from the converted bytes, so both views
  // read the text the same way.
  if (sample.encoding == Encoding::Bytes || sample.encoding == Encoding::Utf8) {
    const detail::TextEncoding encoding = detail::sample_encoding(sample.bytes, sample.cut);
    return detail::display_text(converted, encoding, sample.cut);
  }
  std::string shown = detail::utf16_text(detail::utf16_units(converted, sample.encoding), false);
  // The input's odd last byte shows here too, matching the raw view.
  if (sample.odd_byte) shown += detail::kReplacement;
  return shown;
}

std::string converted_sample(const PreviewSample& sample, const Options& options,
                             ConvertState& state) {
  // !sample.cut tells convert_text whether the sample holds the whole file.
  return convert_text(sample.bytes, sample.encoding, options, !sample.cut, state);
}

void show_converted_sample(Session& session) {
  const PreviewSample& sample = session.preview;
  // The state is reset so that ergaenzt counts only this sample's insertions.
  session.conv = ConvertState{};
  const std::string converted = converted_sample(sample, session.w.options, session.conv);
  if (session.conv.ergaenzt != 0) session.w.Meldung = working_message(session.conv.ergaenzt);
  session.w.Outputtext = converted_view(sample, converted);
}

std::string input_not_found_message(std::string_view path) {
  std::string text = "Die Eingabedatei '";
  text += printable_text(path);
  text += "' wurde nicht gefunden!";
  return text;
}

PreviewResult vorschau(Session& session, Host& host) {
  const std::string path = session.w.PfadInput;
  return vorschau(session, host, path);
}

PreviewResult vorschau(Session& session, Host& host, const std::string& path) {
  WindowState& w = session.w;

  // Look before opening: the preview reads what is there and never creates anything.
  const platform::FileStatus status = platform::status(path);
  // A missing file is reported without any attempt to open it, so nothing is ever created.
  if (status.kind == platform::FileKind::Missing) {
    return not_shown(session, PreviewStatus::NotFound,
                     platform::failure(path, platform::Failure::NotFound));
  }
  if (status.error) return not_shown(session, PreviewStatus::Unreadable, *status.error);
  if (status.kind == platform::FileKind::Other) {
    PreviewResult result = not_shown(session, PreviewStatus::Unreadable,
                                     platform::failure(path, platform::Failure::NotRegular));
    // The status stays Unreadable, but the message is replaced with one that says the path is no
    // normal file.
    session.w.Meldung = "Die Eingabedatei '" + printable_text(path) + "' ist keine normale Datei.";
    result.message = session.w.Meldung;
    return result;
  }

  // Opening refuses a folder or special file, and never waits for the writer of a pipe.
  platform::File file;
  std::uint64_t length = 0;
  auto error = file.open(path, platform::File::Mode::Read);
  if (!error) error = file.size(length);
  // The read asks for min(length, 600) bytes: a 100-byte file reads 100.
  std::array<char, kPreviewBytes> buffer{};
  std::size_t got = 0;
  if (!error) {
    error =
        file.read(buffer.data(),
                  static_cast<std::size_t>(std::min<std::uint64_t>(length, kPreviewBytes)), got);
  }
  if (error) return not_shown(session, PreviewStatus::Unreadable, std::move(*error));
  const std::string_view sample(buffer.data(), got);

  // The name and length change only after the read has succeeded, so a failure leaves the views as
  // they were.
  w.Infilename = displayed_file_name(path);
  w.LaengeInput = length_text(length);

  // A 5000-byte file gives got 600 and cut true; a 300-byte file gives cut false.
  const bool cut = got < length;
  PreviewSample& kept = session.preview;
  kept.encoding = encoding_of(sample, cut);
  kept.cut = cut;
  kept.odd_byte = false;
  kept.kept = true;
  // The text after a byte order mark, as the run reads it.
  std::string_view text = sample.substr(bom_size(kept.encoding, sample));
  if (kept.encoding == Encoding::Bytes || kept.encoding == Encoding::Utf8) {
    if (kept.encoding == Encoding::Utf8) w.Infilename += " (UTF-8)";
    const detail::TextEncoding text_encoding = detail::sample_encoding(text, cut);
    w.Inputtext = detail::display_text(detail::raw_view(text), text_encoding, cut);
  } else {
    w.Infilename += kept.encoding == Encoding::Utf16Le ? " (UTF-16 LE)" : " (UTF-16 BE)";
    // The odd last byte of the file makes no whole unit; a sample that is cut short has none.
    kept.odd_byte = text.size() % 2 != 0;
    std::u16string units = detail::utf16_units(text, kept.encoding);
    // The first half of a pair whose second half lies beyond the sample is left out.
    if (cut && !units.empty() && is_high_surrogate(units.back())) {
      units.pop_back();
      // The text loses the same two bytes, so the kept bytes and detection never see the lone
      // half.
      text.remove_suffix(2);
    }
    w.Inputtext = detail::utf16_text(units, true);
    if (kept.odd_byte) w.Inputtext += detail::kReplacement;
  }
  // These are the bytes after the byte order mark, and after any dropped half pair;
  // show_converted_sample converts them again later.
  kept.bytes.assign(text);

  // What this file calls for replaces what the one before called for, and the converted view
  // shows what a run with the options so decided writes.
  const Detection found = detect(text, kept.encoding, cut ? &file : nullptr, got);
  (void)file.close();
  forget_detection(w);
  if (apply_detection(w, found)) on_fixe_laenge_click(session, host);
  show_converted_sample(session);
  // The status line is painted at once only when a rule fired while converting the sample.
  if (session.conv.ergaenzt > 0) host.paint_status();

  PreviewResult result;
  result.length = length;
  result.detection = found;
  return result;
}

}  // namespace quorvelin
