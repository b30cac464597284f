#pragma once

#include <string>
#include <string_view>

namespace quorvelin {

struct Session;
class Host;

// The filter list of both file dialogs: pairs of description and pattern, separated by "|".
inline constexpr std::string_view kDialogFilter =
    "Alle Dateien (*.*)|*.*|Text-Dateien (*.txt)|*.txt|"
    "Stapelverarbeitungsdateien (*.bat)|*.bat";

// FixeLaenge was clicked (or checked by the preview): checked enables Reclen and moves the
// focus there, unchecked disables it.
void on_fixe_laenge_click(Session& session, Host& host);

// Kuerzen was clicked: checked enables GroesseZeilen and moves the focus there, unchecked
// disables it.
void on_kuerzen_click(Session& session, Host& host);

// Timer1, once a second: during a run, completes a cancel the user asked for and repaints the
// status line; otherwise does nothing.
void on_timer_tick(Session& session, Host& host);

// Ende: during a run it asks the run to cancel; otherwise it ends the program.
void on_ende_click(Session& session, Host& host);

// The Open dialog gave a file name. An empty name changes nothing. Otherwise the name becomes
// PfadInput and is previewed; when the preview could show it, Start is enabled. An output name
// that a run derived from the previous input is cleared. Returns whether the input could be
// previewed.
bool on_input_chosen(Session& session, Host& host, std::string path);

// The Save dialog gave a file name; a non-empty one becomes PfadOutput.
void on_output_chosen(Session& session, std::string path);

// The file name the Save dialog starts with: PfadInput + "_Out".
std::string output_dialog_preset(const Session& session);

}  // namespace quorvelin
