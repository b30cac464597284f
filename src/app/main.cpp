#include <QApplication>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/session.h"
#include "files/locale_texts.h"
#include "startup/commands.h"
#include "startup/startup.h"
#include "window/file_dialogs.h"
#include "window/icon.h"
#include "window/main_window.h"
#include "window/qt_host.h"

namespace {

// Whether Qt has a display to open the window on, or has been told which platform to use.
bool display_known() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvelin;

  const SettingsPlaces places{std::filesystem::current_path(), {}};
#ifdef __linux__
  // Without a display Qt would abort: a batch call runs on the offscreen platform, where the
  // window is not seen, and an interactive start is refused with a message.
  if (!display_known()) {
    if (!is_batch_call(command_line_path(argc, argv), places)) {
      std::cerr << kNoDisplayMessage << '\n';
      return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
#endif

  // QApplication takes its own options (-platform, ...) out of argv; the rest is the path.
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("Quorvelin"));
  QApplication::setWindowIcon(app_icon());

  Session session;
  session.locale = system_locale_texts();

  QtFileDialogs dialogs(kDialogFilter);
  MainWindow window(session, dialogs);
  dialogs.set_parent(&window);
  window.setWindowIcon(app_icon());
  QtHost host(window);
  window.set_host(host);

  const std::string path = command_line_path(argc, argv);
  const StartMode mode = start_up(session, host, path, places);
  if (!session.ending) QApplication::exec();

  if (mode != StartMode::Interactive) std::cout << session.w.Meldung << '\n' << std::flush;
  return session.exit_status;
}
