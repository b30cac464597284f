/*
 * Tests the main window against the session's WindowState in both directions: show_state copies
 * the state into the named controls and touches only what changed, while clicks and keystrokes
 * write straight back into the state. Runs are driven through lauf, fertig and run_conversion,
 * with checks on which buttons are enabled and what the Meldung line says. Further tests check
 * that only Enter on Ende, or closing the window, ends the program through host. Each test gets a
 * TempDir, so the input, backup and output files stay in a temporary folder.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "control/commands.h"
#include "control/conversion.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace quorvelin::testing {
namespace {

using namespace std::chrono_literals;

class MainWindowTest : public WindowTest {
 protected:
  // A small input and the settings a run needs, all in a temporary folder.
  void prepare_run(std::string_view content = "eins\ndrei") {
    // dir.write returns the path of the written file. The default content has one bare LF and an
    // unterminated last line, which is why the Start test expects exactly one CR to be added.
    session.w.PfadInput = dir.write("liste.txt", content);
    session.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    session.settings.Date = "yyyymmdd";
    session.settings.Time = "hhnnss";
    // Start only becomes clickable after show_state has pushed Start_enabled into the button.
    session.w.Start_enabled = true;
    window.show_state();
  }

  // Clicks a check box on its box, where it takes clicks whatever the length of its text.
  void click_box(const char* name) {
    auto* box = control<QCheckBox>(name);
    // The click lands six pixels in from the left, halfway down the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  }

  TempDir dir;
};

TEST_F(MainWindowTest, ShowsTheWindowStateAndOnlyWhatChanged) {
  WindowState& w = session.w;
  w.PfadInput = "/daten/eine/sehr/lange/pfadangabe/ohne/leerzeichen/liste.txt";
  w.LaengeInput = "Länge: 1.234 Bytes";
  w.Inputtext = "a<cr> <lf> b";
  // The CR LF pair shows as one line break, so the text read back is "a\nb".
  w.Outputtext = "a\r\nb";
  w.Meldung = "Arbeite...  3 <CR> ergänzt";
  // The bar works in hundredths: 12.34 is read back as 1234.
  w.ProgressBar1 = 12.34F;
  w.options.FileMakerWdh = true;
  w.Ende_caption = "Abbrechen";
  window.show_state();

  EXPECT_EQ(control<QLabel>("PfadInput")->text().toStdString(), w.PfadInput);
  EXPECT_EQ(control<QLabel>("LängeInput")->text().toStdString(), w.LaengeInput);
  EXPECT_EQ(control<QPlainTextEdit>("Inputtext")->toPlainText().toStdString(), w.Inputtext);
  EXPECT_EQ(control<QPlainTextEdit>("Outputtext")->toPlainText().toStdString(), "a\nb");
  EXPECT_EQ(control<QLineEdit>("Meldung")->text().toStdString(), w.Meldung);
  EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), 1234) << "fractions are kept";
  EXPECT_TRUE(control<QCheckBox>("FileMakerWdh")->isChecked());
  EXPECT_EQ(without_mnemonic(control<QPushButton>("Ende")), "Abbrechen");

  // A control the state did not change is left alone.
  control<QLabel>("Infilename")->setText(QStringLiteral("von Hand"));
  w.Meldung = "anders";
  window.show_state();
  EXPECT_EQ(control<QLabel>("Infilename")->text().toStdString(), "von Hand");
  EXPECT_EQ(control<QLineEdit>("Meldung")->text().toStdString(), "anders");
}

TEST_F(MainWindowTest, UserEditsReachTheWindowStateAtOnce) {
  show_active();
  // Each click flips its option at once. Zeilenvorschuebe and Warnbigfile start checked and
  // FileMakerCR starts unchecked.
  click_box("Zeilenvorschuebe");
  EXPECT_FALSE(session.w.options.Zeilenvorschuebe);
  click_box("Warnbigfile");
  EXPECT_FALSE(session.w.options.Warnbigfile);
  click_box("FileMakerCR");
  EXPECT_TRUE(session.w.options.FileMakerCR);
  // Space on the focused box toggles it the same way a mouse click does.
  control<QCheckBox>("FileMakerWdh")->setFocus();
  QTest::keyClick(control<QCheckBox>("FileMakerWdh"), Qt::Key_Space);
  EXPECT_TRUE(session.w.options.FileMakerWdh);

  // FixeLaenge on: Reclen enabled with the focus; typing goes straight into the state.
  click_box("FixeLaenge");
  EXPECT_TRUE(session.w.options.FixeLaenge);
  EXPECT_TRUE(control<QLineEdit>("Reclen")->isEnabled());
  EXPECT_EQ(focus_name(), "Reclen");
  // Selecting first makes the typed "64" replace any earlier text instead of appending to it.
  control<QLineEdit>("Reclen")->selectAll();
  QTest::keyClicks(control<QLineEdit>("Reclen"), "64");
  EXPECT_EQ(session.w.reclen_text(), "64");

  // Off again: Reclen disabled, its text kept.
  click_box("FixeLaenge");
  EXPECT_FALSE(session.w.options.FixeLaenge);
  EXPECT_FALSE(control<QLineEdit>("Reclen")->isEnabled());
  EXPECT_EQ(control<QLineEdit>("Reclen")->text().toStdString(), "64");

  click_box("Kuerzen");
  EXPECT_TRUE(session.w.options.Kuerzen);
  EXPECT_EQ(focus_name(), "GroesseZeilen");
  // The state keeps the field text verbatim, space included; nothing parses it as a number here.
  QTest::keyClicks(control<QLineEdit>("GroesseZeilen"), "5 000");
  EXPECT_EQ(session.w.groesse_zeilen_text(), "5 000");

  // Nothing of it is pushed back over the user's edits.
  window.show_state();
  EXPECT_EQ(control<QLineEdit>("GroesseZeilen")->text().toStdString(), "5 000");
  EXPECT_FALSE(control<QCheckBox>("Zeilenvorschuebe")->isChecked());
}

// lauf locks the file buttons and Start and turns Ende into Abbrechen, and fertig undoes each of
// these.
TEST_F(MainWindowTest, LaufAndFertigSetTheButtons) {
  prepare_run();
  lauf(session, host);
  EXPECT_FALSE(control<QPushButton>("Start")->isEnabled());
  EXPECT_FALSE(control<QPushButton>("Inputfile")->isEnabled());
  EXPECT_FALSE(control<QPushButton>("Outputfile")->isEnabled());
  EXPECT_EQ(without_mnemonic(control<QPushButton>("Ende")), "Abbrechen");
  EXPECT_TRUE(window.isVisible());

  fertig(session, host);
  EXPECT_TRUE(control<QPushButton>("Start")->isEnabled());
  EXPECT_TRUE(control<QPushButton>("Inputfile")->isEnabled());
  EXPECT_TRUE(control<QPushButton>("Outputfile")->isEnabled());
  EXPECT_EQ(without_mnemonic(control<QPushButton>("Ende")), "Ende");
  // Enter presses only the button that has the focus, so none looks like the default button.
  EXPECT_FALSE(control<QPushButton>("Ende")->isDefault());
}

TEST_F(MainWindowTest, DuringARunTheControlsShowTheRunningStateBeforeInputIsHandled) {
  prepare_run();
  bool start_enabled = true;
  std::string ende_text;
  // A zero-delay timer fires only once the event loop runs. That happens while run_conversion lets
  // events through, so the recorded values are the buttons as they look mid-run.
  QTimer::singleShot(0, &window, [&] {
    start_enabled = control<QPushButton>("Start")->isEnabled();
    ende_text = without_mnemonic(control<QPushButton>("Ende"));
  });
  RunPacing every_line;
  // With zero interval and zero bytes between checks, the run handles pending events as often as
  // it can.
  every_line.interval = 0ns;
  every_line.bytes_between_checks = 0;
  run_conversion(session, host, every_line);
  EXPECT_FALSE(start_enabled);
  EXPECT_EQ(ende_text, "Abbrechen");
}

// After a run the summary stays until the user ends the program on purpose: Enter anywhere but on
// Ende does nothing, and Ende ignores Enter for a moment after the run.
TEST_F(MainWindowTest, StartRunsTheConversionAndOnlyEnterOnEndeEndsTheProgram) {
  show_active();
  prepare_run();

  // The click runs the whole conversion before returning. The output name is the input's stem with
  // "_Out" added, in the same folder.
  QTest::mouseClick(control<QPushButton>("Start"), Qt::LeftButton);
  EXPECT_EQ(read_file(dir.file("liste_Out.txt")), "eins\r\ndrei\r\n");
  EXPECT_EQ(control<QLabel>("PfadOutput")->text().toStdString(), dir.file("liste_Out.txt"));
  EXPECT_EQ(control<QLineEdit>("Meldung")->text().toStdString(), "Fertig!  1 <CR> ergänzt.");
  EXPECT_TRUE(control<QPushButton>("Start")->isEnabled());
  // Moving the test clock past kRunEndGuard ends the span after a run in which Ende ignores Enter.
  clock += kRunEndGuard;

  // Escape does not close the window; Enter on an option or a preview does nothing.
  QTest::keyClick(control<QCheckBox>("FileMakerCR"), Qt::Key_Escape);
  // Both Return and Enter are tried on each control. Focus staying put shows that no button took
  // the key.
  for (const char* name : {"FileMakerCR", "Zeilenvorschuebe", "Warnbigfile", "Outputtext"}) {
    SCOPED_TRACE(name);
    control<QWidget>(name)->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(control<QWidget>(name), key);
    }
    EXPECT_EQ(focus_name(), name);
  }
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(session.ending);
  EXPECT_EQ(control<QLineEdit>("Meldung")->text().toStdString(), "Fertig!  1 <CR> ergänzt.");

  // Enter on Ende ends the program.
  control<QPushButton>("Ende")->setFocus();
  QTest::keyClick(control<QPushButton>("Ende"), Qt::Key_Return);
  EXPECT_TRUE(session.ending);
  EXPECT_TRUE(host.ended());
  // A normal end passes exit status 0 to host.
  EXPECT_EQ(host.exit_status(), 0);
}

// Enter in a text field neither cancels a run nor, once Ende is the default button, ends the
// program.
TEST_F(MainWindowTest, EnterInAValueFieldNeverCancelsOrEnds) {
  show_active();
  // The input is already CR LF, and Kuerzen and FixeLaenge are switched on so both value fields
  // are enabled and can take the focus.
  prepare_run("a\r\nb\r\nc\r\n");
  session.w.options.Kuerzen = true;
  session.w.set_groesse_zeilen_text("1000");
  session.w.GroesseZeilen_enabled = true;
  session.w.options.FixeLaenge = true;
  session.w.Reclen_enabled = true;
  window.show_state();
  // Enter is pressed in GroesseZeilen during the run. A Finished outcome shows that it did not
  // cancel.
  QTimer::singleShot(0, &window, [&] {
    auto* field = control<QLineEdit>("GroesseZeilen");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Enter);
  });
  RunPacing every_line;
  every_line.interval = 0ns;
  every_line.bytes_between_checks = 0;
  EXPECT_EQ(run_conversion(session, host, every_line), RunOutcome::Finished);
  clock += kRunEndGuard;

  // After the run each field is tried with both keys. The program must still be running after each
  // press.
  for (const char* name : {"Reclen", "GroesseZeilen"}) {
    SCOPED_TRACE(name);
    for (const Qt::Key key : {Qt::Key_Enter, Qt::Key_Return}) {
      auto* field = control<QLineEdit>(name);
      field->setFocus();
      QTest::keyClick(field, key);
      EXPECT_FALSE(session.ending);
      EXPECT_TRUE(window.isVisible());
    }
  }
  // Enter on Ende still ends it.
  control<QPushButton>("Ende")->setFocus();
  QTest::keyClick(control<QPushButton>("Ende"), Qt::Key_Enter);
  EXPECT_TRUE(session.ending);
}

TEST_F(MainWindowTest, FileDialogsChooseInputAndOutput) {
  const std::string input = dir.write("daten.txt", "a\nb\n");
  // dialogs.answers hands out one reply per dialog opened, and an empty reply counts as
  // cancelling.
  dialogs.answers = {""};  // cancelled
  QTest::mouseClick(control<QPushButton>("Inputfile"), Qt::LeftButton);
  EXPECT_EQ(dialogs.opens, 1);
  EXPECT_EQ(session.w.PfadInput, "");
  // Without an input file Start stays disabled.
  EXPECT_FALSE(control<QPushButton>("Start")->isEnabled());

  dialogs.answers = {input};
  QTest::mouseClick(control<QPushButton>("Inputfile"), Qt::LeftButton);
  EXPECT_EQ(control<QLabel>("PfadInput")->text().toStdString(), input);
  EXPECT_EQ(control<QLabel>("Infilename")->text().toStdString(), "daten.txt");
  EXPECT_EQ(control<QLineEdit>("Meldung")->text().toStdString(),
            "Ausgabedatei wählen oder Konvertierung starten...");
  EXPECT_TRUE(control<QPushButton>("Start")->isEnabled());
  EXPECT_FALSE(control<QLabel>("LängeInput")->text().isEmpty());

  // The second, empty answer is used by the second Outputfile click below.
  dialogs.answers = {dir.file("ziel.txt"), ""};
  QTest::mouseClick(control<QPushButton>("Outputfile"), Qt::LeftButton);
  // The output dialog is preset with a name built from the input file, here daten.txt giving
  // daten_Out.txt.
  ASSERT_EQ(dialogs.presets.size(), 1U);
  EXPECT_EQ(dialogs.presets[0], dir.file("daten_Out.txt"));
  EXPECT_EQ(control<QLabel>("PfadOutput")->text().toStdString(), dir.file("ziel.txt"));
  QTest::mouseClick(control<QPushButton>("Outputfile"), Qt::LeftButton);  // cancelled
  // A cancelled output dialog keeps the previously chosen output path.
  EXPECT_EQ(session.w.PfadOutput, dir.file("ziel.txt"));
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheProgram) {
  show_active();
  // Closing the window hands whatever exit status the session holds to host, here 1.
  session.exit_status = 1;
  window.close();
  EXPECT_TRUE(session.ending);
  EXPECT_TRUE(host.ended());
  EXPECT_EQ(host.exit_status(), 1);
}

TEST_F(MainWindowTest, TimerTickCompletesACancelDuringTheRunsYield) {
  prepare_run("a\r\nb\r\nc\r\n");
  // The timer is looked up by its object name, so renaming it breaks this test.
  QTimer* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
  ASSERT_NE(timer, nullptr);

  // Idle: a tick changes nothing, not even the status line.
  session.w.Meldung = "bleibt";
  // invokeMethod emits timeout directly, without waiting for the timer interval.
  ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  EXPECT_EQ(session.w.Meldung, "bleibt");

  // During the run's first yield, abbruch is set and a tick is sent. The run then ends as Aborted
  // and abbruch is cleared again.
  QTimer::singleShot(0, &window, [&] {
    session.abbruch = true;
    QMetaObject::invokeMethod(timer, "timeout");
  });
  RunPacing every_line;
  every_line.interval = 0ns;
  every_line.bytes_between_checks = 0;
  EXPECT_EQ(run_conversion(session, host, every_line), RunOutcome::Aborted);
  EXPECT_FALSE(session.abbruch);
  const std::string message = control<QLineEdit>("Meldung")->text().toStdString();
  // Since the input already ends each line with CR LF, the count of added CRs is 0 in the abort
  // message.
  EXPECT_EQ(message, " 0 <CR> ergänzt; Ausführung wurde abgebrochen!");
  EXPECT_FALSE(std::filesystem::exists(dir.file("liste_Out.txt"))) << "removed without Kuerzen";
}

}  // namespace
}  // namespace quorvelin::testing
