#pragma once

class QCoreApplication;
class QTranslator;

namespace quorvelin {

// Installs Qt's own German texts (file dialogs, message box buttons, context menus) for the
// application, whatever the system's language, so the whole window speaks German. They come
// from Qt's translations folder (Debian: qt6-translations-l10n) or a "translations" folder
// beside the program. Returns the installed translator, owned by the application, or nullptr
// when the texts are not installed; Qt's texts then stay English.
QTranslator* install_german_qt_texts(QCoreApplication& app);

}  // namespace quorvelin
