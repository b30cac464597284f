// The status line and the two previews as the user reads them: normal text colour on the normal
// background, no input, previews in a fixed-width font that scroll by wheel, scroll bar and
// keyboard, and a long status text readable whole.
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

#include "window_fixture.h"

namespace quorvelin::testing {
namespace {

// Relative luminance of a colour as the contrast rules for text define it.
double luminance(QRgb c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in a picture of a control: its most frequent colour is the
// background, the text is the colour that stands out from it most.
double text_contrast(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> counts;
  // Inside the frame only.
  for (int y = 4; y < image.height() - 4; ++y) {
    for (int x = 4; x < image.width() - 4; ++x) ++counts[image.pixel(x, y)];
  }
  QRgb background = 0;
  int most = 0;
  for (const auto& [colour, n] : counts) {
    if (n > most) {
      most = n;
      background = colour;
    }
  }
  double best = 1.0;
  for (const auto& [colour, n] : counts) best = std::max(best, contrast(colour, background));
  return best;
}

class ReadableTest : public WindowTest {
 protected:
  ReadableTest() {
    std::string lines;
    for (int i = 1; i <= 100; ++i) lines += "Zeile " + std::to_string(i) + "\r\n";
    session.w.Inputtext = "Zeile 1<cr> <lf> Zeile 2<cr> <lf> ";
    session.w.Outputtext = lines;
    session.w.Meldung =
        "Die Eingabedatei '/daten/abteilung/vertrieb/export/2026/dezember/filemaker/kunden/"
        "adressen/ein/recht/langer/pfad/zu/einer/datei/deren/name/nicht/in/die/zeile/passt/"
        "liste.txt' wurde nicht gefunden!";
    window.show_state();
  }
};

TEST_F(ReadableTest, StatusLineAndPreviewsShowDarkTextOnTheirBackground) {
  show_active();
  for (const char* name : {"Meldung", "Inputtext", "Outputtext"}) {
    SCOPED_TRACE(name);
    QWidget* w = control<QWidget>(name);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_GE(text_contrast(w->grab().toImage()), 4.5);
  }
}

// The status line never takes the focus; the previews take it (to be scrolled by the keyboard)
// but no input.
TEST_F(ReadableTest, TheyTakeNoInput) {
  show_active();
  auto* inputfile = control<QPushButton>("Inputfile");
  inputfile->setFocus();
  auto* meldung = control<QLineEdit>("Meldung");
  auto* outputtext = control<QPlainTextEdit>("Outputtext");

  QTest::mouseClick(meldung, Qt::LeftButton);
  EXPECT_EQ(focus_name(), "Inputfile");
  QTest::mouseClick(outputtext->viewport(), Qt::LeftButton);
  EXPECT_EQ(focus_name(), "Outputtext");

  const QString status = meldung->text();
  const QString converted = outputtext->toPlainText();
  const std::string converted_state = session.w.Outputtext;
  QTest::keyClicks(meldung, "xyz");
  QTest::keyClick(meldung, Qt::Key_Backspace);
  for (QWidget* w : {static_cast<QWidget*>(outputtext), outputtext->viewport()}) {
    QTest::keyClicks(w, "xyz");
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClick(w, Qt::Key_Return);
  }
  EXPECT_EQ(meldung->text(), status);
  EXPECT_EQ(outputtext->toPlainText(), converted);
  EXPECT_EQ(session.w.Meldung, status.toStdString());
  EXPECT_EQ(session.w.Outputtext, converted_state);
}

// Fixed-length records line up and a line is never wrapped, so a cut after 128 characters shows:
// both previews use a fixed-width font that has the umlauts, and scroll sideways instead.
TEST_F(ReadableTest, PreviewsShowRecordsInAFixedWidthFontWithoutWrapping) {
  std::string records;
  for (int i = 0; i < 20; ++i) {
    records += std::string(127, static_cast<char>('A' + i)) + "\xc3\xa4\r\n";  // 127 + "ä"
  }
  session.w.Inputtext =
      "Gr\xc3\xbc\xc3\x9f"
      "e \xc3\x84\xc3\x96\xc3\x9c \xc3\xa4\xc3\xb6\xc3\xbc<cr> <lf> ";
  session.w.Outputtext = records;
  window.show_state();
  show_active();
  // The offscreen platform under Wine finds no fonts at all; the real program uses Windows' own.
  const bool fonts = !QFontDatabase::families().isEmpty();
  if (!fonts) std::cout << "Left out \"the font's glyphs\": this platform plugin has no fonts\n";
  for (const char* name : {"Inputtext", "Outputtext"}) {
    SCOPED_TRACE(name);
    auto* view = control<QPlainTextEdit>(name);
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(view->font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (!fonts) continue;
    const QFontInfo font(view->font());
    EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
    const QFontMetrics metrics(view->font());
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")),
              metrics.horizontalAdvance(QStringLiteral("MMMM")));
    for (const char16_t c : std::u16string_view(u"äöüÄÖÜß€")) {
      EXPECT_TRUE(metrics.inFont(QChar(c))) << static_cast<int>(c);
    }
  }
  auto* outputtext = control<QPlainTextEdit>("Outputtext");
  std::string shown = records;
  for (auto at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) {
    shown.erase(at, 1);
  }
  EXPECT_EQ(outputtext->toPlainText().toStdString(), shown) << "shown as it is";
  EXPECT_EQ(control<QPlainTextEdit>("Inputtext")->toPlainText().toStdString(), session.w.Inputtext);
  // One screen line per record of 128 characters, not wrapped.
  const QTextBlock first = outputtext->document()->firstBlock();
  EXPECT_EQ(first.length(), 129);
  EXPECT_EQ(first.layout()->lineCount(), 1);
  EXPECT_GT(outputtext->horizontalScrollBar()->maximum(), 0) << "scrolls sideways";
}

TEST_F(ReadableTest, PreviewsScrollByWheelAndScrollBar) {
  show_active();
  auto* outputtext = control<QPlainTextEdit>("Outputtext");
  QScrollBar* bar = outputtext->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "more lines than fit";
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->isEnabled());

  const QPointF inside(outputtext->viewport()->rect().center());
  QWheelEvent wheel(inside, outputtext->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(outputtext->viewport(), &wheel);
  const int after_wheel = bar->value();
  EXPECT_GT(after_wheel, 0);

  // A click on the scroll bar below its handle pages down.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() * 3 / 4));
  EXPECT_GT(bar->value(), after_wheel);
}

// Tab reaches both previews after the buttons; a preview with the focus shows it by its frame and
// scrolls by the keyboard, down and sideways.
TEST_F(ReadableTest, PreviewsAreReachedByTabAndScrollByTheKeyboard) {
  std::string lines;
  for (int i = 1; i <= 100; ++i) lines += std::to_string(i) + std::string(200, 'x') + "\r\n";
  session.w.Inputtext = lines;
  session.w.Outputtext = lines;
  window.show_state();
  show_active();
  control<QPushButton>("Outputfile")->setFocus();
  for (const char* name : {"Inputtext", "Outputtext"}) {
    SCOPED_TRACE(name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focus_name(), name);
    auto* view = control<QPlainTextEdit>(name);
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    const auto frame_colour = [view] {
      const QImage picture = view->grab().toImage();
      const QColor outer = picture.pixelColor(0, view->height() / 2);
      return outer == picture.pixelColor(1, view->height() / 2) ? outer : QColor();
    };
    EXPECT_EQ(frame_colour(), highlight) << "the focus shows";

    QScrollBar* down = view->verticalScrollBar();
    QScrollBar* across = view->horizontalScrollBar();
    ASSERT_EQ(down->value(), 0);
    ASSERT_EQ(across->value(), 0);
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_GT(down->value(), 0);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_GT(across->value(), 0);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(down->value(), 0);
    EXPECT_EQ(across->value(), 0);
    // What the keyboard selects can be copied.
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "1" + std::string(200, 'x'));
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_NE(frame_colour(), highlight) << "no longer focused";
    view->setFocus(Qt::BacktabFocusReason);
  }
  EXPECT_EQ(session.w.Outputtext, lines);
}

TEST_F(ReadableTest, ALongStatusTextShowsItsStartAndAllOfItInTheTooltip) {
  show_active();
  auto* meldung = control<QLineEdit>("Meldung");
  const QString whole = QString::fromStdString(session.w.Meldung);
  ASSERT_GT(meldung->fontMetrics().horizontalAdvance(whole), meldung->width())
      << "the text must be longer than the line";
  EXPECT_LT(meldung->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 10)
      << "the start of the text is in view";

  const QPoint at = meldung->rect().center();
  QHelpEvent hover(QEvent::ToolTip, at, meldung->mapToGlobal(at));
  QApplication::sendEvent(meldung, &hover);
  EXPECT_EQ(QToolTip::text(), whole);
  QToolTip::hideText();

  // A new text replaces the tooltip too.
  session.w.Meldung = "Fertig!  3 <CR> ergänzt.";
  window.show_state();
  EXPECT_EQ(meldung->toolTip().toStdString(), session.w.Meldung);
}

}  // namespace
}  // namespace quorvelin::testing
