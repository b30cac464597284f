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
#include "window/translations.h"

int main(int argc, char** argv) {
  using namespace quorvelin;

  // QApplication takes its own options (-platform, ...) out of argv; the rest is the path.
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("Quorvelin"));
  QApplication::setWindowIcon(app_icon());
  if (install_german_qt_texts(app) == nullptr) {
    std::cerr << "Hinweis: Die deutschen Texte von Qt (Paket qt6-translations-l10n) fehlen; "
                 "die Dialoge erscheinen englisch.\n";
  }

  Session session;
  session.locale = system_locale_texts();

  QtFileDialogs dialogs(kDialogFilter);
  MainWindow window(session, dialogs);
  dialogs.set_parent(&window);
  window.setWindowIcon(app_icon());
  QtHost host(window);
  window.set_host(host);

  const std::string path = command_line_path(argc, argv);
  const StartMode mode = start_up(session, host, path, std::filesystem::current_path());
  if (!session.ending) QApplication::exec();

  if (mode != StartMode::Interactive) std::cout << session.w.Meldung << '\n' << std::flush;
  return session.exit_status;
}
