#pragma once

// What a file's first bytes call for, and the options a file runs with: the user's own, plus what
// detection switches on for that file alone.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/options.h"
#include "engine/text_units.h"

namespace quorvelin {

namespace platform {
class File;
}

struct WindowState;

// What the first bytes of a file call for.
struct Detection {
  bool bare_lf = false;  // the sample holds LFs and no CR: its line ends lack their CRs
  bool records = false;  // no line end in the sample nor further on: fixed-length records
  bool vt = false;       // the sample holds FileMaker's line break inside a field
  bool gs = false;       // the sample holds FileMaker's separator of a repeating field's values

  friend bool operator==(const Detection&, const Detection&) = default;
};

// How far into a file detection looks for a line end when its sample holds none.
inline constexpr std::uint64_t kLineEndSearch = std::uint64_t{1024} * 1024;

// The detection for a file's sample: text is the sample after its byte order mark, in the file's
// encoding. rest, when the sample is the start of a longer file, is that file read up to the
// sample's end (sample_size bytes); detection reads on from there for a line end, in blocks,
// up to kLineEndSearch bytes into the file. An empty text calls for nothing.
Detection detect(std::string_view text, Encoding encoding, platform::File* rest,
                 std::uint64_t sample_size);

// Reads a file's first bytes and detects what they call for; a file that cannot be read calls
// for nothing.
Detection detect_file(const std::string& path);

// The options one file runs with.
struct FileOptions {
  Options options;
  std::string reclen_text;  // Reclen's text, for the refusal of one that is no whole number
};

// The window's options as the user set them: without what detection switched on for the input
// shown.
FileOptions user_options(const WindowState& w);

// The user's options and what the detection calls for, except for the options the user set
// (by hand, or by a line of the settings file): detection leaves those as the user left them.
FileOptions options_for(const WindowState& w, const Detection& found);

// Another input is to be detected: the options detection switched on for the one before and the
// user has not touched since are switched off again, and Reclen gets back its text.
void forget_detection(WindowState& w);

// Switches on in the window what the detection calls for, except for the options the user set,
// and notes what it switched on. Returns whether it checked FixeLaenge.
bool apply_detection(WindowState& w, const Detection& found);

// The user set this option by hand: it is the user's from now on, and detection leaves it alone.
void set_by_user(WindowState& w, const OptionField& field);

}  // namespace quorvelin
