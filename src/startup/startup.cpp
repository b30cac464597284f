/*
 * Drives start-up: shows the window, requires the settings file in the given folder, resets the
 * options, then picks batch or interactive use. A path on the command line, or else an existing
 * Inpfad from the settings, goes to batch, which previews, converts, waits and ends the program;
 * otherwise the window waits for the user. Each branch that ends the program sets
 * session.exit_status first and goes through end_unless_ending, which skips end_program when the
 * program is already ending. warten keeps the event loop turning while it waits.
 */
#include "startup/startup.h"

#include <chrono>
#include <utility>
#include <variant>

#include "engine/host.h"
#include "engine/session.h"
#include "files/settings.h"
#include "platform/file.h"
#include "platform/path.h"
#include "startup/preview.h"

namespace quorvelin {

namespace {

namespace fs = std::filesystem;

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNoSettings = 2;

void end_unless_ending(Session& session, Host& host) {
  if (!session.ending) end_program(session, host);
}

std::string settings_missing_message(const fs::path& cwd) {
  return "Achtung: Einstellungsdatei (Quorvelin.ini) nicht gefunden! Aktueller Pfad=\"" +
         platform::utf8_from_path(cwd) + "\"";
}

// Reports a missing or unreadable settings file, waits 20 seconds and ends the program.
StartMode without_settings(Session& session, Host& host, std::string message) {
  session.w.Meldung = std::move(message);
  // Painted at once so the message shows during the 20-second wait.
  host.paint_status();
  session.exit_status = kExitNoSettings;
  warten(session, host, 20);
  end_unless_ending(session, host);
  return StartMode::MissingSettings;
}

// Every option is set here on each start; none of them comes from the settings file.
void set_option_defaults(WindowState& w) {
  w.Zeilenvorschuebe = true;
  w.Kuerzen = false;
  w.GroesseZeilen.clear();
  w.GroesseZeilen_enabled = false;
  w.Warnbigfile = true;
  w.FixeLaenge = false;
  w.Reclen = "128";
  w.Reclen_enabled = false;
  w.FileMakerCR = false;
  w.FileMakerWdh = false;
}

// Preview and run PfadInput, wait three seconds and end the program.
StartMode batch(Session& session, Host& host, const RunPacing& pacing) {
  // Anything short of a complete conversion, also the program ending midway, reports failure.
  session.exit_status = kExitFailed;
  // The run is skipped when the preview fails or the program began ending during it, and the
  // status stays kExitFailed.
  if (vorschau(session, host).ok() && !session.ending) {
    if (run_conversion(session, host, pacing) == RunOutcome::Finished) {
      session.exit_status = kExitConverted;
    }
  }
  warten(session, host, 3);
  end_unless_ending(session, host);
  return StartMode::Batch;
}

}  // namespace

void warten(Session& session, Host& host, double seconds) {
  if (!(seconds >= 1)) seconds = 3;  // also for a value that is no number
  const auto start = host.now();
  const std::chrono::duration<double> wait(seconds);
  while (!session.ending && host.now() - start < wait) host.yield();
}

// Split arguments are rejoined, e.g. My and file.txt give "My file.txt". Quotes are removed only
// when they open and close the whole text, so "\"a\" b" keeps them and "\"\"" becomes empty.
std::string command_line_path(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

StartMode start_up(Session& session, Host& host, std::string_view command_line, const fs::path& cwd,
                   const RunPacing& pacing) {
  WindowState& w = session.w;
  session.abbruch = false;

  // A close during the event loop's turn ends start-up before the settings are read.
  host.paint_window();
  host.yield();
  if (session.ending) return StartMode::Interactive;
  host.paint_window();

  // Only cwd is searched. A missing file and an unreadable one both go to without_settings; for
  // the unreadable one the reason is appended.
  const fs::path settings_path = cwd / platform::path_from_utf8(kSettingsFileName);
  if (platform::status(platform::utf8_from_path(settings_path)).kind ==
      platform::FileKind::Missing) {
    return without_settings(session, host, settings_missing_message(cwd));
  }
  auto settings = read_settings_file(settings_path);
  if (auto* error = std::get_if<FileError>(&settings)) {
    return without_settings(session, host,
                            settings_missing_message(cwd) + " (" + error->reason + ")");
  }
  session.settings = std::get<Settings>(std::move(settings));

  set_option_defaults(w);

  // A command-line path takes precedence over Inpfad and goes straight to batch, whose preview
  // reports anything that keeps it from reading the file.
  if (!command_line.empty()) {
    w.PfadInput = std::string(command_line);
    w.Inputtext = w.PfadInput;
    w.Meldung = "Datei: '" + w.PfadInput + "'";
    host.paint_window();
    return batch(session, host, pacing);
  }

  // Inpfad is run only when something exists at that path; when Inpfad is empty or nothing is
  // there, the program stays interactive with a message.
  w.PfadInput = session.settings.Inpfad;
  if (w.PfadInput.empty()) {
    w.Meldung = "Es wurde keine Eingabedatei angegeben, bitte eine Datei wählen...";
  } else if (platform::status(w.PfadInput).kind != platform::FileKind::Missing) {
    // Anything that is there goes to the preview, which reports what keeps it from reading.
    return batch(session, host, pacing);
  } else {
    w.Meldung = input_not_found_message(w.PfadInput);
  }
  w.ProgressBar1 = 0.0F;

  host.yield();
  if (!session.ending) host.paint_window();
  return StartMode::Interactive;
}

}  // namespace quorvelin
