// The window as a screen reader user drives it: every way of changing a check box or a value
// field reaches the window state, and what the window shows is what a run does.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "control/commands.h"
#include "control/conversion.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace quorvelin::testing {
namespace {

// A missing interface is reported with the widget's object name but still returned, so each caller
// decides how to stop.
QAccessibleInterface* accessible(QWidget* widget) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
  EXPECT_NE(a, nullptr) << widget->objectName().toStdString();
  return a;
}

// Does one of the widget's accessibility actions, as a screen reader would.
void do_action(QWidget* widget, const QString& action) {
  QAccessibleInterface* a = accessible(widget);
  QAccessibleActionInterface* actions = a != nullptr ? a->actionInterface() : nullptr;
  // ASSERT_NE returns only from do_action, so the calling test goes on and then fails at the check
  // that the box changed.
  ASSERT_NE(actions, nullptr) << widget->objectName().toStdString() << " has no actions";
  actions->doAction(action);
}

// A check box with its member in the window state's options and, for two of them, its value field.
struct Box {
  const char* name;
  // A pointer to a member lets one table drive both the state check and the widget check for every
  // box.
  bool Options::*member;
  const char* field;  // nullptr: none
  // Like field, this is null when the box has no value field; it is read only when field is set.
  bool WindowState::*field_enabled;
};

// Only FixeLaenge and Kuerzen control a value field.
const Box kBoxes[] = {
    {"Zeilenvorschuebe", &Options::Zeilenvorschuebe, nullptr, nullptr},
    {"FixeLaenge", &Options::FixeLaenge, "Reclen", &WindowState::Reclen_enabled},
    {"Kuerzen", &Options::Kuerzen, "GroesseZeilen", &WindowState::GroesseZeilen_enabled},
    {"FileMakerCR", &Options::FileMakerCR, nullptr, nullptr},
    {"FileMakerWdh", &Options::FileMakerWdh, nullptr, nullptr},
    {"Warnbigfile", &Options::Warnbigfile, nullptr, nullptr},
};

// The ways a user changes a check box.
enum class Way { Click, Space, AccessibleToggle, AccessiblePress, ToolSetsChecked };

const char* way_name(Way way) {
  switch (way) {
    case Way::Click:
      return "Click";
    case Way::Space:
      return "Space";
    case Way::AccessibleToggle:
      return "AccessibleToggle";
    case Way::AccessiblePress:
      return "AccessiblePress";
    case Way::ToolSetsChecked:
      return "ToolSetsChecked";
  }
  // Reached only for a value outside the enum, which the switch does not list.
  return "?";
}

void change(QCheckBox* box, Way way) {
  const bool before = box->isChecked();
  switch (way) {
    case Way::Click:
      // x = 6 at half height lands on the box's indicator, whatever the length of its caption.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
      break;
    case Way::Space:
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Space);
      break;
    case Way::AccessibleToggle:
      do_action(box, QAccessibleActionInterface::toggleAction());
      break;
    case Way::AccessiblePress:
      // A press is an animated click: the state changes a moment later.
      do_action(box, QAccessibleActionInterface::pressAction());
      EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked() != before; }, 2000));
      break;
    case Way::ToolSetsChecked:
      // setChecked changes the box directly, without a click, as an accessibility or test tool
      // would.
      box->setChecked(!before);
      break;
  }
  // This check holds for every way, so a way that silently does nothing fails here.
  EXPECT_NE(box->isChecked(), before) << "the box did not change";
}

// googletest calls these PrintTo overloads to show parameters in failure messages, instead of
// dumping raw bytes.
void PrintTo(const Box& box, std::ostream* os) {
  *os << box.name;
}

void PrintTo(Way way, std::ostream* os) {
  *os << way_name(way);
}

class AccessibleWindowTest : public WindowTest {
 protected:
  // Every check box and value field shows what the window state holds.
  void expect_widgets_agree() {
    for (const Box& b : kBoxes) {
      // The widget must match the state for every box, not only the one just changed.
      EXPECT_EQ(control<QCheckBox>(b.name)->isChecked(), session.w.options.*b.member) << b.name;
    }
    auto* reclen = control<QLineEdit>("Reclen");
    auto* groesse = control<QLineEdit>("GroesseZeilen");
    EXPECT_EQ(reclen->text().toStdString(), session.w.reclen_text());
    EXPECT_EQ(reclen->isEnabled(), session.w.Reclen_enabled);
    EXPECT_EQ(groesse->text().toStdString(), session.w.groesse_zeilen_text());
    EXPECT_EQ(groesse->isEnabled(), session.w.GroesseZeilen_enabled);
  }

  // Holds the input files the tests write, and receives a run's output and backup next to them.
  TempDir dir;
};

class EveryWayOfChangingABox : public AccessibleWindowTest,
                               public ::testing::WithParamInterface<std::tuple<Box, Way>> {};

TEST_P(EveryWayOfChangingABox, ActsLikeAClick) {
  const auto& [b, way] = GetParam();
  show_active();
  auto* box = control<QCheckBox>(b.name);
  // The state's starting value, not the widget's, decides the order of the two changes below.
  const bool initially = session.w.options.*b.member;

  // Each box is first switched to the opposite of its start and then back, so both directions are
  // tested whatever the default.
  for (const bool on : {!initially, initially}) {
    SCOPED_TRACE(on ? "on" : "off");
    // The focus is put on a neutral button first; otherwise the focus check below could pass
    // without the change having moved it.
    control<QPushButton>("Inputfile")->setFocus();
    change(box, way);
    EXPECT_EQ(session.w.options.*b.member, on);
    expect_widgets_agree();
    if (b.field != nullptr) {
      // Only the two boxes that have a value field get these checks.
      EXPECT_EQ(session.w.*b.field_enabled, on);
      EXPECT_EQ(control<QLineEdit>(b.field)->isEnabled(), on);
      if (on) {
        EXPECT_EQ(focus_name(), b.field) << "the focus moves to the value field";
      }
    }
  }
}

// 6 boxes × 5 ways give 30 cases, named for example FixeLaenge_Space by the lambda below.
INSTANTIATE_TEST_SUITE_P(
    RealWindow, EveryWayOfChangingABox,
    ::testing::Combine(::testing::ValuesIn(kBoxes),
                       ::testing::Values(Way::Click, Way::Space, Way::AccessibleToggle,
                                         Way::AccessiblePress, Way::ToolSetsChecked)),
    [](const ::testing::TestParamInfo<std::tuple<Box, Way>>& param_info) {
      return std::string(std::get<0>(param_info.param).name) + "_" +
             way_name(std::get<1>(param_info.param));
    });

TEST_F(AccessibleWindowTest, ValueFieldTextReachesTheStateHoweverItChanges) {
  // Both fields are enabled in the state first and pushed to the widgets, so the accessible edits
  // below are allowed.
  session.w.Reclen_enabled = true;
  session.w.GroesseZeilen_enabled = true;
  window.show_state();

  struct Edit {
    const char* name;
    std::function<void(QLineEdit*)> edit;
    const char* expected;
  };
  const auto editable = [](QLineEdit* field) {
    QAccessibleEditableTextInterface* e = accessible(field)->editableTextInterface();
    EXPECT_NE(e, nullptr);
    return e;
  };
  // The Reclen edits build on one another: inserting "0" at 2 turns "80" into "800", and deleting
  // the first character leaves "00".
  const Edit edits[] = {
      {"Reclen", [&](QLineEdit* f) { editable(f)->replaceText(0, 3, QStringLiteral("80")); }, "80"},
      {"Reclen", [&](QLineEdit* f) { editable(f)->insertText(2, QStringLiteral("0")); }, "800"},
      {"Reclen", [&](QLineEdit* f) { editable(f)->deleteText(0, 1); }, "00"},
      {"Reclen", [](QLineEdit* f) { f->setText(QStringLiteral("12")); }, "12"},
      {"GroesseZeilen", [&](QLineEdit* f) { editable(f)->insertText(0, QStringLiteral("500")); },
       "500"},
      {"GroesseZeilen",
       [](QLineEdit* f) { accessible(f)->setText(QAccessible::Value, QStringLiteral("7")); }, "7"},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.expected);
    auto* field = control<QLineEdit>(e.name);
    e.edit(field);
    EXPECT_EQ(field->text().toStdString(), e.expected);
    // The text is compared with the state's value for the field that was just edited.
    EXPECT_EQ(
        std::string(e.name) == "Reclen" ? session.w.reclen_text() : session.w.groesse_zeilen_text(),
        e.expected);
  }
  expect_widgets_agree();
}

TEST_F(AccessibleWindowTest, TheStatusLineAndThePreviewsTakeNoTextFromAccessibilityTools) {
  session.w.Meldung = "Fertig!  2 <CR> ergänzt.";
  session.w.Inputtext = "a<lf> b<lf> ";
  session.w.Outputtext = "a\r\nb\r\n";
  window.show_state();
  // Meldung is a one-line field and the two previews are plain-text views, so each kind is read in
  // its own way.
  const auto shown = [this](const char* name) {
    QWidget* w = control<QWidget>(name);
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
  };
  for (const char* name : {"Meldung", "Inputtext", "Outputtext"}) {
    SCOPED_TRACE(name);
    const QString before = shown(name);
    QAccessibleInterface* a = accessible(control<QWidget>(name));
    // Both an insert through the editable-text interface and a whole-value set are tried on every
    // widget.
    a->editableTextInterface()->insertText(0, QStringLiteral("X"));
    a->setText(QAccessible::Value, QStringLiteral("anders"));
    // Lets any change queued by those calls arrive before the text is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(name), before);
  }
  EXPECT_EQ(session.w.Meldung, "Fertig!  2 <CR> ergänzt.");
  EXPECT_EQ(session.w.Outputtext, "a\r\nb\r\n");
}

TEST_F(AccessibleWindowTest, ShowingTheStateRunsNoHandler) {
  show_active();
  control<QPushButton>("Inputfile")->setFocus();

  // The logic checks Kuerzen without enabling its field: the window shows just that.
  session.w.options.Kuerzen = true;
  // The text of the disabled field must reach the widget as well, even though the field stays
  // disabled.
  session.w.set_groesse_zeilen_text("9");
  window.show_state();
  expect_widgets_agree();
  EXPECT_FALSE(control<QLineEdit>("GroesseZeilen")->isEnabled());
  // The focus stays on Inputfile, which shows that no check-box handler ran and moved it.
  EXPECT_EQ(focus_name(), "Inputfile");

  // The preview converts with the options from before its detection; the detection checks
  // Zeilenvorschuebe and FixeLaenge, and showing that converts nothing again.
  change(control<QCheckBox>("Zeilenvorschuebe"), Way::AccessibleToggle);
  dialogs.answers = {dir.write("lf.txt", "a\nb")};
  QTest::mouseClick(control<QPushButton>("Inputfile"), Qt::LeftButton);
  EXPECT_TRUE(control<QCheckBox>("Zeilenvorschuebe")->isChecked());
  // The preview keeps the bare LF unchanged: it was converted with the options set before
  // detection.
  EXPECT_EQ(session.w.Outputtext, "a\nb");

  // 300 bytes without CR or LF make detection check FixeLaenge.
  dialogs.answers = {dir.write("saetze.txt", std::string(300, 'r'))};
  QTest::mouseClick(control<QPushButton>("Inputfile"), Qt::LeftButton);
  EXPECT_TRUE(control<QCheckBox>("FixeLaenge")->isChecked());
  EXPECT_EQ(session.w.Outputtext, std::string(300, 'r')) << "not split at 128";
  // Detection moves the focus to Reclen, as a click on FixeLaenge would.
  EXPECT_EQ(focus_name(), "Reclen");
  expect_widgets_agree();
}

TEST_F(AccessibleWindowTest, ARunAppliesTheOptionsSetThroughAccessibility) {
  show_active();
  // The backup goes into the temporary folder; %%DAT%% is filled from the Date and Time formats
  // below.
  session.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
  session.settings.Date = "yyyymmdd";
  session.settings.Time = "hhnnss";
  // The four lines each test one option: a long line, a VT, a GS and a bare LF.
  const std::string input = dir.write("export.txt", "abcdef\r\nx\vy\r\nu\x1dv\r\np\nq");
  dialogs.answers = {input};
  QTest::mouseClick(control<QPushButton>("Inputfile"), Qt::LeftButton);

  for (const char* name : {"Zeilenvorschuebe", "FixeLaenge", "FileMakerCR", "FileMakerWdh"}) {
    // Each box flips from the state the input left it in. The expected output shows
    // Zeilenvorschuebe ending off and the other three on.
    change(control<QCheckBox>(name), Way::AccessibleToggle);
  }
  auto* reclen = control<QLineEdit>("Reclen");
  // Replaces the whole current text, whatever its length, so Reclen ends up as exactly "3".
  accessible(reclen)->editableTextInterface()->replaceText(
      0, static_cast<int>(reclen->text().size()), QStringLiteral("3"));
  expect_widgets_agree();

  QTest::mouseClick(control<QPushButton>("Start"), Qt::LeftButton);
  // The output file is named after the input with _Out and written beside it.
  EXPECT_EQ(read_file(dir.file("export_Out.txt")),
            "abc\r\ndef\r\n"  // split every 3 characters
            "x\r\ny\r\n"      // VT replaced by a line break
            "u\r\n\x1dv\r\n"  // a line break before GS
            "p\nq\r\n");      // no CR added before the bare LF
  expect_widgets_agree();
}

TEST_F(AccessibleWindowTest, DuringARunAToggleReachesTheStateAndTheWidgetsAgree) {
  session.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
  session.settings.Date = "yyyymmdd";
  session.settings.Time = "hhnnss";
  std::string text;
  // 200 lines of 5 bytes make a run long enough to yield many times.
  for (int i = 0; i < 200; ++i) text += "a\vb\r\n";
  dialogs.answers = {dir.write("fm.txt", text)};
  QTest::mouseClick(control<QPushButton>("Inputfile"), Qt::LeftButton);
  control<QCheckBox>("Warnbigfile")->setChecked(false);

  // Some way into the run, once per yield, a screen reader user switches FileMakerCR on.
  bool toggled_during_run = false;
  int yields = 0;
  QTimer ticks;
  ticks.setInterval(0);
  // A zero-interval timer fires on every pass of the event loop, so it ticks each time the run
  // yields. The 50th tick falls inside the run.
  QObject::connect(&ticks, &QTimer::timeout, &window, [&] {
    if (++yields < 50) return;
    ticks.stop();
    // Recorded before the toggle, so the ASSERT below shows that the change really came during a
    // run.
    toggled_during_run = run_in_progress(session);
    change(control<QCheckBox>("FileMakerCR"), Way::AccessibleToggle);
    EXPECT_TRUE(session.w.options.FileMakerCR);
    expect_widgets_agree();
  });
  ticks.start();
  RunPacing every_line;
  // Zero interval and zero bytes between checks make the run check, and so yield, as often as its
  // pacing allows.
  every_line.interval = std::chrono::nanoseconds(0);
  every_line.bytes_between_checks = 0;
  run_conversion(session, host, every_line);
  ASSERT_TRUE(toggled_during_run);
  const std::string out = read_file(dir.file("fm_Out.txt"));
  // Both forms in one output show that the option took effect at a line boundary in the middle of
  // the run.
  EXPECT_NE(out.find("a\vb\r\n"), std::string::npos) << "lines before the toggle keep the VT";
  EXPECT_NE(out.find("a\r\nb\r\n"), std::string::npos) << "lines after it break there";
  expect_widgets_agree();
}

// Every button and check box has an Alt key of its own, underlined in its caption; the caption
// otherwise reads as before, also to a screen reader, and Alt with the key acts like a click.
TEST_F(AccessibleWindowTest, EveryButtonAndCheckBoxHasItsOwnAltKey) {
  struct AltKey {
    const char* control;
    const char* caption;
    QKeyCombination key;
  };
  // Ende is listed twice: with the Abbrechen caption during a run, and as Ende last, because
  // pressing it ends the program.
  const AltKey keys[] = {
      {"Inputfile", "Eingabedatei wählen...", Qt::ALT | Qt::Key_E},
      {"Outputfile", "Ausgabedatei wählen...", Qt::ALT | Qt::Key_A},
      {"Start", ">>", Qt::ALT | Qt::Key_Greater},
      {"Zeilenvorschuebe", "Zeilenvorschübe ergänzen", Qt::ALT | Qt::Key_Z},
      {"FixeLaenge", "Feste Datensatzlänge; aufteilen alle", Qt::ALT | Qt::Key_F},
      {"Kuerzen", "Datei kürzen, maximale Grösse:", Qt::ALT | Qt::Key_K},
      {"FileMakerCR", "FileMaker Pro Zeilenschaltungen ersetzen", Qt::ALT | Qt::Key_S},
      {"Warnbigfile", "Warnung bei grossen Dateien", Qt::ALT | Qt::Key_W},
      {"FileMakerWdh", "FileMaker Pro Wiederholfelder in einzelne Zeilen aufteilen",
       Qt::ALT | Qt::Key_H},
      {"Ende", "Abbrechen", Qt::ALT | Qt::Key_B},  // during a run
      {"Ende", "Ende", Qt::ALT | Qt::Key_N},       // last: it ends the program
  };
  show_active();
  // Start must be enabled for its Alt key to click it.
  session.w.Start_enabled = true;
  window.show_state();
  std::vector<QKeySequence> seen;
  int buttons_seen = 0;
  for (const AltKey& k : keys) {
    SCOPED_TRACE(k.caption);
    const bool abbrechen = std::string_view(k.caption) == "Abbrechen";
    // Setting running with no real run is enough to make show_state give the Ende button the
    // Abbrechen caption.
    session.running = abbrechen;  // as between lauf and fertig, without a run
    session.w.Ende_caption = abbrechen ? "Abbrechen" : "Ende";
    window.show_state();
    auto* button = control<QAbstractButton>(k.control);
    // The caption without its mnemonic marker must read as before; the accessible name below must
    // read the same.
    EXPECT_EQ(without_mnemonic(button), k.caption);
    EXPECT_EQ(accessible(button)->text(QAccessible::Name).toStdString(), k.caption);
    // The key is taken from the button's own text, so the underlined letter and the working
    // shortcut cannot drift apart.
    const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
    EXPECT_EQ(mnemonic, QKeySequence(k.key));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), mnemonic), 0) << "taken twice";
    seen.push_back(mnemonic);
    // Abbrechen is the Ende button, so it is left out of the count. That leaves 10 controls, one
    // per button or check box of the window.
    if (!abbrechen) ++buttons_seen;

    // Alt with the key clicks the control, a moment later as a click that shows.
    int clicks = 0;
    const auto connection =
        QObject::connect(button, &QAbstractButton::clicked, &window, [&clicks] { ++clicks; });
    // The key goes to the window, not the button, as a user's Alt press would.
    QTest::keyClick(&window, k.key.key(), k.key.keyboardModifiers());
    EXPECT_TRUE(QTest::qWaitFor([&clicks] { return clicks > 0; }, 2000));
    QObject::disconnect(connection);
    // Only the Abbrechen press may set the cancel flag; it is then reset for the next control.
    EXPECT_EQ(session.abbruch, abbrechen);
    session.abbruch = false;
    session.running = false;
    // Moves the fixture's clock past the cancel guard, so the following Ende press is not
    // swallowed.
    if (abbrechen) clock += kCancelGuard;
    // Ende comes last in the table, so the loop ends with it.
    if (session.ending) break;
  }
  EXPECT_TRUE(session.ending) << "Alt+N ends the program";
  EXPECT_EQ(buttons_seen, static_cast<int>(window.findChildren<QAbstractButton*>().size()))
      << "every button and check box";
}

TEST_F(AccessibleWindowTest, ControlsWithoutCaptionHaveNamesAndDescriptions) {
  struct Named {
    const char* control;
    const char* name;
  };
  const Named named[] = {
      {"Meldung", "Statuszeile"},
      {"Inputtext", "Vorschau Eingabe"},
      {"Outputtext", "Vorschau Ausgabe"},
      {"Reclen", "Datensatzlänge"},
      {"GroesseZeilen", "Maximale Zeilenzahl"},
      {"ProgressBar1", "Fortschritt"},
  };
  for (const Named& n : named) {
    QAccessibleInterface* a = accessible(control<QWidget>(n.control));
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), n.name);
    // Each of these controls must have a description, though its exact text is not checked.
    EXPECT_FALSE(a->text(QAccessible::Description).isEmpty()) << n.control;
  }
  // Start's caption is only ">>", so its tooltip doubles as the accessible description.
  auto* start = control<QPushButton>("Start");
  EXPECT_EQ(start->toolTip().toStdString(), "Startet die Konvertierung");
  EXPECT_EQ(accessible(start)->text(QAccessible::Description).toStdString(),
            "Startet die Konvertierung");
}

}  // namespace
}  // namespace quorvelin::testing
