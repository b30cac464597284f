/*
 * Handles the main window's clicks, dialogs, drops, close requests and timer, changing the
 * Session's window state and asking the Host for focus, painting or confirmation. Whether a run is
 * in progress decides the path: during a run, ending only sets abbruch, which the timer passes on
 * to abort_handling; otherwise end_program runs at once. Choosing or dropping an input goes
 * through vorschau, whose result decides whether Start is enabled.
 */
#include "startup/commands.h"

#include <utility>

#include "engine/host.h"
#include "engine/run.h"
#include "engine/session.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/file.h"
#include "startup/preview.h"

namespace quorvelin {

void on_fixe_laenge_click(Session& session, Host& host) {
  WindowState& w = session.w;
  w.Reclen_enabled = w.FixeLaenge;
  if (w.FixeLaenge) host.focus(FocusTarget::Reclen);
}

void on_kuerzen_click(Session& session, Host& host) {
  WindowState& w = session.w;
  w.GroesseZeilen_enabled = w.Kuerzen;
  if (w.Kuerzen) host.focus(FocusTarget::GroesseZeilen);
}

// The sample is converted from a default ConvertState, as from the start of a file, and only when
// a sample is kept and no run is going.
void on_option_changed(Session& session) {
  if (!session.preview.kept || run_in_progress(session.w)) return;
  // convert counts and reports as it goes; the view is all that is to change here.
  const ConvertState counters = session.conv;
  std::string meldung = session.w.Meldung;
  session.conv = ConvertState{};
  show_converted_sample(session);
  session.conv = counters;
  session.w.Meldung = std::move(meldung);
}

void on_timer_tick(Session& session, Host& host) {
  if (!run_in_progress(session.w)) return;
  if (session.abbruch) abort_handling(session, host);
  host.paint_status();
}

// The time of a cancel click is kept so that a second click arriving within kCancelGuard, after
// the run has stopped, is ignored: a double click on Ende cancels the run without also ending the
// program.
void on_ende_click(Session& session, Host& host) {
  if (run_in_progress(session.w)) {
    session.abbruch = true;
    session.cancel_clicked_at = host.now();
    return;
  }
  if (session.cancel_clicked_at && host.now() - *session.cancel_clicked_at < kCancelGuard) return;
  end_program(session, host);
}

// Returns whether the window may close. While end_after_cancel is set, further requests are
// refused without asking again.
bool on_close_requested(Session& session, Host& host) {
  if (session.ending) return true;
  if (!run_in_progress(session.w)) {
    end_program(session, host);
    return true;
  }
  if (session.end_after_cancel || !host.confirm_end_during_run()) return false;
  // The run may have ended while the question was open.
  if (!run_in_progress(session.w)) {
    end_program(session, host);
    return true;
  }
  session.abbruch = true;
  session.end_after_cancel = true;
  return false;
}

bool on_input_chosen(Session& session, Host& host, std::string path) {
  if (path.empty()) return false;
  session.w.PfadInput = std::move(path);
  // A derived output name belongs to the input it was derived from; a chosen one stays.
  if (session.w.PfadOutput_derived) {
    session.w.PfadOutput.clear();
    session.w.PfadOutput_derived = false;
  }
  const PreviewResult preview = vorschau(session, host);
  if (!preview.ok()) return false;
  session.w.Meldung = "Ausgabedatei wählen oder Konvertierung starten...";
  session.w.Start_enabled = true;
  session.w.LaengeInput = length_text(preview.length);
  // The output's length and the progress belonged to the previous input.
  session.w.LaengeOutput.clear();
  session.w.ProgressBar1 = 0.0F;
  return true;
}

// Drops are taken only while the Open button is enabled, the program is not ending and no run is
// going.
bool drops_taken(const Session& session) {
  return !session.ending && session.w.Inputfile_enabled && !run_in_progress(session.w);
}

void on_files_dropped(Session& session, Host& host, const std::vector<std::string>& local_paths,
                      bool other_items) {
  if (!drops_taken(session)) return;
  // Anything but exactly one non-empty local path that is not a folder gets kOneFileNeeded, e.g.
  // two files, or one file dropped together with other items.
  if (other_items || local_paths.size() != 1 || local_paths.front().empty() ||
      platform::status(local_paths.front()).kind == platform::FileKind::Directory) {
    session.w.Meldung = std::string(kOneFileNeeded);
    return;
  }
  on_input_chosen(session, host, local_paths.front());
}

void on_output_chosen(Session& session, std::string path) {
  if (path.empty()) return;
  session.w.PfadOutput = std::move(path);
  session.w.PfadOutput_derived = false;
}

// Without an input there is nothing to derive a name from, so the dialog starts empty.
std::string output_dialog_preset(const Session& session) {
  if (session.w.PfadInput.empty()) return {};
  return default_output_name(session.w.PfadInput);
}

}  // namespace quorvelin
