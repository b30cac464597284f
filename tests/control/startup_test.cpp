/*
 * Checks start-up and its helpers against a FakeHost whose clock moves a set amount at each yield,
 * so waits are measured in counted yields and simulated time. warten is checked for how long it
 * waits and for stopping early, and command_line_path for how it joins arguments and strips
 * quotes. start_up runs in a temp folder with real settings and input files, and the tests check
 * the MissingSettings, Interactive and Batch outcomes through their messages, exit statuses,
 * option fields and the output and backup files. Callbacks in on_yield act at chosen moments, such
 * as clicking Ende or closing the window, to check how start-up reacts mid-wait or mid-run.
 */
#include "control/startup.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/session.h"
#include "platform/file.h"
#include "platform/path.h"
#include "support/fake_host.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeHost;
using testing::read_file;
using testing::TempDir;
using testing::utf8;

// Elapsed simulated time on the host's own clock, in seconds; the real steady clock is never read,
// so results do not depend on machine speed.
double seconds_since(const FakeHost& host, std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(host.clock - start).count();
}

struct WaitCase {
  // Seconds passed to warten; the cases include fractions, zero and negatives.
  double asked;
  int yields;  // with the clock moving 250 ms per yield
};

// Lets gtest name each parameter in failure output by its requested seconds.
void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.asked << " s";
}

class Warten : public ::testing::TestWithParam<WaitCase> {};

// At 250 ms per yield the count is the smallest number of yields that covers the wait: 20 s takes
// 80 yields, and 2.6 s takes 11, because 10 yields give only 2.5 s and 11 give 2.75 s. Each
// request below one second (0.99, 0, -5) expects 12 yields, that is 3 s, which matches the
// fallback in the final check.
TEST_P(Warten, YieldsUntilTheTimeHasPassedOnTheMonotonicClock) {
  Session s;
  FakeHost host;
  // The clock starts far from its initial value, so only the time since the call can satisfy the
  // check.
  host.clock += 1000h;
  const auto start = host.clock;
  host.advance_per_yield = 250ms;
  warten(s, host, GetParam().asked);
  EXPECT_EQ(host.yields, GetParam().yields);
  EXPECT_FALSE(host.ended);
  EXPECT_FALSE(s.ending);
  // The lower bound is the requested time, or 3 s when less than one second was asked for.
  EXPECT_GE(seconds_since(host, start), GetParam().asked < 1 ? 3.0 : GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(Seconds, Warten,
                         ::testing::Values(WaitCase{20, 80}, WaitCase{3, 12}, WaitCase{1, 4},
                                           WaitCase{2.6, 11}, WaitCase{0.99, 12}, WaitCase{0, 12},
                                           WaitCase{-5, 12}));

// The callback runs after each yield; the Ende click at yield 7 must end the program, and warten
// must return without yielding again, long before 20 s have passed.
TEST(WartenEnds, AtOnceWhenAHandlerEndsTheProgram) {
  Session s;
  FakeHost host;
  host.advance_per_yield = 10ms;
  host.on_yield = [&] {
    if (host.yields == 7) on_ende_click(s, host);
  };
  warten(s, host, 20);
  EXPECT_EQ(host.yields, 7);
  EXPECT_TRUE(host.ended);
}

// A session already ending makes warten return before its first yield.
TEST(WartenEnds, WithoutYieldingWhenTheProgramIsEndingAlready) {
  Session s;
  FakeHost host;
  s.ending = true;
  warten(s, host, 3);
  EXPECT_EQ(host.yields, 0);
}

// Each case holds the arguments that follow the program name and the single path expected from
// them.
struct CommandLineCase {
  std::vector<const char*> args;  // after the program's name
  std::string path;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
  for (const char* arg : c.args) *os << '[' << arg << ']';
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// argv[0] is the program name, which command_line_path leaves out of the joined path.
TEST_P(CommandLine, JoinsTheArgumentsAndRemovesOnePairOfQuotes) {
  std::vector<const char*> argv{"quorvelin"};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  EXPECT_EQ(command_line_path(static_cast<int>(argv.size()), argv.data()), GetParam().path);
}

// Arguments are joined with one space, so an empty one gives "a  b". One outer pair of quotes is
// removed even when it spans arguments. For ""x.txt"" only the outer pair goes, and "" leaves the
// empty string. A lone quote, or quotes that do not open the path, stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(CommandLineCase{{}, ""}, CommandLineCase{{"liste.txt"}, "liste.txt"},
                      CommandLineCase{{"/daten/meine", "liste.txt"}, "/daten/meine liste.txt"},
                      CommandLineCase{{"a", "", "b"}, "a  b"},
                      CommandLineCase{{"\"/daten/a b.txt\""}, "/daten/a b.txt"},
                      CommandLineCase{{"\"/daten/a", "b.txt\""}, "/daten/a b.txt"},
                      CommandLineCase{{"\"\"x.txt\"\""}, "\"x.txt\""},
                      CommandLineCase{{"\"\""}, ""}, CommandLineCase{{"\""}, "\""},
                      CommandLineCase{{"a\"b\""}, "a\"b\""}));

// argc of zero with a null argv must give an empty path without touching argv.
TEST(CommandLine, WithoutArguments) {
  EXPECT_EQ(command_line_path(0, nullptr), "");
}

// Start-up in a folder of its own, with the settings file and inputs as real files.
class StartUp : public ::testing::Test {
 protected:
  // A non-zero progress bar lets expect_interactive show that start-up resets it to zero.
  StartUp() {
    host.advance_per_yield = 250ms;
    s.w.ProgressBar1 = 42.0F;
  }

  // Writes CR LF lines: a line starting with an apostrophe, the given Inpfad line (an empty string
  // gives a blank line and no Inpfad), a Backpfad in the temp dir whose names start with sicher_,
  // the Date and Time formats, then any extra lines.
  void write_settings(const std::string& inpfad_line, const std::string& more_lines = "") {
    dir.write("quorvelin.ini", "' Einstellungen\r\n" + inpfad_line +
                                   "\r\nBackpfad=" + dir.file("sicher_%%DAT%%.txt") +
                                   "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n" + more_lines);
  }

  // Start-up looks for the settings file only in the temp dir.
  StartMode start(std::string_view command_line) {
    return start_up(s, host, command_line, {dir.utf8_path()});
  }

  // Sorted names of every entry in the temp dir, used to check which files a run created or left
  // behind.
  [[nodiscard]] std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  // The backup is the one file besides the given ones.
  [[nodiscard]] std::string backup_content(const std::set<std::string>& others) const {
    // The first name not among the known files is taken as the backup; "(no backup)" makes a
    // missing backup fail the comparison visibly.
    for (const auto& name : files()) {
      if (others.count(name) == 0) return read_file(dir.path() / name);
    }
    return "(no backup)";
  }

  // Interactive start leaves the program running with status 0, the progress bar at zero and Start
  // disabled.
  void expect_interactive(StartMode mode) {
    EXPECT_EQ(mode, StartMode::Interactive);
    EXPECT_FALSE(host.ended);
    EXPECT_FALSE(s.ending);
    EXPECT_EQ(s.exit_status, 0);
    EXPECT_EQ(s.w.ProgressBar1, 0.0F);
    EXPECT_FALSE(s.w.Start_enabled);
  }

  // The status must match on both the host and the session.
  void expect_ended(int status) {
    EXPECT_TRUE(host.ended);
    EXPECT_TRUE(s.ending);
    EXPECT_EQ(host.end_status, status);
    EXPECT_EQ(s.exit_status, status);
  }

  TempDir dir;
  Session s;
  FakeHost host;
};

// Without settings the input named on the command line is ignored. The run must wait between 20 s
// and 20.5 s, which is about 80 yields at 250 ms with no extra yields, and then end with status 2.
TEST_F(StartUp, WithoutSettingsFileReportsWaits20SecondsAndEndsWithStatus2) {
  const std::string input = dir.write("liste.txt", "a\nb\n");
  const auto t0 = host.clock;
  EXPECT_EQ(start(input), StartMode::MissingSettings);
  EXPECT_EQ(s.w.Meldung,
            "Achtung: Einstellungsdatei (Quorvelin.ini) nicht gefunden! "
            "Aktueller Pfad=\"" +
                dir.path().string() + "\"");
  expect_ended(2);
  EXPECT_GE(seconds_since(host, t0), 20.0);
  EXPECT_LT(seconds_since(host, t0), 20.5);
  // The command line is not looked at.
  EXPECT_EQ(s.w.PfadInput, "");
  EXPECT_EQ(s.w.Inputtext, "");
  // Only the input remains, so no output or backup was written.
  EXPECT_EQ(files(), std::set<std::string>{"liste.txt"});
}

// The settings file in the current directory (either spelling) or the user's configuration
// folder; which one was read shows in the message about its Inpfad.
TEST_F(StartUp, FindsTheSettingsFileHereOrInTheConfigurationFolder) {
  // Each case names an Inpfad file that does not exist, so start-up stays interactive, and the
  // "nicht gefunden" message shows which settings file was read.
  const struct {
    const char* name;
    const char* cwd_file;  // nullptr: none
    bool config_file;
    std::string meldung;
  } cases[] = {
      {"CurrentDirectory", "quorvelin.ini", false,
       "Die Eingabedatei 'hier.txt' wurde nicht gefunden!"},
      {"Capitalised", "Quorvelin.ini", false, "Die Eingabedatei 'hier.txt' wurde nicht gefunden!"},
      {"ConfigurationFolder", nullptr, true, "Die Eingabedatei 'dort.txt' wurde nicht gefunden!"},
      {"CurrentDirectoryWins", "quorvelin.ini", true,
       "Die Eingabedatei 'hier.txt' wurde nicht gefunden!"},
  };
  // Fresh temp folders for each case keep files from one case out of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    TempDir config_home;
    const fs::path config = config_home.path() / "quorvelin" / "quorvelin.ini";
    if (c.cwd_file != nullptr) cwd.write(c.cwd_file, "Inpfad=hier.txt\r\n");
    if (c.config_file) {
      fs::create_directory(config.parent_path());
      testing::write_file(config, "Inpfad=dort.txt\r\n");
    }
    Session session;
    FakeHost quiet;
    EXPECT_EQ(start_up(session, quiet, "", {cwd.utf8_path(), utf8(config)}),
              StartMode::Interactive);
    EXPECT_EQ(session.w.Meldung, c.meldung);
    EXPECT_FALSE(quiet.ended);
  }
}

// The configuration folder is never created, so both places are missing, and the message lists
// them in search order joined by " oder ".
TEST_F(StartUp, WithoutSettingsFileInEitherPlaceNamesBoth) {
  const fs::path config = dir.path() / "konfig" / "quorvelin" / "quorvelin.ini";
  const auto t0 = host.clock;
  EXPECT_EQ(start_up(s, host, "", {dir.utf8_path(), utf8(config)}), StartMode::MissingSettings);
  EXPECT_EQ(s.w.Meldung,
            "Achtung: Einstellungsdatei (Quorvelin.ini) nicht gefunden! "
            "Aktueller Pfad=\"" +
                dir.path().string() + "\" oder \"" + config.string() + "\"");
  expect_ended(2);
  EXPECT_GE(seconds_since(host, t0), 20.0);
}

// The search order is the current directory, then the user's configuration file, then each shared
// path in the order given.
TEST_F(StartUp, WithoutSettingsFileNamesEveryPlaceLookedAtInOrder) {
  const fs::path config = dir.path() / "konfig" / "quorvelin" / "quorvelin.ini";
  const fs::path shared_a = dir.path() / "xdg" / "quorvelin" / "quorvelin.ini";
  const fs::path shared_b = dir.path() / "etc" / "quorvelin" / "quorvelin.ini";
  EXPECT_EQ(
      start_up(s, host, "", {dir.utf8_path(), utf8(config), {utf8(shared_a), utf8(shared_b)}}),
      StartMode::MissingSettings);
  EXPECT_EQ(s.w.Meldung,
            "Achtung: Einstellungsdatei (Quorvelin.ini) nicht gefunden! "
            "Aktueller Pfad=\"" +
                dir.path().string() + "\" oder \"" + config.string() + "\" oder \"" +
                shared_a.string() + "\" oder \"" + shared_b.string() + "\"");
  expect_ended(2);
}

// A fresh installation has only the shared settings file: start-up reads it and waits for the
// user instead of ending.
TEST_F(StartUp, TheSharedSettingsFileServesWhenTheUserHasNone) {
  // The shared file has an empty Inpfad, so start stays interactive while its FileMakerCR=1 still
  // takes effect.
  const fs::path config = dir.path() / "konfig" / "quorvelin" / "quorvelin.ini";
  const fs::path shared = dir.path() / "etc" / "quorvelin" / "quorvelin.ini";
  fs::create_directories(shared.parent_path());
  testing::write_file(shared, "Inpfad=\r\nFileMakerCR=1\r\n");
  EXPECT_EQ(start_up(s, host, "", {dir.utf8_path(), utf8(config), {utf8(shared)}}),
            StartMode::Interactive);
  EXPECT_TRUE(s.w.options.FileMakerCR);
  EXPECT_FALSE(host.ended);
}

// A call counts as batch when the command line is non-empty, even if it names a missing file, or
// when Inpfad names a file that exists. A byte order mark before Inpfad must not hide the line. A
// settings entry that cannot be read counts as no Inpfad.
TEST(IsBatchCall, ACommandLineOrAnInpfadThatIsThere) {
  TempDir dir;
  const std::string input = dir.write("liste.txt", "a\r\n");
  const struct {
    const char* name;
    std::string command_line;
    const char* settings;  // nullptr: no settings file; "/": a folder in its place
    bool batch;
  } cases[] = {
      {"CommandLineWithoutSettings", "liste.txt", nullptr, true},
      {"CommandLineNamingNothing", "fehlt.txt", "Inpfad=\r\n", true},
      {"NothingWithoutSettings", "", nullptr, false},
      {"EmptyInpfad", "", "Inpfad=\r\n", false},
      {"NoInpfad", "", "Date=yyyy\r\n", false},
      {"InpfadMissing", "", "Inpfad=fehlt.txt\r\n", false},
      {"InpfadThere", "", "\xEF\xBB\xBFInpfad=INPUT\r\n", true},
      {"UnreadableSettings", "", "/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    if (c.settings == nullptr) {
      // no settings file
    } else if (std::string_view(c.settings) == "/") {
      // A folder named like the settings file exists but cannot be read as one.
      fs::create_directory(cwd.path() / "quorvelin.ini");
    } else {
      std::string text = c.settings;
      // INPUT is replaced by the real input path; 5 is the length of "INPUT".
      if (auto at = text.find("INPUT"); at != std::string::npos) text.replace(at, 5, input);
      cwd.write("quorvelin.ini", text);
    }
    EXPECT_EQ(is_batch_call(c.command_line, {cwd.utf8_path()}), c.batch);
  }
}

// An Ende click at the fifth yield of the 20 s wait ends at once, still with status 2.
TEST_F(StartUp, WithoutSettingsFileEndsAtOnceOnEnde) {
  host.on_yield = [&] {
    if (host.yields == 5) on_ende_click(s, host);
  };
  EXPECT_EQ(start(""), StartMode::MissingSettings);
  EXPECT_EQ(host.yields, 5);
  expect_ended(2);
}

// A settings file that is there but cannot be read is reported as such, with the reason, and
// the program ends as without one.
TEST_F(StartUp, UnreadableSettingsFileIsReportedWithTheReason) {
  // The path is captured before the folder takes the settings file's name; the expected reason
  // text comes from platform::failure for a folder.
  const std::string path = platform::utf8_from_path(dir.path() / "quorvelin.ini");
  fs::create_directory(dir.path() / "quorvelin.ini");
  EXPECT_EQ(start(""), StartMode::MissingSettings);
  EXPECT_EQ(s.w.Meldung, "Achtung: Die Einstellungsdatei '" + path +
                             "' kann nicht gelesen werden: " +
                             platform::failure("", platform::Failure::IsFolder).reason);
  expect_ended(2);
}

#ifndef _WIN32
TEST_F(StartUp, ASettingsFileThatIsAPipeIsNoNormalFile) {
  const std::string path = platform::utf8_from_path(dir.path() / "quorvelin.ini");
  // The rest of the test means nothing without the pipe, so a failed mkfifo stops it here.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(start(""), StartMode::MissingSettings);
  EXPECT_EQ(s.w.Meldung, "Achtung: Die Einstellungsdatei '" + path + "' ist keine normale Datei.");
  expect_ended(2);
}
#endif

// Every option is first set away from its default. The settings file has no Inpfad line, so start
// stays interactive, and all fields must return to their defaults, abbruch is cleared, and no
// focus is requested.
TEST_F(StartUp, SetsTheOptionDefaults) {
  write_settings("");
  s.w.options.Zeilenvorschuebe = false;
  s.w.options.Kuerzen = true;
  s.w.set_groesse_zeilen_text("5");
  s.w.GroesseZeilen_enabled = true;
  s.w.options.Warnbigfile = false;
  s.w.options.FixeLaenge = true;
  s.w.set_reclen_text("9");
  s.w.Reclen_enabled = true;
  s.w.options.FileMakerCR = true;
  s.w.options.FileMakerWdh = true;
  s.abbruch = true;
  start("");
  EXPECT_TRUE(s.w.options.Zeilenvorschuebe);
  EXPECT_FALSE(s.w.options.Kuerzen);
  EXPECT_EQ(s.w.groesse_zeilen_text(), "");
  EXPECT_FALSE(s.w.GroesseZeilen_enabled);
  EXPECT_TRUE(s.w.options.Warnbigfile);
  EXPECT_FALSE(s.w.options.FixeLaenge);
  EXPECT_EQ(s.w.reclen_text(), "128");
  EXPECT_FALSE(s.w.Reclen_enabled);
  EXPECT_FALSE(s.w.options.FileMakerCR);
  EXPECT_FALSE(s.w.options.FileMakerWdh);
  EXPECT_FALSE(s.abbruch);
  EXPECT_TRUE(host.focus_requests.empty());
}

// The options as start-up leaves them.
struct FieldValues {
  // The initialisers are the values start-up leaves, so an empty FieldValues{} expects that
  // nothing was changed.
  bool Zeilenvorschuebe = true;
  bool FixeLaenge = false;
  std::string Reclen = "128";
  bool Reclen_enabled = false;
  bool Kuerzen = false;
  std::string GroesseZeilen;
  bool GroesseZeilen_enabled = false;
  bool FileMakerCR = false;
  bool FileMakerWdh = false;
  bool Warnbigfile = true;

  // Defaulted equality compares every field, so a mismatch in any option fails the check.
  friend bool operator==(const FieldValues&, const FieldValues&) = default;
};

FieldValues options_of(const WindowState& w) {
  // The aggregate order must follow the field declarations of FieldValues.
  return {w.options.Zeilenvorschuebe, w.options.FixeLaenge,  w.reclen_text(),
          w.Reclen_enabled,           w.options.Kuerzen,     w.groesse_zeilen_text(),
          w.GroesseZeilen_enabled,    w.options.FileMakerCR, w.options.FileMakerWdh,
          w.options.Warnbigfile};
}

void PrintTo(const FieldValues& o, std::ostream* os) {
  *os << "Zeilenvorschuebe=" << o.Zeilenvorschuebe << " FixeLaenge=" << o.FixeLaenge
      << " Reclen=" << o.Reclen << (o.Reclen_enabled ? "(enabled)" : "") << " Kuerzen=" << o.Kuerzen
      << " GroesseZeilen=" << o.GroesseZeilen << (o.GroesseZeilen_enabled ? "(enabled)" : "")
      << " FileMakerCR=" << o.FileMakerCR << " FileMakerWdh=" << o.FileMakerWdh
      << " Warnbigfile=" << o.Warnbigfile;
}

// all_changed expects every line to be taken; texts_only expects the two value texts to be taken
// while their check boxes stay off.
TEST_F(StartUp, OptionLinesOfTheSettingsFileReplaceTheDefaults) {
  FieldValues all_changed;
  all_changed.Zeilenvorschuebe = false;
  all_changed.FixeLaenge = true;
  all_changed.Reclen = "64";
  all_changed.Reclen_enabled = true;
  all_changed.Kuerzen = true;
  all_changed.GroesseZeilen = "1000";
  all_changed.GroesseZeilen_enabled = true;
  all_changed.FileMakerCR = true;
  all_changed.FileMakerWdh = true;
  all_changed.Warnbigfile = false;
  FieldValues texts_only;
  texts_only.Reclen = "64";
  texts_only.GroesseZeilen = "1000";
  const struct {
    std::string lines;
    FieldValues expected;
  } cases[] = {
      {"Zeilenvorschuebe=0\r\nFixeLaenge=1\r\nReclen=64\r\nKuerzen=1\r\n"
       "GroesseZeilen=1000\r\nFileMakerCR=1\r\nFileMakerWdh=1\r\nWarnbigfile=0\r\n",
       all_changed},
      // The value fields keep their text but stay disabled while their box is unchecked.
      {"Reclen=64\r\nGroesseZeilen=1000\r\n", texts_only},
      // Values a check box does not take keep the defaults.
      {"Zeilenvorschuebe=nein\r\nFixeLaenge=ja\r\nKuerzen=\r\nWarnbigfile=0 \r\n"
       "FileMakerCR=true\r\n",
       {}},
      {"Zeilenvorschuebe=1\r\nFixeLaenge=0\r\nKuerzen=0\r\nWarnbigfile=1\r\n", {}},
  };
  // The window state and focus log are reset for each case, so values from one case cannot pass
  // for the next.
  for (const auto& c : cases) {
    write_settings("Inpfad=", c.lines);
    s.w = WindowState{};
    host.focus_requests.clear();
    expect_interactive(start(""));
    EXPECT_EQ(options_of(s.w), c.expected) << c.lines;
    // Setting a start-up value is no click: the focus stays where it is.
    EXPECT_TRUE(host.focus_requests.empty()) << c.lines;
  }
}

TEST_F(StartUp, EmptyInpfadStaysInteractive) {
  // "Outdir=/tmp" takes the place of the Inpfad line, so this case has no Inpfad at all, while the
  // first case has an empty one.
  for (const std::string line : {"Inpfad=", "Outdir=/tmp"}) {
    write_settings(line);
    // The previous iteration left the bar at zero, so it is set again to prove the reset.
    s.w.ProgressBar1 = 42.0F;
    expect_interactive(start(""));
    EXPECT_EQ(s.w.Meldung, "Es wurde keine Eingabedatei angegeben, bitte eine Datei wählen...");
    EXPECT_EQ(s.w.PfadInput, "");
  }
  // Backpfad from the settings file is kept in the session even when start-up stays interactive.
  EXPECT_EQ(s.settings.Backpfad, dir.file("sicher_%%DAT%%.txt"));
}

// The missing path is shown in the message and in PfadInput, and the file is not created.
TEST_F(StartUp, MissingInpfadStaysInteractive) {
  const std::string missing = dir.file("fehlt.txt");
  write_settings("Inpfad=" + missing);
  expect_interactive(start(""));
  EXPECT_EQ(s.w.Meldung, "Die Eingabedatei '" + missing + "' wurde nicht gefunden!");
  EXPECT_EQ(s.w.PfadInput, missing);
  EXPECT_FALSE(fs::exists(missing));
}

// "a\nb\nc" gets CRs before its two bare LFs, and the output ends with CR LF after c, while the
// message counts only the two. The backup holds the converted text. The program then waits about 3
// s and ends with status 0.
TEST_F(StartUp, InpfadIsConvertedAndTheProgramEndsThreeSecondsLater) {
  const std::string input = dir.write("liste.txt", "a\nb\nc");
  write_settings("Inpfad=" + input);
  std::chrono::steady_clock::time_point finished{};
  // Records the clock at the first yield where the finished message is shown.
  host.on_yield = [&] {
    if (finished == decltype(finished){} && s.w.Meldung.rfind("Fertig!", 0) == 0) {
      finished = host.clock;
    }
  };
  EXPECT_EQ(start(""), StartMode::Batch);
  expect_ended(0);
  EXPECT_EQ(s.w.Inputtext, "a<lf> b<lf> c");
  EXPECT_EQ(s.w.Meldung, "Fertig!  2 <CR> ergänzt.");
  EXPECT_EQ(read_file(dir.path() / "liste_Out.txt"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(backup_content({"liste.txt", "liste_Out.txt", "quorvelin.ini"}), "a\r\nb\r\nc\r\n");
  ASSERT_NE(finished, decltype(finished){});
  EXPECT_GE(seconds_since(host, finished), 2.75);  // the wait began within the final yield
}

// The command-line input is converted and the Inpfad file is not: "a\nb\r\nc\n" has two bare LFs,
// giving 2 in the message.
TEST_F(StartUp, CommandLineIsConvertedAndWinsOverInpfad) {
  const std::string other = dir.write("andere.txt", "x\ny\n");
  const std::string input = dir.write("liste.txt", "a\nb\r\nc\n");
  write_settings("Inpfad=" + other);
  std::string first_message;
  host.on_yield = [&] {
    if (first_message.empty()) first_message = s.w.Meldung;
  };
  EXPECT_EQ(start(input), StartMode::Batch);
  expect_ended(0);
  EXPECT_EQ(s.w.PfadInput, input);
  EXPECT_EQ(read_file(dir.path() / "liste_Out.txt"), "a\r\nb\r\nc\r\n");
  EXPECT_FALSE(fs::exists(dir.path() / "andere_Out.txt"));
  EXPECT_EQ(s.w.Meldung, "Fertig!  2 <CR> ergänzt.");
}

TEST_F(StartUp, CommandLineMessageIsShownBeforeThePreview) {
  write_settings("");
  const std::string input = dir.write("liste.txt", "abc\r\n");
  // Records the message and the preview text at each paint, so the test can see the order of what
  // was shown.
  struct Recorder : FakeHost {
    Session* session = nullptr;
    std::vector<std::string> painted;
    void paint_window() override {
      FakeHost::paint_window();
      painted.push_back(session->w.Meldung + "|" + session->w.Inputtext);
    }
  } recorder;
  recorder.session = &s;
  recorder.advance_per_yield = 250ms;
  start_up(s, recorder, input, {dir.utf8_path()});
  const std::string expected = "Datei: '" + input + "'|" + input;
  // Some paint must show the "Datei:" message while the preview field still holds the input path.
  EXPECT_NE(std::find(recorder.painted.begin(), recorder.painted.end(), expected),
            recorder.painted.end());
  EXPECT_TRUE(recorder.ended);
}

// The quoted path with a space goes through command_line_path, as a real command line would.
TEST_F(StartUp, QuotedCommandLinePathIsConverted) {
  write_settings("");
  const std::string input = dir.write("meine liste.txt", "a\nb\n");
  const std::string quoted = "\"" + input + "\"";
  const char* argv[] = {"quorvelin", quoted.c_str()};
  EXPECT_EQ(start(command_line_path(2, argv)), StartMode::Batch);
  expect_ended(0);
  EXPECT_EQ(read_file(dir.path() / "meine liste_Out.txt"), "a\r\nb\r\n");
}

// A missing command-line file still counts as batch; it ends with status 1 after the 3 s wait and
// creates nothing but leaves the settings file.
TEST_F(StartUp, MissingCommandLineFileIsReportedNotCreatedAndEndsWithStatus1) {
  write_settings("");
  const std::string missing = dir.file("fehlt.txt");
  const auto start_time = host.clock;
  EXPECT_EQ(start(missing), StartMode::Batch);
  expect_ended(1);
  EXPECT_EQ(s.w.Meldung, "Die Eingabedatei '" + missing + "' wurde nicht gefunden!");
  EXPECT_EQ(files(), std::set<std::string>{"quorvelin.ini"});
  EXPECT_GE(seconds_since(host, start_time), 3.0);
}

// With no line ends in the sample, FixeLaenge is turned on with records of 128: 300 bytes give 128
// + 128 + 44, each followed by CR LF.
TEST_F(StartUp, BatchOnASampleWithoutLineEndsSplitsIntoRecordsOf128) {
  write_settings("");
  const std::string input = dir.write("satz.txt", std::string(300, 'x'));
  EXPECT_EQ(start(input), StartMode::Batch);
  expect_ended(0);
  EXPECT_TRUE(s.w.options.FixeLaenge);
  EXPECT_EQ(s.w.reclen_text(), "128");
  const std::string record(128, 'x');
  EXPECT_EQ(read_file(dir.path() / "satz_Out.txt"),
            record + "\r\n" + record + "\r\n" + std::string(44, 'x') + "\r\n");
}

// Line ends are added as whole UTF-16 BE units; the backup matches the converted output, and the
// window names the encoding.
TEST_F(StartUp, BatchOnAUtf16FileConvertsItsUnits) {
  write_settings("");
  const std::string input =
      dir.write("unicode.txt", testing::utf16_file(u"eins\nzw\u00f6\n", Encoding::Utf16Be));
  EXPECT_EQ(start(input), StartMode::Batch);
  expect_ended(0);
  EXPECT_EQ(s.w.Infilename, "unicode.txt (UTF-16 BE)");
  const std::string expected = testing::utf16_file(u"eins\r\nzw\u00f6\r\n", Encoding::Utf16Be);
  EXPECT_EQ(read_file(dir.path() / "unicode_Out.txt"), expected);
  EXPECT_EQ(backup_content({"unicode.txt", "unicode_Out.txt", "quorvelin.ini"}), expected);
  EXPECT_EQ(s.w.Meldung, "Fertig!  2 <CR> ergänzt.");
}

TEST_F(StartUp, BatchWithOptionsFromTheSettingsFile) {
  std::string big;
  while (big.size() <= 10000) big += "zeile\r\n";
  const std::string record(200, 'x');
  const struct {
    const char* name;
    std::string lines;
    std::string input;
    std::string output;
    int questions;
    int exit_status;
  } cases[] = {
      {"BigFileAsked", "", big, big, 1, 0},
      // Without the warning a big file is converted unasked.
      {"BigFileUnasked", "Warnbigfile=0\r\n", big, big, 0, 0},
      {"FileMaker", "FileMakerCR=1\r\nFileMakerWdh=1\r\n",
       "a\x0B"
       "b\x1D"
       "c\r\n",
       "a\r\nb\r\n\x1D"
       "c\r\n",
       0, 0},
      // Detection still switches on: bare LFs get their CR despite Zeilenvorschuebe=0 ...
      {"DetectionSwitchesOn", "Zeilenvorschuebe=0\r\n", "a\nb\n", "a\r\nb\r\n", 0, 0},
      // ... and a sample without line ends sets the record length 128 over the file's.
      {"DetectionSetsReclen", "FixeLaenge=1\r\nReclen=50\r\n", record,
       std::string(128, 'x') + "\r\n" + std::string(72, 'x') + "\r\n", 0, 0},
      // A record length from the file applies where the sample has line ends.
      {"Reclen", "FixeLaenge=1\r\nReclen=3\r\n", "abcdefg\r\n", "abc\r\ndef\r\ng\r\n", 0, 0},
      // The line limit is the result asked for: M lines stay, and the conversion counts as done.
      {"Kuerzen", "Kuerzen=1\r\nGroesseZeilen=2\r\n", "1\r\n2\r\n3\r\n4\r\n", "1\r\n2\r\n", 0, 0},
      {"ZeilenvorschuebeOff", "Zeilenvorschuebe=0\r\n", "a\r\nb\nc\r\n", "a\r\nb\nc\r\n", 0, 0},
  };
  // Each case has its own session and host but shares the temp dir, so the input and output are
  // rewritten each time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    FakeHost batch_host;
    batch_host.advance_per_yield = 250ms;
    write_settings("Inpfad=", c.lines);
    const std::string input = dir.write("liste.txt", c.input);
    EXPECT_EQ(start_up(session, batch_host, input, {dir.utf8_path()}), StartMode::Batch);
    // On a failure the streamed message shows why the run ended as it did.
    EXPECT_EQ(batch_host.end_status, c.exit_status) << session.w.Meldung;
    EXPECT_EQ(batch_host.big_file_questions, c.questions);
    EXPECT_EQ(read_file(dir.path() / "liste_Out.txt"), c.output);
    // Backups are removed so the next case starts with only the settings, input and output.
    for (const auto& name : files()) {
      if (name.rfind("sicher_", 0) == 0) fs::remove(dir.path() / name);
    }
  }
}

TEST_F(StartUp, BatchDeclinedAtTheBigFileQuestionStillWaitsAndEndsWithStatus1) {
  write_settings("");
  // 10003 bytes is enough to trigger the big-file question.
  const std::string input = dir.write("gross.txt", std::string(10001, 'a') + "\r\n");
  host.big_file_answer = false;
  const auto start_time = host.clock;
  EXPECT_EQ(start(input), StartMode::Batch);
  EXPECT_EQ(host.big_file_questions, 1);
  expect_ended(1);
  EXPECT_GE(seconds_since(host, start_time), 3.0);
}

TEST_F(StartUp, BatchCancelledDuringTheRunWaitsAndEndsWithStatus1) {
  write_settings("");
  std::string content;
  for (int i = 0; i < 100; ++i) content += "zeile\r\n";
  const std::string input = dir.write("liste.txt", content);
  // Clicks Ende at each yield while a run is going on.
  host.on_yield = [&] {
    if (run_in_progress(s)) on_ende_click(s, host);
  };
  // A zero interval and zero bytes between checks make the run check for a cancel as often as it
  // can, so the first yield falls inside the run.
  RunPacing every_line;
  every_line.interval = 0ns;
  every_line.bytes_between_checks = 0;
  EXPECT_EQ(start_up(s, host, input, {dir.utf8_path()}, every_line), StartMode::Batch);
  expect_ended(1);
  EXPECT_NE(s.w.Meldung.find("Ausführung wurde abgebrochen!"), std::string::npos);
  // A cancelled run leaves neither an output nor a backup.
  EXPECT_EQ(files(), (std::set<std::string>{"liste.txt", "quorvelin.ini"}));
}

// Ende clicked at every yield of the wait: the clicks of the first second after the run are
// ignored (as in the window), the first one after it ends the program with the run's status.
TEST_F(StartUp, EndeDuringTheFinalWaitEndsAtOnceWithTheRunsStatus) {
  write_settings("");
  const std::string input = dir.write("liste.txt", "a\r\n");
  std::optional<std::chrono::steady_clock::time_point> first_click;
  host.on_yield = [&] {
    if (s.w.Meldung.rfind("Fertig!", 0) == 0 && !run_in_progress(s)) {
      if (!first_click) first_click = host.clock;
      on_ende_click(s, host);
    }
  };
  const auto start_time = host.clock;
  EXPECT_EQ(start(input), StartMode::Batch);
  expect_ended(0);
  ASSERT_TRUE(first_click.has_value());
  ASSERT_TRUE(s.run_ended_at.has_value());
  // The first click comes less than kRunEndGuard after the run ended, so it must be ignored.
  EXPECT_LT(*first_click - *s.run_ended_at, kRunEndGuard);
  // The program ends at the first yield past the guard: at least kRunEndGuard and less than one
  // yield beyond it, well under the 3 s wait.
  EXPECT_GE(host.clock - *s.run_ended_at, kRunEndGuard);
  EXPECT_LT(host.clock - *s.run_ended_at, kRunEndGuard + host.advance_per_yield);
  EXPECT_LT(seconds_since(host, start_time), 3.0);
}

// Ending at the first yield must stop start-up before it sets any message.
TEST_F(StartUp, ClosingTheWindowDuringTheFirstYieldStopsStartUp) {
  write_settings("");
  host.on_yield = [&] { end_program(s, host); };
  start("");
  EXPECT_EQ(host.yields, 1);
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(s.w.Meldung, "");
}

}  // namespace
}  // namespace quorvelin
