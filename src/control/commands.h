#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "control/conversion.h"
#include "control/option_fields.h"

namespace quorvelin {

struct Session;
class Host;

// The filter list of both file dialogs: pairs of description and pattern, separated by "|".
inline constexpr std::string_view kDialogFilter =
    "Alle Dateien (*.*)|*.*|Text-Dateien (*.txt)|*.txt|"
    "Stapelverarbeitungsdateien (*.bat)|*.bat";

// The user changed an option (a check box, or the text of Reclen or GroesseZeilen). While no
// run is in progress, the converted view shows the kept preview sample converted with the
// options as they now stand. Nothing else changes: no detection, no file is touched, and the
// status line and the conversion counters stay as they are.
void on_option_changed(Session& session);

// Timer1, once a second: during a run, repaints the status line (a cancel the user asked for is
// completed by the run right after the yield that brought the tick); otherwise does nothing.
void on_timer_tick(Session& session, Host& host);

// Ende ignores clicks for this long after a click that asked a run to cancel, so that the second
// click of a double click on Abbrechen does not end the program.
inline constexpr std::chrono::milliseconds kCancelGuard{500};

// Ende ignores clicks for this long after a run ended, so that a click meant for Abbrechen that
// arrives as the run finishes does not end the program and take the result off the screen.
inline constexpr std::chrono::milliseconds kRunEndGuard{1000};

// Ende: during a run it asks the run to cancel; otherwise it ends the program, unless a cancel
// was asked for less than kCancelGuard ago or a run ended less than kRunEndGuard ago.
void on_ende_click(Session& session, Host& host);

// The question when the window is closed during a run.
inline constexpr std::string_view kEndDuringRunQuestion =
    "Die Konvertierung läuft noch. Abbrechen und beenden?";

// The user closes the window. Without a run in progress the program ends. During a run the host
// asks kEndDuringRunQuestion: Yes cancels the run as Ende does and ends the program once the run
// has stopped; No changes nothing. Returns whether the window may close now.
bool on_close_requested(Session& session, Host& host);

// The Open dialog gave a file name. An empty name changes nothing. Otherwise the name becomes
// PfadInput and is previewed; when the preview could show it, Start is enabled and the output's
// length and the progress bar are cleared. An output name that a run derived from the previous
// input is cleared. Returns whether the input could be previewed.
bool on_input_chosen(Session& session, Host& host, std::string path);

// The Open dialog, or a drop, gave several paths (files or folders). A folder stands for the
// files directly in it (as for a batch call). One file is taken as on_input_chosen takes it.
// Several become the inputs of the next run: PfadInput says how many ("12 Dateien"), the
// previews and the option detection show the first file, each file will get its derived output
// name, so Outputfile is disabled (its tooltip says why). Returns whether Start was enabled.
bool on_inputs_chosen(Session& session, Host& host, const std::vector<std::string>& paths);

// The status line when a drop holds something that is no file or folder of this computer.
inline constexpr std::string_view kLocalFilesNeeded =
    "Bitte nur Dateien oder Ordner dieses Computers auf das Fenster ziehen.";

// Outputfile's tooltip while several inputs are chosen.
inline constexpr std::string_view kOwnOutputEach =
    "Bei mehreren Eingabedateien wird jede in ihre eigene Ausgabedatei (Name_Out) umgewandelt.";

// Whether the window takes dropped files now: only while the input can be chosen and no run is
// in progress.
bool drops_taken(const Session& session);

// Files were dropped onto the window: the local paths among them, and whether anything else (a
// link to a file elsewhere) came with them. The local files and folders are taken as the Open
// dialog's choice would be; anything else only says in the status line what can be dropped.
// Does nothing while drops are not taken.
void on_files_dropped(Session& session, Host& host, const std::vector<std::string>& local_paths,
                      bool other_items);

// Start: converts the chosen input, or the chosen inputs one after another, and with several
// sums up in the status line, its tooltip listing every file's result.
void start_conversion(Session& session, Host& host, const RunPacing& pacing = {});

// The Save dialog gave a file name; a non-empty one becomes PfadOutput.
void on_output_chosen(Session& session, std::string path);

// The file name the Save dialog starts with: the default output name beside PfadInput (empty
// without an input).
std::string output_dialog_preset(const Session& session);

}  // namespace quorvelin
