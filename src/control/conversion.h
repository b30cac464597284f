#pragma once

// The conversion as the window and the batch modes drive it: one request per file, built from the
// session's values, run with its progress and messages shown through the host, and its result
// returned as a value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run.h"
#include "engine/text_units.h"

namespace quorvelin {

struct Session;
class Host;

// Whether a file of this length brings up the big-file question with the options as they stand.
bool asks_big_file(const Session& session, std::uint64_t length);

// One file of a series: its place among the files, and the bytes of the files before it and of
// all of them, over which the progress bar runs.
struct SeriesPlace {
  std::size_t index = 0;  // 0 for the first file
  std::size_t count = 0;
  std::uint64_t bytes_before = 0;
  std::uint64_t bytes_total = 0;
};

// The request that converts this input, from the session's values as they stand: the options
// and the number fields' texts, the output (PfadOutput for a single input, or else the name
// derived from the input), the backup name from the settings record stamped with the local time
// read once, and for one file of a series its place (it then gets its derived output name, and
// the big-file question counts as asked).
RunRequest request_for(const Session& session, Host& host, const std::string& input,
                       const RunPacing& pacing, const SeriesPlace* series = nullptr);

// What became of one file's run.
struct RunResult {
  RunOutcome outcome = RunOutcome::Failed;
  std::string message;         // the status line the run ended with
  std::uint64_t ergaenzt = 0;  // the line breaks inserted, once the run began writing
  RunReport report;            // what it did, once it began writing
};

// Runs the request with its progress, lengths and messages in the window state, the user's
// events processed at its ticks and its options following the window's. A cancel (abbruch, a
// signal, the user's session ending) is completed by the run right after the yield in which it
// was asked; afterwards the program ends when the user or a signal asked for that.
RunResult run_request(Session& session, Host& host, RunRequest request);

// The window's Start with one input, and a batch call of one file: converts PfadInput into
// PfadOutput, which receives the derived output name when it is empty.
RunOutcome run_conversion(Session& session, Host& host, const RunPacing& pacing = {});

// Running and idle states of the buttons.
void lauf(Session& session, Host& host);
void fertig(Session& session, Host& host);

// The user's session ends (logging off, shutting down) while a run is in progress: the run is
// cancelled as Abbrechen cancels it, and the program ends afterwards as a signal to end it would
// (Session::end_request). Does nothing when no run is in progress.
void session_ending(Session& session);

// Converts a whole piece with the session's current options, counting into its ergaenzt and
// updating its letztes; when a rule fired, the status line shows the new count. For UTF-16 the
// piece and the result are the units' bytes in the file's byte order, without a byte order mark;
// a last odd byte is not part of the piece.
std::string convert(Session& session, std::string_view zeichenkette,
                    Encoding encoding = Encoding::Bytes);

}  // namespace quorvelin
