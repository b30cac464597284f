#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string_view>

#include "control/host.h"

namespace quorvelin {

class MainWindow;

// Written to standard error when the big-file question comes up where nobody can see it.
inline constexpr std::string_view kUnansweredBigFileMessage =
    "Quorvelin: Ohne sichtbares Fenster kann die Frage \"Grosse Datei gewählt!\" nicht "
    "beantwortet werden; die Datei wurde nicht umgewandelt. Mit Warnbigfile=0 in quorvelin.ini "
    "wird sie ohne Frage umgewandelt.";

// The platform side of the logic on Qt: paints the window, processes events, asks the big-file
// question and ends the event loop.
class QtHost final : public Host {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Paints requested sooner than this after the previous one are skipped; the next paint or
  // yield shows the state they would have shown.
  static constexpr std::chrono::milliseconds kPaintInterval{20};

  // The clock is the steady clock unless a test passes its own.
  explicit QtHost(MainWindow& window, Clock clock = {});

  void paint_status() override;
  void paint_window() override;
  void yield() override;
  bool confirm_big_file() override;
  bool confirm_big_files(std::string_view question) override;
  bool unattended() override { return unattended_; }
  // Written to standard output at once.
  void report_line(std::string_view line) override;
  // Written to standard error at once.
  void report_note(std::string_view line) override;
  bool confirm_end_during_run() override;
  std::chrono::steady_clock::time_point now() override;
  std::tm local_time() override;
  void focus(FocusTarget target) override;
  void end_program(int exit_status) override;

  // Where no window can be seen (the offscreen platform) nobody can answer the questions: the
  // big-file question is then answered No at once, with a note on standard error, and a request
  // to close during a run (it can only come from the system) cancels the run and ends. The waits
  // for a person to read the window are skipped there.
  void set_unattended(bool unattended) { unattended_ = unattended; }

  // Whether the big-file question came up where nobody could answer it.
  bool big_file_unanswered() const { return unanswered_question_; }

  // Whether the program is to end, and with which status.
  bool ended() const { return ended_; }
  int exit_status() const { return exit_status_; }

 private:
  // The big-file question with the given text.
  bool ask_big_file(const QString& text);
  // True when a paint may happen now; notes the time of it.
  bool paint_due();

  MainWindow& window_;
  Clock clock_;
  std::chrono::steady_clock::time_point last_paint_{};
  bool painted_ = false;
  std::chrono::steady_clock::time_point last_yield_{};
  bool ended_ = false;
  int exit_status_ = 0;
  bool unattended_ = false;
  bool unanswered_question_ = false;
};

}  // namespace quorvelin
