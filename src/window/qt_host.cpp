#include "window/qt_host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QThread>
#include <algorithm>
#include <iostream>
#include <thread>
#include <utility>

#include "control/commands.h"
#include "platform/system.h"
#include "window/main_window.h"

namespace quorvelin {

namespace {

// Yields that follow each other this closely come from a loop with nothing else to do (a
// wait); a short pause keeps such a loop from taking the processor while events are still
// handled at once.
constexpr std::chrono::microseconds kBusyYieldGap{500};
constexpr std::chrono::microseconds kBusyYieldPause{1000};

// Moves a dialog so that its centre is the window's centre, inside the screen's free area.
void centre_over(QWidget& dialog, const QWidget& window) {
  QRect frame = dialog.frameGeometry();
  frame.moveCenter(window.frameGeometry().center());
  if (const QScreen* screen = window.screen()) {
    const QRect free = screen->availableGeometry();
    frame.moveLeft(std::clamp(frame.left(), free.left(),
                              std::max(free.left(), free.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), free.top(),
                             std::max(free.top(), free.bottom() - frame.height() + 1)));
  }
  dialog.move(frame.topLeft());
}

}  // namespace

QtHost::QtHost(MainWindow& window, Clock clock) : window_(window), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

bool QtHost::paint_due() {
  const auto t = clock_();
  if (painted_ && t - last_paint_ < kPaintInterval) return false;
  painted_ = true;
  last_paint_ = t;
  return true;
}

void QtHost::paint_status() {
  if (ended_ || !paint_due()) return;
  window_.show_state();
  window_.status_line()->repaint();
}

void QtHost::paint_window() {
  if (ended_) return;
  if (!window_.isVisible()) window_.show();
  if (!paint_due()) return;
  window_.show_state();
  window_.repaint();
}

void QtHost::yield() {
  if (ended_) return;
  // The controls take the latest state before any input is handled, so a click sees the
  // buttons as the logic left them.
  window_.show_state();
  const auto before = std::chrono::steady_clock::now();
  if (before - last_yield_ < kBusyYieldGap) std::this_thread::sleep_for(kBusyYieldPause);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  last_yield_ = std::chrono::steady_clock::now();
}

bool QtHost::confirm_big_file() {
  return ask_big_file(
      QStringLiteral("Sie haben eine grosse Datei gewählt, was einige Zeit in Anspruch nehmen "
                     "kann. Möchten Sie wirklich fortfahren ?"));
}

bool QtHost::confirm_big_files(std::string_view question) {
  return ask_big_file(QString::fromUtf8(question.data(), static_cast<qsizetype>(question.size())));
}

bool QtHost::ask_big_file(const QString& text) {
  if (ended_) return false;
  if (unattended_) {
    std::cerr << kUnansweredBigFileMessage << '\n' << std::flush;
    unanswered_question_ = true;
    return false;
  }
  window_.show_state();
  // Shown over the window, which is shown first where it is not yet.
  if (!window_.isVisible()) window_.show();
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Grosse Datei gewählt!"), text,
                  QMessageBox::Yes | QMessageBox::No, &window_);
  box.setObjectName(QStringLiteral("BigFileQuestion"));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  // Showing lays the box out at its final size; only then can it be centred.
  box.show();
  centre_over(box, window_);
  return box.exec() == QMessageBox::Yes;
}

void QtHost::report_line(std::string_view line) {
  std::cout << line << '\n' << std::flush;
}

void QtHost::report_note(std::string_view line) {
  std::cerr << line << '\n' << std::flush;
}

bool QtHost::confirm_end_during_run() {
  if (ended_) return false;
  if (unattended_) return true;
  window_.show_state();
  QMessageBox box(QMessageBox::Question, QStringLiteral("Quorvelin"),
                  QString::fromUtf8(kEndDuringRunQuestion.data(),
                                    static_cast<qsizetype>(kEndDuringRunQuestion.size())),
                  QMessageBox::Yes | QMessageBox::No, &window_);
  box.setObjectName(QStringLiteral("EndDuringRunQuestion"));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  box.show();
  centre_over(box, window_);
  return box.exec() == QMessageBox::Yes;
}

std::chrono::steady_clock::time_point QtHost::now() {
  return clock_();
}

std::tm QtHost::local_time() {
  return platform::local_time_now();
}

void QtHost::focus(FocusTarget target) {
  window_.focus(target);
}

void QtHost::end_program(int exit_status) {
  ended_ = true;
  exit_status_ = exit_status;
  // Leaves the event loop once control returns to it. Before the loop runs, the caller sees
  // the session ending instead; asking a loop to quit then would make the next one (a modal
  // dialog's, or the application's own) return at once.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exit_status);
}

}  // namespace quorvelin
