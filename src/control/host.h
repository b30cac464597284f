#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <string_view>

namespace quorvelin {

// Controls the logic may move the keyboard focus to.
enum class FocusTarget { Reclen, GroesseZeilen };

// Everything the logic needs from the platform. The Qt window implements it; tests fake it.
class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // Show the status line now, without processing input. The host may skip paints that come
  // sooner than it can show them; the latest state is shown by the next paint.
  virtual void paint_status() = 0;
  // Show the whole window state now (making the window visible), without processing input.
  virtual void paint_window() = 0;
  // Process pending events: clicks, timer ticks and repaints. Handlers run inside this call.
  virtual void yield() = 0;
  // The modal big-file question; true when the user answers Yes.
  virtual bool confirm_big_file() = 0;
  // The big-file question once for a series, in the words given (big_files_question); true on
  // Yes. The host that cannot say so asks the question of one file.
  virtual bool confirm_big_files(std::string_view question) {
    (void)question;
    return confirm_big_file();
  }
  // True where nobody can see the window (no display): waits that are there for a person to
  // read it are skipped.
  virtual bool unattended() { return false; }
  // A line of a batch call's result for standard output, written at once.
  virtual void report_line(std::string_view line) { (void)line; }
  // A note for standard error (what a batch call has to say besides its result), written at once.
  virtual void report_note(std::string_view line) { (void)line; }
  // The modal question whether to cancel the run in progress and end; true on Yes.
  virtual bool confirm_end_during_run() = 0;
  // A monotonic clock for waits and for pacing the screen updates of a run.
  virtual std::chrono::steady_clock::time_point now() = 0;
  // The local date and time, for the stamps of the backup name.
  virtual std::tm local_time() = 0;
  // Move the keyboard focus.
  virtual void focus(FocusTarget target) = 0;
  // The program ends: the host leaves its event loop with this status as soon as control
  // returns to it. The logic stops at its next check of Session::ending.
  virtual void end_program(int exit_status) = 0;

 protected:
  Host(Host&&) = default;
  Host& operator=(Host&&) = default;
};

}  // namespace quorvelin
