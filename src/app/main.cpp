#include <QApplication>
#include <QSessionManager>
#include <iostream>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/conversion.h"
#include "control/session.h"
#include "control/startup.h"
#include "files/settings.h"
#include "platform/path.h"
#include "platform/system.h"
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
  SettingsPlaces places{platform::current_directory()};
  if (!config_folder.empty()) {
    places.config_file = platform::join_path(config_folder, kSettingsFileName);
  }
  for (const std::string& folder : platform::shared_config_directories()) {
    places.shared_files.push_back(platform::join_path(folder, kSettingsFileName));
  }
#ifdef __linux__
  // Without a display Qt would abort: a batch call runs on the offscreen platform, where the
  // window is not seen, and an interactive start is refused with a message.
  if (!display_known()) {
    if (!is_batch_call(command_line_path(platform::command_line_arguments(argc, argv)), places)) {
      std::cerr << kNoDisplayMessage << '\n';
      return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
#endif

  // The command line is the program's: Qt sees only the program's name, so that a file named
  // like one of Qt's options (-reverse, -style, -platform) is converted like any other. Qt takes
  // its own settings from the environment (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE, ...).
  static int qt_argc = 1;
  static char* qt_argv[] = {argv[0], nullptr};
  QApplication app(qt_argc, qt_argv);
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
  // Logging off or shutting down during a run cancels it as Abbrechen does, right after the
  // event that tells it; the program then ends as after a signal.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [&session](QSessionManager& /*manager*/) { session_ending(session); });

  // On Windows the arguments come from the wide command line, so that a path with umlauts
  // arrives intact whatever the code page; elsewhere they are the bytes as given, as a file name
  // need not be UTF-8 there.
  const std::vector<std::string> args = platform::command_line_arguments(argc, argv);
  const StartMode mode = start_up(session, host, batch_paths(args), places);
  if (!session.ending) QApplication::exec();

  if (session.end_request != 0) {
    // A signal cancelled the run: the status line tells how far it got, and the program ends as
    // the signal ends it.
    std::cerr << session.w.Meldung << '\n' << std::flush;
    platform::end_by_request(session.end_request);
  }
  // Several files had a line each as they went; a single one ends with its status line. Where
  // nobody could answer the big-file question, its reason is the last word.
  if (mode != StartMode::Interactive) {
    if (host.big_file_unanswered()) {
      std::cout << kUnansweredBigFileMessage << '\n' << std::flush;
    } else if (session.output_lines.empty()) {
      std::cout << session.w.Meldung << '\n' << std::flush;
    }
  }
  return session.exit_status;
}
