#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/text_units.h"

namespace quorvelin {

struct Session;
class Host;

// How a run ended.
enum class RunOutcome {
  NoFiles,   // neither path given
  Refused,   // a path or option that would harm data; nothing touched
  Declined,  // No at the big-file question
  Failed,    // a file operation failed; the run's files are removed
  Finished,  // converted completely ("Fertig!")
  Cut,       // converted up to the line limit, as asked ("Fertig! ...; nach M Zeilen gekürzt.")
  Aborted,   // cancelled by the user
  Ended,     // the program is ending; the files keep what was written
};

// Whether a run converted its file completely; the one place that decides what counts as
// success for exit statuses and for the results of a series of files.
inline bool converted_completely(RunOutcome outcome) {
  return outcome == RunOutcome::Finished || outcome == RunOutcome::Cut;
}

// Tuning of a run. The defaults pace screen updates and event processing by time; tests set
// both to zero to yield after every line and every chunk.
struct RunPacing {
  std::chrono::nanoseconds interval = std::chrono::milliseconds(20);
  std::size_t bytes_between_checks = std::size_t{256} * 1024;
  std::size_t chunk_size = std::size_t{1024} * 1024;  // bytes read from the input at a time
};

// What a run did, for callers that report it.
struct RunReport {
  std::uint64_t lines = 0;        // lines read and converted (N)
  std::uint64_t input_bytes = 0;  // the input's length (L)
  std::string backup_path;        // the backup file's name
  Encoding encoding = Encoding::Bytes;
};

// Where a run may differ from the window's: a fixed backup name instead of the one built from
// the settings record (used by the bench driver), and a report of what it did.
struct RunExtras {
  std::string backup_path;
  RunReport* report = nullptr;
  // One file of a series: the big-file question was asked for all of them already, the progress
  // bar runs over the bytes of every file (progress_done of progress_total are behind this
  // file), and the working messages start with status_prefix.
  bool big_file_asked = false;
  std::uint64_t progress_done = 0;
  std::uint64_t progress_total = 0;
  std::string status_prefix{};
};

// Whether a file of this length brings up the big-file question with the options as they stand.
bool asks_big_file(const Session& session, std::uint64_t length);

// The conversion run: converts PfadInput into PfadOutput and the backup file.
RunOutcome run_conversion(Session& session, Host& host, const RunPacing& pacing = {},
                          const RunExtras& extras = {});

// The status line after No at the big-file question.
inline constexpr std::string_view kDeclinedMessage =
    "Die Konvertierung wurde nicht gestartet; es wurde nichts geschrieben.";

// Running and idle states of the buttons.
void lauf(Session& session, Host& host);
void fertig(Session& session, Host& host);

// The user's session ends (logging off, shutting down) while a run is in progress: the run is
// cancelled at once as Abbrechen cancels it, and the program ends afterwards as a signal to end
// it would (Session::end_request). Does nothing when no run holds files.
void session_ending(Session& session, Host& host);

// Closes the run's files, removes them unless Kuerzen is checked, writes the abort message,
// clears abbruch and returns to idle. Does nothing when no run holds files. Failed when kept
// files could not be stored completely.
RunOutcome abort_handling(Session& session, Host& host);

}  // namespace quorvelin
