/*
 * Tests the start-up sequence through a FakeHost whose clock moves only when yield() is called, so
 * every wait is counted in yields rather than in real time. The Warten cases check how a wait is
 * measured and cut short, and the CommandLine cases check how arguments become one input path. The
 * StartUp fixture runs start_up against a temporary folder that holds the settings file and the
 * inputs. Hooks in host.on_yield act as event handlers, clicking Ende or closing the window at a
 * chosen yield, and the checks read the session's window fields, the host's end status and the
 * files left behind.
 */
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/session.h"
#include "startup/commands.h"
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

// Elapsed fake time in seconds, read from the host's clock; only yields and advance() move it.
double seconds_since(const FakeHost& host, std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(host.clock - start).count();
}

// One wait: the seconds asked for and the yields it should take.
struct WaitCase {
  double asked;
  int yields;  // with the clock moving 250 ms per yield
};

// Names each instance after its seconds, so a failing case shows which wait went wrong.
void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.asked << " s";
}

class Warten : public ::testing::TestWithParam<WaitCase> {};

TEST_P(Warten, YieldsUntilTheTimeHasPassedOnTheMonotonicClock) {
  Session s;
  FakeHost host;
  // Moves the clock far from its zero point, so the counts below hold only if the wait measures
  // from the moment it begins.
  host.clock += 1000h;
  const auto start = host.clock;
  host.advance_per_yield = 250ms;
  warten(s, host, GetParam().asked);
  EXPECT_EQ(host.yields, GetParam().yields);
  EXPECT_FALSE(host.ended);
  EXPECT_FALSE(s.ending);
  // Waits under one second, zero and negative ones included, are expected to last three seconds,
  // which is why 0.99, 0 and -5 all take 12 yields.
  EXPECT_GE(seconds_since(host, start), GetParam().asked < 1 ? 3.0 : GetParam().asked);
}

// Yields are the asked time rounded up to whole 250 ms steps: 2.6 s needs 11 yields, since 10
// reach only 2.5 s and the 11th reaches 2.75 s.
INSTANTIATE_TEST_SUITE_P(Seconds, Warten,
                         ::testing::Values(WaitCase{20, 80}, WaitCase{3, 12}, WaitCase{1, 4},
                                           WaitCase{2.6, 11}, WaitCase{0.99, 12}, WaitCase{0, 12},
                                           WaitCase{-5, 12}));

// The hook clicks Ende on the 7th yield, and warten must return right after that yield instead of
// going on toward 20 s.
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

// With the session already ending, warten returns before its first yield.
TEST(WartenEnds, WithoutYieldingWhenTheProgramIsEndingAlready) {
  Session s;
  FakeHost host;
  s.ending = true;
  warten(s, host, 3);
  EXPECT_EQ(host.yields, 0);
}

struct CommandLineCase {
  std::vector<const char*> args;  // after the program's name
  std::string path;
};

// Prints each argument in brackets, so empty arguments and spaces stay visible in a case's name.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
  for (const char* arg : c.args) *os << '[' << arg << ']';
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// argv starts with the program name, which command_line_path is expected to skip.
TEST_P(CommandLine, JoinsTheArgumentsAndRemovesOnePairOfQuotes) {
  std::vector<const char*> argv{"quorvelin"};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  EXPECT_EQ(command_line_path(static_cast<int>(argv.size()), argv.data()), GetParam().path);
}

// Arguments are joined with single spaces, so an empty one leaves two spaces. One pair of quotes
// is removed only around the whole joined text: a quoted path split over two arguments is unquoted
// after joining, doubled quotes lose only the outer pair, a lone quote stays, and a"b" keeps its
// quotes.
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

// An argc of 0 with a null argv gives an empty path.
TEST(CommandLine, WithoutArguments) {
  EXPECT_EQ(command_line_path(0, nullptr), "");
}

// Start-up in a folder of its own, with the settings file and inputs as real files.
class StartUp : public ::testing::Test {
 protected:
  // ProgressBar1 starts at 42 so that expect_interactive can see start-up reset it to 0.
  StartUp() {
    host.advance_per_yield = 250ms;
    s.w.ProgressBar1 = 42.0F;
  }

  // Writes the settings with CR LF line ends, a comment line, the given Inpfad line, a Backpfad
  // with the %%DAT%% placeholder inside the test folder, and the date and time formats.
  void write_settings(const std::string& inpfad_line) {
    dir.write("quorvelin.ini", "' Einstellungen\r\n" + inpfad_line +
                                   "\r\nBackpfad=" + dir.file("sicher_%%DAT%%.txt") +
                                   "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n");
  }

  // The test folder is passed as the current folder, where the settings file is looked for.
  StartMode start(std::string_view command_line) {
    return start_up(s, host, command_line, dir.path());
  }

  [[nodiscard]] std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  // The backup is the one file besides the given ones.
  [[nodiscard]] std::string backup_content(const std::set<std::string>& others) const {
    // The backup's name depends on the date, so it is found as the first file, in sorted order,
    // that is not in others.
    for (const auto& name : files()) {
      if (others.count(name) == 0) return read_file(dir.path() / name);
    }
    return "(no backup)";
  }

  // Interactive start-up keeps the program running with status 0, clears the progress bar and
  // leaves Start disabled.
  void expect_interactive(StartMode mode) {
    EXPECT_EQ(mode, StartMode::Interactive);
    EXPECT_FALSE(host.ended);
    EXPECT_FALSE(s.ending);
    EXPECT_EQ(s.exit_status, 0);
    EXPECT_EQ(s.w.ProgressBar1, 0.0F);
    EXPECT_FALSE(s.w.Start_enabled);
  }

  // Both the host and the session must record the end, with the same status.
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

// Without a settings file, start-up reports the folder it looked in, waits 20 s (80 yields of 250
// ms) and ends with status 2; the upper bound shows the wait stops within one yield of 20 s.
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
  // Only the input remains: nothing was converted.
  EXPECT_EQ(files(), std::set<std::string>{"liste.txt"});
}

// Ende on the 5th yield cuts the 20 s wait short, but the status stays 2.
TEST_F(StartUp, WithoutSettingsFileEndsAtOnceOnEnde) {
  host.on_yield = [&] {
    if (host.yields == 5) on_ende_click(s, host);
  };
  EXPECT_EQ(start(""), StartMode::MissingSettings);
  EXPECT_EQ(host.yields, 5);
  expect_ended(2);
}

// A folder with the settings file's name cannot be read as a file; the message must begin like the
// missing-file one and carry the reason after it.
TEST_F(StartUp, UnreadableSettingsFileIsReportedLikeAMissingOneWithTheReason) {
  fs::create_directory(dir.path() / "quorvelin.ini");
  EXPECT_EQ(start(""), StartMode::MissingSettings);
  const std::string missing =
      "Achtung: Einstellungsdatei (Quorvelin.ini) nicht gefunden! "
      "Aktueller Pfad=\"" +
      dir.path().string() + "\"";
  EXPECT_EQ(s.w.Meldung.substr(0, missing.size()), missing);
  EXPECT_GT(s.w.Meldung.size(), missing.size() + 3);
  expect_ended(2);
}

// Each option is first set away from its default, so each check shows that start-up reset it.
TEST_F(StartUp, SetsTheOptionDefaults) {
  write_settings("");
  s.w.Zeilenvorschuebe = false;
  s.w.Kuerzen = true;
  s.w.GroesseZeilen = "5";
  s.w.GroesseZeilen_enabled = true;
  s.w.Warnbigfile = false;
  s.w.FixeLaenge = true;
  s.w.Reclen = "9";
  s.w.Reclen_enabled = true;
  s.w.FileMakerCR = true;
  s.w.FileMakerWdh = true;
  s.abbruch = true;
  start("");
  EXPECT_TRUE(s.w.Zeilenvorschuebe);
  EXPECT_FALSE(s.w.Kuerzen);
  EXPECT_EQ(s.w.GroesseZeilen, "");
  EXPECT_FALSE(s.w.GroesseZeilen_enabled);
  EXPECT_TRUE(s.w.Warnbigfile);
  EXPECT_FALSE(s.w.FixeLaenge);
  EXPECT_EQ(s.w.Reclen, "128");
  EXPECT_FALSE(s.w.Reclen_enabled);
  EXPECT_FALSE(s.w.FileMakerCR);
  EXPECT_FALSE(s.w.FileMakerWdh);
  EXPECT_FALSE(s.abbruch);
  EXPECT_TRUE(host.focus_requests.empty());
}

TEST_F(StartUp, EmptyInpfadStaysInteractive) {
  // An empty Inpfad and no Inpfad line at all behave the same; the progress bar is raised again
  // each round so that its reset is seen every time.
  for (const std::string line : {"Inpfad=", "Outdir=/tmp"}) {
    write_settings(line);
    s.w.ProgressBar1 = 42.0F;
    expect_interactive(start(""));
    EXPECT_EQ(s.w.Meldung, "Es wurde keine Eingabedatei angegeben, bitte eine Datei wählen...");
    EXPECT_EQ(s.w.PfadInput, "");
  }
  // Backpfad is kept as written, placeholder included.
  EXPECT_EQ(s.settings.Backpfad, dir.file("sicher_%%DAT%%.txt"));
}

TEST_F(StartUp, MissingInpfadStaysInteractive) {
  const std::string missing = dir.file("fehlt.txt");
  write_settings("Inpfad=" + missing);
  expect_interactive(start(""));
  EXPECT_EQ(s.w.Meldung, "Die Eingabedatei '" + missing + "' wurde nicht gefunden!");
  EXPECT_EQ(s.w.PfadInput, missing);
  // The missing input is named but not created.
  EXPECT_FALSE(fs::exists(missing));
}

// Inpfad alone starts a batch run. In a\nb\nc each LF gets a CR (2 added), and the last line,
// ended by the end of the file, gets CR LF appended; the output and the backup hold the same
// bytes.
TEST_F(StartUp, InpfadIsConvertedAndTheProgramEndsThreeSecondsLater) {
  const std::string input = dir.write("liste.txt", "a\nb\nc");
  write_settings("Inpfad=" + input);
  std::chrono::steady_clock::time_point finished{};
  // Notes the clock at the first yield that shows Fertig!, near where the closing wait starts.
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

// The command-line path is used instead of Inpfad, whose file is left unconverted.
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

// A host that records the message and the preview text at each window paint; an entry whose
// Inputtext still holds the path shows the message was painted before the preview replaced it.
TEST_F(StartUp, CommandLineMessageIsShownBeforeThePreview) {
  write_settings("");
  const std::string input = dir.write("liste.txt", "abc\r\n");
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
  start_up(s, recorder, input, dir.path());
  const std::string expected = "Datei: '" + input + "'|" + input;
  EXPECT_NE(std::find(recorder.painted.begin(), recorder.painted.end(), expected),
            recorder.painted.end());
  EXPECT_TRUE(recorder.ended);
}

// command_line_path strips the quotes around a path with a space before start-up sees it.
TEST_F(StartUp, QuotedCommandLinePathIsConverted) {
  write_settings("");
  const std::string input = dir.write("meine liste.txt", "a\nb\n");
  const std::string quoted = "\"" + input + "\"";
  const char* argv[] = {"quorvelin", quoted.c_str()};
  EXPECT_EQ(start(command_line_path(2, argv)), StartMode::Batch);
  expect_ended(0);
  EXPECT_EQ(read_file(dir.path() / "meine liste_Out.txt"), "a\r\nb\r\n");
}

// A missing command-line input still counts as a batch start: it is reported, nothing else is
// created, and the program ends with status 1 after the 3 s wait.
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

// 300 bytes with no line end switch start-up to records of 128: two full records and 44 bytes,
// each followed by CR LF.
TEST_F(StartUp, BatchOnASampleWithoutLineEndsSplitsIntoRecordsOf128) {
  write_settings("");
  const std::string input = dir.write("satz.txt", std::string(300, 'x'));
  EXPECT_EQ(start(input), StartMode::Batch);
  expect_ended(0);
  EXPECT_TRUE(s.w.FixeLaenge);
  EXPECT_EQ(s.w.Reclen, "128");
  const std::string record(128, 'x');
  EXPECT_EQ(read_file(dir.path() / "satz_Out.txt"),
            record + "\r\n" + record + "\r\n" + std::string(44, 'x') + "\r\n");
}

// UTF-16 BE is converted in 16-bit units: the output and backup keep the mark and the byte order,
// and the file name shows the encoding.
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

// A 10001-byte line brings up the big-file question once; declining ends with status 1, but only
// after the 3 s wait.
TEST_F(StartUp, BatchDeclinedAtTheBigFileQuestionStillWaitsAndEndsWithStatus1) {
  write_settings("");
  const std::string input = dir.write("gross.txt", std::string(10001, 'a') + "\r\n");
  host.big_file_answer = false;
  const auto start_time = host.clock;
  EXPECT_EQ(start(input), StartMode::Batch);
  EXPECT_EQ(host.big_file_questions, 1);
  expect_ended(1);
  EXPECT_GE(seconds_since(host, start_time), 3.0);
}

// Ende is clicked at the first yield of the run; with zero interval and zero bytes between checks
// the run yields after each line, and neither output nor backup may remain.
TEST_F(StartUp, BatchCancelledDuringTheRunWaitsAndEndsWithStatus1) {
  write_settings("");
  std::string content;
  for (int i = 0; i < 100; ++i) content += "zeile\r\n";
  const std::string input = dir.write("liste.txt", content);
  host.on_yield = [&] {
    if (run_in_progress(s.w)) on_ende_click(s, host);
  };
  RunPacing every_line;
  every_line.interval = 0ns;
  every_line.bytes_between_checks = 0;
  EXPECT_EQ(start_up(s, host, input, dir.path(), every_line), StartMode::Batch);
  expect_ended(1);
  EXPECT_NE(s.w.Meldung.find("Ausführung wurde abgebrochen!"), std::string::npos);
  EXPECT_EQ(files(), (std::set<std::string>{"liste.txt", "quorvelin.ini"}));
}

// Ende on the second yield of the closing wait ends at once with the run's status 0, before the 3
// s are over.
TEST_F(StartUp, EndeDuringTheFinalWaitEndsAtOnceWithTheRunsStatus) {
  write_settings("");
  const std::string input = dir.write("liste.txt", "a\r\n");
  int waiting_yields = 0;
  host.on_yield = [&] {
    if (s.w.Meldung.rfind("Fertig!", 0) == 0 && !run_in_progress(s.w) && ++waiting_yields == 2) {
      on_ende_click(s, host);
    }
  };
  const auto start_time = host.clock;
  EXPECT_EQ(start(input), StartMode::Batch);
  expect_ended(0);
  EXPECT_EQ(waiting_yields, 2);
  EXPECT_LT(seconds_since(host, start_time), 3.0);
}

// end_program in the very first yield stops start-up before any message is set.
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
