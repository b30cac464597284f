/*
 * Ties the main window's controls to the session. The constructor builds the controls, wires their
 * signals, pushes the whole window state once and starts a timer that drives the logic. Each
 * handler passes its event to the logic functions along with the session and host, then calls
 * show_state. show_state compares every field of session_.w with its copy in shown_ and touches
 * only widgets whose value differs. The showing_ counter, raised by Showing during each push,
 * drops toggled and textChanged signals that the window causes itself, so only real user edits
 * reach the logic.
 */
#include "window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <string_view>
#include <vector>

#include "control/commands.h"
#include "control/conversion.h"
#include "control/host.h"
#include "control/session.h"
#include "window/controls.h"
#include "window/file_dialogs.h"
#include "window/main_window_layout.h"

namespace quorvelin {

namespace {

// All the set_ helpers work alike: they skip the widget when the value last shown equals the new
// one, unless all forces a full refresh, and they update the shown copy before the widget.
void set_label(QLabel* label, std::string& shown, const std::string& now, bool all) {
  if (!all && shown == now) return;
  shown = now;
  label->setText(QString::fromStdString(now));
}

void show_text(QLineEdit* edit, const std::string& text) {
  edit->setText(QString::fromStdString(text));
  edit->setCursorPosition(0);  // show the start of a long text
}

void set_edit(QLineEdit* edit, std::string& shown, const std::string& now, bool all) {
  if (!all && shown == now) return;
  shown = now;
  show_text(edit, now);
}

// The status line shows the start of its text; the tooltip holds all of it and the details
// that go with it.
void set_status(QLineEdit* edit, std::string& shown, const std::string& now, bool all,
                std::string& shown_details, const std::string& details) {
  // Text and details are checked together here, so set_edit is called with all=true; same text
  // with new details still rewrites the edit and then the tooltip.
  if (!all && shown == now && shown_details == details) return;
  set_edit(edit, shown, now, true);
  shown_details = details;
  // The tooltip starts from the text as it now stands in the edit and adds the details on a new
  // line only when there are any.
  QString tip = edit->text();
  if (!details.empty()) tip += QLatin1Char('\n') + QString::fromStdString(details);
  edit->setToolTip(tip);
}

void set_area(QPlainTextEdit* area, std::string& shown, const std::string& now, bool all) {
  if (!all && shown == now) return;
  shown = now;
  area->setPlainText(QString::fromStdString(now));
}

void set_checked(QCheckBox* box, bool& shown, bool now, bool all) {
  if (!all && shown == now) return;
  shown = now;
  box->setChecked(now);
}

void set_enabled(QWidget* widget, bool& shown, bool now, bool all) {
  if (!all && shown == now) return;
  shown = now;
  widget->setEnabled(now);
}

// Both the main Return key and the keypad Enter key count.
bool is_enter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// CopyAction tells the drag source that nothing is to be removed on its side.
void take_as_copy(QDropEvent& event) {
  event.setDropAction(Qt::CopyAction);
  event.accept();
}

void refuse(QDropEvent& event) {
  event.setDropAction(Qt::IgnoreAction);
  event.ignore();
}

// What was dropped: the local files, and whether anything else came with them.
struct Dropped {
  std::vector<std::string> local_paths;
  bool other_items = false;
};

// Local file URLs become paths with native separators, in drop order; a non-local URL only sets
// other_items, and its address is not kept.
Dropped dropped(const QMimeData& data) {
  Dropped result;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) {
      result.local_paths.push_back(QDir::toNativeSeparators(url.toLocalFile()).toStdString());
    } else {
      result.other_items = true;
    }
  }
  return result;
}

// Counts the window bringing its controls up to the window state, for as long as it lasts.
class Showing {
 public:
  // Nested pushes stack, and the destructor restores the previous depth even if the push throws.
  explicit Showing(int& depth) : depth_(depth) { ++depth_; }
  ~Showing() { --depth_; }
  Showing(const Showing&) = delete;
  Showing& operator=(const Showing&) = delete;
  Showing(Showing&&) = delete;
  Showing& operator=(Showing&&) = delete;

 private:
  int& depth_;
};

}  // namespace

// build must come before connect_controls so the control pointers exist; the first
// push_state(true) runs with showing_ raised, so the signals it fires reach no logic.
MainWindow::MainWindow(Session& session, FileDialogs& dialogs, QWidget* parent)
    : QWidget(parent), session_(session), dialogs_(dialogs) {
  build();
  connect_controls();
  push_state(true);
  inputfile_->setFocus();
  setAcceptDrops(true);
  place_centred(*this);

  // Parented to the window, so the timer goes with it; it starts only after the first state push.
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(kTimerIntervalMs);
  connect(timer_, &QTimer::timeout, this, &MainWindow::timer_tick);
  timer_->start();
}

MainWindow::~MainWindow() = default;

void MainWindow::connect_controls() {
  connect(inputfile_, &QPushButton::clicked, this, &MainWindow::inputfile_click);
  connect(outputfile_, &QPushButton::clicked, this, &MainWindow::outputfile_click);
  connect(start_, &QPushButton::clicked, this, &MainWindow::start_click);
  connect(ende_, &QPushButton::clicked, this, &MainWindow::ende_click);

  // A check box changes its state by a click, the keyboard or an accessibility tool alike; each
  // way emits toggled, and so does the window showing the state, which is told apart by
  // showing_. The same holds for the texts of the value fields.
  const auto bind = [this](QCheckBox* box, bool Options::*member, void (*logic)(Session&, Host&)) {
    // A null logic only stores the new value; otherwise the logic runs before on_option_changed.
    connect(box, &QCheckBox::toggled, this,
            [this, member, logic](bool checked) { option_toggled(member, checked, logic); });
  };
  bind(zeilenvorschuebe_, &Options::Zeilenvorschuebe, nullptr);
  bind(fixe_laenge_, &Options::FixeLaenge, &on_fixe_laenge_click);
  bind(kuerzen_, &Options::Kuerzen, &on_kuerzen_click);
  bind(filemaker_cr_, &Options::FileMakerCR, nullptr);
  bind(filemaker_wdh_, &Options::FileMakerWdh, nullptr);
  bind(warnbigfile_, &Options::Warnbigfile, nullptr);

  // The setter is applied through a member pointer to both shown_ and the session's state.
  const auto bind_text = [this](QLineEdit* edit, void (WindowState::*set)(std::string)) {
    connect(edit, &QLineEdit::textChanged, this,
            [this, set](const QString& text) { option_edited(set, text); });
  };
  bind_text(reclen_, &WindowState::set_reclen_text);
  bind_text(groesse_zeilen_, &WindowState::set_groesse_zeilen_text);

  // The status line and the previews take no input, but an accessibility tool can still change
  // their text. Such a change is undone as soon as control is back in the event loop.
  connect(meldung_, &QLineEdit::textChanged, this, [this] {
    // The stored text is set again from shown_ to itself with all=true, which restores the last
    // value the window pushed.
    undo_later([this] {
      set_status(meldung_, shown_.Meldung, shown_.Meldung, true, shown_.Meldung_details,
                 shown_.Meldung_details);
    });
  });
  connect(inputtext_, &QPlainTextEdit::textChanged, this, [this] {
    undo_later([this] { set_area(inputtext_, shown_.Inputtext, shown_.Inputtext, true); });
  });
  connect(outputtext_, &QPlainTextEdit::textChanged, this, [this] {
    undo_later([this] { set_area(outputtext_, shown_.Outputtext, shown_.Outputtext, true); });
  });
}

void MainWindow::undo_later(std::function<void()> show_again) {
  // A change caused by a push is the window's own, so nothing is queued for it.
  if (showing_ > 0) return;
  QMetaObject::invokeMethod(
      this,
      [this, show_again = std::move(show_again)] {
        // The restoring setText fires textChanged again; raising showing_ here makes that second
        // signal queue nothing, which prevents an endless loop.
        const Showing showing(showing_);
        show_again();
      },
      Qt::QueuedConnection);
}

void MainWindow::option_toggled(bool Options::*member, bool checked,
                                void (*logic)(Session&, Host&)) {
  // The push itself toggles boxes; those toggles are not user edits.
  if (showing_ > 0) return;
  session_.w.options.*member = checked;
  // shown_ gets the value too, so the following push leaves alone the box that already shows it.
  shown_.options.*member = checked;
  if (logic != nullptr) {
    assert(host_ != nullptr);
    logic(session_, *host_);
  }
  // The logic may change other fields, and show_state pushes those changes.
  on_option_changed(session_);
  show_state();
}

void MainWindow::option_edited(void (WindowState::*set)(std::string), const QString& text) {
  if (showing_ > 0) return;
  // shown_ gets a copy first; then the session's state takes the moved string.
  std::string value = text.toStdString();
  (shown_.*set)(value);
  (session_.w.*set)(std::move(value));
  on_option_changed(session_);
  show_state();
}

void MainWindow::show_state() {
  push_state(false);
}

void MainWindow::push_state(bool all) {
  // The counter stays raised for the whole push, across every widget update below.
  const Showing showing(showing_);
  const WindowState& w = session_.w;
  WindowState& s = shown_;

  set_label(pfad_input_, s.PfadInput, w.PfadInput, all);
  set_label(pfad_output_, s.PfadOutput, w.PfadOutput, all);
  set_label(infilename_, s.Infilename, w.Infilename, all);
  set_label(outfilename_, s.Outfilename, w.Outfilename, all);
  set_label(laenge_input_, s.LaengeInput, w.LaengeInput, all);
  set_label(laenge_output_, s.LaengeOutput, w.LaengeOutput, all);

  set_area(inputtext_, s.Inputtext, w.Inputtext, all);
  set_area(outputtext_, s.Outputtext, w.Outputtext, all);
  set_status(meldung_, s.Meldung, w.Meldung, all, s.Meldung_details, w.Meldung_details);

  Options& shown_options = s.options;
  set_checked(zeilenvorschuebe_, shown_options.Zeilenvorschuebe, w.options.Zeilenvorschuebe, all);
  set_checked(fixe_laenge_, shown_options.FixeLaenge, w.options.FixeLaenge, all);
  if (all || s.reclen_text() != w.reclen_text()) {
    s.set_reclen_text(w.reclen_text());
    show_text(reclen_, w.reclen_text());
  }
  set_enabled(reclen_, s.Reclen_enabled, w.Reclen_enabled, all);
  set_checked(kuerzen_, shown_options.Kuerzen, w.options.Kuerzen, all);
  if (all || s.groesse_zeilen_text() != w.groesse_zeilen_text()) {
    s.set_groesse_zeilen_text(w.groesse_zeilen_text());
    show_text(groesse_zeilen_, w.groesse_zeilen_text());
  }
  set_enabled(groesse_zeilen_, s.GroesseZeilen_enabled, w.GroesseZeilen_enabled, all);
  set_checked(filemaker_cr_, shown_options.FileMakerCR, w.options.FileMakerCR, all);
  set_checked(filemaker_wdh_, shown_options.FileMakerWdh, w.options.FileMakerWdh, all);
  set_checked(warnbigfile_, shown_options.Warnbigfile, w.options.Warnbigfile, all);

  set_enabled(start_, s.Start_enabled, w.Start_enabled, all);
  set_enabled(inputfile_, s.Inputfile_enabled, w.Inputfile_enabled, all);
  set_enabled(outputfile_, s.Outputfile_enabled, w.Outputfile_enabled, all);
  if (all || s.Outputfile_tooltip != w.Outputfile_tooltip) {
    s.Outputfile_tooltip = w.Outputfile_tooltip;
    outputfile_->setToolTip(QString::fromStdString(w.Outputfile_tooltip));
  }
  if (all || s.Ende_caption != w.Ende_caption) {
    s.Ende_caption = w.Ende_caption;
    const std::string_view caption = with_mnemonic(w.Ende_caption);
    ende_->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  }

  // The exact float is compared, so every change the logic makes is shown.
  if (all || s.ProgressBar1 != w.ProgressBar1) {
    s.ProgressBar1 = w.ProgressBar1;
    // Out-of-range values are clamped first. For example, 12.345 percent gives 12.345 × 100 =
    // 1234.5, which lround makes 1235 of 10000 steps, and -5 gives 0.
    const double p = std::clamp(static_cast<double>(w.ProgressBar1), 0.0, 100.0);
    progress_->setValue(static_cast<int>(std::lround(p * (kProgressSteps / 100.0))));
  }
}

void MainWindow::focus(FocusTarget target) {
  // Pending changes are pushed first, so a field the logic has just enabled can take the focus; Qt
  // does not focus a disabled widget.
  push_state(false);
  QLineEdit* edit = target == FocusTarget::Reclen ? reclen_ : groesse_zeilen_;
  edit->setFocus(Qt::OtherFocusReason);
}

void MainWindow::inputfile_click() {
  assert(host_ != nullptr);
  // An empty result means the dialog was cancelled; the logic is skipped, but the state is still
  // shown.
  const std::vector<std::string> paths = dialogs_.open_files();
  if (!paths.empty()) on_inputs_chosen(session_, *host_, paths);
  show_state();
}

void MainWindow::outputfile_click() {
  const std::string path = dialogs_.save_file(output_dialog_preset(session_));
  // on_output_chosen is called even after a cancel, and then it receives an empty path.
  on_output_chosen(session_, path);
  show_state();
}

void MainWindow::start_click() {
  assert(host_ != nullptr);
  start_conversion(session_, *host_);
  show_state();
}

void MainWindow::ende_click() {
  assert(host_ != nullptr);
  on_ende_click(session_, *host_);
  show_state();
}

void MainWindow::timer_tick() {
  // Ticks do nothing until a host is set and once the session is ending.
  if (host_ == nullptr || session_.ending) return;
  on_timer_tick(session_, *host_);
  show_state();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Without a host, closing is always accepted. When the logic refuses to close, the window stays
  // and shows whatever state the refusal left.
  if (host_ != nullptr && !on_close_requested(session_, *host_)) {
    event->ignore();
    show_state();
    return;
  }
  event->accept();
}

// A drop only ever copies: the source must never delete the user's file after a move.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // drops_taken is checked again on every move, so whether a drop is accepted can change during
  // the drag.
  if (event->mimeData()->hasUrls() && drops_taken(session_)) {
    take_as_copy(*event);
  } else {
    refuse(*event);
  }
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls() && drops_taken(session_)) {
    take_as_copy(*event);
  } else {
    refuse(*event);
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  // Drops are refused until a host is set, which matches what drag enter and move would report.
  if (host_ == nullptr || !event->mimeData()->hasUrls() || !drops_taken(session_)) {
    refuse(*event);
    return;
  }
  take_as_copy(*event);
  const Dropped files = dropped(*event->mimeData());
  on_files_dropped(session_, *host_, files.local_paths, files.other_items);
  show_state();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Keys the controls leave unhandled arrive here. Enter presses the focused button and nothing
  // else: on a check box, in a text field or in a preview it does nothing, so that it never ends
  // the program unless Ende itself has the focus.
  if (is_enter(event)) {
    // The focused widget may belong to another window, so the button must be in this window and
    // enabled before it is clicked.
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (button != nullptr && button->window() == this && button->isEnabled()) button->click();
    // Enter is accepted even when no button was clicked, so it goes no further up the widget
    // chain.
    event->accept();
    return;
  }
  // Every other key goes to QWidget's default handling.
  QWidget::keyPressEvent(event);
}

}  // namespace quorvelin
