#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/conversion.h"
#include "control/session.h"
#include "files/own_files.h"

namespace quorvelin {

class Host;

// The status line when the paths given (folders) hold no file to convert.
inline constexpr std::string_view kNoFilesFound = "Keine Datei zum Umwandeln gefunden.";

// Why a file of a series was not begun.
enum class NotBegun {
  BigFile,          // a No at the big-file question skipped it
  Cancelled,        // the user cancelled the series before
  Ended,            // the program ended before
  OutputOfAnother,  // chosen with the file whose output it is
};

// What became of one file of a series.
struct FileResult {
  std::string path;
  bool started = false;                      // its run (or its preview) was begun
  RunOutcome outcome = RunOutcome::Failed;   // when started
  NotBegun not_begun = NotBegun::Cancelled;  // when not started
  std::string message;                       // the status line it ended with, or why it was skipped
  std::uint64_t ergaenzt = 0;                // CRs inserted, when converted completely
  std::uint64_t output_bytes = 0;            // the output's length, when converted completely
  std::optional<Options> options;            // what its run was given, once begun
};

// The files a path stands for: a folder gives every regular file directly in it, in name
// order, except hidden files and the program's own (its outputs, backups and temporary files:
// own); any other path stands for itself. A folder that cannot be read stands for itself, so
// that converting it reports why.
std::vector<std::string> files_of(const std::string& path, const OwnFiles& own);

// files_of for every path, in the order given.
std::vector<std::string> files_of(const std::vector<std::string>& paths, const OwnFiles& own);

// Takes out of files those that are the output of another one of them that stays (converting
// that one replaces them), each with why, in their order.
std::vector<SkippedInput> outputs_of_others(std::vector<std::string>& files);

// The result of a file skipped for that.
FileResult skipped_result(const SkippedInput& skipped);

// PfadInput for several files ("12 Dateien"), its tooltip listing them and those skipped.
void show_inputs(WindowState& w, const std::vector<std::string>& files,
                 const std::vector<SkippedInput>& skipped = {});

// The big-file question for several files: how many are big, their names (up to five, then how
// many more), and what No does.
std::string big_files_question(const std::vector<std::string>& big, std::size_t files);

// Converts the files one after another, each into its derived output name with its own backup
// and with its own options: the user's and what its own first bytes call for. The big-file
// question is asked once, before the first file, for all big ones; a No skips them and converts
// the others. The status line names the file being converted, the progress bar runs over the
// bytes of all files, the output's length adds up the outputs written, and a cancel ends the
// current file and starts no further one. With preview_each (batch calls) every file is
// previewed as it comes; afterwards the window's options are the user's again. At the end the
// lengths are those of all inputs and of all outputs written. Returns a result for every file.
// on_result, when given, learns each result as soon as it is known, in the order of the files.
std::vector<FileResult> convert_series(
    Session& session, Host& host, const std::vector<std::string>& paths, bool preview_each,
    const RunPacing& pacing = {},
    const std::function<void(const FileResult&)>& on_result = nullptr);

// Whether every file of the series was converted completely.
bool all_converted(const std::vector<FileResult>& results);

// The status line after a series: "Fertig! 12 Dateien, 1234 <CR> ergänzt."; with failures it
// begins with how many ("Fehler bei 2 von 12 Dateien, ...") and ends with the first; after a
// cancel it says so ("Abgebrochen nach 2 von 10 Dateien, ..."); files not written and files
// skipped are counted.
std::string series_summary(const std::vector<FileResult>& results);

// Every file's name with its result, a line each, and before the result the options its run
// was given where they differ from the window's (w), a detected one marked so: "satz.dat: Feste
// Datensatzlänge 128 (erkannt) – Fertig!  400 <CR> ergänzt.".
std::string series_details(const std::vector<FileResult>& results, const WindowState& w);

// The bytes of all the files that are regular files.
std::uint64_t total_length(const std::vector<std::string>& files);

// "12 Dateien"
std::string files_text(std::size_t count);

}  // namespace quorvelin
