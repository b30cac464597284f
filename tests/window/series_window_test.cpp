// Several input files in the real window: chosen together in the Open dialog or dropped, then
// converted one after another by Start.
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "control/session.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/path.h"
#include "support/oracle.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace quorvelin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sends a drag-enter and then a drop of the given paths to the window's centre, and returns true
// only if the window accepted both. The mime data lives on the stack across both events, so the
// window must finish with it inside each `sendEvent`.
bool drop(QWidget& window, const std::vector<std::string>& paths) {
  QList<QUrl> urls;
  for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = window.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &dropped);
  return enter.isAccepted() && dropped.isAccepted();
}

// Backups go into the test folder, under a name built from each file's name and the date and time.
// This lets the tests count one backup per input by its "sicher_<name>_" prefix.
class SeveralFiles : public WindowTest {
 protected:
  SeveralFiles() {
    session.settings.Backpfad = dir.file("sicher_%%NAME%%_%%DAT%%.txt");
    session.settings.Date = "yyyymmdd";
    session.settings.Time = "hhnnss";
  }

  void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }
  std::string text_of(const char* label) { return control<QLabel>(label)->text().toStdString(); }
  QLineEdit* status() { return control<QLineEdit>("Meldung"); }

  // Notes what the status line and the progress bar show at every round of events.
  void watch() {
    // The timer is a child of the window, so it is deleted with it. With interval 0 it fires at
    // every round of events, so each time the run yields it records one status text and one
    // progress value.
    auto* poll = new QTimer(&window);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, &window, [this] {
      shown.push_back(status()->text().toStdString());
      progress.push_back(control<QProgressBar>("ProgressBar1")->value());
    });
    poll->start();
  }

  TempDir dir;
  std::vector<std::string> shown;
  std::vector<int> progress;
};

TEST_F(SeveralFiles, ChosenInTheOpenDialogTheyAreConvertedOneAfterAnother) {
  const std::string a = dir.write("a.txt", "eins\nzwei\n");
  const std::string b = dir.write("b.txt", std::string(5000, 'b') + "\n");
  const std::string c = dir.write("c.txt", "drei\r\n");
  // The scripted Open dialog answers with the three paths, one per line, which the window takes as
  // three files chosen together.
  dialogs.answers = {a + "\n" + b + "\n" + c};
  click("Inputfile");

  EXPECT_EQ(text_of("PfadInput"), "3 Dateien");
  EXPECT_EQ(text_of("Infilename"), "a.txt") << "the previews show the first file";
  // The line-feed option comes from the first file, whose lines end in LF only.
  EXPECT_TRUE(session.w.options.Zeilenvorschuebe);
  EXPECT_NE(session.w.Inputtext.find("eins<lf> "), std::string::npos);
  auto* outputfile = control<QPushButton>("Outputfile");
  // With several inputs there is no single output to choose, so the Output button is off and its
  // tooltip says why.
  EXPECT_FALSE(outputfile->isEnabled());
  EXPECT_EQ(outputfile->toolTip().toStdString(),
            "Bei mehreren Eingabedateien wird jede in ihre eigene Ausgabedatei (Name_Out) "
            "umgewandelt.");
  EXPECT_TRUE(control<QPushButton>("Start")->isEnabled());

  watch();
  click("Start");

  // LF line ends become CRLF. `c.txt` already ends in CRLF, so it gets no CR added.
  EXPECT_EQ(read_file(dir.file("a_Out.txt")), "eins\r\nzwei\r\n");
  EXPECT_EQ(read_file(dir.file("b_Out.txt")), std::string(5000, 'b') + "\r\n");
  EXPECT_EQ(read_file(dir.file("c_Out.txt")), "drei\r\n");
  // Each file has its own backup, named after it.
  for (const char* name : {"a", "b", "c"}) {
    int backups = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename().string().rfind(std::string("sicher_") + name + "_", 0) == 0) {
        ++backups;
      }
    }
    EXPECT_EQ(backups, 1) << name;
  }
  // The total adds up each file's count: 2 + 1 + 0 = 3 CRs.
  EXPECT_EQ(status()->text().toStdString(), "Fertig! 3 Dateien, 3 <CR> ergänzt.");
  EXPECT_EQ(status()->toolTip().toStdString(),
            "Fertig! 3 Dateien, 3 <CR> ergänzt.\n"
            "a.txt: Fertig!  2 <CR> ergänzt.\n"
            "b.txt: Fertig!  1 <CR> ergänzt.\n"
            "c.txt: Fertig!  0 <CR> ergänzt.");
  // The 5000 bytes of `b.txt` are enough for the status to be painted while it is being converted,
  // with the file's place in the series.
  EXPECT_NE(
      std::find(shown.begin(), shown.end(), "Datei 2 von 3: b.txt – Arbeite...  1 <CR> ergänzt"),
      shown.end());
  // Across the whole series the bar never moves back, and after the run it stands at the full step
  // count.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), kProgressSteps);
  // The choice stays for another run.
  EXPECT_EQ(text_of("PfadInput"), "3 Dateien");
  EXPECT_FALSE(outputfile->isEnabled());
  EXPECT_TRUE(control<QPushButton>("Start")->isEnabled());

  // One file chosen again offers the output again.
  dialogs.answers = {a};
  // A single chosen file turns the Output button back on, and the label shows that file's path
  // instead of a count.
  click("Inputfile");
  EXPECT_TRUE(outputfile->isEnabled());
  EXPECT_EQ(outputfile->toolTip().toStdString(), "");
  EXPECT_EQ(text_of("PfadInput"), a);
}

TEST_F(SeveralFiles, DroppedFilesAndAFolderAreTakenAll) {
  const std::string a = dir.write("a.txt", "a\n");
  const std::string folder = dir.folder("ordner");
  write_file(platform::join_path(folder, "x.txt"), "x\n");
  write_file(platform::join_path(folder, "y.txt"), "y\n");
  write_file(platform::join_path(folder, "y_Out.txt"), "alt\n");

  // A folder without files to convert changes nothing but the status line.
  EXPECT_TRUE(drop(window, {dir.folder("leer")}));
  EXPECT_EQ(status()->text().toStdString(), "Keine Datei zum Umwandeln gefunden.");
  EXPECT_EQ(text_of("PfadInput"), "");
  EXPECT_FALSE(control<QPushButton>("Start")->isEnabled());

  EXPECT_TRUE(drop(window, {a, folder}));
  EXPECT_EQ(text_of("PfadInput"), "3 Dateien");
  EXPECT_EQ(session.inputs, (std::vector<std::string>{a, platform::join_path(folder, "x.txt"),
                                                      platform::join_path(folder, "y.txt")}));
  click("Start");
  EXPECT_EQ(read_file(platform::join_path(folder, "x_Out.txt")), "x\r\n");
  EXPECT_EQ(read_file(platform::join_path(folder, "y_Out.txt")), "y\r\n");
  EXPECT_EQ(status()->text().toStdString(), "Fertig! 3 Dateien, 3 <CR> ergänzt.");
}

TEST_F(SeveralFiles, FailuresAreSummedUpWithTheFirstReason) {
  const std::string a = dir.write("a.txt", "a\n");
  const std::string gone = dir.write("weg.txt", "w\n");
  const std::string c = dir.write("c.txt", "c\n");
  dialogs.answers = {a + "\n" + gone + "\n" + c};
  click("Inputfile");
  // The file is removed after it was chosen, so reading it fails only when Start runs.
  fs::remove(gone);
  click("Start");
  const std::string text = status()->text().toStdString();
  // A prefix check, since the system's reason text after the last ": " differs from one platform
  // to another. `a` and `c` are still converted, with one CR each.
  EXPECT_EQ(text.rfind("Fehler bei 1 von 3 Dateien, 2 umgewandelt, 2 <CR> ergänzt; zuerst "
                       "weg.txt: Fehler: Die Eingabedatei '" +
                           gone + "' kann nicht gelesen werden: ",
                       0),
            0U)
      << text;
  EXPECT_TRUE(fs::exists(dir.file("c_Out.txt")));
  EXPECT_NE(status()->toolTip().toStdString().find("\nc.txt: Fertig!  1 <CR> ergänzt."),
            std::string::npos);
}

TEST_F(SeveralFiles, AbbrechenCancelsTheCurrentFileAndStartsNoFurtherOne) {
  const std::string a = dir.write("a.txt", std::string(3000, 'a') + "\n");
  const std::string b = dir.write("b.txt", "b\n");
  dialogs.answers = {a + "\n" + b};
  click("Inputfile");
  // The zero-delay timer fires at the run's first round of events. At that moment the Ende button
  // reads Abbrechen, and clicking it cancels the run.
  QTimer::singleShot(0, &window, [this] {
    EXPECT_EQ(session.w.Ende_caption, "Abbrechen");
    click("Ende");
  });
  click("Start");
  EXPECT_FALSE(fs::exists(dir.file("a_Out.txt")));
  EXPECT_FALSE(fs::exists(dir.file("b_Out.txt")));
  // Neither file was written: `a` was cut off while running and `b` never began. The tooltip says
  // so per file.
  EXPECT_EQ(status()->text().toStdString(),
            "Abgebrochen nach 0 von 2 Dateien, 0 <CR> ergänzt, 2 nicht geschrieben.");
  EXPECT_EQ(status()->toolTip().toStdString(),
            "Abgebrochen nach 0 von 2 Dateien, 0 <CR> ergänzt, 2 nicht geschrieben.\n"
            "a.txt: Nicht geschrieben: Ausführung wurde abgebrochen.\n"
            "b.txt: Nicht begonnen: Ausführung wurde abgebrochen.");
  EXPECT_EQ(control<QLabel>("LängeOutput")->text().toStdString(), "Länge:  Bytes")
      << "nothing written";
  // Cancelling a run does not end the program.
  EXPECT_FALSE(session.ending);
}

// Office exports of every kind chosen together: each file is converted with the user's options
// and what its own first bytes call for, so that its output is what converting it alone writes.
TEST_F(SeveralFiles, MixedExportsEachGetWhatTheyGetAlone) {
  std::string wide_header;
  for (int i = 0; i < 90; ++i) wide_header += "Spalte" + std::to_string(i) + ";";
  const std::string long_line = std::string(200, 'w') + "\n";
  const std::vector<std::pair<std::string, std::string>> exports = {
      {"kunden.csv", "Nr;Name\r\n1;M\xfcller\r\n"},
      {"satz.dat", std::string(400, 'r')},
      {"lang.csv", long_line + long_line},
      {"leer.txt", ""},
      {"lang2.csv", long_line},
      {"breit.csv", wide_header + "\n" + std::string(300, 'x') + "\n"},
      {"export.tab", "Name\vZeile 2\x1dWert 2\r\n"},
      {"liste.txt", "eins\nzwei\n"},
      {"utf8.txt",
       "Gr\xC3\xBC\xC3\x9F"
       "e\n"},
      {"utf16.txt", utf16_file(u"a\r\nb\n\u00e4", Encoding::Utf16Le)},
  };
  std::vector<std::string> paths;
  std::vector<std::string> alone;
  // First each file is converted alone. Its status must begin with "Fertig!", its output is kept
  // for comparison and then removed, so the joint run below writes every output afresh.
  for (const auto& [name, bytes] : exports) {
    paths.push_back(dir.write(name, bytes));
    dialogs.answers = {paths.back()};
    click("Inputfile");
    click("Start");
    ASSERT_EQ(status()->text().toStdString().rfind("Fertig!", 0), 0U) << name;
    const std::string output = default_output_name(paths.back());
    alone.push_back(read_file(output));
    fs::remove(output);
  }
  // 400 bytes without a line break are taken as fixed records of 128: the first record of 128 'r'
  // is followed by CRLF, and 400 = 3 × 128 + 16 gives the 3 CRs in the tooltip.
  EXPECT_EQ(alone[1].substr(0, 130), std::string(128, 'r') + "\r\n");
  // The 200-character line after the empty file comes out whole, so no record length carries over
  // from one file to the next.
  EXPECT_EQ(alone[4], long_line.substr(0, 200) + "\r\n") << "not cut after the empty file";

  std::string all;
  // Joins the ten paths with line feeds, the form in which the scripted dialog returns several
  // files.
  for (const std::string& p : paths) all += (all.empty() ? "" : "\n") + p;
  dialogs.answers = {all};
  click("Inputfile");
  EXPECT_EQ(text_of("PfadInput"), "10 Dateien");
  EXPECT_EQ(control<QLabel>("PfadInput")->toolTip().toStdString(), all) << "the chosen files";
  EXPECT_EQ(text_of("Infilename"), "kunden.csv");
  EXPECT_FALSE(session.w.options.FixeLaenge) << "the previews show the first file";
  click("Start");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(read_file(default_output_name(paths[i])), alone[i]) << paths[i];
  }
  // 12 CRs in all, the sum of the per-file counts of the joint run.
  EXPECT_EQ(status()->text().toStdString(), "Fertig! 10 Dateien, 12 <CR> ergänzt.");
  const std::string tip = status()->toolTip().toStdString();
  EXPECT_NE(tip.find("\nkunden.csv: Fertig!  0 <CR> ergänzt.\n"
                     "satz.dat: Feste Datensatzlänge 128 (erkannt) – Fertig!  3 <CR> ergänzt.\n"
                     "lang.csv: Fertig!  2 <CR> ergänzt.\n"),
            std::string::npos)
      << tip;
  // The length label shows the byte count of the ten outputs added together.
  std::uint64_t written = 0;
  for (const std::string& a : alone) written += a.size();
  EXPECT_EQ(text_of("LängeOutput"), length_text(written)) << "the outputs written, together";
  // `satz.dat` was detected as fixed length for itself only; the window's checkbox stays as the
  // user left it.
  EXPECT_FALSE(control<QCheckBox>("FixeLaenge")->isChecked()) << "the window's options stay";
}

// The big-file question of several files names the big ones; No converts the others.
TEST_F(SeveralFiles, NoAtTheBigFileQuestionConvertsTheOthers) {
  // 20000 bytes counts as a big file; `klein.txt` with 2 bytes does not.
  const std::string big = dir.write("gross.txt", std::string(20000, 'g') + "\n");
  const std::string small = dir.write("klein.txt", "k\n");
  dialogs.answers = {big + "\n" + small};
  click("Inputfile");
  std::string question;
  // The question opens inside Start's blocking click, so this timer runs in the box's loop,
  // records the text and answers No. An ASSERT here returns only from the lambda.
  QTimer::singleShot(1, &window, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    question = box->text().toStdString();
    box->button(QMessageBox::No)->click();
  });
  click("Start");
  EXPECT_EQ(question,
            "Von den 2 gewählten Dateien sind 1 gross, was einige Zeit in Anspruch nehmen kann:\n"
            "gross.txt\nMöchten Sie die grossen Dateien wirklich umwandeln ? Bei Nein wird nur die "
            "andere umgewandelt.");
  EXPECT_FALSE(fs::exists(dir.file("gross_Out.txt")));
  EXPECT_EQ(read_file(dir.file("klein_Out.txt")), "k\r\n");
  EXPECT_EQ(status()->text().toStdString(),
            "Fertig! 1 von 2 Dateien, 1 <CR> ergänzt, 1 grosse übersprungen.");
}

// A file chosen together with its own input is that input's output: it is skipped, and the
// summary says so.
TEST_F(SeveralFiles, AnOutputChosenWithItsInputIsSkipped) {
  const std::string liste = dir.write("liste.txt", "neu\n");
  const std::string liste_out = dir.write("liste_Out.txt", "alt\n");
  dialogs.answers = {liste + "\n" + liste_out};
  click("Inputfile");
  // `liste_Out.txt` is the output of the `liste.txt` chosen with it, so only one input remains to
  // count.
  EXPECT_EQ(text_of("PfadInput"), "1 Datei");
  click("Start");
  // The output is overwritten with the converted `liste.txt`, and `liste_Out.txt` itself is not
  // converted.
  EXPECT_EQ(read_file(liste_out), "neu\r\n");
  EXPECT_FALSE(fs::exists(dir.file("liste_Out_Out.txt")));
  EXPECT_EQ(status()->text().toStdString(), "Fertig! 1 Datei, 1 <CR> ergänzt, 1 übersprungen.");
  EXPECT_NE(status()->toolTip().toStdString().find(
                "\nliste_Out.txt: Übersprungen: Ausgabedatei der mitgewählten Datei liste.txt."),
            std::string::npos);
}

// After a drop the Open dialog starts in the folder of what was dropped, after a run too.
TEST_F(SeveralFiles, TheOpenDialogStartsInTheFolderOfTheLastDrop) {
  // Files from a second folder, so the two Open dialogs below can be told apart by their start
  // folder.
  TempDir other;
  const std::string a = other.write("a.txt", "a\n");
  const std::string b = other.write("b.txt", "b\n");
  ASSERT_TRUE(drop(window, {a, b}));
  // An empty answer cancels the Open dialog; only the folder it started in is recorded.
  dialogs.answers = {""};
  click("Inputfile");
  const std::string one = dir.write("eins.txt", "1\n");
  ASSERT_TRUE(drop(window, {one}));
  click("Start");
  dialogs.answers = {""};
  click("Inputfile");
  // One start folder per Open: first the second folder after its drop, then the test folder after
  // the later drop and the run.
  EXPECT_EQ(dialogs.folders, (std::vector<std::string>{other.utf8_path(), dir.utf8_path()}));
}

#ifdef QUORVELIN_PROGRAM
// Exit code, standard output and wall time of one run of the built program.
struct ProgramRun {
  int exit_code = -1;
  std::string out;
  qint64 ms = 0;
};

// The built program on the offscreen platform, in the given folder.
ProgramRun run_program(const fs::path& folder, const std::vector<std::string>& args,
                       int timeout_ms = 60000) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the program run without a display. The working folder is the one
  // into which the tests write `quorvelin.ini`.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(folder.string()));
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  QElapsedTimer timer;
  timer.start();
  program.start(QStringLiteral(QUORVELIN_PROGRAM), list);
  // Fails the test on timeout. The exit code and output are still read, so the expectations below
  // report what came out.
  EXPECT_TRUE(program.waitForFinished(timeout_ms));
  ProgramRun run;
  run.ms = timer.elapsed();
  run.exit_code = program.exitCode();
  run.out = lf_lines(program.readAllStandardOutput());
  return run;
}

// Several paths and a folder on one command line, as the Explorer's "Send To" passes them: a
// line per file on standard output, the status, and no wait where nobody sees the window.
TEST(SeveralFilesProgram, ALinePerFileTheStatusAndNoWaitOffscreen) {
  TempDir dir;
  dir.folder("sicher");
  dir.write("quorvelin.ini", "Backpfad=" + dir.file("sicher") + "/%%NAME%%_%%DAT%%.txt\r\n" +
                                 "Date=yyyymmdd\r\nTime=hhnnss\r\n");
  const std::string a = dir.write("a.txt", "a\n");
  const std::string missing = dir.file("fehlt.txt");
  const std::string folder = dir.folder("ordner");
  write_file(platform::join_path(folder, "x.txt"), "x\ny\n");

  const ProgramRun several = run_program(dir.path(), {a, missing, folder});
  // Status 1 because one path is missing. The folder is expanded to its file, and there is one
  // line per file in the order of the arguments.
  EXPECT_EQ(several.exit_code, 1);
  EXPECT_EQ(several.out, a + ": Fertig!  1 <CR> ergänzt.\n" + missing + ": Die Eingabedatei '" +
                             missing + "' wurde nicht gefunden!\n" +
                             platform::join_path(folder, "x.txt") + ": Fertig!  2 <CR> ergänzt.\n");
  // Offscreen nobody sees the window, so the run must not wait before it ends.
  EXPECT_LT(several.ms, 2500) << "no three-second wait";
  std::vector<std::string> backups;
  for (const auto& e : fs::directory_iterator(dir.path() / "sicher")) {
    backups.push_back(e.path().filename().string().substr(0, 2));
  }
  std::sort(backups.begin(), backups.end());
  // The missing file has no backup, so only `a` and `x` have one, each named after its file.
  EXPECT_EQ(backups, (std::vector<std::string>{"a_", "x_"})) << "a backup each, named after it";
  EXPECT_EQ(read_file(platform::join_path(folder, "x_Out.txt")), "x\r\ny\r\n");

  // One path with a blank, passed unquoted, is one file as before.
  const std::string spaced = dir.write("meine liste.txt", "m\n");
  // The path "…/meine liste.txt" is split at its last blank into two arguments. The test expects
  // them taken as one file, whose status line comes without a path in front.
  const ProgramRun one =
      run_program(dir.path(), {spaced.substr(0, spaced.rfind(' ')), "liste.txt"});
  EXPECT_EQ(one.exit_code, 0);
  EXPECT_EQ(one.out, "Fertig!  1 <CR> ergänzt.\n");
  EXPECT_EQ(read_file(dir.file("meine liste_Out.txt")), "m\r\n");
}

// A big selection on one command line, as a file manager's "Open with" or the Explorer's "Send
// To" passes it: every file is converted, with a line each, and the status is 0. On Linux a
// thousand files; on Windows files with long names, as many as bring the command line near the
// system's limit of 32767 characters.
TEST(SeveralFilesProgram, EveryFileOfAVeryLongCommandLine) {
  TempDir dir;
  dir.folder("sicher");
  dir.write("quorvelin.ini", "Backpfad=" + dir.file("sicher") + "/%%NAME%%_%%DAT%%%%EXT%%\r\n" +
                                 "Date=yyyymmdd\r\nTime=hhnnss\r\n");
#ifdef _WIN32
  constexpr std::size_t kCommandLine = 32000;
  constexpr std::size_t kName = 100;
  // Each argument costs its path, the folder prefix plus kName characters, and one blank. Example:
  // a 60-character program path and a 40-character folder prefix give (32000 − 63) / 141 = 226
  // files.
  const std::size_t count = (kCommandLine - std::string(QUORVELIN_PROGRAM).size() - 3) /
                            (dir.file("").size() + kName + 1);
#else
  constexpr std::size_t kName = 20;
  const std::size_t count = 1000;
#endif
  std::vector<std::string> files;
  std::string expected_out;
  std::size_t command_line = std::string(QUORVELIN_PROGRAM).size();
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "datei-" + std::to_string(10000 + i) + ".txt";
    // Pads the name with leading 'x' to exactly kName characters. For example, "datei-10000.txt"
    // has 15 characters and gets 5 'x' on Linux. Numbers from 10000 keep five digits, so every
    // name is the same length.
    name.insert(0, kName - name.size(), 'x');
    files.push_back(dir.write(name, "zeile " + std::to_string(i) + "\n"));
    expected_out += files.back() + ": Fertig!  1 <CR> ergänzt.\n";
    // Counts the command line only for the printout below; the Windows count was already chosen to
    // stay under the limit.
    command_line += files.back().size() + 1;
  }
  std::cout << count << " files, a command line of " << command_line << " characters\n";

  // Ten minutes are allowed, since every file is backed up and converted in one run.
  const ProgramRun run = run_program(dir.path(), files, 600000);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, expected_out);
  std::size_t outputs = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The expected output is the file's name part with "_Out" before its extension, in the test
    // folder. Only outputs with the right content are counted.
    const std::string output = platform::join_path(
        dir.utf8_path(), dateiteil(files[i], "Name") + "_Out" + dateiteil(files[i], ".Ext"));
    if (read_file(output) == "zeile " + std::to_string(i) + "\r\n") ++outputs;
  }
  EXPECT_EQ(outputs, count);
  // The backup folder holds exactly one file per input, because the EXT placeholder keeps each
  // backup's extension.
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path() / "sicher"),
                                                   fs::directory_iterator())),
            count)
      << "a backup each";
}
#endif

}  // namespace
}  // namespace quorvelin::testing
