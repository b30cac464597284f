#include "control/preview.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "control/conversion.h"
#include "control/host.h"
#include "control/option_fields.h"
#include "control/session.h"
#include "engine/convert.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/file.h"

namespace quorvelin {

namespace detail {

namespace {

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
    if (n == 0) return broken_off && cut ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    i += n;
  }
  return TextEncoding::Utf8;
}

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

std::u16string utf16_units(std::string_view bytes, Encoding encoding) {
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
    if (const char* m = markers ? marker(units[i]) : nullptr) {
      out += m;
      ++i;
    } else {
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

std::string converted_view(const PreviewSample& sample, std::string_view converted,
                           const Options& options) {
  std::string shown;
  if (sample.encoding == Encoding::Bytes || sample.encoding == Encoding::Utf8) {
    const detail::TextEncoding encoding = detail::sample_encoding(sample.bytes, sample.cut);
    shown = detail::display_text(converted, encoding, sample.cut);
  } else {
    shown = detail::utf16_text(detail::utf16_units(converted, sample.encoding), false);
    if (sample.odd_byte) shown += detail::kReplacement;
  }
  // With a line limit the view holds only what a run would write of the sample: up to the LF
  // that ends the last line it may write.
  if (options.Kuerzen && options.GroesseZeilen != 0) {
    std::uint64_t lfs = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == kLF && ++lfs == options.GroesseZeilen) {
        shown.resize(i + 1);
        break;
      }
    }
  }
  return shown;
}

void show_converted_sample(Session& session) {
  const PreviewSample& sample = session.preview;
  const std::string converted = convert(session, sample.bytes, sample.encoding);
  session.w.Outputtext = converted_view(sample, converted, session.w.options);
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
  if (status.kind == platform::FileKind::Missing) {
    return not_shown(session, PreviewStatus::NotFound,
                     platform::failure(path, platform::Failure::NotFound));
  }
  if (status.error) return not_shown(session, PreviewStatus::Unreadable, *status.error);
  if (status.kind == platform::FileKind::Other) {
    PreviewResult result = not_shown(session, PreviewStatus::Unreadable,
                                     platform::failure(path, platform::Failure::NotRegular));
    session.w.Meldung = "Die Eingabedatei '" + printable_text(path) + "' ist keine normale Datei.";
    result.message = session.w.Meldung;
    return result;
  }

  // Opening refuses a folder or special file, and never waits for the writer of a pipe.
  platform::File file;
  std::uint64_t length = 0;
  auto error = file.open(path, platform::File::Mode::Read);
  if (!error) error = file.size(length);
  std::array<char, kPreviewBytes> buffer{};
  std::size_t got = 0;
  if (!error) {
    error =
        file.read(buffer.data(),
                  static_cast<std::size_t>(std::min<std::uint64_t>(length, kPreviewBytes)), got);
  }
  if (error) return not_shown(session, PreviewStatus::Unreadable, std::move(*error));
  (void)file.close();
  const std::string_view sample(buffer.data(), got);

  w.Infilename = displayed_file_name(path);
  w.LaengeInput = length_text(length);

  const bool cut = got < length;
  PreviewSample& kept = session.preview;
  kept.encoding = encoding_of(sample, cut);
  kept.cut = cut;
  kept.odd_byte = false;
  kept.kept = true;
  std::size_t crs = 0;
  std::size_t lfs = 0;
  if (kept.encoding == Encoding::Bytes || kept.encoding == Encoding::Utf8) {
    // A byte order mark is not part of the text.
    const std::string_view text = sample.substr(bom_size(kept.encoding, sample));
    if (kept.encoding == Encoding::Utf8) w.Infilename += " (UTF-8)";
    const detail::TextEncoding text_encoding = detail::sample_encoding(text, cut);
    w.Inputtext = detail::display_text(detail::raw_view(text), text_encoding, cut);
    kept.bytes.assign(text);
    crs = static_cast<std::size_t>(std::count(text.begin(), text.end(), kCR));
    lfs = static_cast<std::size_t>(std::count(text.begin(), text.end(), kLF));
  } else {
    w.Infilename += kept.encoding == Encoding::Utf16Le ? " (UTF-16 LE)" : " (UTF-16 BE)";
    std::string_view text = sample.substr(kBomSize);
    // A byte that makes no whole unit: cut off by the sample, or the odd last byte of the file.
    const bool odd = text.size() % 2 != 0;
    text.remove_suffix(odd ? 1 : 0);
    std::u16string units = detail::utf16_units(text, kept.encoding);
    // The first half of a pair whose second half lies beyond the sample is left out.
    if (cut && !units.empty() && is_high_surrogate(units.back())) {
      units.pop_back();
      text.remove_suffix(2);
    }
    kept.odd_byte = odd && !cut;
    w.Inputtext = detail::utf16_text(units, true);
    if (kept.odd_byte) w.Inputtext += detail::kReplacement;
    kept.bytes.assign(text);
    crs = static_cast<std::size_t>(std::count(units.begin(), units.end(), u'\r'));
    lfs = static_cast<std::size_t>(std::count(units.begin(), units.end(), u'\n'));
  }

  // Each preview converts from a clean state, whatever was previewed or run before.
  session.conv.ergaenzt = 0;
  session.conv.letztes = kNoChar;
  show_converted_sample(session);
  if (session.conv.ergaenzt > 0) host.paint_status();

  // Detection only ever switches options on.
  if (crs == 0 && lfs > 0) w.options.Zeilenvorschuebe = true;
  if (crs == 0 && lfs == 0) {
    if (!w.options.FixeLaenge) {
      w.options.FixeLaenge = true;
      on_fixe_laenge_click(session, host);
    }
    w.set_reclen_text("128");
  }

  PreviewResult result;
  result.length = length;
  return result;
}

}  // namespace quorvelin
