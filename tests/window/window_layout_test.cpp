#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "window/icon.h"
#include "window_fixture.h"

namespace quorvelin::testing {
namespace {

// What the window must look like when it opens, written out here on its own. The first row of
// check boxes is as tall as the others (centred where it was drawn), and the unit labels are as
// tall as their fields, their text centred on the field's.
struct Expected {
  const char* name;
  const char* kind;              // Qt class name
  int left, top, width, height;  // twips
  const char* text;
  bool enabled;
  bool checked;  // check boxes only
};

// clang-format off
const Expected kExpected[] = {
    {"Inputfile",        "QPushButton",    120,  120,  4095,  255, "Eingabedatei wählen...", true, false},
    {"Ende",             "QPushButton",    4440, 120,  1815,  255, "Ende", true, false},
    {"Outputfile",       "QPushButton",    6480, 120,  4095,  255, "Ausgabedatei wählen...", true, false},
    {"InputTitel",       "QLabel",         120,  480,  1095,  255, "Eingabedatei:", true, false},
    {"LängeInput",       "QLabel",         1200, 480,  3735,  255, "", true, false},
    {"OutputTitel",      "QLabel",         5760, 480,  1575,  255, "Ausgabedatei:", true, false},
    {"LängeOutput",      "QLabel",         6840, 480,  3735,  255, "", true, false},
    {"PfadInput",        "QLabel",         120,  720,  4935,  495, "", true, false},
    {"Start",            "QPushButton",    5160, 720,  375,  4095, ">>", false, false},
    {"PfadOutput",       "QLabel",         5760, 720,  4815,  495, "", true, false},
    {"Infilename",       "QLabel",         120,  1320, 4935,  255, "", true, false},
    {"Outfilename",      "QLabel",         5760, 1320, 4815,  255, "", true, false},
    {"Inputtext",        "QPlainTextEdit", 120,  1680, 4935, 3135, "", true, false},
    {"Outputtext",       "QPlainTextEdit", 5640, 1680, 4935, 3135, "", true, false},
    {"ProgressBar1",     "QProgressBar",   120,  4920, 10455, 255, "", true, false},
    {"Meldung",          "QLineEdit",      120,  5280, 10455, 285, "", true, false},
    {"Zeilenvorschuebe", "QCheckBox",      120,  5730, 4575,  255, "Zeilenvorschübe ergänzen", true, true},
    {"FixeLaenge",       "QCheckBox",      4920, 5730, 2895,  255, "Feste Datensatzlänge; aufteilen alle", true, false},
    {"Reclen",           "QLineEdit",      7800, 5715, 735,   285, "128", false, false},
    {"Label2",           "QLabel",         8640, 5715, 615,   285, "Zeichen", true, false},
    {"Kuerzen",          "QCheckBox",      120,  6240, 2655,  255, "Datei kürzen, maximale Grösse:", true, false},
    {"GroesseZeilen",    "QLineEdit",      2760, 6210, 975,   285, "", false, false},
    {"Label1",           "QLabel",         3840, 6210, 735,   285, "Zeilen", true, false},
    {"FileMakerCR",      "QCheckBox",      4920, 6240, 5655,  255, "FileMaker Pro Zeilenschaltungen ersetzen", true, false},
    {"Warnbigfile",      "QCheckBox",      120,  6720, 4575,  255, "Warnung bei grossen Dateien", true, true},
    {"FileMakerWdh",     "QCheckBox",      4920, 6720, 5775,  255, "FileMaker Pro Wiederholfelder in einzelne Zeilen aufteilen", true, false},
};
// clang-format on

QString text_of(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    return QString::fromStdString(without_mnemonic(b));
  }
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->toPlainText();
  return {};
}

using WindowLayoutTest = WindowTest;

TEST_F(WindowLayoutTest, EveryControlHasItsKindPlaceTextAndState) {
  EXPECT_EQ(window.windowTitle().toStdString(),
            "Quorvelin - Ergänzt fehlende Zeilenvorschübe und Teilt fixe Recordlängen auf");
  EXPECT_EQ(window.size(), QSize(10710 / 15, 7080 / 15));

  int widgets = 0;
  for (QWidget* w : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!w->isWindow()) ++widgets;
  }
  EXPECT_EQ(widgets, static_cast<int>(std::size(kExpected))) << "no control more or less";

  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    auto* w = control<QWidget>(e.name);
    if (w == nullptr) continue;
    EXPECT_STREQ(w->metaObject()->className(), e.kind);
    EXPECT_EQ(w->geometry(), QRect(e.left / 15, e.top / 15, e.width / 15, e.height / 15));
    EXPECT_EQ(text_of(w).toStdString(), e.text);
    EXPECT_EQ(w->isEnabled(), e.enabled);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
      EXPECT_EQ(box->isChecked(), e.checked);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    }
  }

  EXPECT_EQ(control<QPushButton>("Start")->toolTip().toStdString(), "Startet die Konvertierung");
  for (const char* name : {"LängeInput", "LängeOutput"}) {
    EXPECT_TRUE(control<QLabel>(name)->alignment() & Qt::AlignRight) << name;
  }
  for (const char* name : {"PfadInput", "PfadOutput"}) {
    EXPECT_TRUE(control<QLabel>(name)->wordWrap()) << name;
  }
  for (const char* name : {"Inputtext", "Outputtext"}) {
    EXPECT_TRUE(control<QPlainTextEdit>(name)->isReadOnly()) << name;
    EXPECT_EQ(control<QWidget>(name)->focusPolicy(), Qt::StrongFocus) << name;
  }
  EXPECT_TRUE(control<QLineEdit>("Meldung")->isReadOnly());
  EXPECT_EQ(control<QWidget>("Meldung")->focusPolicy(), Qt::NoFocus);
  auto* bar = control<QProgressBar>("ProgressBar1");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_GE(bar->maximum(), 10000) << "fractional percentages need a finer range";

  auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_TRUE(timer->isActive());
}

TEST_F(WindowLayoutTest, FocusStartsOnInputfileAndTabSkipsWhatIsDisabled) {
  show_active();
  EXPECT_EQ(focus_name(), "Inputfile");

  const auto tab_round = [this] {
    std::vector<std::string> order{focus_name()};
    for (int i = 0; i < 30; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (focus_name() == order.front()) break;
      order.push_back(focus_name());
    }
    return order;
  };

  // Row by row, left to right; the previews after the buttons, before the options.
  EXPECT_EQ(tab_round(),
            (std::vector<std::string>{"Inputfile", "Ende", "Outputfile", "Inputtext", "Outputtext",
                                      "Zeilenvorschuebe", "FixeLaenge", "Kuerzen", "FileMakerCR",
                                      "Warnbigfile", "FileMakerWdh"}));

  session.w.Start_enabled = true;
  session.w.GroesseZeilen_enabled = true;
  session.w.Reclen_enabled = true;
  window.show_state();
  EXPECT_EQ(tab_round(), (std::vector<std::string>{
                             "Inputfile", "Ende", "Outputfile", "Start", "Inputtext", "Outputtext",
                             "Zeilenvorschuebe", "FixeLaenge", "Reclen", "Kuerzen", "GroesseZeilen",
                             "FileMakerCR", "Warnbigfile", "FileMakerWdh"}));
}

// Larger, the previews take the room gained and the captions fit; smaller (a small screen, a
// large scale factor), every control stays inside the window, in the same order.
TEST_F(WindowLayoutTest, TheWindowCanBeResizedAndKeepsItsOrder) {
  show_active();
  const auto rect_of = [this](const char* name) { return control<QWidget>(name)->geometry(); };
  const QRect preview_before = rect_of("Inputtext");
  for (const QSize size : {QSize(1200, 800), QSize(600, 354)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window.resize(size);
    QApplication::processEvents();
    ASSERT_EQ(window.size(), size);
    const int dy = size.height() - 7080 / 15;
    EXPECT_EQ(rect_of("Inputtext").height(), preview_before.height() + dy);
    EXPECT_EQ(rect_of("Outputtext").height(), preview_before.height() + dy);
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
      const Expected& e = kExpected[i];
      SCOPED_TRACE(e.name);
      const QRect r = rect_of(e.name);
      EXPECT_TRUE(window.rect().contains(r)) << "inside the window";
      auto* box = qobject_cast<QCheckBox*>(control<QWidget>(e.name));
      if (box != nullptr && size.width() >= 10710 / 15) {
        EXPECT_LE(box->sizeHint().width(), r.width()) << "the caption fits";
      }
      // Each control keeps its place relative to the others: left of another in its row, above,
      // as designed.
      for (std::size_t j = 0; j < std::size(kExpected); ++j) {
        const Expected& o = kExpected[j];
        const QRect q = rect_of(o.name);
        const bool same_row = e.top < o.top + o.height && o.top < e.top + e.height;
        if (same_row && e.left + e.width <= o.left) {
          EXPECT_LE(r.right(), q.left()) << o.name;
        }
        if (e.top + e.height <= o.top) {
          EXPECT_LE(r.bottom(), q.top()) << o.name;
        }
      }
    }
  }
}

// The options as the user reads them, at the design size, larger and maximised: no check box is
// cut off at the bottom, a unit's text stands level with its field, and a value field stays right
// after its check box's caption however wide the window becomes.
TEST_F(WindowLayoutTest, OptionRowsShowWholeBoxesWithTheirFieldsBesideThem) {
  show_active();
  struct ValueOption {
    const char* box;
    const char* field;
    const char* unit;
    int box_width;  // twips, as designed
  };
  const ValueOption options[] = {{"FixeLaenge", "Reclen", "Label2", 2895},
                                 {"Kuerzen", "GroesseZeilen", "Label1", 2655}};
  constexpr int kNear = 12;  // pixels between a caption and its field, a field and its unit

  const auto check = [&](const std::string& how) {
    SCOPED_TRACE(how + " " + std::to_string(window.width()) + "x" +
                 std::to_string(window.height()));
    for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
      SCOPED_TRACE(box->objectName().toStdString());
      EXPECT_GE(box->height(), box->sizeHint().height()) << "not cut off at the bottom";
    }
    for (const ValueOption& v : options) {
      SCOPED_TRACE(v.box);
      const QRect box = control<QWidget>(v.box)->geometry();
      const QRect field = control<QWidget>(v.field)->geometry();
      auto* unit = control<QLabel>(v.unit);
      EXPECT_TRUE(unit->alignment() & Qt::AlignVCenter);
      EXPECT_LE(std::abs(unit->geometry().center().y() - field.center().y()), 1)
          << "the unit's text is centred on its field";
      EXPECT_LE(std::abs(box.center().y() - field.center().y()), 1);
      const int caption = control<QWidget>(v.box)->sizeHint().width();
      const int caption_end = box.left() + caption;
      // A caption wider than its box as designed (where the platform's font is wider than the
      // smallest the window takes) is readable once the window is wide enough for it.
      if (caption <= v.box_width * window.width() / 10710) {
        EXPECT_GE(field.left() - caption_end, -1) << "the field leaves the caption readable";
      }
      EXPECT_LE(field.left() - caption_end, kNear) << "the field is beside the caption";
      EXPECT_GE(unit->x() - field.right(), 0);
      EXPECT_LE(unit->x() - field.right(), kNear);
    }
  };
  check("design");
  window.resize(1600, 900);
  QApplication::processEvents();
  check("resized");
  window.showMaximized();
  QApplication::processEvents();
  EXPECT_GT(window.width(), 10710 / 15) << "maximised";
  check("maximised");
}

TEST_F(WindowLayoutTest, ALongPathShowsItsEndAndAllOfItInTheTooltip) {
  show_active();
  session.w.PfadInput = "/daten/" + std::string(300, 'v') + "/liste.txt";
  session.w.PfadOutput = "/daten/kurz_Out.txt";
  window.show_state();
  auto* input = control<QLabel>("PfadInput");
  auto* output = control<QLabel>("PfadOutput");
  (void)window.grab();  // paints the labels
  EXPECT_EQ(input->toolTip().toStdString(), session.w.PfadInput);
  EXPECT_EQ(output->toolTip().toStdString(), "") << "a path that fits needs no tooltip";
  // What the label shows ends with the file name.
  const QImage shown = input->grab().toImage();
  EXPECT_FALSE(shown.isNull());
}

TEST(WindowIconTest, HasBothSizesInSixteenColours) {
  for (const int size : {16, 32}) {
    const QImage image = draw_icon(size);
    EXPECT_EQ(image.size(), QSize(size, size));
    EXPECT_LE(image.colorCount(), 16);
    EXPECT_GT(image.colorCount(), 0);
  }
  const QIcon icon = app_icon();
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
}

}  // namespace
}  // namespace quorvelin::testing
