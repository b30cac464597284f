#include <QApplication>
#include <QStringList>
#include <iostream>
#include <string>
#include <vector>

#include "engine/session.h"
#include "files/settings.h"
#include "platform/path.h"
#include "platform/system.h"
#include "startup/commands.h"
#include "startup/startup.h"
#include "window/file_dialogs.h"
#include "window/icon.h"
#include "window/main_window.h"
#include "window/qt_host.h"
#include "window/translations.h"

namespace {

#ifdef __linux__
// Whether Qt has a display to open the window on, or has been told which platform to use.
bool display_known() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const auto value = quorvelin::platform::environment_variable(name);
    if (value && !value->empty()) return true;
  }
  return false;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvelin;

  // The settings file is looked for in the current directory, then in the user's configuration
  // folder, then in the shared ones (the system's, or on Windows the program's own folder).
  const std::string config_folder = platform::config_directory();
  SettingsPlaces places{platform::path_from_utf8(platform::current_directory())};
  if (!config_folder.empty()) {
    places.config_file =
        platform::path_from_utf8(platform::join_path(config_folder, kSettingsFileName));
  }
  for (const std::string& folder : platform::shared_config_directories()) {
    places.shared_files.push_back(
        platform::path_from_utf8(platform::join_path(folder, kSettingsFileName)));
  }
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

  // QApplication takes its own options (-platform, ...) out of the arguments; the rest is the
  // path.
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("Quorvelin"));
  QApplication::setWindowIcon(app_icon());
  platform::start_process();
  if (install_german_qt_texts(app) == nullptr) {
    std::cerr << "Hinweis: Die deutschen Texte von Qt (Paket qt6-translations-l10n) fehlen; "
                 "die Dialoge erscheinen englisch.\n";
  }

  Session session;
  session.locale = platform::system_locale_texts();

  QtFileDialogs dialogs(kDialogFilter);
  MainWindow window(session, dialogs);
  dialogs.set_parent(&window);
  window.setWindowIcon(app_icon());
  QtHost host(window);
  host.set_unattended(QGuiApplication::platformName() == QLatin1String("offscreen"));
  window.set_host(host);

  // The arguments after Qt took its own options out. On Windows they come from Qt, which reads
  // the wide command line, so that a path with umlauts arrives intact whatever the code page;
  // elsewhere they are the bytes as given, as a file name need not be UTF-8 there.
#ifdef _WIN32
  std::vector<std::string> args;
  for (const QString& arg : QCoreApplication::arguments()) {
    args.push_back(arg.toUtf8().toStdString());
  }
  std::vector<const char*> arg_texts;
  for (const std::string& arg : args) arg_texts.push_back(arg.c_str());
  const std::string path = command_line_path(static_cast<int>(arg_texts.size()), arg_texts.data());
#else
  const std::string path = command_line_path(argc, argv);
#endif
  const StartMode mode = start_up(session, host, path, places);
  if (!session.ending) QApplication::exec();

  if (mode != StartMode::Interactive) std::cout << session.w.Meldung << '\n' << std::flush;
  return session.exit_status;
}
