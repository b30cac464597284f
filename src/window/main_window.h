#pragma once

#include <QFont>
#include <QWidget>
#include <functional>
#include <string>

#include "control/window_state.h"

class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QResizeEvent;
class QShowEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quorvelin {

struct Session;
class Host;
class FileDialogs;
enum class FocusTarget;

// The program's one window. It shows the session's window state as controls, writes the
// user's edits back into it at once and passes clicks, the timer, dropped files and closing to
// the logic. An edit reaches the logic however it is made (mouse, keyboard, accessibility
// tools); what the window changes itself while showing the state reaches nothing.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  MainWindow(Session& session, FileDialogs& dialogs, QWidget* parent = nullptr);
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  MainWindow(MainWindow&&) = delete;
  MainWindow& operator=(MainWindow&&) = delete;

  // The host the handlers pass to the logic; set once before the first event is handled.
  void set_host(Host& host) { host_ = &host; }

  // Brings the controls up to the window state, touching only what changed since last time.
  void show_state();

  // Moves the keyboard focus to a control the logic names.
  void focus(FocusTarget target);

  QLineEdit* status_line() const { return meldung_; }
  QTimer* timer() const { return timer_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void build();
  // Places the controls for the window's current size: the previews (and Start beside them) take
  // the height gained or lost, everything scales with the width, the order stays.
  void lay_out();
  // Makes the whole window, its frame included, fit the screen's free area.
  void fit_to_screen();
  void connect_controls();
  void push_state(bool all);

  void inputfile_click();
  void outputfile_click();
  void start_click();
  void ende_click();
  void option_toggled(const QObject* box, bool Options::*member, bool checked,
                      void (*logic)(Session&, Host&));
  void option_edited(const QObject* edit, void (WindowState::*set)(std::string),
                     const QString& text);
  // Shows the window state again in a control whose text was changed by something else.
  void undo_later(std::function<void()> show_again);
  void timer_tick();

  Session& session_;
  FileDialogs& dialogs_;
  Host* host_ = nullptr;

  // What the controls show now, to push only changes.
  WindowState shown_;
  // Above zero while the controls are being brought up to the window state.
  int showing_ = 0;

  QPushButton* inputfile_ = nullptr;
  QPushButton* ende_ = nullptr;
  QPushButton* outputfile_ = nullptr;
  QPushButton* start_ = nullptr;
  QLabel* laenge_input_ = nullptr;
  QLabel* laenge_output_ = nullptr;
  QLabel* pfad_input_ = nullptr;
  QLabel* pfad_output_ = nullptr;
  QLabel* infilename_ = nullptr;
  QLabel* outfilename_ = nullptr;
  QPlainTextEdit* inputtext_ = nullptr;
  QPlainTextEdit* outputtext_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLineEdit* meldung_ = nullptr;
  QCheckBox* zeilenvorschuebe_ = nullptr;
  QCheckBox* fixe_laenge_ = nullptr;
  QLineEdit* reclen_ = nullptr;
  QCheckBox* kuerzen_ = nullptr;
  QLineEdit* groesse_zeilen_ = nullptr;
  QCheckBox* filemaker_cr_ = nullptr;
  QCheckBox* warnbigfile_ = nullptr;
  QCheckBox* filemaker_wdh_ = nullptr;
  QTimer* timer_ = nullptr;
  QFont design_font_;  // the font the captions fit in at the design size
  bool fitted_ = false;
};

// ProgressBar1 runs over this many steps, so fractional percentages stay visible.
inline constexpr int kProgressSteps = 10000;

}  // namespace quorvelin
