#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/file_error.h"
#include "base/options.h"

namespace quorvelin {

// A key that more than one line of the settings file sets. Lines count from 1.
struct RepeatedKey {
  std::string key;
  std::size_t line = 0;                // the last line that sets it, the one that counts
  std::vector<std::size_t> ignored{};  // the first (at most kListed) of the earlier lines
  std::size_t more_ignored = 0;        // earlier lines beyond those
  static constexpr std::size_t kListed = 5;

  friend bool operator==(const RepeatedKey&, const RepeatedKey&) = default;
};

// The settings record, read once from quorvelin.ini at start-up.
struct Settings {
  std::string Inpfad;
  std::string Outpfad;
  std::string Outdir;
  std::string Backpfad;
  std::string Date;
  std::string Time;

  // The options' start-up values: the built-in ones where the file has no line for the key,
  // and for a check box also where its last line holds neither "1" nor "0".
  Options options{};
  // The texts of the number fields as the file gives them; options holds their values.
  std::string reclen_text{kDefaultReclenText};
  std::string groesse_zeilen_text{};
  // The options the file sets: a check box by "1" or "0", a number field by a positive whole
  // number. They are the user's, which detection leaves as they are.
  OptionFlags named{};

  // The keys set by more than one line, in the order of their first line.
  std::vector<RepeatedKey> repeated_keys{};

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The record described by the text of a settings file. A UTF-8 byte order mark at the start is
// skipped. Lines end at LF, CR or CR LF. A line beginning with "'" or of 4 characters or fewer
// is skipped; a line beginning with a key (exact, with case) sets that field to the rest of the
// line after the one separator character: read as UTF-8, or as Windows-1252 when it is not
// valid UTF-8, and cut to its first 350 characters. Later lines replace earlier ones; other
// lines are ignored. Warngroesse takes a whole number of bytes written in digits; any other
// value keeps the built-in limit.
Settings parse_settings(std::string_view content);

// Which line counts for every key that several lines of the file at path set, and which are
// ignored ("Hinweis: In der Einstellungsdatei '...' gilt Backpfad aus Zeile 7, Zeile 3 wird
// ignoriert."); empty when every key is set once at most.
std::string repeated_keys_notice(const std::string& path, const Settings& settings);

// parse_settings on a text given in pieces, as it is read. A line longer than kMaxLine bytes
// sets nothing (no setting is anywhere near as long), so memory stays bounded whatever the file.
class SettingsReader {
 public:
  static constexpr std::size_t kMaxLine = std::size_t{64} * 1024;

  void feed(std::string_view chunk);
  // The record, after the last piece.
  Settings finish();

 private:
  void end_line();
  // A line (numbered line_number_) set the key.
  void key_set(std::string_view key);

  // Every key's lines so far, in the order of their first line.
  std::vector<RepeatedKey> keys_;
  std::size_t line_number_ = 0;
  Settings settings_;
  std::string line_;
  bool in_line_ = false;    // bytes of a line without its end so far
  bool too_long_ = false;   // the line so far is longer than kMaxLine
  bool after_cr_ = false;   // the last piece ended with a CR
  bool first_line_ = true;  // may begin with a byte order mark
};

// The settings file's name, and the spelling that is also looked for where letter case counts.
inline constexpr std::string_view kSettingsFileName = "quorvelin.ini";
inline constexpr std::string_view kSettingsFileNameCapitalised = "Quorvelin.ini";

// The settings file to read: quorvelin.ini in the current directory cwd, else Quorvelin.ini
// there, else config_file (unless empty), else the first of shared_files that is there. Anything
// under such a name counts, a folder too, so that reading it reports why it is of no use. Empty
// when there is none.
std::string find_settings_file(const std::string& cwd, const std::string& config_file,
                               const std::vector<std::string>& shared_files = {});

// Reads and parses a settings file; a file that cannot be opened or read (missing, a folder,
// no permission) gives its path and the system's reason. A file that starts with a UTF-16 byte
// order mark (FF FE little endian, FE FF big endian, as Windows' editors save "Unicode") is read
// as UTF-16. A NUL byte in any other file, or a NUL character, makes it no text: the path and
// kNoTextReason.
std::variant<Settings, FileError> read_settings_file(const std::string& path);

// Why a settings file with a NUL byte is not read.
inline constexpr std::string_view kNoTextReason =
    "Die Datei enthält ein Nullbyte und ist keine Textdatei (UTF-16 wird mit Byte-Order-Mark "
    "gelesen).";

}  // namespace quorvelin
