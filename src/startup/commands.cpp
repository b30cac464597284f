#include "startup/commands.h"

#include <utility>

#include "engine/host.h"
#include "engine/run.h"
#include "engine/session.h"
#include "engine/texts.h"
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

void on_timer_tick(Session& session, Host& host) {
  if (!run_in_progress(session.w)) return;
  if (session.abbruch) abort_handling(session, host);
  host.paint_status();
}

void on_ende_click(Session& session, Host& host) {
  if (run_in_progress(session.w)) {
    session.abbruch = true;
    return;
  }
  end_program(session, host);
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
  session.w.LaengeInput = length_text(preview.length, session.locale);
  return true;
}

void on_output_chosen(Session& session, std::string path) {
  if (path.empty()) return;
  session.w.PfadOutput = std::move(path);
  session.w.PfadOutput_derived = false;
}

std::string output_dialog_preset(const Session& session) {
  return session.w.PfadInput + "_Out";
}

}  // namespace quorvelin
