#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "control/conversion.h"

namespace quorvelin {

struct Session;
class Host;

// How start-up left the program.
enum class StartMode {
  MissingSettings,  // no usable settings file: reported, waited for, program ended
  Interactive,      // waiting for the user
  // A file was (or was to be) converted and the program ended, or its window stays with the
  // failures shown because the user clicked or typed in it (Session::ending tells which).
  Batch,
};

// How long a batch call's result stays on the screen before the program ends: after every file
// was converted, and after a failure, when a click or a key in the window can keep it there.
inline constexpr std::chrono::seconds kResultShown{3};
inline constexpr std::chrono::seconds kFailureShown{60};

// The status line while a batch call's result counts down: after success the countdown follows
// the short result ("Fertig!  2 <CR> ergänzt. – Ende in 3 s"); after a failure it leads, as the
// summary may be longer than the line shows ("Ende in 60 s – Fehler: ...").
std::string countdown_status(const std::string& result, std::chrono::seconds left, bool failed);

// The left view after a failed batch call: this heading, a line per file not converted ("path:
// why"), and one of the notes on the window.
inline constexpr std::string_view kFailuresHeading = "Nicht umgewandelt:";
inline constexpr std::string_view kWindowClosesNote =
    "Das Fenster schliesst sich nach 60 Sekunden; ein Klick oder eine Taste im Fenster hält es "
    "offen.";
inline constexpr std::string_view kWindowStaysNote =
    "Das Fenster bleibt offen, bis Sie es schliessen.";

// Where start-up looks for the settings file.
struct SettingsPlaces {
  std::string cwd;            // the current directory, looked at first
  std::string config_file{};  // the user's configuration file; empty: none
  // Files looked at after the user's, in order: the system's configuration folders, or on
  // Windows the program's own folder.
  std::vector<std::string> shared_files{};
};

// Waits the given number of seconds (below 1 means 3) on the host's monotonic clock, yielding
// to the event loop meanwhile. Returns at once when the program is ending.
void warten(Session& session, Host& host, double seconds);

// The input path given on the command line: the arguments after the program's name joined by
// single blanks; one pair of double quotes around the whole text is removed.
std::string command_line_path(int argc, const char* const* argv);
std::string command_line_path(const std::vector<std::string>& args);

// The paths a batch call converts: one argument, or several that joined by blanks name
// something that is there (a path with blanks passed unquoted), are one path, as
// command_line_path gives it; otherwise (nothing of that name, or a name the system cannot look
// up, such as one too long) every non-empty argument is a path of its own. No paths when that
// text is empty.
std::vector<std::string> batch_paths(const std::vector<std::string>& args);

// Shows the window, finds and reads the settings file, sets the options to their start-up values
// and either converts the file named by the command line (or else by Inpfad) and ends the
// program, or leaves the program waiting for the user. session.exit_status tells batch callers
// the outcome: 0 when the file was converted completely, 2 without a settings file, 1 otherwise.
// A batch call's result stays on the screen, the status line counting down: kResultShown after
// success, kFailureShown after a failure with the files not converted in the left view; a click
// or a key in the window then stops the countdown and the window stays (exit status 1 still).
// Keys that several lines of the settings file set are noted: in the status line of an
// interactive start, before its message; on the host's report_note for a batch call.
StartMode start_up(Session& session, Host& host, std::string_view command_line,
                   const SettingsPlaces& places, const RunPacing& pacing = {});

// start_up for the paths of batch_paths: several paths, or one naming a folder (also as Inpfad),
// convert every file in turn (the files of a folder: those directly in it, in name order,
// without hidden files and this program's own outputs and temporaries), write one line per file
// with its path and result to session.output_lines and, as soon as it is known, to the host's
// report_line, and end with status 0 only when every file
// was converted completely. The wait after the run, and the one without a settings file, are
// skipped where nobody can see the window.
StartMode start_up(Session& session, Host& host, const std::vector<std::string>& paths,
                   const SettingsPlaces& places, const RunPacing& pacing = {});

// Whether start-up will convert a file and end by itself: the command line names one, or else
// the settings file's Inpfad names something that is there.
bool is_batch_call(std::string_view command_line, const SettingsPlaces& places);

// Told on standard error when the window cannot be shown for want of a display.
inline constexpr std::string_view kNoDisplayMessage =
    "Quorvelin: Keine grafische Anzeige gefunden (DISPLAY, WAYLAND_DISPLAY und QT_QPA_PLATFORM "
    "sind nicht gesetzt), das Fenster kann nicht geöffnet werden. Ohne Anzeige wandelt Quorvelin "
    "eine Datei um, die auf der Befehlszeile oder mit Inpfad in quorvelin.ini angegeben ist.";

}  // namespace quorvelin
