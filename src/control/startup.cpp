#include "control/startup.h"

#include <chrono>
#include <utility>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "control/host.h"
#include "control/preview.h"
#include "control/series.h"
#include "control/session.h"
#include "files/settings.h"
#include "platform/file.h"
#include "platform/path.h"

namespace quorvelin {

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNoSettings = 2;

void end_unless_ending(Session& session, Host& host) {
  if (!session.ending) end_program(session, host);
}

std::string settings_missing_message(const SettingsPlaces& places) {
  std::string text =
      "Achtung: Einstellungsdatei (Quorvelin.ini) nicht gefunden! Aktueller Pfad=\"" +
      printable_text(places.cwd) + "\"";
  if (!places.config_file.empty()) {
    text += " oder \"" + printable_text(places.config_file) + "\"";
  }
  for (const auto& file : places.shared_files) {
    text += " oder \"" + printable_text(file) + "\"";
  }
  return text;
}

// A settings file that is there but cannot be read: what it is, or the system's reason.
std::string unreadable_settings_message(const std::string& name, const FileError& error) {
  if (platform::status(name).kind == platform::FileKind::Other) {
    return "Achtung: Die Einstellungsdatei '" + printable_text(name) + "' ist keine normale Datei.";
  }
  return "Achtung: Die Einstellungsdatei '" + printable_text(name) +
         "' kann nicht gelesen werden: " + error.reason;
}

// Whether Inpfad names something to convert; when not, start-up stays interactive.
bool inpfad_is_there(const std::string& inpfad) {
  return !inpfad.empty() && platform::status(inpfad).kind != platform::FileKind::Missing;
}

bool is_folder(const std::string& path) {
  return platform::status(path).kind == platform::FileKind::Directory;
}

// Reports a missing or unreadable settings file, waits 20 seconds and ends the program.
StartMode without_settings(Session& session, Host& host, std::string message) {
  session.w.Meldung = std::move(message);
  host.paint_status();
  session.exit_status = kExitNoSettings;
  warten(session, host, 20);
  end_unless_ending(session, host);
  return StartMode::MissingSettings;
}

// The options' start-up values: the settings file's where it gives one, else the built-in ones.
// The ones the file gives are the user's. A checked FixeLaenge or Kuerzen enables its value
// field.
void set_option_defaults(WindowState& w, const Settings& s) {
  w.set_options(s.options, s.reclen_text, s.groesse_zeilen_text);
  w.user_set = s.named;
  w.detected = {};
  w.Reclen_enabled = w.options.FixeLaenge;
  w.GroesseZeilen_enabled = w.options.Kuerzen;
}

// The left view after a failed batch call: the files not converted, a line each ("path:
// why"), and what becomes of the window.
std::string failures_text(const std::vector<std::string>& failures, std::string_view note) {
  std::string text(kFailuresHeading);
  for (const std::string& line : failures) text += "\n" + line;
  return text + "\n\n" + std::string(note);
}

// A batch call's result stays on the screen for a while, the status line counting down, and
// the program ends: kResultShown after success; after a failure kFailureShown, the left view
// listing the files not converted, unless a click or a key in the window stops the countdown,
// which keeps the window until the user closes it. Where nobody can see the window the program
// ends at once.
StartMode end_batch(Session& session, Host& host, const std::vector<std::string>& failures) {
  WindowState& w = session.w;
  if (host.unattended() || session.ending) {
    end_unless_ending(session, host);
    return StartMode::Batch;
  }
  const bool failed = session.exit_status != kExitConverted;
  if (failed) {
    w.Inputtext = failures_text(failures, kWindowClosesNote);
    w.Outputtext.clear();
    w.Infilename.clear();
    host.paint_window();
  }
  const std::string result = w.Meldung;
  const std::chrono::seconds shown = failed ? kFailureShown : kResultShown;
  session.countdown = true;
  session.countdown_stopped = false;
  const auto start = host.now();
  std::chrono::seconds left_shown{-1};
  while (!session.ending && !(failed && session.countdown_stopped)) {
    const auto passed = host.now() - start;
    if (passed >= shown) break;
    const auto left = std::chrono::ceil<std::chrono::seconds>(shown - passed);
    if (left != left_shown) {
      left_shown = left;
      w.Meldung = countdown_status(result, left, failed);
      host.paint_status();
    }
    host.yield();
  }
  session.countdown = false;
  w.Meldung = result;
  if (!session.ending) host.paint_status();
  if (failed && session.countdown_stopped && !session.ending) {
    w.Inputtext = failures_text(failures, kWindowStaysNote);
    host.paint_window();
    // The caller learns the result now, while the window may be used on.
    if (session.output_lines.empty()) {
      session.output_lines.push_back(result);
      host.report_line(result);
    }
    return StartMode::Batch;
  }
  end_unless_ending(session, host);
  return StartMode::Batch;
}

// Preview and run PfadInput, show the result and end the program.
StartMode batch(Session& session, Host& host, const RunPacing& pacing) {
  // Anything short of a complete conversion, also the program ending midway, reports failure.
  session.exit_status = kExitFailed;
  if (vorschau(session, host).ok() && !session.ending) {
    if (converted_completely(run_conversion(session, host, pacing))) {
      session.exit_status = kExitConverted;
    }
  }
  return end_batch(session, host, {printable_text(session.w.PfadInput) + ": " + session.w.Meldung});
}

// Converts several files, or the files of a folder, one after another; one line per file for
// standard output; shows the summary once and ends the program.
StartMode batch_series(Session& session, Host& host, const std::vector<std::string>& paths,
                       const RunPacing& pacing) {
  WindowState& w = session.w;
  session.exit_status = kExitFailed;
  const std::vector<std::string> files =
      files_of(paths, OwnFiles(session.settings, session.locale));
  std::vector<std::string> failures;
  if (files.empty()) {
    w.Meldung = std::string(kNoFilesFound);
    session.output_lines.push_back(w.Meldung);
    host.report_line(w.Meldung);
    for (const std::string& path : paths)
      failures.push_back(printable_text(path) + ": " + w.Meldung);
  } else {
    show_inputs(w, files);
    w.Meldung = "Dateien: " + files_text(files.size());
    host.paint_window();
    const std::vector<FileResult> results =
        convert_series(session, host, files, true, pacing, [&](const FileResult& r) {
          session.output_lines.push_back(printable_text(r.path) + ": " + r.message);
          host.report_line(session.output_lines.back());
        });
    w.Meldung = series_summary(results);
    w.Meldung_details = series_details(results, w);
    if (!session.ending) host.paint_status();
    if (all_converted(results)) session.exit_status = kExitConverted;
    for (const FileResult& r : results) {
      if (!r.started || !converted_completely(r.outcome))
        failures.push_back(printable_text(r.path) + ": " + r.message);
    }
  }
  return end_batch(session, host, failures);
}

}  // namespace

std::vector<std::string> batch_paths(const std::vector<std::string>& args) {
  const std::string joined = command_line_path(args);
  if (joined.empty()) return {};  // as without arguments
  // One path, also one with blanks passed unquoted, is taken whole as before. A joined text that
  // names nothing that is there, also one the system cannot even look up (too long for a name),
  // stands for several paths.
  const platform::FileKind joined_kind = platform::status(joined).kind;
  if (args.size() == 1 ||
      (joined_kind != platform::FileKind::Missing && joined_kind != platform::FileKind::Unknown)) {
    return {joined};
  }
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    if (!arg.empty()) paths.push_back(arg);
  }
  if (paths.size() == 1) return paths;
  return paths.empty() ? std::vector<std::string>{joined} : paths;
}

std::string countdown_status(const std::string& result, std::chrono::seconds left, bool failed) {
  const std::string countdown = "Ende in " + std::to_string(left.count()) + " s";
  return failed ? countdown + " – " + result : result + " – " + countdown;
}

std::string command_line_path(const std::vector<std::string>& args) {
  std::string text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ' ';
    text += args[i];
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

void warten(Session& session, Host& host, double seconds) {
  // The waits are there for a person to read the window; where nobody can see it the result is
  // on standard output and in the exit status.
  if (host.unattended()) return;
  if (!(seconds >= 1)) seconds = 3;  // also for a value that is no number
  const auto start = host.now();
  const std::chrono::duration<double> wait(seconds);
  while (!session.ending && host.now() - start < wait) host.yield();
}

std::string command_line_path(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return command_line_path(args);
}

bool is_batch_call(std::string_view command_line, const SettingsPlaces& places) {
  if (!command_line.empty()) return true;
  const std::string settings_path =
      find_settings_file(places.cwd, places.config_file, places.shared_files);
  if (settings_path.empty()) return false;
  const auto settings = read_settings_file(settings_path);
  const auto* read = std::get_if<Settings>(&settings);
  return read != nullptr && inpfad_is_there(read->Inpfad);
}

StartMode start_up(Session& session, Host& host, std::string_view command_line,
                   const SettingsPlaces& places, const RunPacing& pacing) {
  std::vector<std::string> paths;
  if (!command_line.empty()) paths.emplace_back(command_line);
  return start_up(session, host, paths, places, pacing);
}

StartMode start_up(Session& session, Host& host, const std::vector<std::string>& paths,
                   const SettingsPlaces& places, const RunPacing& pacing) {
  WindowState& w = session.w;
  session.abbruch = false;

  host.paint_window();
  host.yield();
  if (session.ending) return StartMode::Interactive;
  host.paint_window();

  const std::string settings_path =
      find_settings_file(places.cwd, places.config_file, places.shared_files);
  if (settings_path.empty()) {
    return without_settings(session, host, settings_missing_message(places));
  }
  auto settings = read_settings_file(settings_path);
  if (auto* error = std::get_if<FileError>(&settings)) {
    return without_settings(session, host, unreadable_settings_message(settings_path, *error));
  }
  session.settings = std::get<Settings>(std::move(settings));
  // A key given twice is no error, but the line that is ignored may be the one the user edited.
  const std::string notice = repeated_keys_notice(settings_path, session.settings);
  if (!notice.empty() && (!paths.empty() || inpfad_is_there(session.settings.Inpfad))) {
    host.report_note(notice);
  }

  set_option_defaults(w, session.settings);

  if (paths.size() > 1 || (paths.size() == 1 && is_folder(paths.front()))) {
    return batch_series(session, host, paths, pacing);
  }
  if (paths.size() == 1) {
    w.PfadInput = paths.front();
    w.Inputtext = w.PfadInput;
    w.Meldung = "Datei: '" + printable_text(w.PfadInput) + "'";
    host.paint_window();
    return batch(session, host, pacing);
  }

  w.PfadInput = session.settings.Inpfad;
  if (w.PfadInput.empty()) {
    w.Meldung = "Es wurde keine Eingabedatei angegeben, bitte eine Datei wählen...";
  } else if (is_folder(w.PfadInput)) {
    return batch_series(session, host, {w.PfadInput}, pacing);
  } else if (inpfad_is_there(w.PfadInput)) {
    // Anything that is there goes to the preview, which reports what keeps it from reading.
    return batch(session, host, pacing);
  } else {
    w.Meldung = input_not_found_message(w.PfadInput);
  }
  if (!notice.empty()) w.Meldung = notice + " " + w.Meldung;
  w.ProgressBar1 = 0.0F;

  host.yield();
  if (!session.ending) host.paint_window();
  return StartMode::Interactive;
}

}  // namespace quorvelin
