// The status line and the two previews as the user reads them: normal text colour on the normal
// background, no input and no focus, scrolling previews, and a long status text readable whole.
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <map>
#include <string>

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

TEST_F(ReadableTest, TheyTakeNoInputAndNoFocus) {
  show_active();
  auto* inputfile = control<QPushButton>("Inputfile");
  inputfile->setFocus();
  auto* meldung = control<QLineEdit>("Meldung");
  auto* outputtext = control<QPlainTextEdit>("Outputtext");

  QTest::mouseClick(meldung, Qt::LeftButton);
  QTest::mouseClick(outputtext->viewport(), Qt::LeftButton);
  QTest::mouseClick(control<QPlainTextEdit>("Inputtext")->viewport(), Qt::LeftButton);
  EXPECT_EQ(focus_name(), "Inputfile");

  const QString status = meldung->text();
  const QString converted = outputtext->toPlainText();
  QTest::keyClicks(meldung, "xyz");
  QTest::keyClick(meldung, Qt::Key_Backspace);
  QTest::keyClicks(outputtext, "xyz");
  EXPECT_EQ(meldung->text(), status);
  EXPECT_EQ(outputtext->toPlainText(), converted);
  EXPECT_EQ(session.w.Meldung, status.toStdString());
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
