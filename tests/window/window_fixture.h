#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "control/session.h"
#include "window/file_dialogs.h"
#include "window/main_window.h"
#include "window/qt_host.h"

namespace quorvelin::testing {

// File dialogs that answer from a script and note how they were asked. An Open answer with
// several lines chooses several files, a line each.
class ScriptedDialogs : public FileDialogs {
 public:
  std::vector<std::string> open_files() override {
    ++opens;
    const std::string answer = next();
    std::vector<std::string> files;
    std::size_t start = 0;
    while (start < answer.size()) {
      std::size_t end = answer.find('\n', start);
      if (end == std::string::npos) end = answer.size();
      files.push_back(answer.substr(start, end - start));
      start = end + 1;
    }
    return files;
  }
  std::string save_file(const std::string& preset) override {
    presets.push_back(preset);
    return next();
  }

  std::deque<std::string> answers;  // an empty answer is a cancel
  int opens = 0;
  std::vector<std::string> presets;

 private:
  std::string next() {
    if (answers.empty()) return {};
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
};

// The real window and the real host, on a clock that moves on by more than the paint interval
// at every reading, so no paint is skipped unless a test wants it.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest() { window.set_host(host); }

  template <typename T>
  T* control(const char* name) {
    T* w = window.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Shows the window and makes it the active one, so it takes keyboard focus.
  void show_active() {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  std::string focus_name() const {
    QWidget* f = QApplication::focusWidget();
    return f == nullptr ? std::string("(none)") : f->objectName().toStdString();
  }

  Session session;
  ScriptedDialogs dialogs;
  MainWindow window{session, dialogs};
  std::chrono::steady_clock::time_point clock{};
  QtHost host{window, [this] { return clock += std::chrono::milliseconds(25); }};
};

// A button's or check box's caption as it reads: without the "&" that marks its Alt key ("&&"
// stands for one "&").
inline std::string without_mnemonic(const QAbstractButton* button) {
  const QString text = button->text();
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain.toStdString();
}

// What the program wrote, with the CR LF line ends of Windows' text streams read as LF.
inline std::string lf_lines(const QByteArray& bytes) {
  std::string text = bytes.toStdString();
#ifdef _WIN32
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
#endif
  return text;
}

}  // namespace quorvelin::testing
