#pragma once

// The plain values a conversion run takes and gives: the request, how it ended, what it did, and
// the observer that shows it and answers for the user.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/options.h"
#include "engine/convert.h"
#include "engine/text_units.h"

namespace quorvelin {

// How a run ended.
enum class RunOutcome {
  NoFiles,   // neither path given
  Refused,   // a path or option that would harm data; nothing touched
  Declined,  // No at the big-file question
  Failed,    // a file operation failed; the run's files are removed
  Finished,  // converted completely ("Fertig!")
  Cut,       // converted up to the line limit, as asked ("Fertig! ...; nach M Zeilen gekürzt.")
  Aborted,   // cancelled by the user; the run's files are removed
  Ended,     // the program is ending; the run's files are removed
};

// Whether a run converted its file completely; the one place that decides what counts as
// success for exit statuses and for the results of a series of files.
inline bool converted_completely(RunOutcome outcome) {
  return outcome == RunOutcome::Finished || outcome == RunOutcome::Cut;
}

// Tuning of a run. The defaults pace screen updates and event processing by time; tests set
// both to zero to yield after every line and every chunk.
struct RunPacing {
  std::chrono::nanoseconds interval = std::chrono::milliseconds(20);
  std::size_t bytes_between_checks = std::size_t{256} * 1024;
  std::size_t chunk_size = std::size_t{1024} * 1024;  // bytes read from the input at a time
};

// What a run is asked to do.
struct RunRequest {
  std::string input;
  std::string output;
  std::string backup;  // the backup's name
  // A folder the backup lies below (the user's home folder): the folders between it and the
  // backup are created when missing. Empty: none are created.
  std::string backup_home;
  Options options;
  // The texts of the number fields as the user wrote them, for the refusal of one that is no
  // positive whole number (its value in options is 0 then).
  std::string reclen_text;
  std::string groesse_zeilen_text;
  RunPacing pacing;
  // False when the big-file question was asked already (for a whole series of files).
  bool ask_big_file = true;
  // One file of a series: the progress runs over the bytes of every file (progress_done of
  // progress_total are behind this file), and the working messages start with status_prefix.
  std::uint64_t progress_done = 0;
  std::uint64_t progress_total = 0;
  std::string status_prefix;
};

// What a run did, for callers that report it.
struct RunReport {
  std::uint64_t lines = 0;        // lines read and converted
  std::uint64_t input_bytes = 0;  // the input's length
  std::string backup_path;        // the backup file's name (numbered when its name was taken)
  Encoding encoding = Encoding::Bytes;
};

// What the run does after a tick.
enum class RunCommand {
  Go,      // goes on with the next line
  Cancel,  // stops as Abbrechen asks: the new files are removed, earlier ones stay as they were
  End,     // the program is ending: stops at once and removes the new files
};

// The observer's answer at a tick: what the run does next, and the options for the lines after
// the tick when they changed.
struct TickAnswer {
  RunCommand command = RunCommand::Go;
  std::optional<Options> options;
};

// What a run shows and asks while it works. The window implements it over its state; callers
// without a window show nothing and answer for the user.
class RunObserver {
 public:
  RunObserver() = default;
  RunObserver(const RunObserver&) = delete;
  RunObserver& operator=(const RunObserver&) = delete;
  virtual ~RunObserver() = default;

  // The status line changed; show it now.
  virtual void message(std::string_view text) = 0;
  // The input's length, once it is known.
  virtual void input_length(std::uint64_t bytes) = 0;
  // The run starts writing its files (true), or has ended after it did (false).
  virtual void running(bool running) = 0;
  // How far the run is: percent of the progress bar (0 to 100), the bytes in each file so far,
  // and the conversion's state (its count of line breaks inserted).
  virtual void progress(double percent, std::uint64_t output_bytes, const ConvertState& state) = 0;
  // After a cancel: the length of the file now under the output's name; nothing when none.
  virtual void output_length(std::optional<std::uint64_t> bytes) = 0;
  // The big-file question; true on Yes. The run stops without writing when the program is
  // ending after it (ending()).
  virtual bool confirm_big_file() = 0;
  virtual bool ending() = 0;
  // A monotonic clock for pacing the ticks.
  virtual std::chrono::steady_clock::time_point now() = 0;
  // A tick of the run: the user's events are processed. The answer says whether the run goes
  // on, is cancelled or stops as the program ends, and may change the options for the lines
  // after the tick.
  virtual TickAnswer tick() = 0;

 protected:
  RunObserver(RunObserver&&) = default;
  RunObserver& operator=(RunObserver&&) = default;
};

// An observer for callers without a window (the bench driver, the fuzzers): it keeps the last
// status line, answers the big-file question with Yes and never cancels.
class QuietObserver : public RunObserver {
 public:
  void message(std::string_view text) override { last_message.assign(text); }
  void input_length(std::uint64_t /*bytes*/) override {}
  void running(bool /*running*/) override {}
  void progress(double /*percent*/, std::uint64_t /*output_bytes*/,
                const ConvertState& /*state*/) override {}
  void output_length(std::optional<std::uint64_t> /*bytes*/) override {}
  bool confirm_big_file() override { return true; }
  bool ending() override { return false; }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  TickAnswer tick() override { return {}; }

  std::string last_message;
};

}  // namespace quorvelin
