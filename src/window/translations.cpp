/*
 * Tries Qt's own translations folder first, then one beside the program, and keeps the first
 * translator that both loads qtbase_de and gets installed.
 */
#include "window/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace quorvelin {

QTranslator* install_german_qt_texts(QCoreApplication& app) {
  const QStringList folders{
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
      QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
  };
  auto* translator = new QTranslator(&app);
  for (const QString& folder : folders) {
    if (translator->load(QStringLiteral("qtbase_de"), folder) &&
        QCoreApplication::installTranslator(translator)) {
      return translator;
    }
  }
  // The translator worked in neither folder, so it is freed now rather than left unused under the
  // application.
  delete translator;
  return nullptr;
}

}  // namespace quorvelin
