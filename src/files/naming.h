#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "base/locale_texts.h"
#include "files/settings.h"

namespace quorvelin {

// One part of a path, chosen by a key word. Both "\" and "/" separate directories; the
// extension's dot is looked for only in the file name (after the last separator).
//   "Drive", "Drive:", "Drive:\"  the first 1, 2 or 3 characters
//   "Path"                        the directory without its final separator ("" when none)
//   "Path\"                       the directory with its final separator ("" when none)
//   "Ext"                         the extension without its dot ("" when none)
//   ".Ext"                        the extension with its dot ("" when none)
//   "Date", "Nr"                  the path unchanged
//   any other key ("Name", "Filename", ...)  the file name without its extension
// Keys compare exactly and with case. An empty path gives "___ERROR EMPTY STRING___".
std::string dateiteil(std::string_view path, std::string_view key);

// The name that gives way to a file of the name path: " (2)", " (3)", ... before the extension
// of the file name ("kopie.txt" numbered 2 is "kopie (2).txt"); path itself for 1 and 0.
std::string numbered_name(std::string_view path, unsigned number);

// The highest number a backup name takes before a run gives up.
inline constexpr unsigned kMaxBackupNumber = 100000;

// The number n (2 to kMaxBackupNumber) for which path is numbered_name(unnumbered, n), with
// unnumbered set; 0 when path carries no such number (unnumbered is path then).
unsigned name_number(std::string_view path, std::string& unnumbered);

// What the name of a run's temporary file ends with: it is written under
// name + kPartialSuffix beside the file it is to replace (or a shortened form, which ends with
// it too).
inline constexpr std::string_view kPartialSuffix = ".quorvelin-partial";

// The output name a run uses when none is given: folder + name + "_Out" + extension.
// Empty for an empty input.
std::string default_output_name(std::string_view input);

// The file name with its extension, without the folder, as it may be shown (printable_text).
std::string displayed_file_name(std::string_view input);

// Every "%%NAME%%" in the text replaced by the input's file name without its extension, and
// every "%%EXT%%" by its extension with the dot (nothing when it has none); the text unchanged
// when no input is given.
std::string expand_name_token(std::string_view text, std::string_view input_path);

// The backup file's name from the template, the run's output path and the two stamps (which
// are sanitised here). The last "%%DAT%%" of the template is replaced by date + "_" + time,
// keeping at most 250 characters of the template after it. A template without the token
// gets "_" + date + "_" + time before the extension of its file name; an empty template puts
// the backup beside the output: output folder and name + "_" + date + "_" + time + extension.
// Every "%%NAME%%" of the template stands for the input's file name without its extension and
// every "%%EXT%%" for its extension with the dot, so that backups of several inputs can be told
// apart and matched to their files.
std::string backup_name(std::string_view templ, std::string_view output_path,
                        std::string_view date_stamp, std::string_view time_stamp,
                        std::string_view input_path = {});

// A backup name placed at the user's own folders. A name starting with "~/" (with
// backslash_too also "~\\") counts from home; given a documents folder, one starting with
// "~/Documents/" ("Documents" in any case, either separator as before) counts from that folder,
// wherever it lies. base is the folder below which missing folders may be made: home or
// documents. A name starting otherwise, or needing a folder that is not known (empty), stays as
// it is, with no base.
struct PlacedName {
  std::string path;
  std::string base;

  friend bool operator==(const PlacedName&, const PlacedName&) = default;
};
PlacedName place_at_home(std::string_view name, std::string_view home, std::string_view documents,
                         bool backslash_too);

// backup_name with the stamps formatted from the settings' Date pattern (at date_time) and
// Time pattern (at time_time). A name longer than the file system allows for a name has the
// input's name in it shortened (between characters) until it fits with room for a number;
// without %%NAME%% in the template it stays too long, and the run refuses it.
std::string make_backup_name(const Settings& s, std::string_view output_path,
                             const std::tm& date_time, const std::tm& time_time,
                             const LocaleTexts& locale, std::string_view input_path = {});

}  // namespace quorvelin
