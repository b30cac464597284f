#include "window/file_dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <cstddef>
#include <vector>

namespace quorvelin {

namespace {

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t pos = text.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

QString from_utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The file name field completes typed paths in a list window of its own. Accepting the dialog
// with Enter while that list is shown leaves it on the screen over the main window; it goes
// with the dialog.
void close_completion_lists(const QFileDialog& dialog) {
  for (const QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    QAbstractItemView* list = completer->popup();
    if (list != nullptr && list->isVisible()) list->hide();
  }
}

}  // namespace

QStringList qt_name_filters(std::string_view filter_list) {
  QStringList filters;
  const std::vector<std::string_view> parts = split(filter_list, '|');
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (std::string_view pattern : split(parts[i + 1], ';')) {
      if (pattern.empty()) continue;
      patterns << (pattern == "*.*" ? QStringLiteral("*") : from_utf8(pattern));
    }
    // Qt takes the patterns from the last parenthesised group; the description keeps its own
    // text, which the dialog shows with the details hidden.
    filters << from_utf8(parts[i]) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

QtFileDialogs::QtFileDialogs(std::string_view filter_list)
    : filters_(qt_name_filters(filter_list)) {}

QtFileDialogs::~QtFileDialogs() {
  delete dialog_.data();
}

QFileDialog& QtFileDialogs::dialog() {
  if (dialog_.isNull()) {
    dialog_ = new QFileDialog(parent_);
    dialog_->setOption(QFileDialog::HideNameFilterDetails, true);
  }
  return *dialog_;
}

std::vector<std::string> QtFileDialogs::open_files(const std::string& folder) {
  return show(QFileDialog::AcceptOpen, QString::fromStdString(folder), QString());
}

std::string QtFileDialogs::open_file(const std::string& folder) {
  const std::vector<std::string> chosen = open_files(folder);
  return chosen.empty() ? std::string() : chosen.front();
}

std::string QtFileDialogs::save_file(const std::string& preset) {
  const QFileInfo info(QString::fromStdString(preset));
  const std::vector<std::string> chosen =
      show(QFileDialog::AcceptSave, info.absolutePath(), info.fileName());
  return chosen.empty() ? std::string() : chosen.front();
}

std::vector<std::string> QtFileDialogs::show(QFileDialog::AcceptMode mode, const QString& folder,
                                             const QString& name) {
  QFileDialog& d = dialog();
  d.setAcceptMode(mode);
  d.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFiles
                                                : QFileDialog::AnyFile);
  d.setNameFilters(filters_);
  if (!filters_.isEmpty()) d.selectNameFilter(filters_.front());
  if (!folder.isEmpty() && QDir(folder).exists()) d.setDirectory(folder);
  d.selectFile(name);
  // Qt's own dialog keeps the name typed last when given none.
  if (name.isEmpty()) {
    if (auto* typed = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) typed->clear();
  }

  const int result = d.exec();
  close_completion_lists(d);
  if (result != QDialog::Accepted) return {};
  const QStringList chosen = d.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return {};
  std::vector<std::string> paths;
  for (const QString& path : chosen) {
    if (!path.isEmpty()) paths.push_back(QDir::toNativeSeparators(path).toStdString());
  }
  return paths;
}

}  // namespace quorvelin
