#include "window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTextOption>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "engine/host.h"
#include "engine/run.h"
#include "engine/session.h"
#include "startup/commands.h"
#include "window/controls.h"
#include "window/file_dialogs.h"

namespace quorvelin {

namespace {

QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window's size as designed, and the smallest it may become.
constexpr int kDesignWidth = kClientWidthTwips / kTwipsPerPixel;
constexpr int kDesignHeight = kClientHeightTwips / kTwipsPerPixel;
constexpr int kMinimumWidth = kDesignWidth * 5 / 6;
constexpr int kMinimumHeight = kDesignHeight * 3 / 4;
// Controls below this line (the progress bar, the status line, the options) move with the
// window's lower edge; the previews and Start end here at the design size.
constexpr int kPreviewBottom = (1680 + 3135) / kTwipsPerPixel;

QRect pixels(const ControlSpec& c) {
  return {c.left / kTwipsPerPixel, c.top / kTwipsPerPixel, c.width / kTwipsPerPixel,
          c.height / kTwipsPerPixel};
}

// A label that wraps long texts onto further lines, breaking inside a word (a path without
// blanks) when a word does not fit on a line. A text too long for the label shows its end (for a
// path: the file name) after an ellipsis, and its tooltip holds all of it.
class WrapLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QRectF area(contentsRect());
    const QString shown = fitting_end(painter, area, option);
    setToolTip(shown == text() ? QString() : text());
    painter.drawText(area, shown, option);
  }

 private:
  bool fits(QPainter& painter, const QRectF& area, const QTextOption& option,
            const QString& t) const {
    const QRectF needed =
        painter.boundingRect(QRectF(area.left(), area.top(), area.width(), 1e6), t, option);
    return needed.height() <= area.height() + 0.5;
  }

  // The whole text when it fits, else the longest end of it that fits behind an ellipsis.
  QString fitting_end(QPainter& painter, const QRectF& area, const QTextOption& option) const {
    const QString full = text();
    if (full.isEmpty() || fits(painter, area, option, full)) return full;
    const QString ellipsis(QChar(0x2026));
    qsizetype lo = 0;  // characters of the end that fit
    qsizetype hi = full.size();
    while (lo < hi) {
      const qsizetype mid = (lo + hi + 1) / 2;
      if (fits(painter, area, option, ellipsis + full.right(mid))) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    return ellipsis + full.right(lo);
  }
};

QWidget* make_control(const ControlSpec& c, QWidget* parent) {
  QWidget* widget = nullptr;
  const QString text = qt_text(c.text);
  switch (c.kind) {
    case ControlKind::Button: {
      auto* button = new QPushButton(text, parent);
      button->setAutoDefault(false);
      button->setDefault(false);
      widget = button;
      break;
    }
    case ControlKind::Label: {
      QLabel* label = nullptr;
      if (c.height / kTwipsPerPixel > 20) {
        label = new WrapLabel(text, parent);
        label->setWordWrap(true);
      } else {
        label = new QLabel(text, parent);
      }
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      widget = label;
      break;
    }
    case ControlKind::TextBox: {
      auto* edit = new QLineEdit(text, parent);
      widget = edit;
      break;
    }
    case ControlKind::StatusLine: {
      // Enabled, so it shows the normal text colour, but read-only and never focused.
      auto* edit = new QLineEdit(text, parent);
      edit->setReadOnly(true);
      edit->setFocusPolicy(Qt::NoFocus);
      widget = edit;
      break;
    }
    case ControlKind::TextArea: {
      // Read-only and never focused; enabled, so it is readable and scrolls.
      auto* area = new QPlainTextEdit(text, parent);
      area->setReadOnly(true);
      area->setFocusPolicy(Qt::NoFocus);
      area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      widget = area;
      break;
    }
    case ControlKind::CheckBox:
      widget = new QCheckBox(text, parent);
      break;
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, kProgressSteps);
      bar->setValue(0);
      bar->setTextVisible(false);
      widget = bar;
      break;
    }
  }
  widget->setObjectName(qt_text(c.name));
  widget->setGeometry(pixels(c));
  // Files dropped anywhere on the window go to the window itself.
  widget->setAcceptDrops(false);
  return widget;
}

template <typename T>
T* control(QWidget* parent, std::string_view name) {
  T* widget = parent->findChild<T*>(qt_text(name), Qt::FindDirectChildrenOnly);
  assert(widget != nullptr);
  return widget;
}

void set_label(QLabel* label, std::string& shown, const std::string& now, bool all) {
  if (!all && shown == now) return;
  shown = now;
  label->setText(QString::fromStdString(now));
}

void set_edit(QLineEdit* edit, std::string& shown, const std::string& now, bool all) {
  if (!all && shown == now) return;
  shown = now;
  edit->setText(QString::fromStdString(now));
  edit->setCursorPosition(0);  // show the start of a long text
}

// The status line shows the start of its text; the tooltip holds all of it and the details
// that go with it.
void set_status(QLineEdit* edit, std::string& shown, const std::string& now, bool all,
                std::string& shown_details, const std::string& details) {
  if (!all && shown == now && shown_details == details) return;
  set_edit(edit, shown, now, true);
  shown_details = details;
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

// Whether every fixed caption of a label or check box fits its control in the current font.
bool captions_fit(const QWidget& window) {
  for (const ControlSpec& c : kControls) {
    if (c.text.empty()) continue;
    if (c.kind != ControlKind::Label && c.kind != ControlKind::CheckBox) continue;
    const QWidget* w = window.findChild<QWidget*>(qt_text(c.name), Qt::FindDirectChildrenOnly);
    if (w != nullptr && w->sizeHint().width() > w->width()) return false;
  }
  return true;
}

// The controls have fixed sizes; where the platform's default font is wider than the one the
// layout was made for, the window uses the largest smaller size at which every caption fits.
void fit_font(QWidget& window) {
  constexpr double kSmallest = 5.5;
  constexpr int kSmallestPixels = 8;
  QFont font = window.font();
  if (font.pointSizeF() <= 0) {  // sized in pixels
    while (!captions_fit(window) && font.pixelSize() - 1 >= kSmallestPixels) {
      font.setPixelSize(font.pixelSize() - 1);
      window.setFont(font);
    }
    return;
  }
  while (!captions_fit(window) && font.pointSizeF() - 0.5 >= kSmallest) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
    window.setFont(font);
  }
}

bool is_enter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The window opens in the middle of the screen, at a place it sets itself: a dialog shown
// before the window manager has placed the window is then still centred over it.
void place_centred(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame(QPoint(0, 0), window.size());
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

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

MainWindow::MainWindow(Session& session, FileDialogs& dialogs, QWidget* parent)
    : QWidget(parent), session_(session), dialogs_(dialogs) {
  build();
  connect_controls();
  push_state(true);
  inputfile_->setFocus();
  setAcceptDrops(true);
  place_centred(*this);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(kTimerIntervalMs);
  connect(timer_, &QTimer::timeout, this, &MainWindow::timer_tick);
  timer_->start();
}

MainWindow::~MainWindow() = default;

void MainWindow::build() {
  setObjectName(QStringLiteral("Quorvelin"));
  setWindowTitle(qt_text(kWindowCaption));
  resize(kDesignWidth, kDesignHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);

  // Controls that never take the focus (labels, the progress bar) stay out of the chain.
  std::vector<std::pair<int, QWidget*>> by_tab;
  for (const ControlSpec& c : kControls) {
    QWidget* widget = make_control(c, this);
    if (widget->focusPolicy() != Qt::NoFocus) by_tab.emplace_back(c.tab, widget);
  }
  std::sort(by_tab.begin(), by_tab.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < by_tab.size(); ++i) {
    QWidget::setTabOrder(by_tab[i - 1].second, by_tab[i].second);
  }

  inputfile_ = control<QPushButton>(this, "Inputfile");
  ende_ = control<QPushButton>(this, "Ende");
  outputfile_ = control<QPushButton>(this, "Outputfile");
  start_ = control<QPushButton>(this, "Start");
  laenge_input_ = control<QLabel>(this, "LängeInput");
  laenge_output_ = control<QLabel>(this, "LängeOutput");
  pfad_input_ = control<QLabel>(this, "PfadInput");
  pfad_output_ = control<QLabel>(this, "PfadOutput");
  infilename_ = control<QLabel>(this, "Infilename");
  outfilename_ = control<QLabel>(this, "Outfilename");
  inputtext_ = control<QPlainTextEdit>(this, "Inputtext");
  outputtext_ = control<QPlainTextEdit>(this, "Outputtext");
  progress_ = control<QProgressBar>(this, "ProgressBar1");
  meldung_ = control<QLineEdit>(this, "Meldung");
  zeilenvorschuebe_ = control<QCheckBox>(this, "Zeilenvorschuebe");
  fixe_laenge_ = control<QCheckBox>(this, "FixeLaenge");
  reclen_ = control<QLineEdit>(this, "Reclen");
  kuerzen_ = control<QCheckBox>(this, "Kuerzen");
  groesse_zeilen_ = control<QLineEdit>(this, "GroesseZeilen");
  filemaker_cr_ = control<QCheckBox>(this, "FileMakerCR");
  warnbigfile_ = control<QCheckBox>(this, "Warnbigfile");
  filemaker_wdh_ = control<QCheckBox>(this, "FileMakerWdh");

  laenge_input_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  laenge_output_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  start_->setToolTip(qt_text(kStartTooltip));
  for (const AccessibleText& a : kAccessibleTexts) {
    auto* widget = control<QWidget>(this, a.control);
    widget->setAccessibleName(qt_text(a.name));
    widget->setAccessibleDescription(qt_text(a.description));
  }
  fit_font(*this);
  design_font_ = font();
}

void MainWindow::lay_out() {
  const double sx = static_cast<double>(width()) / kDesignWidth;
  const int dy = height() - kDesignHeight;
  const auto x = [sx](int px) { return static_cast<int>(std::lround(px * sx)); };
  for (const ControlSpec& c : kControls) {
    auto* widget = findChild<QWidget*>(qt_text(c.name), Qt::FindDirectChildrenOnly);
    if (widget == nullptr) continue;
    const QRect r = pixels(c);
    int top = r.top();
    int height = r.height();
    if (r.top() < kPreviewBottom && r.top() + r.height() >= kPreviewBottom) {
      height += dy;  // the previews and Start beside them
    } else if (r.top() >= kPreviewBottom) {
      top += dy;
    }
    widget->setGeometry(x(r.left()), top, x(r.left() + r.width()) - x(r.left()), height);
  }
  // Narrower than designed: the captions may need a smaller font.
  if (sx < 1.0 || font() != design_font_) {
    setFont(design_font_);
    if (sx < 1.0) fit_font(*this);
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  lay_out();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (fitted_) return;
  fitted_ = true;
  fit_to_screen();
  // The frame is known only once the window manager has decorated the window.
  for (const int ms : {0, 300, 1000, 2000})
    QTimer::singleShot(ms, this, [this] { fit_to_screen(); });
}

void MainWindow::fit_to_screen() {
  const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (s == nullptr) return;
  const QRect free = s->availableGeometry();
  QSize frame_extra = frameGeometry().size() - size();
  // Before the window manager has framed it, room for a title bar and borders is assumed, and
  // the window is not moved: where its frame will be is not known yet.
  const bool framed = frame_extra.width() > 0 || frame_extra.height() > 0;
  if (!framed) frame_extra = QSize(8, 40);
  const QSize room = free.size() - frame_extra;
  const QSize wanted(std::min(width(), room.width()), std::min(height(), room.height()));
  if (wanted != size()) resize(wanted.expandedTo(minimumSize()));
  if (!framed) return;
  // Moves by what lies outside the free area, so the frame, title bar included, is inside it.
  const QRect frame(frameGeometry().topLeft(), size() + frame_extra);
  int dx = 0;
  int dy = 0;
  if (frame.right() > free.right()) dx = free.right() - frame.right();
  if (frame.left() + dx < free.left()) dx = free.left() - frame.left();
  if (frame.bottom() > free.bottom()) dy = free.bottom() - frame.bottom();
  if (frame.top() + dy < free.top()) dy = free.top() - frame.top();
  if (dx != 0 || dy != 0) move(pos() + QPoint(dx, dy));
}

void MainWindow::connect_controls() {
  connect(inputfile_, &QPushButton::clicked, this, &MainWindow::inputfile_click);
  connect(outputfile_, &QPushButton::clicked, this, &MainWindow::outputfile_click);
  connect(start_, &QPushButton::clicked, this, &MainWindow::start_click);
  connect(ende_, &QPushButton::clicked, this, &MainWindow::ende_click);

  // A check box changes its state by a click, the keyboard or an accessibility tool alike; each
  // way emits toggled, and so does the window showing the state, which is told apart by
  // showing_. The same holds for the texts of the value fields.
  const auto bind = [this](QCheckBox* box, bool WindowState::*member,
                           void (*logic)(Session&, Host&)) {
    connect(box, &QCheckBox::toggled, this,
            [this, member, logic](bool checked) { option_toggled(member, checked, logic); });
  };
  bind(zeilenvorschuebe_, &WindowState::Zeilenvorschuebe, nullptr);
  bind(fixe_laenge_, &WindowState::FixeLaenge, &on_fixe_laenge_click);
  bind(kuerzen_, &WindowState::Kuerzen, &on_kuerzen_click);
  bind(filemaker_cr_, &WindowState::FileMakerCR, nullptr);
  bind(filemaker_wdh_, &WindowState::FileMakerWdh, nullptr);
  bind(warnbigfile_, &WindowState::Warnbigfile, nullptr);

  const auto bind_text = [this](QLineEdit* edit, std::string WindowState::*member) {
    connect(edit, &QLineEdit::textChanged, this,
            [this, member](const QString& text) { option_edited(member, text); });
  };
  bind_text(reclen_, &WindowState::Reclen);
  bind_text(groesse_zeilen_, &WindowState::GroesseZeilen);

  // The status line and the previews take no input, but an accessibility tool can still change
  // their text. Such a change is undone as soon as control is back in the event loop.
  connect(meldung_, &QLineEdit::textChanged, this, [this] {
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
  if (showing_ > 0) return;
  QMetaObject::invokeMethod(
      this,
      [this, show_again = std::move(show_again)] {
        const Showing showing(showing_);
        show_again();
      },
      Qt::QueuedConnection);
}

void MainWindow::option_toggled(bool WindowState::*member, bool checked,
                                void (*logic)(Session&, Host&)) {
  if (showing_ > 0) return;
  session_.w.*member = checked;
  shown_.*member = checked;
  if (logic != nullptr) {
    assert(host_ != nullptr);
    logic(session_, *host_);
  }
  on_option_changed(session_);
  show_state();
}

void MainWindow::option_edited(std::string WindowState::*member, const QString& text) {
  if (showing_ > 0) return;
  std::string value = text.toStdString();
  shown_.*member = value;
  session_.w.*member = std::move(value);
  on_option_changed(session_);
  show_state();
}

void MainWindow::show_state() {
  push_state(false);
}

void MainWindow::push_state(bool all) {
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

  set_checked(zeilenvorschuebe_, s.Zeilenvorschuebe, w.Zeilenvorschuebe, all);
  set_checked(fixe_laenge_, s.FixeLaenge, w.FixeLaenge, all);
  set_edit(reclen_, s.Reclen, w.Reclen, all);
  set_enabled(reclen_, s.Reclen_enabled, w.Reclen_enabled, all);
  set_checked(kuerzen_, s.Kuerzen, w.Kuerzen, all);
  set_edit(groesse_zeilen_, s.GroesseZeilen, w.GroesseZeilen, all);
  set_enabled(groesse_zeilen_, s.GroesseZeilen_enabled, w.GroesseZeilen_enabled, all);
  set_checked(filemaker_cr_, s.FileMakerCR, w.FileMakerCR, all);
  set_checked(filemaker_wdh_, s.FileMakerWdh, w.FileMakerWdh, all);
  set_checked(warnbigfile_, s.Warnbigfile, w.Warnbigfile, all);

  set_enabled(start_, s.Start_enabled, w.Start_enabled, all);
  set_enabled(inputfile_, s.Inputfile_enabled, w.Inputfile_enabled, all);
  set_enabled(outputfile_, s.Outputfile_enabled, w.Outputfile_enabled, all);
  if (all || s.Outputfile_tooltip != w.Outputfile_tooltip) {
    s.Outputfile_tooltip = w.Outputfile_tooltip;
    outputfile_->setToolTip(QString::fromStdString(w.Outputfile_tooltip));
  }
  if (all || s.Ende_caption != w.Ende_caption) {
    s.Ende_caption = w.Ende_caption;
    ende_->setText(QString::fromStdString(w.Ende_caption));
  }
  if (all || s.Ende_default != w.Ende_default) {
    s.Ende_default = w.Ende_default;
    ende_->setDefault(w.Ende_default);
  }

  // The exact float is compared, so every change the logic makes is shown.
  if (all || s.ProgressBar1 != w.ProgressBar1) {
    s.ProgressBar1 = w.ProgressBar1;
    const double p = std::clamp(static_cast<double>(w.ProgressBar1), 0.0, 100.0);
    progress_->setValue(static_cast<int>(std::lround(p * (kProgressSteps / 100.0))));
  }
}

void MainWindow::focus(FocusTarget target) {
  push_state(false);
  QLineEdit* edit = target == FocusTarget::Reclen ? reclen_ : groesse_zeilen_;
  edit->setFocus(Qt::OtherFocusReason);
}

void MainWindow::inputfile_click() {
  assert(host_ != nullptr);
  const std::vector<std::string> paths = dialogs_.open_files();
  if (!paths.empty()) on_inputs_chosen(session_, *host_, paths);
  show_state();
}

void MainWindow::outputfile_click() {
  const std::string path = dialogs_.save_file(output_dialog_preset(session_));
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
  if (host_ == nullptr || session_.ending) return;
  on_timer_tick(session_, *host_);
  show_state();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (host_ != nullptr && !on_close_requested(session_, *host_)) {
    event->ignore();
    show_state();
    return;
  }
  event->accept();
}

// A drop only ever copies: the source must never delete the user's file after a move.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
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
  // Keys the controls leave unhandled arrive here. Enter presses the focused button, or else
  // Ende once it has become the default button; Enter in a text field does nothing.
  if (is_enter(event)) {
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr) {
      event->accept();
      return;
    }
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (button != nullptr && button->window() == this) {
      if (button->isEnabled()) button->click();
      event->accept();
      return;
    }
    if (session_.w.Ende_default && ende_->isEnabled()) {
      ende_->click();
      event->accept();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

}  // namespace quorvelin
