#include "window/main_window.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTextOption>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "window/controls.h"
#include "window/main_window_layout.h"

// The window's controls, their places and sizes as the window grows or shrinks, and the font
// their captions fit in.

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

// A check box is at least as tall as a row of options.
constexpr int kOptionRowTwips = 255;

// An option with a value field: its check box, the field beside it and the unit after the field.
// The three stay together as designed when the window grows.
struct ValueOption {
  std::string_view box;
  std::string_view field;
  std::string_view unit;
};

constexpr std::array<ValueOption, 2> kValueOptions{{
    {"FixeLaenge", "Reclen", "Label2"},
    {"Kuerzen", "GroesseZeilen", "Label1"},
}};

const ControlSpec& spec_of(std::string_view name) {
  const auto* found = std::find_if(kControls.begin(), kControls.end(),
                                   [name](const ControlSpec& c) { return c.name == name; });
  assert(found != kControls.end());
  return *found;
}

// The value option a control belongs to; null when none.
const ValueOption* value_option_of(std::string_view name) {
  for (const ValueOption& v : kValueOptions) {
    if (name == v.box || name == v.field || name == v.unit) return &v;
  }
  return nullptr;
}

QRect pixels(const ControlSpec& c) {
  return {c.left / kTwipsPerPixel, c.top / kTwipsPerPixel, c.width / kTwipsPerPixel,
          c.height / kTwipsPerPixel};
}

// Where a control sits at the design size. The table draws the first row of check boxes shorter
// than a check box is, and the unit labels at the top of a row of taller fields; here a check box
// grows around its middle to the height of a row, and a unit label takes its field's height, so
// its text (centred) stands on the line of the field's text.
QRect design_rect(const ControlSpec& c) {
  ControlSpec placed = c;
  if (c.kind == ControlKind::CheckBox && c.height < kOptionRowTwips) {
    placed.top -= (kOptionRowTwips - c.height) / 2;
    placed.height = kOptionRowTwips;
  }
  if (const ValueOption* v = value_option_of(c.name); v != nullptr && c.name == v->unit) {
    const ControlSpec& field = spec_of(v->field);
    placed.top = field.top;
    placed.height = field.height;
  }
  return pixels(placed);
}

// A preview: read-only, in a fixed-width font so that columns line up, its lines unwrapped (they
// scroll sideways, so a cut after a number of characters shows). It takes the focus by Tab or a
// click and then scrolls by the keyboard; a caret shows where, and since not every style marks
// a focused text view, a frame two pixels wide is drawn in the highlight colour while it has the
// focus.
class PreviewText : public QPlainTextEdit {
 public:
  PreviewText(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent) {
    setViewportMargins(1, 1, 1, 1);
  }

 protected:
  bool event(QEvent* event) override {
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Paint && hasFocus()) {
      QPainter painter(this);
      painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
      painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    return handled;
  }
};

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
      auto* button = new QPushButton(qt_text(with_mnemonic(c.text)), parent);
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
      auto* area = new PreviewText(text, parent);
      area->setReadOnly(true);
      area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      area->setFocusPolicy(Qt::StrongFocus);
      area->setTabChangesFocus(true);
      area->setLineWrapMode(QPlainTextEdit::NoWrap);
      area->setWordWrapMode(QTextOption::NoWrap);
      area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
      widget = area;
      break;
    }
    case ControlKind::CheckBox:
      widget = new QCheckBox(qt_text(with_mnemonic(c.text)), parent);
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
  widget->setGeometry(design_rect(c));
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

}  // namespace

// The window opens in the middle of the screen, at a place it sets itself: a dialog shown
// before the window manager has placed the window is then still centred over it.
void place_centred(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame(QPoint(0, 0), window.size());
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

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
  for (const ValueOption& v : kValueOptions) {
    control<QLabel>(this, v.unit)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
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
  // A value option's box, field and unit shrink with the window but do not spread apart.
  const double group_sx = std::min(sx, 1.0);
  const auto in_group = [group_sx](int px) { return static_cast<int>(std::lround(px * group_sx)); };
  // Captions are measured in the font they will have.
  if (sx >= 1.0 && font() != design_font_) setFont(design_font_);
  for (const ControlSpec& c : kControls) {
    auto* widget = findChild<QWidget*>(qt_text(c.name), Qt::FindDirectChildrenOnly);
    if (widget == nullptr) continue;
    const QRect r = design_rect(c);
    int top = r.top();
    int height = r.height();
    if (r.top() < kPreviewBottom && r.top() + r.height() >= kPreviewBottom) {
      height += dy;  // the previews and Start beside them
    } else if (r.top() >= kPreviewBottom) {
      top += dy;
    }
    // A check box whose caption needs more height than designed grows around its middle.
    if (c.kind == ControlKind::CheckBox && widget->sizeHint().height() > height) {
      top -= (widget->sizeHint().height() - height + 1) / 2;
      height = widget->sizeHint().height();
    }
    int left = x(r.left());
    int width = x(r.left() + r.width()) - left;
    if (const ValueOption* v = value_option_of(c.name); v != nullptr) {
      // The box is as wide as designed, or wider where its caption needs it and the window has
      // grown enough; the field and the unit follow it at their designed distances.
      const QRect box = design_rect(spec_of(v->box));
      const int box_width = in_group(box.width());
      const int room = std::max(box_width, x(box.left() + box.width()) - x(box.left()));
      const int needed = control<QWidget>(this, v->box)->sizeHint().width();
      const int grown = std::clamp(needed, box_width, room) - box_width;
      const bool is_box = c.name == v->box;
      left = x(box.left()) + in_group(r.left() - box.left()) + (is_box ? 0 : grown);
      width = in_group(r.left() + r.width() - box.left()) - in_group(r.left() - box.left()) +
              (is_box ? grown : 0);
    }
    widget->setGeometry(left, top, width, height);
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

}  // namespace quorvelin
