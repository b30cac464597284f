#pragma once

// The conversion as the window and the batch modes drive it: the run's request built from the
// window state and the settings, its progress and messages shown through the host.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run.h"
#include "engine/text_units.h"

namespace quorvelin {

struct Session;
class Host;

// Where a run may differ from the window's: a fixed backup name instead of the one built from
// the settings record, and a report of what it did.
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

// Running and idle states of the buttons.
void lauf(Session& session, Host& host);
void fertig(Session& session, Host& host);

// The user's session ends (logging off, shutting down) while a run is in progress: the run is
// cancelled at once as Abbrechen cancels it, and the program ends afterwards as a signal to end
// it would (Session::end_request). Does nothing when no run holds files.
void session_ending(Session& session, Host& host);

// Cancels the run in progress: closes its files, removes them unless Kuerzen is checked, writes
// the abort message, clears abbruch and returns to idle; ends the program when the user asked
// for that. Does nothing when no run holds files. Failed when kept files could not be stored
// completely.
RunOutcome abort_handling(Session& session, Host& host);

// Whether a run holds files now (from their creation to the run's end).
bool run_holds_files(const Session& session);

// Converts a whole piece with the session's current options, counting into its ergaenzt and
// updating its letztes; when a rule fired, the status line shows the new count. For UTF-16 the
// piece and the result are the units' bytes in the file's byte order, without a byte order mark;
// a last odd byte is not part of the piece.
std::string convert(Session& session, std::string_view zeichenkette,
                    Encoding encoding = Encoding::Bytes);

}  // namespace quorvelin
