/*
 * Tests the Qt host that sits between the window and the session: it paints the status at a
 * limited rate against an injected clock, `yield` processes events until `end_program`, and the
 * big-file question boxes can be answered by a user or skipped when unattended. The file also
 * checks Qt's German texts, and the file dialogs' filter list and shared file name. Each fixture
 * builds a Session, scripted dialogs, a MainWindow over them and a QtHost whose clock reads a
 * member that the test advances by hand. Modal dialogs are driven by `on_next_modal`, which queues
 * its check so that it runs inside the dialog's own event loop.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/commands.h"
#include "support/temp_dir.h"
#include "window/translations.h"
#include "window_fixture.h"

namespace quorvelin::testing {
namespace {

using namespace std::chrono_literals;

// Runs the check on the modal dialog that the next call opens, once its event loop runs. A
// dialog the check leaves open is rejected, so a failed check cannot hang the test.
template <typename T>
void on_next_modal(std::function<void(T&)> check) {
  // A zero-delay timer fires only once an event loop runs. Because the call under test blocks in
  // the dialog's exec, the check runs while that dialog is open.
  QTimer::singleShot(0, [check = std::move(check)] {
    // `qobject_cast` gives null when no modal is up or when it is of another type, so a wrong
    // dialog fails the expectation instead of being used.
    auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    EXPECT_NE(modal, nullptr);
    if (modal == nullptr) return;
    check(*modal);
    // Calling the `reject` slot by name ends the dialog's exec, so the blocked call under test
    // returns with its cancel result.
    if (modal->isVisible()) QMetaObject::invokeMethod(modal, "reject");
  });
}

class QtHostTest : public ::testing::Test {
 protected:
  // The members are built in declaration order, so `host` exists only after `window`. The host can
  // therefore be handed to the window only here, in the body.
  QtHostTest() { window.set_host(host); }

  std::string status_shown() const { return window.status_line()->text().toStdString(); }

  Session session;
  ScriptedDialogs dialogs;
  MainWindow window{session, dialogs};
  // Starts at the zero time point and moves only when a test adds to it, so each paint decision in
  // these tests is deterministic.
  std::chrono::steady_clock::time_point clock{};
  // The host asks this lambda for the time, so it sees only the fixture's `clock`, never the real
  // steady clock.
  QtHost host{window, [this] { return clock; }};
};

// Worked times: the first paint goes through at 0 ms, and the paints at 5 ms and 15 ms are
// skipped. The paint at 21 ms shows the latest state. So the interval lies above 15 ms and at most
// 21 ms, and it is counted from the last paint that went through, since a skipped paint does not
// restart it.
TEST_F(QtHostTest, PaintsComingSoonerThanTheIntervalAreSkipped) {
  session.w.Meldung = "eins";
  host.paint_status();
  EXPECT_EQ(status_shown(), "eins");

  session.w.Meldung = "zwei";
  clock += 5ms;
  host.paint_status();
  EXPECT_EQ(status_shown(), "eins") << "skipped";
  session.w.Ende_caption = "Abbrechen";
  clock += 10ms;
  host.paint_window();
  EXPECT_TRUE(window.isVisible()) << "shown even when the paint is skipped";
  // The skipped `paint_window` left the button's caption as it was, although `Ende_caption` had
  // already changed.
  EXPECT_EQ(without_mnemonic(window.findChild<QPushButton*>(QStringLiteral("Ende"))), "Ende");

  clock += 6ms;
  host.paint_status();
  EXPECT_EQ(status_shown(), "zwei") << "the next paint shows the latest state";
  EXPECT_EQ(without_mnemonic(window.findChild<QPushButton*>(QStringLiteral("Ende"))), "Abbrechen");

  // A yield always brings the controls up to date.
  session.w.Meldung = "drei";
  // Only 1 ms after the last paint, far inside the interval, yet the yield below still paints.
  clock += 1ms;
  host.yield();
  EXPECT_EQ(status_shown(), "drei");
}

// `yield` runs the pending zero-delay timer. After `end_program(2)` the host reports ended with
// status 2, and a further yield leaves queued events alone.
TEST_F(QtHostTest, YieldProcessesEventsUntilTheProgramEnds) {
  bool handled = false;
  QTimer::singleShot(0, &window, [&] { handled = true; });
  host.yield();
  EXPECT_TRUE(handled);

  host.end_program(2);
  EXPECT_TRUE(host.ended());
  EXPECT_EQ(host.exit_status(), 2);
  handled = false;
  QTimer::singleShot(0, &window, [&] { handled = true; });
  host.yield();
  EXPECT_FALSE(handled) << "no further events once the program ends";
  QCoreApplication::processEvents();  // let the pending timer go, for the tests that follow
}

TEST_F(QtHostTest, BigFileQuestionIsAStopBoxWithNoAsDefault) {
  on_next_modal<QMessageBox>([](QMessageBox& box) {
    EXPECT_EQ(box.windowTitle().toStdString(), "Grosse Datei gewählt!");
    EXPECT_EQ(box.text().toStdString(),
              "Sie haben eine grosse Datei gewählt, was einige Zeit in Anspruch nehmen kann. "
              "Möchten Sie wirklich fortfahren ?");
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
    // Return activates the default button, which is No, so the question returns false.
    QTest::keyClick(&box, Qt::Key_Return);  // the default button
  });
  EXPECT_FALSE(host.confirm_big_file());

  on_next_modal<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
  EXPECT_TRUE(host.confirm_big_file());
}

// `confirm_big_files` takes the number of big files first and the total second, as the expected
// text shows: 3 big out of 12.
TEST_F(QtHostTest, BigFileQuestionForSeveralFilesNamesHowManyAreBig) {
  on_next_modal<QMessageBox>([](QMessageBox& box) {
    EXPECT_EQ(box.windowTitle().toStdString(), "Grosse Datei gewählt!");
    EXPECT_EQ(box.text().toStdString(),
              "Von den 12 gewählten Dateien sind 3 gross, was einige Zeit in Anspruch nehmen "
              "kann. Möchten Sie wirklich fortfahren ?");
    EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
    box.button(QMessageBox::Yes)->click();
  });
  EXPECT_TRUE(host.confirm_big_files(3, 12));
  // Answering a box by hand does not switch the host to unattended.
  EXPECT_FALSE(host.unattended());
}

TEST_F(QtHostTest, WhereNobodyCanSeeTheQuestionItIsAnsweredNoAtOnce) {
  // Unattended, both questions must answer No at once, without opening a box.
  host.set_unattended(true);
  // A box waiting for an answer would be found here, fail the test and be closed.
  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "a box waits for an answer";
      QMetaObject::invokeMethod(modal, "reject");
    }
  });
  EXPECT_FALSE(host.confirm_big_file());
  EXPECT_FALSE(host.confirm_big_files(2, 5));
  EXPECT_TRUE(host.unattended()) << "the waits for a reader are skipped too";
  // Fires the guard timer. The confirm calls ran no event loop of their own, so it had not fired
  // yet.
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtHostTest, BigFileQuestionIsCentredOverTheWindow) {
  // The window is still hidden here, so `confirm_big_file` must show it before it can centre the
  // box over it.
  ASSERT_FALSE(window.isVisible()) << "as in a batch call, the question may come first";
  QRect box_frame;
  on_next_modal<QMessageBox>([&](QMessageBox& box) {
    box_frame = box.frameGeometry();
    box.button(QMessageBox::No)->click();
  });
  EXPECT_FALSE(host.confirm_big_file());
  EXPECT_TRUE(window.isVisible());
  // A window manager's frame becomes known only once it is drawn; half a title bar is allowed.
  constexpr int kSlack = 16;
  // The available geometry excludes task bars, so this is where a centred window is expected.
  const QRect screen = window.screen()->availableGeometry();
  const QRect frame = window.frameGeometry();
  // The Manhattan distance between the centres is allowed up to 16 pixels, in both directions
  // together.
  EXPECT_LE((frame.center() - screen.center()).manhattanLength(), kSlack)
      << "the window is centred";
  EXPECT_LE((box_frame.center() - frame.center()).manhattanLength(), kSlack)
      << "the question is centred over it";
}

// Qt's own texts in German, whatever the language Qt would take from the system.
TEST(GermanQtTextsTest, DialogsAndTheQuestionReadGerman) {
  // An English default locale means the German texts below can only come from the installed
  // translator, not from what the system locale would pick.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QTranslator* german = install_german_qt_texts(*QCoreApplication::instance());
  // A null translator means Qt's German translation files were not found; the message names the
  // package that supplies them.
  ASSERT_NE(german, nullptr) << "Debian package qt6-translations-l10n";
  // From here on, every way out of the test, failed expectations included, removes and deletes the
  // translator and restores the system locale. This keeps German texts out of the tests that
  // follow.
  const std::unique_ptr<QTranslator, void (*)(QTranslator*)> remove(german, [](QTranslator* t) {
    QCoreApplication::removeTranslator(t);
    delete t;
    QLocale::setDefault(QLocale::system());
  });

  // Finds the button with the accept role in the non-native file dialog's button box. That
  // button's caption is Open or Save depending on the mode.
  const auto accept_button_text = [](QFileDialog& d) {
    auto* buttons = d.findChild<QDialogButtonBox*>();
    EXPECT_NE(buttons, nullptr);
    // Without a button box this returns an empty string, so the comparison fails instead of
    // dereferencing null.
    if (buttons == nullptr) return std::string();
    const QList<QAbstractButton*> accept = buttons->buttons();
    for (QAbstractButton* b : accept) {
      if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) return without_mnemonic(b);
    }
    return std::string();
  };
  QtFileDialogs dialogs(kDialogFilter);
  // The check leaves the dialog open, so `on_next_modal` rejects it and `open_file` returns.
  on_next_modal<QFileDialog>([&](QFileDialog& d) { EXPECT_EQ(accept_button_text(d), "Öffnen"); });
  dialogs.open_file();
  on_next_modal<QFileDialog>(
      [&](QFileDialog& d) { EXPECT_EQ(accept_button_text(d), "Speichern"); });
  dialogs.save_file("liste.txt_Out");

  Session session;
  ScriptedDialogs scripted;
  MainWindow window(session, scripted);
  // Built without a clock, unlike the fixture's host; only the box's button texts matter here.
  QtHost host(window);
  on_next_modal<QMessageBox>([](QMessageBox& box) {
    EXPECT_EQ(without_mnemonic(box.button(QMessageBox::Yes)), "Ja");
    EXPECT_EQ(without_mnemonic(box.button(QMessageBox::No)), "Nein");
  });
  // The result is not checked: the box is closed by `on_next_modal`'s reject.
  host.confirm_big_file();
}

TEST(QtFileDialogsTest, FilterListAndOneFileNameSharedByBothDialogs) {
  const QStringList filters = qt_name_filters(kDialogFilter);
  ASSERT_EQ(filters.size(), 3);
  EXPECT_EQ(filters[0].toStdString(), "Alle Dateien (*.*) (*)");
  EXPECT_EQ(filters[1].toStdString(), "Text-Dateien (*.txt) (*.txt)");
  EXPECT_EQ(filters[2].toStdString(), "Stapelverarbeitungsdateien (*.bat) (*.bat)");
  // The first filter's "*.*" is given to Qt as "*", which also matches a name without a dot such
  // as LIESMICH.
  EXPECT_TRUE(QDir::match(QStringLiteral("*"), QStringLiteral("LIESMICH")))
      << "the first filter shows files without an extension";
  EXPECT_EQ(qt_name_filters("Beides|*.a;*.b").front().toStdString(), "Beides (*.a *.b)");

  TempDir dir;
  const std::string chosen = dir.write("liste.txt", "x");
  QtFileDialogs dialogs(kDialogFilter);

  // Save starts from its preset; cancelling gives nothing.
  on_next_modal<QFileDialog>([&](QFileDialog& d) {
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d.nameFilters(), filters);
    EXPECT_EQ(d.selectedNameFilter().toStdString(), "Alle Dateien (*.*)");
    // The save dialog starts in the folder of its preset name. Both sides are made canonical so
    // that links and separators do not make equal folders differ.
    EXPECT_EQ(QDir::toNativeSeparators(QDir(d.directory()).canonicalPath()).toStdString(),
              std::filesystem::canonical(dir.path()).string());
    d.reject();
  });
  // Cancelling returns an empty string, yet the dialog keeps the preset as its file name, as the
  // next line checks.
  EXPECT_EQ(dialogs.save_file(chosen + "_Out"), "");
  EXPECT_EQ(dialogs.file_name().toStdString(), chosen + "_Out");

  // Open starts from the name the dialog held after that; the chosen file comes back.
  on_next_modal<QFileDialog>([&](QFileDialog& d) {
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFiles) << "several files may be chosen";
    EXPECT_EQ(d.selectedNameFilter().toStdString(), "Alle Dateien (*.*)");
    auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // The open dialog's name field shows only the file part of the name the dialog holds.
    EXPECT_EQ(name->text().toStdString(), "liste.txt_Out");
    name->setText(QStringLiteral("liste.txt"));  // as the user types it
    static_cast<QDialog&>(d).accept();           // QFileDialog hides its override
  });
  // An accepted open dialog returns the full path of the typed name, resolved in the dialog's
  // folder.
  EXPECT_EQ(std::filesystem::canonical(dialogs.open_file()), std::filesystem::canonical(chosen));

  on_next_modal<QFileDialog>([&](QFileDialog& d) {
    auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // After an accepted open, the dialog holds the name that was accepted.
    EXPECT_EQ(name->text().toStdString(), "liste.txt");
    d.reject();
  });
  EXPECT_EQ(dialogs.open_file(), "");

  // Several names typed in quotes, as the dialog lists a selection of several files.
  const std::string second = dir.write("zwei.txt", "y");
  on_next_modal<QFileDialog>([&](QFileDialog& d) {
    auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("\"liste.txt\" \"zwei.txt\""));
    static_cast<QDialog&>(d).accept();
  });
  // Each quoted name comes back as its own path, in the order typed.
  const std::vector<std::string> both = dialogs.open_files();
  ASSERT_EQ(both.size(), 2U);
  EXPECT_EQ(std::filesystem::canonical(both[0]), std::filesystem::canonical(chosen));
  EXPECT_EQ(std::filesystem::canonical(both[1]), std::filesystem::canonical(second));
}

TEST(QtFileDialogsTest, TheCompletionListGoesWithTheDialog) {
  TempDir dir;
  const std::string chosen = dir.write("beispiel.txt", "x");
  QtFileDialogs dialogs(kDialogFilter);
  QWidget* list = nullptr;
  on_next_modal<QFileDialog>([&](QFileDialog& d) {
    // Keys go to the focus widget of the active window, so the dialog is made active, and that is
    // waited for, before typing.
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->completer(), nullptr);
    list = name->completer()->popup();
    // The user types the path; the list of matching names opens; Enter accepts.
    name->setFocus();
    QTest::keyClicks(name, QString::fromStdString(chosen));
    // Waits up to 5000 ms, since the list of matching names fills in only as the dialog reads the
    // folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
    // While open, the popup takes the keyboard, so Enter is sent to it. It takes the completion
    // and accepts the dialog with the chosen file.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
  });
  EXPECT_EQ(dialogs.open_file(), chosen);
  ASSERT_NE(list, nullptr);
  QCoreApplication::processEvents();
  // Once events have run, the list must be hidden, since its dialog is gone.
  EXPECT_FALSE(list->isVisible());
}

}  // namespace
}  // namespace quorvelin::testing
