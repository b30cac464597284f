// Times a whole run through the window (file chosen, Start clicked, Yes at the big-file
// question) against the headless bench driver on the same input, and checks that both wrote
// the same bytes. A measurement by hand, not one of the tests:
//
//   window-timing INPUT DRIVER [RUNS]
//
// INPUT is converted RUNS times (default 3) by each, alternately; the outputs go to a new
// folder beside INPUT and are removed after each run. The best time of each counts. Exit
// status 1 when the window takes more than 10% longer than the driver or the bytes differ.
#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/locale_texts.h"
#include "control/conversion.h"
#include "control/session.h"
#include "platform/system.h"
#include "window/file_dialogs.h"
#include "window/main_window.h"
#include "window/qt_host.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Dialogs that answer with the next prepared name.
class PreparedDialogs final : public quorvelin::FileDialogs {
 public:
  std::vector<std::string> open_files(const std::string& /*folder*/) override {
    std::string answer = std::exchange(open_answer, {});
    if (answer.empty()) return {};
    return {answer};
  }
  std::string save_file(const std::string& /*preset*/) override {
    return std::exchange(save_answer, {});
  }
  std::string open_answer;
  std::string save_answer;
};

// Clicks Yes in the next message box once it is shown.
void answer_yes(QObject* context) {
  QTimer::singleShot(0, context, [context] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      answer_yes(context);
      return;
    }
    box->button(QMessageBox::Yes)->click();
  });
}

// One run through the window; returns its seconds from the click on Start to the end of the
// run, or a negative value when it did not finish.
double window_run(const std::string& input, const std::string& output, const fs::path& folder) {
  using namespace quorvelin;
  Session session;
  session.locale = platform::system_locale_texts();
  session.settings.Backpfad = (folder / "sicher_%%DAT%%.txt").string();
  session.settings.Date = "yyyymmdd";
  session.settings.Time = "hhnnss";
  PreparedDialogs dialogs;
  MainWindow window(session, dialogs);
  QtHost host(window);
  window.set_host(host);
  window.show();
  QCoreApplication::processEvents();

  dialogs.open_answer = input;
  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Inputfile")), Qt::LeftButton);
  dialogs.save_answer = output;
  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Outputfile")), Qt::LeftButton);

  answer_yes(&window);
  const auto start = Clock::now();
  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Start")), Qt::LeftButton);
  const std::chrono::duration<double> seconds = Clock::now() - start;
  if (session.w.Meldung.rfind("Fertig!", 0) != 0) {
    std::cerr << "window-timing: the window's run ended with: " << session.w.Meldung << "\n";
    return -1;
  }
  return seconds.count();
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// One run of the driver; returns the seconds it reports for its run, or a negative value.
double driver_run(const std::string& driver, const std::string& input, const std::string& output,
                  const std::string& backup) {
  const std::string command =
      quoted(driver) + " " + quoted(input) + " " + quoted(output) + " " + quoted(backup);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return -1;
  std::string text;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) {
    text += buffer.data();
  }
  const auto at = text.rfind("seconds=");
  if (at == std::string::npos) {
    std::cerr << "window-timing: the driver said: " << text << "\n";
    return -1;
  }
  return std::stod(text.substr(at + 8));
}

bool same_content(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary);
  std::ifstream fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20);
  std::vector<char> bb(1 << 20);
  for (;;) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (!std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    if (fa.gcount() == 0) return true;
  }
}

void remove_all_in(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  }
  QApplication app(argc, argv);
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: window-timing INPUT DRIVER [RUNS]\n";
    return 2;
  }
  const fs::path input = fs::absolute(argv[1]);
  const std::string driver = fs::absolute(argv[2]).string();
  const int runs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 3;

  const fs::path folder = input.parent_path() / "window-timing.out";
  fs::create_directories(folder);
  const fs::path window_output = folder / "fenster.txt";
  const fs::path driver_output = folder / "treiber.txt";
  const fs::path driver_backup = folder / "treiber_sicher.txt";

  double best_window = 1e300;
  double best_driver = 1e300;
  bool same = true;
  for (int i = 0; i < runs; ++i) {
    remove_all_in(folder);
    const double d =
        driver_run(driver, input.string(), driver_output.string(), driver_backup.string());
    const double w = window_run(input.string(), window_output.string(), folder);
    if (d < 0 || w < 0) {
      fs::remove_all(folder);
      return 1;
    }
    if (i == 0) same = same_content(window_output, driver_output);
    std::printf("run %d: driver %.3f s, window %.3f s\n", i + 1, d, w);
    best_driver = std::min(best_driver, d);
    best_window = std::min(best_window, w);
  }
  fs::remove_all(folder);

  const double ratio = best_window / best_driver;
  std::printf("best of %d: driver %.3f s, window %.3f s, window/driver %.3f (%+.1f%%)\n", runs,
              best_driver, best_window, ratio, (ratio - 1.0) * 100.0);
  std::printf("outputs %s\n", same ? "identical" : "DIFFER");
  return same && ratio <= 1.10 ? 0 : 1;
}
