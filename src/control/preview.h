#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_error.h"
#include "base/options.h"
#include "engine/text_units.h"

namespace quorvelin {

struct Session;
struct PreviewSample;
class Host;

// The preview shows at most this many bytes from the start of the input.
inline constexpr std::size_t kPreviewBytes = 600;

enum class PreviewStatus {
  Shown,       // the views and the length show the input
  NotFound,    // no file of that name; nothing changed but the status line
  Unreadable,  // a folder, no permission, a read error; nothing changed but the status line
};

struct PreviewResult {
  PreviewStatus status = PreviewStatus::Shown;
  std::uint64_t length = 0;  // the input's length in bytes, when shown
  FileError error;           // the path and the system's reason, when not shown
  std::string message;       // the status line that says why, when not shown

  [[nodiscard]] bool ok() const { return status == PreviewStatus::Shown; }
};

// Shows the first bytes of PfadInput raw (Inputtext) and converted (Outputtext), its name
// (Infilename) and length (LaengeInput), and switches on the options the sample calls for.
// Never creates a file: a missing or unreadable input is reported in the status line and
// leaves the views and options as they were.
PreviewResult vorschau(Session& session, Host& host);
// The same for another input than PfadInput (a file of a series), which stays as it is.
PreviewResult vorschau(Session& session, Host& host, const std::string& path);

// Converts the kept preview sample with the options as they stand now and shows it in
// Outputtext. Through convert it counts into ergaenzt and may write the status line.
void show_converted_sample(Session& session);

// The converted view of the sample: its converted bytes as text, up to the line limit.
std::string converted_view(const PreviewSample& sample, std::string_view converted,
                           const Options& options);

// "Die Eingabedatei '" + path + "' wurde nicht gefunden!"
std::string input_not_found_message(std::string_view path);

namespace detail {

enum class TextEncoding { Utf8, Windows1252 };

// The sample with CR, LF, VT and GS spelled out as "<cr> ", "<lf> ", "<FMP cr> ", "<FMP sep> ".
std::string raw_view(std::string_view sample);

// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252. With cut set, the bytes are the
// start of a longer text, so a sequence broken off at their end still counts as valid.
TextEncoding sample_encoding(std::string_view bytes, bool cut);

// The bytes as UTF-8 text for display. In UTF-8, a byte that starts no valid sequence shows as
// U+FFFD; with cut set, a sequence broken off at the end is left out.
std::string display_text(std::string_view bytes, TextEncoding encoding, bool cut);

// The 16-bit units of UTF-16 bytes in the encoding's byte order; a last odd byte is ignored.
std::u16string utf16_units(std::string_view bytes, Encoding encoding);

// UTF-16 units as UTF-8 text for display: a pair is one character, a lone half shows as U+FFFD.
// With markers, CR, LF, VT and GS are spelled out as in raw_view.
std::string utf16_text(std::u16string_view units, bool markers);

}  // namespace detail

}  // namespace quorvelin
