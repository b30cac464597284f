#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "files/file_error.h"

namespace quorvelin {

// The settings record, read once from quorvelin.ini at start-up.
struct Settings {
  std::string Inpfad;
  std::string Outpfad;
  std::string Outdir;
  std::string Backpfad;
  std::string Date;
  std::string Time;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The record described by the text of a settings file. Lines end at LF, CR or CR LF. A line
// beginning with "'" or of 4 characters or fewer is skipped; a line beginning with a key
// (exact, with case) sets that field to the rest of the line after the one separator
// character, at most 350 characters. Later lines replace earlier ones; other lines are ignored.
// A value that is not UTF-8 is read as Windows-1252 (one character a byte); every value comes
// out as UTF-8.
Settings parse_settings(std::string_view content);

// Reads and parses a settings file; a file that cannot be opened or read (missing, a folder,
// no permission) gives its path and the system's reason.
std::variant<Settings, FileError> read_settings_file(const std::filesystem::path& path);

}  // namespace quorvelin
