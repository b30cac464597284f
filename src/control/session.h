#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/locale_texts.h"
#include "control/window_state.h"
#include "engine/convert.h"
#include "files/settings.h"

namespace quorvelin {

// The bytes the last preview showed, kept so the converted view can follow later option changes
// without reading the input again.
struct PreviewSample {
  // The text converted: the bytes, or for UTF-16 its whole units without the byte order mark.
  std::string bytes;
  Encoding encoding = Encoding::Bytes;
  bool cut = false;       // the bytes are the start of a longer file
  bool odd_byte = false;  // UTF-16: the file ends in a byte that makes no whole unit
  bool kept = false;      // a preview has shown a sample
};

// Everything the program keeps for its whole life: the window state, the settings record, the
// cancel flag and the conversion state. A run in progress is no part of it: the run holds its
// files itself and learns at each of its ticks what the user asked for.
struct Session {
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Session(Session&&) = delete;
  Session& operator=(Session&&) = delete;
  ~Session();

  WindowState w;
  Settings settings;
  LocaleTexts locale;
  // Set while a run is in progress: lauf sets it, fertig clears it, and Ende's caption follows.
  bool running = false;
  // The user asked the run in progress to cancel (Abbrechen, a signal, closing the window with
  // Ja); the run does so right after the yield in which it was asked.
  bool abbruch = false;
  ConvertState conv;
  PreviewSample preview;

  // The files chosen together in the window; empty or one file: PfadInput alone is the input.
  std::vector<std::string> inputs;
  // Set when the user asks a run to cancel; a series of files starts no further file then.
  bool cancel_requested = false;
  // What a batch call writes to standard output, a line each; empty: the status line.
  std::vector<std::string> output_lines;

  // Set once the program is to end; every loop stops at its next check.
  bool ending = false;
  // The user asked to end the program during a run: it ends once the run is cancelled.
  bool end_after_cancel = false;
  // When the user last asked a run to cancel; Ende ignores clicks for a moment after it.
  std::optional<std::chrono::steady_clock::time_point> cancel_clicked_at;
  // When the last run ended (fertig); Ende ignores clicks for a moment after it.
  std::optional<std::chrono::steady_clock::time_point> run_ended_at;
  // The status the program ends with; batch modes set it from their outcome.
  int exit_status = 0;
  // A request to end the program (a signal) that arrived during a run: the run was cancelled
  // and the program ends as that request ends it (platform::end_by_request). 0 when none.
  int end_request = 0;
};

// True while a run is in progress (from lauf to fertig).
inline bool run_in_progress(const Session& session) {
  return session.running;
}

class Host;

// Ends the program with session.exit_status: marks the session as ending and tells the host. A
// run in progress stops at its next tick and removes its new files.
void end_program(Session& session, Host& host);

}  // namespace quorvelin
