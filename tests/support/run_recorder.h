#pragma once

// A run on a bare request over real files, with an observer that records what a window would
// show and answers the run's ticks as a test script says.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run.h"
#include "support/temp_dir.h"

namespace quorvelin::testing {

// Records what a window would show and answers every tick by on_tick (go on when unset); its
// clock moves a second per tick, so that every chance to tick is taken.
class Recorder final : public RunObserver {
 public:
  void message(std::string_view text) override { messages.emplace_back(text); }
  void input_length(std::uint64_t bytes) override { input_bytes = bytes; }
  void running(bool now_running) override { states.push_back(now_running); }
  void progress(double now, std::uint64_t bytes, const ConvertState& state) override {
    ++progress_calls;
    percent = now;
    output_bytes = bytes;
    ergaenzt = state.ergaenzt;
  }
  void output_length(std::optional<std::uint64_t> bytes) override { output_after_cancel = bytes; }
  bool confirm_big_file() override {
    ++questions;
    if (on_question) on_question();
    return answer;
  }
  bool ending() override { return program_ending; }
  std::chrono::steady_clock::time_point now() override { return clock; }
  TickAnswer tick() override {
    clock += std::chrono::seconds(1);
    ++ticks;
    return on_tick ? on_tick() : TickAnswer{};
  }

  [[nodiscard]] std::string last_message() const {
    return messages.empty() ? std::string() : messages.back();
  }

  std::vector<std::string> messages;
  std::vector<bool> states;  // each call of running()
  std::uint64_t input_bytes = 0;
  int progress_calls = 0;
  double percent = 0.0;
  std::uint64_t output_bytes = 0;
  std::uint64_t ergaenzt = 0;
  std::optional<std::uint64_t> output_after_cancel;
  int questions = 0;
  bool answer = true;
  std::function<void()> on_question;
  bool program_ending = false;
  int ticks = 0;
  std::function<TickAnswer()> on_tick;
  std::chrono::steady_clock::time_point clock{};
};

inline TickAnswer cancel_answer() {
  return {RunCommand::Cancel, std::nullopt};
}
inline TickAnswer end_answer() {
  return {RunCommand::End, std::nullopt};
}

// Pacing that ticks after every line and every chunk.
inline RunPacing every_line(std::size_t chunk = std::size_t{1} << 20) {
  return RunPacing{std::chrono::nanoseconds(0), 0, chunk};
}

// A run of in.txt into out.txt and the backup sicher_20261213_090507.txt in a folder of its own.
class RunOnFiles : public ::testing::Test {
 public:
  // Writes the input and asks for it to be converted into out.txt and the backup.
  void input(std::string_view bytes) {
    in_path = dir.write("in.txt", bytes);
    r.input = in_path;
    r.output = dir.file("out.txt");
    r.backup = dir.file("sicher_20261213_090507.txt");
  }

  // Runs the request and notes the backup's name: a name that exists already gives way to a
  // numbered one.
  RunOutcome run(std::size_t chunk = std::size_t{1} << 20) { return run(every_line(chunk)); }
  RunOutcome run(const RunPacing& pacing) {
    r.pacing = pacing;
    ConversionRun conversion(r, observer);
    const RunOutcome outcome = conversion.run();
    state = conversion.state();
    report = conversion.report();
    if (!report.backup_path.empty()) last_backup = report.backup_path;
    return outcome;
  }

  void set_options(const ConvertRules& o) {
    r.options.Zeilenvorschuebe = o.Zeilenvorschuebe;
    r.options.FixeLaenge = o.reclen != 0;
    record_length(std::to_string(o.reclen));
    r.options.FileMakerCR = o.FileMakerCR;
    r.options.FileMakerWdh = o.FileMakerWdh;
  }
  // The number fields as the user typed them.
  void record_length(std::string_view text) {
    r.reclen_text = text;
    r.options.Reclen = positive_whole_number(text);
  }
  void line_limit(std::string_view text) {
    r.groesse_zeilen_text = text;
    r.options.GroesseZeilen = positive_whole_number(text);
  }

  // The backup of the last run, or the one the request names.
  [[nodiscard]] std::string backup_path() const {
    return last_backup.empty() ? r.backup : last_backup;
  }
  [[nodiscard]] std::string output() const { return read_file(r.output); }
  [[nodiscard]] std::string backup() const { return read_file(backup_path()); }
  [[nodiscard]] bool outputs_exist() const { return exists(r.output) || exists(backup_path()); }
  [[nodiscard]] std::string message() const { return observer.last_message(); }

  // The run is over: a run that began writing said it stopped, and no temporary file stays.
  void expect_idle() const {
    if (!observer.states.empty()) {
      EXPECT_FALSE(observer.states.back());
    }
    EXPECT_EQ(partial_files(dir.path()), std::vector<std::string>{});
  }

  TempDir dir;
  RunRequest r;
  Recorder observer;
  std::string in_path;
  std::string last_backup;
  ConvertState state;
  RunReport report;
};

}  // namespace quorvelin::testing
