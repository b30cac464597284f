// Start-up on the real window and the real Qt host, in a folder of its own with real files, on
// a clock that moves on at every reading instead of real waiting; and the built program itself.
#include <signal.h>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <clocale>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "control/startup.h"
#include "platform/path.h"
#include "support/temp_dir.h"
#include "window/qt_host.h"
#include "window_fixture.h"

namespace quorvelin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Files = std::map<std::string, std::string>;

// The backup's name holds the date and time of the run; the listings show it under this name.
constexpr const char* kBackup = "<backup>";

// Replaces every "{dir}" in text by the folder.
std::string in_dir(std::string text, const fs::path& dir) {
  const std::string key = "{dir}";
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    text.replace(at, key.size(), dir.string());
    at += dir.string().size();
  }
  return text;
}

std::string settings_text(const std::string& inpfad_line, const fs::path& dir) {
  return "' Einstellungen\r\n" + inpfad_line +
         "\r\nBackpfad=" + (dir / "sicher_%%DAT%%.txt").string() +
         "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n";
}

// Names the test of a case after the case.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

// Every file of the folder with its bytes, the backup under kBackup.
Files folder_files(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = platform::utf8_from_path(entry.path().filename());
    if (name.rfind("sicher_", 0) == 0) name = kBackup;
    files.emplace(name, read_file(entry.path()));
  }
  return files;
}

// Runs the action in the first round of event processing in which the condition holds, the way
// a click of the user is handled during one of the program's yields.
void when(QObject* context, std::function<bool()> ready, std::function<void()> action) {
  auto* poll = new QTimer(context);
  poll->setInterval(0);
  QObject::connect(poll, &QTimer::timeout, context,
                   [poll, ready = std::move(ready), action = std::move(action)] {
                     if (!ready()) return;
                     poll->stop();
                     action();
                   });
  poll->start();
}

class StartupModesTest : public ::testing::Test {
 protected:
  static constexpr auto kStep = 100ms;

  StartupModesTest() { window.set_host(host); }

  template <typename T>
  T* control(const char* name) {
    T* w = window.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Starts up as main does: the arguments after the program's name form the command line.
  StartMode start(const std::vector<std::string>& args) {
    std::vector<std::string> expanded{"quorvelin"};
    for (const auto& a : args) expanded.push_back(in_dir(a, dir.path()));
    std::vector<const char*> argv;
    for (const auto& a : expanded) argv.push_back(a.c_str());
    start_time = clock;
    return start_up(session, host, command_line_path(static_cast<int>(argv.size()), argv.data()),
                    {dir.utf8_path()});
  }

  double seconds_since(std::chrono::steady_clock::time_point t) const {
    return std::chrono::duration<double>(clock - t).count();
  }

  std::string meldung_shown() { return control<QLineEdit>("Meldung")->text().toStdString(); }

  TempDir dir;
  Session session;
  ScriptedDialogs dialogs;
  MainWindow window{session, dialogs};
  std::chrono::steady_clock::time_point clock{};
  std::chrono::steady_clock::time_point start_time{};
  QtHost host{window, [this] { return clock += kStep; }};
};

struct ModeCase {
  const char* name;
  const char* settings;  // the Inpfad line of quorvelin.ini; nullptr: no settings file
  Files inputs;
  std::vector<std::string> args;
  StartMode mode;
  int exit_status;  // -1: the program keeps running
  std::string meldung;
  Files outputs;  // the files the start-up leaves besides the inputs and the settings
  double waited;  // seconds on the clock at least
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class StartupModes : public StartupModesTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(StartupModes, ShowTheirMessageAndLeaveTheFilesAndTheStatus) {
  const ModeCase& c = GetParam();
  Files expected_files;
  for (const auto& [name, bytes] : c.inputs) {
    dir.write(name, bytes);
    expected_files[name] = bytes;
  }
  if (c.settings != nullptr) {
    const std::string ini = settings_text(in_dir(c.settings, dir.path()), dir.path());
    dir.write("quorvelin.ini", ini);
    expected_files["quorvelin.ini"] = ini;
  }
  for (const auto& [name, bytes] : c.outputs) expected_files[name] = bytes;
  session.w.ProgressBar1 = 42.0F;
  window.show_state();

  EXPECT_EQ(start(c.args), c.mode);

  const std::string meldung = in_dir(c.meldung, dir.path());
  EXPECT_EQ(session.w.Meldung, meldung);
  EXPECT_EQ(meldung_shown(), meldung);
  EXPECT_EQ(folder_files(dir.path()), expected_files);
  EXPECT_GE(seconds_since(start_time), c.waited);
  if (c.mode != StartMode::Batch) {  // a run reads the clock more often
    EXPECT_LT(seconds_since(start_time), c.waited + 1.0);
  }
  if (c.exit_status < 0) {
    EXPECT_FALSE(host.ended());
    EXPECT_FALSE(session.ending);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), 0);
    EXPECT_FALSE(control<QPushButton>("Start")->isEnabled());
    EXPECT_EQ(session.exit_status, 0);
  } else {
    EXPECT_TRUE(host.ended());
    EXPECT_TRUE(session.ending);
    EXPECT_EQ(host.exit_status(), c.exit_status);
    EXPECT_EQ(session.exit_status, c.exit_status);
  }
}

const std::string kRecord(128, 'x');

INSTANTIATE_TEST_SUITE_P(
    RealWindow, StartupModes,
    ::testing::Values(
        // The command line is not looked at without a settings file.
        ModeCase{"NoSettingsFile",
                 nullptr,
                 {{"liste.txt", "a\nb\n"}},
                 {"{dir}/liste.txt"},
                 StartMode::MissingSettings,
                 2,
                 "Achtung: Einstellungsdatei (Quorvelin.ini) nicht gefunden! "
                 "Aktueller Pfad=\"{dir}\"",
                 {},
                 20.0},
        ModeCase{"InpfadEmpty",
                 "Inpfad=",
                 {},
                 {},
                 StartMode::Interactive,
                 -1,
                 "Es wurde keine Eingabedatei angegeben, bitte eine Datei wählen...",
                 {},
                 0.0},
        ModeCase{"NoInpfadLine",
                 "Outdir=/tmp",
                 {},
                 {},
                 StartMode::Interactive,
                 -1,
                 "Es wurde keine Eingabedatei angegeben, bitte eine Datei wählen...",
                 {},
                 0.0},
        ModeCase{"InpfadMissing",
                 "Inpfad={dir}/fehlt.txt",
                 {},
                 {},
                 StartMode::Interactive,
                 -1,
                 "Die Eingabedatei '{dir}/fehlt.txt' wurde nicht gefunden!",
                 {},
                 0.0},
        ModeCase{"InpfadBatch",
                 "Inpfad={dir}/liste.txt",
                 {{"liste.txt", "a\nb\nc"}},
                 {},
                 StartMode::Batch,
                 0,
                 "Fertig!  2 <CR> ergänzt.",
                 {{"liste_Out.txt", "a\r\nb\r\nc\r\n"}, {kBackup, "a\r\nb\r\nc\r\n"}},
                 3.0},
        ModeCase{"CommandLineBatch",
                 "Inpfad=",
                 {{"liste.txt", "a\nb\r\nc\n"}},
                 {"{dir}/liste.txt"},
                 StartMode::Batch,
                 0,
                 "Fertig!  2 <CR> ergänzt.",
                 {{"liste_Out.txt", "a\r\nb\r\nc\r\n"}, {kBackup, "a\r\nb\r\nc\r\n"}},
                 3.0},
        ModeCase{"CommandLineWinsOverInpfad",
                 "Inpfad={dir}/andere.txt",
                 {{"andere.txt", "x\ny\n"}, {"liste.txt", "a\r\n"}},
                 {"{dir}/liste.txt"},
                 StartMode::Batch,
                 0,
                 "Fertig!  0 <CR> ergänzt.",
                 {{"liste_Out.txt", "a\r\n"}, {kBackup, "a\r\n"}},
                 3.0},
        // The shell passes "/folder/meine liste.txt" in quotes as two arguments.
        ModeCase{"QuotedPath",
                 "Inpfad=",
                 {{"meine liste.txt", "a\nb\n"}},
                 {"\"{dir}/meine", "liste.txt\""},
                 StartMode::Batch,
                 0,
                 "Fertig!  2 <CR> ergänzt.",
                 {{"meine liste_Out.txt", "a\r\nb\r\n"}, {kBackup, "a\r\nb\r\n"}},
                 3.0},
        ModeCase{
            "SampleWithoutLineEnds",
            "Inpfad=",
            {{"satz.txt", std::string(300, 'x')}},
            {"{dir}/satz.txt"},
            StartMode::Batch,
            0,
            "Fertig!  2 <CR> ergänzt.",
            {{"satz_Out.txt", kRecord + "\r\n" + kRecord + "\r\n" + std::string(44, 'x') + "\r\n"},
             {kBackup, kRecord + "\r\n" + kRecord + "\r\n" + std::string(44, 'x') + "\r\n"}},
            3.0},
        ModeCase{"MissingCommandLineFile",
                 "Inpfad=",
                 {},
                 {"{dir}/fehlt.txt"},
                 StartMode::Batch,
                 1,
                 "Die Eingabedatei '{dir}/fehlt.txt' wurde nicht gefunden!",
                 {},
                 3.0}),
    case_name<ModeCase>);

TEST_F(StartupModesTest, SampleWithoutLineEndsShowsTheDetectedRecordLength) {
  dir.write("quorvelin.ini", settings_text("Inpfad=", dir.path()));
  dir.write("satz.txt", std::string(300, 'x'));
  EXPECT_EQ(start({"{dir}/satz.txt"}), StartMode::Batch);
  EXPECT_TRUE(control<QCheckBox>("FixeLaenge")->isChecked());
  EXPECT_TRUE(control<QLineEdit>("Reclen")->isEnabled());
  EXPECT_EQ(control<QLineEdit>("Reclen")->text().toStdString(), "128");
}

TEST_F(StartupModesTest, BatchBigFileQuestionIsCentredOverTheWindow) {
  dir.write("quorvelin.ini", settings_text("Inpfad=", dir.path()));
  dir.write("gross.txt", std::string(20000, 'x'));
  QRect box_frame;
  QRect window_frame;
  when(
      &window, [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
      [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        box_frame = box->frameGeometry();
        window_frame = window.frameGeometry();
        box->button(QMessageBox::No)->click();
      });
  EXPECT_EQ(start({"{dir}/gross.txt"}), StartMode::Batch);
  ASSERT_TRUE(box_frame.isValid()) << "asked";
  EXPECT_LE((box_frame.center() - window_frame.center()).manhattanLength(), 16);
  EXPECT_EQ(session.exit_status, 1);
}

TEST_F(StartupModesTest, OptionsFromTheSettingsFileShowInTheControls) {
  dir.write("quorvelin.ini", settings_text("Inpfad=", dir.path()) +
                                 "Zeilenvorschuebe=0\r\nFixeLaenge=1\r\nReclen=64\r\n"
                                 "Kuerzen=1\r\nGroesseZeilen=1000\r\nFileMakerCR=1\r\n"
                                 "FileMakerWdh=1\r\nWarnbigfile=0\r\n");
  window.show_state();
  EXPECT_EQ(start({}), StartMode::Interactive);
  const std::map<std::string, bool> checked{{"Zeilenvorschuebe", false}, {"FixeLaenge", true},
                                            {"Kuerzen", true},           {"FileMakerCR", true},
                                            {"FileMakerWdh", true},      {"Warnbigfile", false}};
  for (const auto& [name, state] : checked) {
    EXPECT_EQ(control<QCheckBox>(name.c_str())->isChecked(), state) << name;
  }
  for (const auto& [name, text] : {std::pair{"Reclen", "64"}, std::pair{"GroesseZeilen", "1000"}}) {
    EXPECT_EQ(control<QLineEdit>(name)->text().toStdString(), text) << name;
    EXPECT_TRUE(control<QLineEdit>(name)->isEnabled()) << name;
  }
  // Unchecking by a click works as ever: the value field is disabled again.
  control<QCheckBox>("FixeLaenge")->click();
  EXPECT_FALSE(session.w.options.FixeLaenge);
  EXPECT_FALSE(control<QLineEdit>("Reclen")->isEnabled());
}

// A click on Ende or closing the window during one of start-up's waits.
struct WaitEndCase {
  const char* name;
  bool settings;  // without a settings file start-up waits 20 s, after a batch run 3 s
  bool close;     // close the window instead of clicking Ende
  int exit_status;
};

void PrintTo(const WaitEndCase& c, std::ostream* os) {
  *os << c.name;
}

class WaitEnds : public StartupModesTest, public ::testing::WithParamInterface<WaitEndCase> {};

TEST_P(WaitEnds, AtOnceOnEndeOrClosingTheWindow) {
  const WaitEndCase& c = GetParam();
  std::string args;
  if (c.settings) {
    dir.write("quorvelin.ini", settings_text("Inpfad=", dir.path()));
    args = dir.write("liste.txt", "a\nb\n");
  }
  // The wait has begun once its message stands and no run is in progress.
  const std::string waiting_message = c.settings ? "Fertig!" : "Achtung:";
  std::chrono::steady_clock::time_point wait_began{};
  std::chrono::steady_clock::time_point acted{};
  when(
      &window,
      [&] {
        if (session.w.Meldung.rfind(waiting_message, 0) != 0 || run_in_progress(session)) {
          return false;
        }
        if (wait_began == decltype(wait_began){}) wait_began = clock;
        return seconds_since(wait_began) >= 1.0;
      },
      [&] {
        acted = clock;
        if (c.close) {
          window.close();
        } else {
          control<QPushButton>("Ende")->click();
        }
      });

  start(c.settings ? std::vector<std::string>{args} : std::vector<std::string>{});

  ASSERT_NE(acted, decltype(acted){}) << "the wait ended before the user acted";
  EXPECT_TRUE(host.ended());
  EXPECT_EQ(host.exit_status(), c.exit_status);
  EXPECT_LE(seconds_since(acted), std::chrono::duration<double>(kStep).count())
      << "the wait stops at the yield that handled the user's action";
  EXPECT_LT(seconds_since(wait_began), 2.0);
}

INSTANTIATE_TEST_SUITE_P(RealWindow, WaitEnds,
                         ::testing::Values(WaitEndCase{"EndeWithoutSettings", false, false, 2},
                                           WaitEndCase{"CloseWithoutSettings", false, true, 2},
                                           WaitEndCase{"EndeAfterBatchRun", true, false, 0},
                                           WaitEndCase{"CloseAfterBatchRun", true, true, 0}),
                         case_name<WaitEndCase>);

#ifdef QUORVELIN_PROGRAM

// The lines of a settings file that send backups into the test's folder.
constexpr const char* kBackupLines =
    "Backpfad={dir}/sicher_%%DAT%%.txt\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n";

// The built program in its own folder, on the offscreen platform or with no display at all,
// with a configuration folder of its own.
struct ProgramCase {
  const char* name;
  Files inputs;  // the settings file among them, "{dir}" standing for the folder
  std::vector<std::string> args;
  bool display;  // false: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM
  int exit_status;
  std::string stdout_text;
  std::string stderr_text;  // a text standard error holds (Qt may write notes of its own)
  Files outputs;
  std::string config_settings{};  // quorvelin.ini in the configuration folder; empty: none
  // quorvelin.ini in the system's configuration folder ($XDG_CONFIG_DIRS), with the home folder
  // being the test's folder; empty: none
  std::string shared_settings{};
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgramBatch : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramBatch, EndsWithItsStatusAndPrintsTheFinalStatusLine) {
  const ProgramCase& c = GetParam();
#ifdef _WIN32
  if (!c.display) GTEST_SKIP() << "Windows always has a display; starting without one is Linux's";
  if (!c.shared_settings.empty()) {
    GTEST_SKIP() << "the program's own folder, where Windows looks after %APPDATA%, is the build "
                    "folder here; the trial of the packages covers it";
  }
#endif
  TempDir dir;
  TempDir config_home;
  TempDir shared;
  Files expected_files;
  for (const auto& [name, bytes] : c.inputs) {
    expected_files[name] = in_dir(bytes, dir.path());
    dir.write(name, expected_files[name]);
  }
  for (const auto& [name, bytes] : c.outputs) expected_files[name] = bytes;
  if (!c.config_settings.empty()) {
    fs::create_directory(config_home.path() / "quorvelin");
    write_file(config_home.path() / "quorvelin" / "quorvelin.ini",
               in_dir(c.config_settings, dir.path()));
  }

  if (!c.shared_settings.empty()) {
    fs::create_directory(shared.path() / "quorvelin");
    write_file(shared.path() / "quorvelin" / "quorvelin.ini",
               in_dir(c.shared_settings, dir.path()));
  }

  // The configuration folders are the test's own, so that no settings file of this machine's
  // counts.
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"),
             QString::fromStdString(config_home.path().string()));
  env.insert(QStringLiteral("APPDATA"), QString::fromStdString(config_home.path().string()));
  env.insert(QStringLiteral("XDG_CONFIG_DIRS"), QString::fromStdString(shared.path().string()));
  env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.path().string()));
  if (c.display) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  } else {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      env.remove(QString::fromLatin1(name));
    }
  }
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(dir.path().string()));
  QStringList args;
  for (const auto& arg : c.args) args << QString::fromStdString(in_dir(arg, dir.path()));
  program.start(QStringLiteral(QUORVELIN_PROGRAM), args);
  ASSERT_TRUE(program.waitForFinished(60000)) << program.errorString().toStdString();

  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), c.exit_status);
  EXPECT_EQ(lf_lines(program.readAllStandardOutput()), in_dir(c.stdout_text, dir.path()));
  const std::string errors = lf_lines(program.readAllStandardError());
  EXPECT_NE(errors.find(c.stderr_text), std::string::npos) << errors;
  EXPECT_EQ(folder_files(dir.path()), expected_files);
}

// In a German environment the system's reason comes in German and as UTF-8, whatever the
// character set of the locale; a path with umlauts arrives intact.
TEST(ProgramBatchGerman, TellsTheSystemsReasonInGerman) {
#ifdef _WIN32
  GTEST_SKIP() << "the locales named here are Linux's; Windows gives the reason in the language "
                  "of its own installation";
#else
  for (const char* locale : {"de_DE.UTF-8", "de_DE.ISO-8859-1"}) {
    SCOPED_TRACE(locale);
    if (!std::setlocale(LC_MESSAGES, locale)) {
      GTEST_SKIP() << "the locale " << locale << " is not installed";
    }
    std::setlocale(LC_MESSAGES, "C");
    TempDir dir;
    dir.write("quorvelin.ini", settings_text("Inpfad=", dir.path()));
    // A link to itself cannot be opened: the system gives its reason. (A folder would now be
    // converted file by file.)
    const std::string loop = dir.file("Schleife-Ö");
    fs::create_symlink(fs::path(u8"Schleife-Ö"), platform::path_from_utf8(loop));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QString::fromUtf8(locale));
    env.remove(QStringLiteral("LANGUAGE"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    program.start(QStringLiteral(QUORVELIN_PROGRAM), {QString::fromUtf8(loop)});
    ASSERT_TRUE(program.waitForFinished(60000)) << program.errorString().toStdString();
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(),
              "Die Eingabedatei '" + loop +
                  "' kann nicht gelesen werden: Zu viele Ebenen aus symbolischen Links\n");
  }
#endif
}

// Runs the built program in the folder on the offscreen platform and waits for its end.
void run_program(QProcess& program, const fs::path& dir, const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(dir.string()));
  program.start(QStringLiteral(QUORVELIN_PROGRAM), args);
}

// Two runs of one output in a row with an empty settings file (no template, empty Date and
// Time patterns: one backup name for every run), and two runs started together with a stamped
// template: every run keeps its own backup.
TEST(ProgramRuns, NoBackupReplacesAnother) {
  TempDir dir;
  dir.write("quorvelin.ini", "");
  for (const char* text : {"eins\n", "zwei\n"}) {
    dir.write("liste.txt", text);
    QProcess program;
    run_program(program, dir.path(), {QStringLiteral("liste.txt")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardOutput().toStdString();
  }
  EXPECT_EQ(folder_files(dir.path()), (Files{{"quorvelin.ini", ""},
                                             {"liste.txt", "zwei\n"},
                                             {"liste_Out.txt", "zwei\r\n"},
                                             {"liste_Out__.txt", "eins\r\n"},
                                             {"liste_Out__ (2).txt", "zwei\r\n"}}));

  TempDir together;
  together.write("quorvelin.ini",
                 std::string("Inpfad=\r\n") + in_dir(kBackupLines, together.path()));
  together.write("a.txt", "a\n");
  together.write("b.txt", "b\n");
  QProcess a;
  QProcess b;
  run_program(a, together.path(), {QStringLiteral("a.txt")});
  run_program(b, together.path(), {QStringLiteral("b.txt")});
  ASSERT_TRUE(a.waitForFinished(60000));
  ASSERT_TRUE(b.waitForFinished(60000));
  EXPECT_EQ(a.exitCode(), 0);
  EXPECT_EQ(b.exitCode(), 0);
  std::multiset<std::string> backups;
  for (const auto& entry : fs::directory_iterator(together.path())) {
    if (entry.path().filename().string().starts_with("sicher_")) {
      backups.insert(read_file(entry.path()));
    }
  }
  EXPECT_EQ(backups, (std::multiset<std::string>{"a\r\n", "b\r\n"}));
}

// SIGTERM, SIGINT and SIGHUP during a run cancel it as Abbrechen does: the status line goes to
// standard error, no temporary file stays, the earlier output is kept, and the program ends by
// the signal. A cancel is never a cut: with Kuerzen checked and the line limit far away, the
// earlier output is kept all the same.
TEST(ProgramSignals, CancelTheRunAndEndTheProgramByTheSignal) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX signals; on Windows the console's control events take their place and "
                  "cannot be sent to a window program here";
#else
  std::string big;
  for (int i = 0; i < 3000000; ++i) big += "a\vb\x1d\n";
  for (const bool kuerzen : {false, true}) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::to_string(signal) + (kuerzen ? ", Kuerzen" : ""));
      TempDir dir;
      dir.write("quorvelin.ini",
                std::string("Warnbigfile=0\r\nFileMakerCR=1\r\nFileMakerWdh=1\r\n") +
                    (kuerzen ? "Kuerzen=1\r\nGroesseZeilen=1000000000\r\n" : "") +
                    in_dir(kBackupLines, dir.path()));
      dir.write("gross.txt", big);
      dir.write("gross_Out.txt", "frueher");
      QProcess program;
      run_program(program, dir.path(), {QStringLiteral("gross.txt")});
      ASSERT_TRUE(program.waitForStarted(60000));
      const std::string partial = dir.file("gross_Out.txt.quorvelin-partial");
      const auto give_up = std::chrono::steady_clock::now() + 60s;
      while (!exists(partial) && program.state() == QProcess::Running &&
             std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
      }
      ASSERT_TRUE(exists(partial)) << "the run was over before it could be interrupted";
      ::kill(static_cast<pid_t>(program.processId()), signal);
      ASSERT_TRUE(program.waitForFinished(60000));
      EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
      EXPECT_EQ(program.exitCode(), signal);
      const std::string errors = program.readAllStandardError().toStdString();
      EXPECT_NE(errors.find("<CR> ergänzt; Ausführung wurde abgebrochen!\n"), std::string::npos)
          << errors;
      EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
      const Files files = folder_files(dir.path());
      EXPECT_EQ(files.size(), 3U);
      EXPECT_EQ(files.at("gross_Out.txt"), "frueher");
    }
  }
#endif
}

const std::string kBig = [] {
  std::string text;
  while (text.size() <= 10000) text += "zeile\r\n";
  return text;
}();

INSTANTIATE_TEST_SUITE_P(
    BuiltProgram, ProgramBatch,
    ::testing::Values(
        ProgramCase{
            "Converted",
            {{"quorvelin.ini", std::string("Inpfad=\r\n") + kBackupLines}, {"liste.txt", "a\nb\n"}},
            {"{dir}/liste.txt"},
            true,
            0,
            "Fertig!  2 <CR> ergänzt.\n",
            "",
            {{"liste_Out.txt", "a\r\nb\r\n"}, {kBackup, "a\r\nb\r\n"}}},
        // A name with an umlaut and a blank, as Explorer's Send To passes it.
        ProgramCase{"UmlautAndBlank",
                    {{"quorvelin.ini", std::string("Inpfad=\r\n") + kBackupLines},
                     {"Müller Liste.txt", "a\nb\n"}},
                    {"{dir}/Müller Liste.txt"},
                    true,
                    0,
                    "Fertig!  2 <CR> ergänzt.\n",
                    "",
                    {{"Müller Liste_Out.txt", "a\r\nb\r\n"}, {kBackup, "a\r\nb\r\n"}}},
        // A "Unicode" text file as Windows' editors save it.
        ProgramCase{"Utf16",
                    {{"quorvelin.ini", std::string("Inpfad=\r\n") + kBackupLines},
                     {"liste16.txt", std::string("\xFF\xFE"
                                                 "a\0\n\0b\0\n\0",
                                                 10)}},
                    {"{dir}/liste16.txt"},
                    true,
                    0,
                    "Fertig!  2 <CR> ergänzt.\n",
                    "",
                    {{"liste16_Out.txt", std::string("\xFF\xFE"
                                                     "a\0\r\0\n\0b\0\r\0\n\0",
                                                     14)},
                     {kBackup, std::string("\xFF\xFE"
                                           "a\0\r\0\n\0b\0\r\0\n\0",
                                           14)}}},
        ProgramCase{"InputMissing",
                    {{"quorvelin.ini", std::string("Inpfad=\r\n") + kBackupLines}},
                    {"{dir}/fehlt.txt"},
                    true,
                    1,
                    "Die Eingabedatei '{dir}/fehlt.txt' wurde nicht gefunden!\n",
                    "",
                    {}},
        // Nobody can answer the big-file question here; without the warning nobody has to.
        ProgramCase{"BigFileWithoutWarning",
                    {{"quorvelin.ini", std::string("Warnbigfile=0\r\n") + kBackupLines},
                     {"gross.txt", kBig}},
                    {"{dir}/gross.txt"},
                    true,
                    0,
                    "Fertig!  0 <CR> ergänzt.\n",
                    "",
                    {{"gross_Out.txt", kBig}, {kBackup, kBig}}},
        // Without the setting nobody can answer the question: the program does not wait for an
        // answer, says why on standard error and touches no file, on the offscreen platform as
        // without any display.
        ProgramCase{
            "BigFileNobodyCanAnswer",
            {{"quorvelin.ini", std::string("Inpfad=\r\n") + kBackupLines}, {"gross.txt", kBig}},
            {"{dir}/gross.txt"},
            true,
            1,
            std::string(kUnansweredBigFileMessage) + "\n",
            std::string(kUnansweredBigFileMessage) + "\n",
            {}},
        ProgramCase{
            "BigFileNobodyCanAnswerNoDisplay",
            {{"quorvelin.ini", std::string("Inpfad=\r\n") + kBackupLines}, {"gross.txt", kBig}},
            {"{dir}/gross.txt"},
            false,
            1,
            std::string(kUnansweredBigFileMessage) + "\n",
            std::string(kUnansweredBigFileMessage) + "\n",
            {}},
        ProgramCase{
            "FileMakerOptions",
            {{"quorvelin.ini", std::string("FileMakerCR=1\r\nFileMakerWdh=1\r\n") + kBackupLines},
             {"export.txt",
              "a\x0B"
              "b\x1D"
              "c\r\n"}},
            {"{dir}/export.txt"},
            true,
            0,
            "Fertig!  2 <CR> ergänzt.\n",
            "",
            {{"export_Out.txt",
              "a\r\nb\r\n\x1D"
              "c\r\n"},
             {kBackup,
              "a\r\nb\r\n\x1D"
              "c\r\n"}}},
        // The command line is the program's: files named like Qt's options are converted.
        ProgramCase{
            "QtOptionAsFileName",
            {{"quorvelin.ini", std::string("Inpfad=\r\n") + kBackupLines}, {"-reverse", "a\nb\n"}},
            {"-reverse"},
            true,
            0,
            "Fertig!  2 <CR> ergänzt.\n",
            "",
            {{"-reverse_Out", "a\r\nb\r\n"}, {kBackup, "a\r\nb\r\n"}}},
        ProgramCase{"QtOptionWithValueAsFileName",
                    {{"quorvelin.ini", std::string("Inpfad=\r\n") + kBackupLines},
                     {"-platform xcb.txt", "a\n"}},
                    {"-platform", "xcb.txt"},
                    true,
                    0,
                    "Fertig!  1 <CR> ergänzt.\n",
                    "",
                    {{"-platform xcb_Out.txt", "a\r\n"}, {kBackup, "a\r\n"}}},
        // A byte order mark no longer hides the first key; the capitalised name is found.
        ProgramCase{"ByteOrderMarkAndCapitalisedName",
                    {{"Quorvelin.ini",
                      std::string("\xEF\xBB\xBFInpfad={dir}/liste.txt\r\n") + kBackupLines},
                     {"liste.txt", "a\nb"}},
                    {},
                    true,
                    0,
                    "Fertig!  1 <CR> ergänzt.\n",
                    "",
                    {{"liste_Out.txt", "a\r\nb\r\n"}, {kBackup, "a\r\nb\r\n"}}},
        // Without any display a batch call runs offscreen by itself ...
        ProgramCase{
            "NoDisplayCommandLine",
            {{"quorvelin.ini", std::string("Inpfad=\r\n") + kBackupLines}, {"liste.txt", "a\nb\n"}},
            {"{dir}/liste.txt"},
            false,
            0,
            "Fertig!  2 <CR> ergänzt.\n",
            "",
            {{"liste_Out.txt", "a\r\nb\r\n"}, {kBackup, "a\r\nb\r\n"}}},
        ProgramCase{"NoDisplayInpfad",
                    {{"quorvelin.ini", std::string("Inpfad={dir}/liste.txt\r\n") + kBackupLines},
                     {"liste.txt", "a\nb\n"}},
                    {},
                    false,
                    0,
                    "Fertig!  2 <CR> ergänzt.\n",
                    "",
                    {{"liste_Out.txt", "a\r\nb\r\n"}, {kBackup, "a\r\nb\r\n"}}},
        // ... and an interactive start says why it cannot open the window.
        ProgramCase{"NoDisplayInteractive",
                    {{"quorvelin.ini", std::string("Inpfad=\r\n") + kBackupLines}},
                    {},
                    false,
                    1,
                    "",
                    std::string(kNoDisplayMessage) + "\n",
                    {}},
        // The settings file from $XDG_CONFIG_HOME/quorvelin when the current directory has none;
        // its relative paths count from the current directory.
        ProgramCase{"ConfigurationFolder",
                    {{"liste.txt", "a\nb\n"}},
                    {},
                    false,
                    0,
                    "Fertig!  2 <CR> ergänzt.\n",
                    "",
                    {{"liste_Out.txt", "a\r\nb\r\n"}, {kBackup, "a\r\nb\r\n"}},
                    "Inpfad=liste.txt\r\nBackpfad=sicher_%%DAT%%.txt\r\n"
                    "Date=yyyymmdd\r\nTime=hhnnss\r\n"},
        // The same with a display, on Windows from %APPDATA%\quorvelin.
        ProgramCase{"ConfigurationFolderOnTheDisplay",
                    {{"liste.txt", "a\nb\n"}},
                    {},
                    true,
                    0,
                    "Fertig!  2 <CR> ergänzt.\n",
                    "",
                    {{"liste_Out.txt", "a\r\nb\r\n"}, {kBackup, "a\r\nb\r\n"}},
                    "Inpfad=liste.txt\r\nBackpfad=sicher_%%DAT%%.txt\r\n"
                    "Date=yyyymmdd\r\nTime=hhnnss\r\n"},
        // A fresh installation: only the system's settings file, whose backups go to the home
        // folder.
        ProgramCase{"SystemConfigurationFolder",
                    {{"liste.txt", "a\nb\n"}},
                    {"{dir}/liste.txt"},
                    false,
                    0,
                    "Fertig!  2 <CR> ergänzt.\n",
                    "",
                    {{"liste_Out.txt", "a\r\nb\r\n"}, {kBackup, "a\r\nb\r\n"}},
                    "",
                    "Inpfad=\r\nBackpfad=~/sicher_%%DAT%%.txt\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n"},
        ProgramCase{"NoDisplayInpfadMissing",
                    {{"quorvelin.ini", std::string("Inpfad={dir}/fehlt.txt\r\n") + kBackupLines}},
                    {},
                    false,
                    1,
                    "",
                    std::string(kNoDisplayMessage) + "\n",
                    {}}),
    case_name<ProgramCase>);

#endif

}  // namespace
}  // namespace quorvelin::testing
