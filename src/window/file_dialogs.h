#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace quorvelin {

// The Open and Save dialogs as the window's commands use them. Both return the chosen paths, or
// nothing when the user cancels.
class FileDialogs {
 public:
  FileDialogs() = default;
  FileDialogs(const FileDialogs&) = delete;
  FileDialogs& operator=(const FileDialogs&) = delete;
  virtual ~FileDialogs() = default;

  // The Open dialog, starting in the given folder; one or several existing files may be chosen.
  virtual std::vector<std::string> open_files(const std::string& folder) = 0;
  // The Save dialog, starting from the given file name (in its folder).
  virtual std::string save_file(const std::string& preset) = 0;

 protected:
  FileDialogs(FileDialogs&&) = default;
  FileDialogs& operator=(FileDialogs&&) = default;
};

// Turns a filter list of "|"-separated description and pattern pairs
// ("Text-Dateien (*.txt)|*.txt|...") into Qt name filters. Patterns separated by ";" become
// blank-separated, and "*.*" becomes "*" so that it also matches names without an extension.
QStringList qt_name_filters(std::string_view filter_list);

// Both dialogs on one shared QFileDialog.
class QtFileDialogs final : public FileDialogs {
 public:
  explicit QtFileDialogs(std::string_view filter_list);
  ~QtFileDialogs() override;
  QtFileDialogs(const QtFileDialogs&) = delete;
  QtFileDialogs& operator=(const QtFileDialogs&) = delete;
  QtFileDialogs(QtFileDialogs&&) = delete;
  QtFileDialogs& operator=(QtFileDialogs&&) = delete;

  // The window the dialogs belong to; set before the first one is shown.
  void set_parent(QWidget* parent) { parent_ = parent; }

  std::vector<std::string> open_files(const std::string& folder) override;
  std::string save_file(const std::string& preset) override;
  // The first file the Open dialog gives, or an empty text.
  std::string open_file(const std::string& folder);

  // The dialog itself (made on first use), for callers that inspect it while it is shown.
  QFileDialog& dialog();

 private:
  // Shows the dialog in the folder, with the file name preselected (none when empty).
  std::vector<std::string> show(QFileDialog::AcceptMode mode, const QString& folder,
                                const QString& name);

  QWidget* parent_ = nullptr;
  // Owned here, or by the parent window once it has one.
  QPointer<QFileDialog> dialog_;
  QStringList filters_;
};

}  // namespace quorvelin
