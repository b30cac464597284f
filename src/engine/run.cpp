#include "engine/run.h"

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/convert.h"
#include "engine/host.h"
#include "engine/run_files.h"
#include "engine/run_loop.h"
#include "engine/run_messages.h"
#include "engine/session.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/system.h"

namespace quorvelin {

namespace {

// The buttons while a run is in progress or idle. Ende stays the default button once a run began.
void show_run_state(Session& session, Host& host, bool running) {
  session.running = running;
  WindowState& w = session.w;
  w.Start_enabled = !running;
  w.Inputfile_enabled = !running;
  // Several inputs each get their derived output name: no output is chosen for them.
  w.Outputfile_enabled = !running && session.inputs.size() < 2;
  w.Ende_caption = running ? kEndeRunning : kEndeIdle;
  if (running) w.Ende_default = true;
  host.paint_window();
}

}  // namespace

void lauf(Session& session, Host& host) {
  show_run_state(session, host, true);
}

void fertig(Session& session, Host& host) {
  show_run_state(session, host, false);
}

namespace {

constexpr std::uint64_t kBigFile = 10000;
constexpr double kBigFileLineLimit = 100.0;

// A backup name starting with "~/" (on Windows also "~\\") counts from the user's home folder,
// so that one settings file for every user of a machine sends each one's backups home. Returns
// the home folder, or empty when the name is no such name or the environment names no home.
std::string put_at_home(std::string& backup) {
#ifdef _WIN32
  const bool at_home =
      backup.size() >= 2 && backup[0] == '~' && (backup[1] == '/' || backup[1] == '\\');
#else
  const bool at_home = backup.size() >= 2 && backup[0] == '~' && backup[1] == '/';
#endif
  if (!at_home) return {};
  std::string home = platform::home_directory();
  if (home.empty()) return {};
  backup = home + backup.substr(1);
  return home;
}

// Creates the folders between the home folder and a backup there that are missing.
std::optional<FileError> make_folders_below(const std::string& home, const std::string& backup) {
  std::vector<std::string> missing;
  for (auto folder = platform::path_from_utf8(backup).parent_path();;
       folder = folder.parent_path()) {
    std::string text = platform::utf8_from_path(folder);
    if (text.size() <= home.size() || platform::status(text).kind != platform::FileKind::Missing)
      break;
    missing.push_back(std::move(text));
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (auto error = platform::create_directory(*it)) return error;
  }
  return std::nullopt;
}

// Creates the temporary files and converts the input into them, from lauf to the run's end.
// Both files are written under temporary names and take their final names when the run ends
// with its files kept. A name another run is writing: the output is refused, the backup takes
// the next free name. report is set once the conversion has begun.
RunOutcome write_files(Session& session, Host& host, const RunPacing& pacing,
                       const RunExtras& extras, std::unique_ptr<RunFiles> files,
                       std::uint64_t length, std::string_view bom, std::string_view head,
                       Encoding encoding, std::string backup, std::optional<RunReport>& report) {
  WindowState& w = session.w;
  bool busy = false;
  if (auto err = files->output.create(WhenBusy::Refuse, busy)) {
    return fail(session, host, std::move(files), write_failure(session, *err), false);
  }
  if (busy) {
    files->discard();
    return refuse(session, host, busy_message(w.PfadOutput));
  }
  if (auto err = files->backup.create(WhenBusy::NextFreeName, busy)) {
    return fail(session, host, std::move(files), write_failure(session, *err), false);
  }
  backup = files->backup.name();

  session.conv.ergaenzt = 0;
  session.conv.letztes = kNoChar;
  session.abbruch = false;
  w.Meldung = extras.status_prefix + "Arbeite... ";
  host.paint_status();
  lauf(session, host);
  session.run_files = std::move(files);
  std::uint64_t lines = 0;
  const RunOutcome outcome =
      run_lines(session, host, pacing, extras, encoding, length, bom, head, lines);
  report = RunReport{lines, length, std::move(backup), encoding};
  return outcome;
}

}  // namespace

RunOutcome abort_handling(Session& session, Host& host) {
  if (!session.run_files) return RunOutcome::Aborted;
  auto files = std::move(session.run_files);
  WindowState& w = session.w;
  if (!w.Kuerzen) {
    files->discard();
  } else if (files->input_changed()) {
    const std::string input = files->input.path();
    return fail(session, host, std::move(files), changed_input_message(input), true);
  } else if (auto err = files->keep()) {
    // Kept files must be complete up to the point of the cancel.
    return fail(session, host, std::move(files), write_failure(session, *err), true);
  }
  // The length of what is now under the output's name: the kept part, an earlier file, or none.
  const platform::FileStatus output = platform::status(w.PfadOutput);
  w.LaengeOutput = output.kind == platform::FileKind::Regular ? length_text(output.size) : "";
  w.Meldung = count_text(session.conv.ergaenzt) + " <CR> ergänzt";
  w.Meldung += "; Ausführung wurde abgebrochen!";
  host.paint_status();
  session.abbruch = false;
  fertig(session, host);
  if (session.end_after_cancel) {
    end_program(session, host);
    return RunOutcome::Ended;
  }
  return RunOutcome::Aborted;
}

void session_ending(Session& session, Host& host) {
  if (!session.run_files) return;
  session.end_request = platform::session_end_request();
  (void)abort_handling(session, host);
}

bool asks_big_file(const Session& session, std::uint64_t length) {
  const WindowState& w = session.w;
  return w.Warnbigfile && length > kBigFile &&
         (!w.Kuerzen ||
          static_cast<double>(positive_whole_number(w.GroesseZeilen)) < kBigFileLineLimit);
}

RunOutcome run_conversion(Session& session, Host& host, const RunPacing& pacing,
                          const RunExtras& extras) {
  WindowState& w = session.w;
  if (w.PfadInput.empty() && w.PfadOutput.empty()) {
    w.Meldung = "Es wurden keine Dateien gewählt!";
    host.paint_status();
    return RunOutcome::NoFiles;
  }
  w.Meldung_details.clear();
  w.Meldung = extras.status_prefix + "Eingabedatei: " + in_quotes(w.PfadInput);
  host.paint_status();
  if (w.PfadOutput.empty()) {
    w.PfadOutput = default_output_name(w.PfadInput);
    w.PfadOutput_derived = true;
  }

  // A device or a pipe is no file to convert; opening one may already do something.
  if (platform::status(w.PfadInput).kind == platform::FileKind::Other) {
    return refuse(session, host,
                  "Die Eingabedatei " + in_quotes(w.PfadInput) + " ist keine normale Datei.");
  }
  auto files = std::make_unique<RunFiles>();
  if (auto err = files->input.open(w.PfadInput)) {
    return fail(session, host, std::move(files), read_failure(*err), false);
  }
  std::string backup = extras.backup_path;
  std::string home;
  if (backup.empty()) {
    const std::tm date_time = host.local_time();
    const std::tm time_time = host.local_time();
    backup = make_backup_name(session.settings, w.PfadOutput, date_time, time_time, session.locale,
                              w.PfadInput);
    home = put_at_home(backup);
  }
  if (auto message = refusal(session, backup)) return refuse(session, host, std::move(*message));
  if (auto err = files->output.prepare(w.PfadOutput)) {
    return fail(session, host, std::move(files), write_failure(session, *err), false);
  }
  if (!home.empty()) {
    if (auto err = make_folders_below(home, backup)) {
      return fail(session, host, std::move(files),
                  "Fehler: Der Ordner " + in_quotes(err->path) +
                      " für die Sicherungsdatei kann nicht angelegt werden: " + err->reason,
                  false);
    }
  }
  if (auto err = files->backup.prepare(backup)) {
    return fail(session, host, std::move(files), write_failure(session, *err), false);
  }
  // A left-over temporary file is removed before the run writes; it must not be the input.
  if (platform::same_file(files->output.temporary(), w.PfadInput) ||
      platform::same_file(files->backup.temporary(), w.PfadInput)) {
    return refuse(session, host,
                  "Die Eingabedatei " + in_quotes(w.PfadInput) +
                      " ist eine unfertige Ausgabe- oder Sicherungsdatei.");
  }

  std::uint64_t length = 0;
  if (auto err = files->input.size(length)) {
    return fail(session, host, std::move(files), read_failure(*err), false);
  }
  if (auto err = files->input.stamp(files->input_stamp)) {
    return fail(session, host, std::move(files), read_failure(*err), false);
  }
  w.LaengeInput = length_text(length);
  // The first bytes decide the encoding; those of a byte order mark are not part of the text.
  char head_bytes[kEncodingSampleSize];
  std::size_t head_size = 0;
  for (std::size_t got = 1; got != 0 && head_size < sizeof head_bytes;) {
    if (auto err = files->input.read(head_bytes + head_size, sizeof head_bytes - head_size, got)) {
      return fail(session, host, std::move(files), read_failure(*err), false);
    }
    head_size += got;
  }
  std::string_view head(head_bytes, head_size);
  const Encoding encoding = encoding_of(head, head_size < length);
  const std::string_view bom = head.substr(0, bom_size(encoding, head));
  head.remove_prefix(bom.size());

  // Asked before any file is deleted, created or opened for writing.
  if (!extras.big_file_asked && asks_big_file(session, length)) {
    const bool yes = host.confirm_big_file();
    if (!yes || session.ending) {
      files->discard();
      if (session.ending) return RunOutcome::Ended;
      w.Meldung = std::string(kDeclinedMessage);
      host.paint_status();
      return RunOutcome::Declined;
    }
  }

  // From the creation of the temporary files to the end of the run, a signal to end the
  // program cancels the run first; afterwards the program ends as the signal ends it.
  session.end_request = 0;
  std::optional<RunReport> report;
  RunOutcome outcome = RunOutcome::Failed;
  {
    const platform::TerminationGuard guard;
    outcome = write_files(session, host, pacing, extras, std::move(files), length, bom, head,
                          encoding, backup, report);
    if (session.end_request == 0) session.end_request = platform::termination_request();
  }
  if (report && extras.report != nullptr) *extras.report = *report;
  if (session.end_request != 0 && !session.ending) end_program(session, host);
  return outcome;
}

}  // namespace quorvelin
