#include "control/conversion.h"

#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "control/host.h"
#include "control/session.h"
#include "engine/run_messages.h"
#include "engine/texts.h"
#include "files/naming.h"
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

// A backup name starting with "~/" (on Windows also "~\\") counts from the user's home folder,
// so that one settings file for every user of a machine sends each one's backups home; on
// Windows "~\\Documents\\" is the user's Documents folder, also when it is redirected. Returns
// the folder below which the run may make missing folders, or empty when the name is no such
// name or the folder is not known.
std::string put_at_home(std::string& backup) {
  if (backup.empty() || backup[0] != '~') return {};
#ifdef _WIN32
  PlacedName placed =
      place_at_home(backup, platform::home_directory(), platform::documents_directory(), true);
#else
  PlacedName placed = place_at_home(backup, platform::home_directory(), {}, false);
#endif
  backup = std::move(placed.path);
  return std::move(placed.base);
}

// The run as the window shows it: messages, lengths and progress go into the window state, the
// user's events are processed at every tick, and the options are the window's as they stand.
class WindowObserver final : public RunObserver {
 public:
  WindowObserver(Session& session, Host& host) : session_(session), host_(host) {}

  void message(std::string_view text) override {
    session_.w.Meldung = std::string(text);
    host_.paint_status();
  }
  void input_length(std::uint64_t bytes) override { session_.w.LaengeInput = length_text(bytes); }
  void running(bool running) override {
    if (running) {
      started = true;
      session_.conv = ConvertState{};
      session_.abbruch = false;
      lauf(session_, host_);
    } else {
      fertig(session_, host_);
    }
  }
  void progress(double percent, std::uint64_t output_bytes, const ConvertState& state) override {
    session_.w.ProgressBar1 = static_cast<float>(percent);
    session_.w.LaengeOutput = length_text(output_bytes);
    session_.conv = state;
  }
  void output_length(std::optional<std::uint64_t> bytes) override {
    session_.w.LaengeOutput = bytes ? length_text(*bytes) : "";
  }
  bool confirm_big_file() override { return host_.confirm_big_file(); }
  bool ending() override { return session_.ending; }
  std::chrono::steady_clock::time_point now() override { return host_.now(); }
  void tick(Options& options) override {
    host_.yield();
    // A request to end the program (a signal) cancels the run as Abbrechen does.
    if (const int request = platform::termination_request();
        request != 0 && session_.end_request == 0) {
      session_.end_request = request;
      session_.abbruch = true;
    }
    // The timer may have completed a cancel already, or the program be ending.
    if (session_.abbruch && run_holds_files(session_)) (void)abort_handling(session_, host_);
    options = session_.w.options;
  }

  bool started = false;  // the run created its files and began converting

 private:
  Session& session_;
  Host& host_;
};

}  // namespace

void lauf(Session& session, Host& host) {
  show_run_state(session, host, true);
}

void fertig(Session& session, Host& host) {
  show_run_state(session, host, false);
}

bool run_holds_files(const Session& session) {
  return session.run != nullptr && session.run->holds_files();
}

RunOutcome abort_handling(Session& session, Host& host) {
  if (!run_holds_files(session)) return RunOutcome::Aborted;
  session.conv = session.run->state();
  const RunOutcome outcome = session.run->cancel();
  session.abbruch = false;
  if (outcome == RunOutcome::Aborted && session.end_after_cancel) {
    end_program(session, host);
    return RunOutcome::Ended;
  }
  return outcome;
}

void session_ending(Session& session, Host& host) {
  if (!run_holds_files(session)) return;
  session.end_request = platform::session_end_request();
  (void)abort_handling(session, host);
}

bool asks_big_file(const Session& session, std::uint64_t length) {
  return asks_big_file(session.w.options, length);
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

  RunRequest request;
  request.input = w.PfadInput;
  request.output = w.PfadOutput;
  request.backup = extras.backup_path;
  if (request.backup.empty()) {
    const std::tm date_time = host.local_time();
    const std::tm time_time = host.local_time();
    request.backup = make_backup_name(session.settings, w.PfadOutput, date_time, time_time,
                                      session.locale, w.PfadInput);
    request.backup_home = put_at_home(request.backup);
  }
  request.options = w.options;
  request.reclen_text = w.reclen_text();
  request.groesse_zeilen_text = w.groesse_zeilen_text();
  request.pacing = pacing;
  request.ask_big_file = !extras.big_file_asked;
  request.progress_done = extras.progress_done;
  request.progress_total = extras.progress_total;
  request.status_prefix = extras.status_prefix;

  WindowObserver observer(session, host);
  ConversionRun run(std::move(request), observer);
  session.run = &run;
  session.end_request = 0;
  RunOutcome outcome = run.run();
  session.run = nullptr;
  if (observer.started) {
    session.conv = run.state();
    if (extras.report != nullptr) *extras.report = run.report();
  }
  if (outcome != RunOutcome::Refused && outcome != RunOutcome::Declined &&
      outcome != RunOutcome::Ended) {
    session.abbruch = false;
  }
  // The user asked to end the program with the cancel.
  if (outcome == RunOutcome::Aborted && session.ending) outcome = RunOutcome::Ended;
  if (session.end_request == 0) session.end_request = run.end_request();
  if (session.end_request != 0 && !session.ending) end_program(session, host);
  return outcome;
}

std::string convert(Session& session, std::string_view zeichenkette, Encoding encoding) {
  const std::uint64_t before = session.conv.ergaenzt;
  std::string result = convert_piece(session.conv, session.w.options, zeichenkette, encoding);
  if (session.conv.ergaenzt != before) session.w.Meldung = working_message(session.conv.ergaenzt);
  return result;
}

}  // namespace quorvelin
