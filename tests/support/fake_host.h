#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/host.h"

namespace quorvelin::testing {

// A host for tests: a clock that only moves when the test (or a hook) advances it, a scripted
// answer to the big-file question, and hooks that run inside yield() as event handlers would.
class FakeHost : public Host {
 public:
  void paint_status() override { ++status_paints; }
  void paint_window() override { ++window_paints; }
  void yield() override;
  bool confirm_big_file() override {
    ++big_file_questions;
    return big_file_answer;
  }
  bool confirm_big_files(std::string_view question) override {
    asked_big_files.emplace_back(question);
    return confirm_big_file();
  }
  bool unattended() override { return nobody_sees; }
  void report_line(std::string_view line) override { reported.emplace_back(line); }
  void report_note(std::string_view line) override { notes.emplace_back(line); }
  bool confirm_end_during_run() override {
    ++end_questions;
    return end_answer;
  }
  std::chrono::steady_clock::time_point now() override { return clock; }
  std::tm local_time() override { return wall_time; }
  void focus(FocusTarget target) override { focus_requests.push_back(target); }
  void end_program(int exit_status) override {
    ended = true;
    end_status = exit_status;
  }

  void advance(std::chrono::nanoseconds d) { clock += d; }

  // Runs inside every yield, after the clock has moved by advance_per_yield.
  std::function<void()> on_yield;
  std::chrono::nanoseconds advance_per_yield{0};

  std::chrono::steady_clock::time_point clock{};
  std::tm wall_time = make_time(2026, 12, 13, 9, 5, 7);
  bool big_file_answer = true;
  // The lines of a batch call's result, as they came.
  std::vector<std::string> reported;
  // The notes for standard error, as they came.
  std::vector<std::string> notes;
  // The window cannot be seen (as on the offscreen platform).
  bool nobody_sees = false;
  bool end_answer = false;

  int status_paints = 0;
  int window_paints = 0;
  int yields = 0;
  int big_file_questions = 0;
  // The words of each series' big-file question.
  std::vector<std::string> asked_big_files;
  int end_questions = 0;
  std::vector<FocusTarget> focus_requests;
  bool ended = false;
  int end_status = -1;

  // A local date and time with weekday and day of the year filled in.
  static std::tm make_time(int year, int month, int day, int hour, int minute, int second);
};

}  // namespace quorvelin::testing
