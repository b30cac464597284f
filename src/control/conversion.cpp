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

// "Datei 3 von 12: liste.txt – ", before the status lines of one file of a series.
std::string status_prefix(const SeriesPlace& place, const std::string& input) {
  return "Datei " + std::to_string(place.index + 1) + " von " + std::to_string(place.count) + ": " +
         displayed_file_name(input) + " – ";
}

// The run as the window shows it: messages, lengths and progress go into the window state, the
// user's events are processed at every tick, and the run follows what they asked for: a cancel,
// the program's end, the options as the window holds them.
class WindowObserver final : public RunObserver {
 public:
  WindowObserver(Session& session, Host& host) : session_(session), host_(host) {}

  void message(std::string_view text) override {
    last_message.assign(text);
    session_.w.Meldung = last_message;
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
  TickAnswer tick() override {
    host_.yield();
    // A request to end the program (a signal) cancels the run as Abbrechen does.
    if (const int request = platform::termination_request();
        request != 0 && session_.end_request == 0) {
      session_.end_request = request;
      session_.abbruch = true;
    }
    TickAnswer answer;
    if (session_.ending) {
      answer.command = RunCommand::End;
    } else if (session_.abbruch) {
      answer.command = RunCommand::Cancel;
    }
    answer.options = session_.w.options;
    return answer;
  }

  std::string last_message;  // the status line as the run left it
  bool started = false;      // the run created its files and began converting

 private:
  Session& session_;
  Host& host_;
};

}  // namespace

void lauf(Session& session, Host& host) {
  show_run_state(session, host, true);
}

void fertig(Session& session, Host& host) {
  session.run_ended_at = host.now();
  show_run_state(session, host, false);
}

void session_ending(Session& session) {
  if (!run_in_progress(session)) return;
  session.end_request = platform::session_end_request();
  session.abbruch = true;
}

bool asks_big_file(const Session& session, std::uint64_t length) {
  return asks_big_file(session.w.options, length);
}

RunRequest request_for(const Session& session, Host& host, const std::string& input,
                       const RunPacing& pacing, const SeriesPlace* series) {
  const WindowState& w = session.w;
  RunRequest request;
  request.input = input;
  // A file of a series gets its own output name; a single input the one chosen, if any.
  request.output =
      series == nullptr && !w.PfadOutput.empty() ? w.PfadOutput : default_output_name(input);
  // One reading of the clock for both stamps: two could join one day's date to the next day's
  // time across midnight.
  const std::tm now = host.local_time();
  request.backup =
      make_backup_name(session.settings, request.output, now, now, session.locale, input);
  request.backup_home = put_at_home(request.backup);
  // The options every file runs with, decided here alone.
  request.options = w.options;
  request.reclen_text = w.reclen_text();
  request.groesse_zeilen_text = w.groesse_zeilen_text();
  request.pacing = pacing;
  if (series != nullptr) {
    request.ask_big_file = false;
    request.progress_done = series->bytes_before;
    request.progress_total = series->bytes_total;
    request.status_prefix = status_prefix(*series, input);
  }
  return request;
}

RunResult run_request(Session& session, Host& host, RunRequest request) {
  WindowObserver observer(session, host);
  session.w.Meldung_details.clear();
  observer.message(request.status_prefix + "Eingabedatei: " + in_quotes(request.input));
  ConversionRun run(std::move(request), observer);
  session.end_request = 0;
  RunResult result;
  result.outcome = run.run();
  if (observer.started) {
    session.conv = run.state();
    result.ergaenzt = run.state().ergaenzt;
    result.report = run.report();
  }
  if (result.outcome != RunOutcome::Refused && result.outcome != RunOutcome::Declined &&
      result.outcome != RunOutcome::Ended) {
    session.abbruch = false;
  }
  // The user asked to end the program with the cancel.
  if (result.outcome == RunOutcome::Aborted && session.end_after_cancel) {
    end_program(session, host);
    result.outcome = RunOutcome::Ended;
  }
  if (session.end_request == 0) session.end_request = run.end_request();
  if (session.end_request != 0 && !session.ending) end_program(session, host);
  result.message = std::move(observer.last_message);
  return result;
}

RunOutcome run_conversion(Session& session, Host& host, const RunPacing& pacing) {
  WindowState& w = session.w;
  if (w.PfadInput.empty() && w.PfadOutput.empty()) {
    w.Meldung = "Es wurden keine Dateien gewählt!";
    host.paint_status();
    return RunOutcome::NoFiles;
  }
  RunRequest request = request_for(session, host, w.PfadInput, pacing);
  // The derived name stays for later runs, as long as the input stays.
  if (w.PfadOutput.empty()) {
    w.PfadOutput = request.output;
    w.PfadOutput_derived = true;
  }
  return run_request(session, host, std::move(request)).outcome;
}

std::string convert(Session& session, std::string_view zeichenkette, Encoding encoding) {
  const std::uint64_t before = session.conv.ergaenzt;
  std::string result = convert_piece(session.conv, session.w.options, zeichenkette, encoding);
  if (session.conv.ergaenzt != before) session.w.Meldung = working_message(session.conv.ergaenzt);
  return result;
}

}  // namespace quorvelin
