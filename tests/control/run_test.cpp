#include "control/conversion.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/session.h"
#include "engine/convert.h"
#include "engine/run_files.h"
#include "platform/path.h"
#include "platform/system.h"
#include "support/fake_host.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// Pacing that yields after every line and every chunk, as the plain rules describe.
RunPacing every_line(std::size_t chunk) {
  return RunPacing{std::chrono::nanoseconds(0), 0, chunk};
}

class RunTest : public ::testing::Test {
 public:
  RunTest() {
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
    host.wall_time = FakeHost::make_time(2026, 12, 13, 9, 5, 7);
    s.locale.thousands_sep = ".";
  }

  // Writes the input and points the window state at it and at out.txt.
  void input(std::string_view bytes) {
    in_path = dir.write("in.txt", bytes);
    s.w.PfadInput = in_path;
    s.w.PfadOutput = dir.file("out.txt");
  }

  RunOutcome run(std::size_t chunk = 1 << 20) { return run_conversion(s, host, every_line(chunk)); }

  // Where a run at the fake host's time writes its backup.
  [[nodiscard]] std::string backup_path() const { return dir.file("sicher_20261213_090507.txt"); }
  [[nodiscard]] std::string output() const { return read_file(s.w.PfadOutput); }
  [[nodiscard]] std::string backup() const { return read_file(backup_path()); }
  [[nodiscard]] bool outputs_exist() const {
    return fs::exists(s.w.PfadOutput) || fs::exists(backup_path());
  }

  // The window is idle and no temporary file of a run stays.
  void expect_idle() const {
    EXPECT_FALSE(run_in_progress(s));
    EXPECT_EQ(s.w.Ende_caption, "Ende");
    EXPECT_FALSE(s.abbruch);
    EXPECT_EQ(testing::partial_files(dir.path()), std::vector<std::string>{});
  }

  TempDir dir;
  Session s;
  FakeHost host;
  std::string in_path;
};

TEST_F(RunTest, LengthsProgressAndButtonStates) {
  input("ab\ncd\r\nxy\n");  // 10 bytes: "ab\ncd" and "xy\n", which needs no line end of its own
  s.w.options.Warnbigfile = false;
  std::vector<float> progress;
  std::vector<std::string> lengths;
  host.on_yield = [&] {
    progress.push_back(s.w.ProgressBar1);
    lengths.push_back(s.w.LaengeOutput);
    EXPECT_TRUE(run_in_progress(s));
    EXPECT_EQ(s.w.Ende_caption, "Abbrechen");
    EXPECT_TRUE(s.w.Ende_default);
    EXPECT_FALSE(s.w.Start_enabled);
    EXPECT_FALSE(s.w.Inputfile_enabled);
    EXPECT_FALSE(s.w.Outputfile_enabled);
  };
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(s.w.LaengeInput, "Länge: 10 Bytes");
  ASSERT_GE(progress.size(), 2U);
  // B is 5 + 2 after the first line and 7 + 3 + 2 after the second.
  EXPECT_FLOAT_EQ(progress[0], 70.0F);
  EXPECT_FLOAT_EQ(progress.back(), 100.0F);
  // The bytes written: "ab\r\ncd\r\n", then "xy\r\n".
  EXPECT_EQ(lengths[0], "Länge: 8 Bytes");
  EXPECT_EQ(s.w.LaengeOutput, "Länge: 12 Bytes");
  EXPECT_EQ(output().size(), 12U);
  EXPECT_TRUE(s.w.Start_enabled);
  EXPECT_TRUE(s.w.Ende_default) << "Ende stays the default button";
}

// The conversion state a preview left (its last character a CR) does not carry into the run: an
// LF at the start of the input still gets its CR.
TEST_F(RunTest, ThePreviewsStateDoesNotCarryIntoTheRun) {
  input("\nx");
  s.conv.letztes = kCR;
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(output(), "\r\nx\r\n");
  EXPECT_EQ(s.conv.ergaenzt, 1U);
}

TEST_F(RunTest, NoPathsAndTheDefaultOutputName) {
  s.w.PfadInput.clear();
  s.w.PfadOutput.clear();
  EXPECT_EQ(run(), RunOutcome::NoFiles);
  EXPECT_EQ(s.w.Meldung, "Es wurden keine Dateien gewählt!");

  input("x\r\n");
  s.w.PfadOutput.clear();
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(s.w.PfadOutput, dir.file("in_Out.txt"));
  EXPECT_EQ(read_file(dir.file("in_Out.txt")), "x\r\n");
}

// A cancel asked for during a yield (Abbrechen, the timer's tick in the same yield) is completed
// by the run right after that yield: it reads and writes nothing more, and the names another
// program wrote meanwhile stay as they are. The timer itself only repaints the status line.
TEST_F(RunTest, ACancelIsCompletedRightAfterTheYieldInWhichItWasAsked) {
  input("a\r\nb\r\nc\r\n");
  s.w.options.Kuerzen = true;
  s.w.set_groesse_zeilen_text("100");
  int paints = 0;
  host.on_yield = [&] {
    s.abbruch = true;
    paints = host.status_paints;
    on_timer_tick(s, host);
    EXPECT_EQ(host.status_paints, paints + 1);
    EXPECT_TRUE(run_in_progress(s)) << "the timer leaves the cancel to the run";
    EXPECT_EQ(read_file(temporary_name(s.w.PfadOutput)), "a\r\n");
    // Something else now owns the names: the run must not write into them any more.
    testing::write_file(s.w.PfadOutput, "fremd");
  };
  EXPECT_EQ(run(), RunOutcome::Aborted);
  EXPECT_EQ(host.yields, 1);
  EXPECT_EQ(output(), "fremd");
  EXPECT_FALSE(fs::exists(backup_path()));
  EXPECT_EQ(s.w.Meldung, " 0 <CR> ergänzt; Ausführung wurde abgebrochen!");
  expect_idle();
}

// Every way the user or the system cancels a run, or ends the program during it, removes the
// run's new files, with Kuerzen checked as without it: an earlier output and backup stay exactly
// as they were. Only the line limit cuts a file short.
TEST_F(RunTest, NoCancelKeepsATornFile) {
  enum class Way { Ende, Timer, CloseWithJa, SessionEnding, EndProgram };
  const struct {
    const char* name;
    Way way;
    RunOutcome outcome;
    bool ends;  // the program ends after the run
  } table[] = {
      {"Abbrechen", Way::Ende, RunOutcome::Aborted, false},
      {"Abbrechen and the timer in one yield", Way::Timer, RunOutcome::Aborted, false},
      {"closing the window, Ja", Way::CloseWithJa, RunOutcome::Ended, true},
      {"the user's session ending", Way::SessionEnding, RunOutcome::Aborted, true},
      {"the program ending", Way::EndProgram, RunOutcome::Ended, true},
  };
  for (const bool kuerzen : {true, false}) {
    for (const auto& row : table) {
      SCOPED_TRACE(std::string(row.name) + (kuerzen ? ", Kuerzen" : ""));
      Session fresh;
      FakeHost fresh_host;
      fresh.settings = s.settings;
      fresh.locale = s.locale;
      input("a\nb\r\nc\nd\r\ne\nf\r\n");
      fresh.w.PfadInput = s.w.PfadInput;
      fresh.w.PfadOutput = s.w.PfadOutput;
      write_file(fresh.w.PfadOutput, "frueher\r\n");
      write_file(backup_path(), "frueher gesichert\r\n");
      const auto before = testing::list_dir(dir.path());
      fresh.w.options.Kuerzen = kuerzen;
      fresh.w.set_groesse_zeilen_text("1000");
      fresh_host.end_answer = true;
      fresh_host.on_yield = [&] {
        if (fresh_host.yields != 2) return;
        switch (row.way) {
          case Way::Ende:
            on_ende_click(fresh, fresh_host);
            break;
          case Way::Timer:
            on_ende_click(fresh, fresh_host);
            on_timer_tick(fresh, fresh_host);
            break;
          case Way::CloseWithJa:
            EXPECT_FALSE(on_close_requested(fresh, fresh_host));
            break;
          case Way::SessionEnding:
            session_ending(fresh);
            break;
          case Way::EndProgram:
            end_program(fresh, fresh_host);
            break;
        }
      };
      EXPECT_EQ(run_conversion(fresh, fresh_host, every_line(1 << 20)), row.outcome);
      EXPECT_EQ(fresh_host.yields, 2) << "stopped right after the yield";
      EXPECT_EQ(testing::list_dir(dir.path()), before);
      EXPECT_EQ(output(), "frueher\r\n");
      EXPECT_EQ(read_file(backup_path()), "frueher gesichert\r\n");
      EXPECT_EQ(fresh_host.ended, row.ends);
      if (row.way != Way::EndProgram) {
        EXPECT_EQ(fresh.w.Meldung, " 2 <CR> ergänzt; Ausführung wurde abgebrochen!");
        EXPECT_EQ(fresh.w.LaengeOutput, "Länge: 9 Bytes") << "the earlier output's length";
      }
    }
  }
}

// No at the big-file question: the window is never put into its running state.
TEST_F(RunTest, NoAtTheBigFileQuestionLeavesTheWindowAsItWas) {
  input(std::string(20000, 'x'));
  host.big_file_answer = false;
  s.w.Start_enabled = true;
  EXPECT_EQ(run(), RunOutcome::Declined);
  EXPECT_EQ(host.big_file_questions, 1);
  EXPECT_EQ(s.w.Meldung, kDeclinedMessage);
  EXPECT_EQ(s.w.Ende_caption, "Ende");
  EXPECT_FALSE(s.w.Ende_default);
  EXPECT_TRUE(s.w.Start_enabled);
  EXPECT_FALSE(outputs_exist());
}

#ifndef _WIN32
// SIGTERM, SIGINT or SIGHUP during a run cancel it as Abbrechen does and end the program; after
// the run the system's handling of the signals is back.
TEST_F(RunTest, ASignalDuringTheRunCancelsItAndEndsTheProgram) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    input("eins\nzwei\rdrei\nvier\r");
    testing::write_file(s.w.PfadOutput, "frueher");
    bool sent = false;
    host.on_yield = [&] {
      if (sent) return;
      sent = true;
      std::raise(signal);
    };
    s.ending = false;
    host.ended = false;
    EXPECT_EQ(run(), RunOutcome::Aborted);
    EXPECT_EQ(s.end_request, signal);
    EXPECT_TRUE(host.ended);
    EXPECT_EQ(s.w.Meldung, " 1 <CR> ergänzt; Ausführung wurde abgebrochen!");
    EXPECT_EQ(output(), "frueher");
    EXPECT_EQ(testing::list_dir(dir.path()).size(), 2U) << "no backup and no temporary file";
    struct sigaction after {};
    sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    host.on_yield = nullptr;
  }
}
#endif

// Logging off during a run: the run is cancelled right after the yield in which the event that
// tells it came, and the program ends afterwards.
TEST_F(RunTest, TheSessionEndingDuringARunCancelsItAndEndsTheProgram) {
  input("eins\nzwei\rdrei\nvier\r");
  testing::write_file(s.w.PfadOutput, "frueher");
  session_ending(s);  // no run: nothing happens
  EXPECT_EQ(s.end_request, 0);
  EXPECT_FALSE(s.abbruch);
  host.on_yield = [&] { session_ending(s); };
  EXPECT_EQ(run(), RunOutcome::Aborted);
  EXPECT_EQ(host.yields, 1) << "no yield after the one that told it";
  EXPECT_EQ(s.end_request, platform::session_end_request());
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(output(), "frueher");
  EXPECT_EQ(testing::list_dir(dir.path()).size(), 2U);
}

// A backup name starting with "~/" counts from the home folder, and the folders on the way are
// made when missing, so that one settings file for all users sends each one's backups home.
TEST_F(RunTest, ABackupNameFromTheHomeFolderGetsItsFoldersMade) {
#ifdef _WIN32
  const char* home_variable = "USERPROFILE";
#else
  const char* home_variable = "HOME";
#endif
  const std::string home = dir.folder("Heim Jürgen");
  const ScopedEnv set_home(home_variable, home);
  s.settings.Backpfad = "~/Quorvelin-Sicherungen/Dezember/kopie_%%DAT%%.txt";

  input("a\nb\n");
  ASSERT_EQ(run(), RunOutcome::Finished) << s.w.Meldung;
  EXPECT_EQ(
      read_file(dir.file("Heim Jürgen/Quorvelin-Sicherungen/Dezember/kopie_20261213_090507.txt")),
      "a\r\nb\r\n");
  input("c\n");
  host.wall_time = FakeHost::make_time(2026, 12, 13, 9, 5, 8);
  ASSERT_EQ(run(), RunOutcome::Finished) << "the folders being there is no error: " << s.w.Meldung;
  EXPECT_EQ(
      read_file(dir.file("Heim Jürgen/Quorvelin-Sicherungen/Dezember/kopie_20261213_090508.txt")),
      "c\r\n");

  // A file where a folder is to go fails the run like any other backup folder that is not there,
  // and leaves the earlier output as it was.
  fs::remove_all(dir.path() / fs::path(u8"Heim Jürgen") / "Quorvelin-Sicherungen");
  write_file(dir.file("Heim Jürgen/Quorvelin-Sicherungen"), "im Weg");
  input("d\n");
  EXPECT_EQ(run(), RunOutcome::Failed);
  EXPECT_EQ(s.w.Meldung.rfind("Fehler: Der Ordner '" +
                                  dir.file("Heim Jürgen/Quorvelin-Sicherungen/Dezember") +
                                  "' für die Sicherungsdatei kann nicht angelegt werden: ",
                              0),
            0U)
      << s.w.Meldung;
  EXPECT_EQ(output(), "c\r\n");
  expect_idle();
}

}  // namespace
}  // namespace quorvelin
