#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control/conversion.h"
#include "files/own_files.h"

namespace quorvelin {

struct Session;
class Host;

// The status line when the paths given (folders) hold no file to convert.
inline constexpr std::string_view kNoFilesFound = "Keine Datei zum Umwandeln gefunden.";

// What became of one file of a series.
struct FileResult {
  std::string path;
  bool started = false;                     // its run (or its preview) was begun
  RunOutcome outcome = RunOutcome::Failed;  // when started
  std::string message;                      // the status line it ended with, or why it was skipped
  std::uint64_t ergaenzt = 0;               // CRs inserted, when converted completely
};

// The files a path stands for: a folder gives every regular file directly in it, in name
// order, except hidden files and the program's own (its outputs, backups and temporary files:
// own); any other path stands for itself. A folder that cannot be read stands for itself, so
// that converting it reports why.
std::vector<std::string> files_of(const std::string& path, const OwnFiles& own);

// files_of for every path, in the order given.
std::vector<std::string> files_of(const std::vector<std::string>& paths, const OwnFiles& own);

// Converts the files one after another, each into its derived output name with its own backup.
// The big-file question is asked once, before the first file, for all big ones; a No converts
// none. The status line names the file being converted, the progress bar runs over the bytes of
// all files, and a cancel ends the current file and starts no further one. With preview_each
// (batch calls) every file is previewed first with the options as they stood at the start, so
// that each file's detection applies to it alone; otherwise the options apply to all files as
// they stand. Returns a result for every file.
// on_result, when given, learns each result as soon as it is known, in the order of the files.
std::vector<FileResult> convert_series(
    Session& session, Host& host, const std::vector<std::string>& paths, bool preview_each,
    const RunPacing& pacing = {},
    const std::function<void(const FileResult&)>& on_result = nullptr);

// Whether every file of the series was converted completely.
bool all_converted(const std::vector<FileResult>& results);

// The status line after a series: "Fertig! 12 Dateien, 1234 <CR> ergänzt." or, short of that,
// how many were converted, how many failed with the first failure, and how many were not begun.
std::string series_summary(const std::vector<FileResult>& results);

// Every file's name with its result, a line each.
std::string series_details(const std::vector<FileResult>& results);

// The bytes of all the files that are regular files.
std::uint64_t total_length(const std::vector<std::string>& files);

// "12 Dateien"
std::string files_text(std::size_t count);

}  // namespace quorvelin
