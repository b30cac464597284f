// The files of a run on a bare request: written under temporary names and put in place only when
// the run keeps them, earlier files left as they were otherwise, backups never replaced, names up
// to the system's limit, a second writer refused, and failures that name the file.
#include "engine/run.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/run_files.h"
#include "platform/file.h"
#include "platform/path.h"
#include "support/run_recorder.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::cancel_answer;
using testing::end_answer;
using testing::every_line;
using testing::read_file;
using testing::TempDir;

class RunOnDisk : public testing::RunOnFiles {
 public:
  platform::HeldFile other_run;  // a file another run is writing
};

TEST_F(RunOnDisk, ASecondWriterOfTheOutputIsRefusedWithTheOutputsName) {
  input("data\n");
  testing::write_file(r.output, "frueher");
  platform::HeldFile::Claim claim{};
  ASSERT_FALSE(other_run.create(temporary_name(r.output), claim));
  ASSERT_EQ(claim, platform::HeldFile::Claim::Created);
  ASSERT_FALSE(other_run.write("halb", 4));
  EXPECT_EQ(run(), RunOutcome::Refused);
  EXPECT_EQ(message(), "Die Datei '" + r.output +
                           "' wird gerade von einem anderen Quorvelin-Vorgang geschrieben.");
  EXPECT_EQ(output(), "frueher");
  EXPECT_EQ(read_file(temporary_name(r.output)), "halb");
  EXPECT_FALSE(testing::exists(backup_path()));
  // Once the other run has let go, its leftover is cleared and the run writes.
  other_run.release();
  EXPECT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(output(), "data\r\n");
  EXPECT_EQ(testing::list_dir(dir.path()).size(), 3U) << "no temporary file stays";
}

// Two runs in the same second, with a stamped template or with empty Date and Time patterns:
// every run keeps its own backup, also while another run is writing the stamped name.
TEST_F(RunOnDisk, NoBackupReplacesAnother) {
  for (const bool stamped : {true, false}) {
    SCOPED_TRACE(stamped ? "stamped template" : "empty patterns");
    TempDir folder;
    // The names a stamped template and one with empty Date and Time patterns give.
    const std::string name = stamped ? "kopie_20261213_090507" : "kopie_";
    const std::string ext = stamped ? ".txt" : "";
    const std::string first = folder.file(name + ext);
    for (const char* content : {"eins\n", "zwei\n", "drei\n"}) {
      input(content);
      r.backup = first;
      EXPECT_EQ(run(), RunOutcome::Finished);
    }
    // A fourth run while another process writes the next free name.
    platform::HeldFile::Claim claim{};
    ASSERT_FALSE(other_run.create(temporary_name(folder.file(name + " (4)" + ext)), claim));
    input("vier\n");
    r.backup = first;
    EXPECT_EQ(run(), RunOutcome::Finished);
    EXPECT_EQ(last_backup, folder.file(name + " (5)" + ext));
    other_run.remove();
    EXPECT_EQ(read_file(first), "eins\r\n");
    EXPECT_EQ(read_file(folder.file(name + " (2)" + ext)), "zwei\r\n");
    EXPECT_EQ(read_file(folder.file(name + " (3)" + ext)), "drei\r\n");
    EXPECT_EQ(read_file(folder.file(name + " (5)" + ext)), "vier\r\n");
    EXPECT_EQ(testing::list_dir(folder.path()).size(), 4U);
  }
}

// Names up to the file system's limit (255 bytes here) can be written: a temporary name that
// would be too long is a shorter one, the same for every run to that name.
TEST_F(RunOnDisk, OutputNamesUpToTheNameLimitAreWritten) {
  for (const std::size_t length : {200U, 237U, 238U, 245U, 251U, 255U}) {
    SCOPED_TRACE(length);
    input("a\nb\n");
    r.output = dir.file(std::string(length - 4, 'o') + ".txt");
    EXPECT_EQ(run(), RunOutcome::Finished) << message();
    EXPECT_EQ(output(), "a\r\nb\r\n");
    EXPECT_EQ(temporary_name(r.output), temporary_name(r.output));
    EXPECT_EQ(testing::list_dir(dir.path()).size(), 3U) << "no temporary file stays";
    fs::remove(platform::path_from_utf8(r.output));
    fs::remove(platform::path_from_utf8(backup_path()));
  }
  // A long name with umlauts is cut between characters.
  const std::string umlauts = dir.file(std::string(1, 'x') + [] {
    std::string u;
    for (int i = 0; i < 120; ++i) u += "ä";
    return u;
  }() + ".txt");
  const std::string temporary = temporary_name(umlauts);
  EXPECT_TRUE(temporary.ends_with(".quorvelin-partial"));
  EXPECT_TRUE(platform::name_fits(temporary));
  EXPECT_NE(temporary.find("xä"), std::string::npos);
}

TEST_F(RunOnDisk, ALeftoverTemporaryNameThatIsAFolderIsNamedItself) {
  input("data\n");
  const std::string folder = temporary_name(r.output);
  fs::create_directory(platform::path_from_utf8(folder));
  EXPECT_EQ(run(), RunOutcome::Failed);
  EXPECT_EQ(message().rfind("Fehler: Die Datei '" + folder + "' ", 0), 0U) << message();
  EXPECT_FALSE(testing::exists(r.output));
}

// The input changes while the run reads it: shortened, grown, or rewritten with the same
// length. The run fails, and earlier files stay as they were.
TEST_F(RunOnDisk, AnInputChangedDuringTheRunFailsTheRun) {
  const std::string text(64 * 1024, 'x');
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
  } table[] = {
      {"shortened",
       [](const std::string& p) { fs::resize_file(platform::path_from_utf8(p), 100); }},
      {"grown",
       [&](const std::string& p) { testing::write_file(p, text + "\n" + text + "\nmehr\n"); }},
      {"rewritten with the same length",
       [&](const std::string& p) {
         testing::write_file(p, text + "\n" + std::string(text.size(), 'y') + "\n");
         fs::last_write_time(
             platform::path_from_utf8(p),
             fs::last_write_time(platform::path_from_utf8(p)) + std::chrono::hours(1));
       }},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    input(text + "\n" + text + "\n");
    testing::write_file(r.output, "frueher");
    bool changed = false;
    observer.on_tick = [&] {
      if (!changed) row.change(in_path);
      changed = true;
      return TickAnswer{};
    };
    EXPECT_EQ(run(every_line(4096)), RunOutcome::Failed);
    EXPECT_EQ(message(), "Fehler: Die Eingabedatei '" + in_path +
                             "' wurde während der Konvertierung verändert.");
    EXPECT_EQ(output(), "frueher");
    EXPECT_EQ(testing::list_dir(dir.path()).size(), 2U) << "no backup and no temporary file";
    expect_idle();
    observer.on_tick = nullptr;
  }
}

TEST_F(RunOnDisk, FileFailuresNameTheFileAndLeaveNoIncompleteOutput) {
  struct Row {
    const char* name;
    std::function<void(RunOnDisk&)> arrange;
    std::string expected_start;
  };
  const Row table[] = {
      {"input missing", [](RunOnDisk& t) { fs::remove(t.in_path); }, "Fehler: Die Eingabedatei '"},
      {"input is a folder",
       [](RunOnDisk& t) {
         fs::remove(t.in_path);
         fs::create_directory(t.in_path);
       },
       "Fehler: Die Eingabedatei '"},
      // A missing folder is named as such, with the role of the file that was to go there.
      {"output folder missing", [](RunOnDisk& t) { t.r.output = t.dir.file("fehlt/out.txt"); },
       "Fehler: Der Ordner '"},
      {"backup folder missing",
       [](RunOnDisk& t) { t.r.backup = t.dir.file("fehlt/b_20261213_090507.txt"); },
       "Fehler: Der Ordner '"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    input("data\n");
    row.arrange(*this);
    EXPECT_EQ(run(), RunOutcome::Failed);
    EXPECT_EQ(message().rfind(row.expected_start, 0), 0U) << message();
    EXPECT_NE(message().find("' "), std::string::npos) << "names the file";
    if (std::string(row.name).find("folder missing") != std::string::npos) {
      const bool output = std::string(row.name).rfind("output", 0) == 0;
      EXPECT_EQ(message(), "Fehler: Der Ordner '" + dir.file("fehlt") + "' für die " +
                               (output ? "Ausgabedatei" : "Sicherungsdatei") + " fehlt.");
    }
    EXPECT_FALSE(fs::exists(dir.file("out.txt")));
    EXPECT_FALSE(fs::exists(backup_path()));
    expect_idle();
    std::error_code ec;
    fs::remove_all(in_path, ec);
  }
}

// The disk fills up: a file size limit makes the writes fail half-way. Earlier files of the
// final names stay exactly as they were.
TEST_F(RunOnDisk, FullDiskLeavesTheEarlierFilesAndNoPartialOnes) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a limit on the size of files (setrlimit), which Windows does not have";
#else
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "zeile\n";
  for (const bool earlier_files : {false, true}) {
    SCOPED_TRACE(earlier_files ? "earlier output and backup" : "no files yet");
    input(bytes);
    if (earlier_files) {
      testing::write_file(r.output, "frueher");
      testing::write_file(backup_path(), "frueher gesichert");
    }
    const auto before = testing::list_dir(dir.path());
    r.options.Warnbigfile = false;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const RunOutcome outcome = run(RunPacing{});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_EQ(outcome, RunOutcome::Failed);
    EXPECT_EQ(message().rfind("Fehler: Die Ausgabedatei '" + r.output + "'", 0), 0U) << message();
    EXPECT_EQ(message().find("Fertig"), std::string::npos);
    EXPECT_EQ(testing::list_dir(dir.path()), before);
    EXPECT_EQ(read_file(in_path), bytes);
    expect_idle();
  }
#endif
}

// The run writes under temporary names beside the final ones; they take the final names only
// when the run finished or was cut at the line limit: a cancel, also with Kuerzen checked, and
// the program's end leave the earlier files as they were. A backup of the stamped name stays:
// the run's backup takes the next free name.
TEST_F(RunOnDisk, EarlierFilesAreReplacedOnlyWhenTheRunKeepsItsFiles) {
  enum class End { Finished, Cut, CancelKuerzen, ProgramEnded, Cancel };
  const struct {
    const char* name;
    End end;
    RunOutcome outcome;
    std::string kept;  // what the final names hold afterwards; empty: the earlier files
  } table[] = {
      {"finished", End::Finished, RunOutcome::Finished, "a\r\nb\r\nc\r\n"},
      {"cut at the line limit", End::Cut, RunOutcome::Cut, "a\r\nb\r\n"},
      {"cancelled with Kuerzen", End::CancelKuerzen, RunOutcome::Aborted, ""},
      {"program ended", End::ProgramEnded, RunOutcome::Ended, ""},
      {"cancelled without Kuerzen", End::Cancel, RunOutcome::Aborted, ""},
  };
  const std::string partial_output = dir.file("out.txt.quorvelin-partial");
  const std::string stamped = dir.file("sicher_20261213_090507.txt");
  const std::string numbered = dir.file("sicher_20261213_090507 (2).txt");
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    input("a\r\nb\r\nc\r\n");
    testing::write_file(r.output, "frueher");
    testing::write_file(stamped, "frueher gesichert");
    testing::write_file(partial_output, "von einem abgebrochenen Lauf");
    r.options.Kuerzen = row.end == End::Cut || row.end == End::CancelKuerzen;
    line_limit(row.end == End::Cut ? "2" : "100");
    bool checked = false;
    observer.on_tick = [&] {
      if (checked) return TickAnswer{};
      checked = true;
      // The final names are untouched during the run.
      EXPECT_EQ(output(), "frueher");
      EXPECT_EQ(read_file(stamped), "frueher gesichert");
      EXPECT_FALSE(testing::exists(numbered));
      EXPECT_EQ(read_file(partial_output), "a\r\n");
      EXPECT_EQ(read_file(numbered + ".quorvelin-partial"), "a\r\n");
      if (row.end == End::CancelKuerzen || row.end == End::Cancel) return cancel_answer();
      if (row.end == End::ProgramEnded) return end_answer();
      return TickAnswer{};
    };
    EXPECT_EQ(run(), row.outcome);
    EXPECT_TRUE(checked);
    EXPECT_EQ(output(), row.kept.empty() ? "frueher" : row.kept);
    EXPECT_EQ(read_file(stamped), "frueher gesichert");
    if (row.kept.empty()) {
      EXPECT_FALSE(testing::exists(numbered));
    } else {
      EXPECT_EQ(read_file(numbered), row.kept);
    }
    EXPECT_EQ(testing::list_dir(dir.path()).size(), row.kept.empty() ? 3U : 4U)
        << "no temporary file stays";
    fs::remove(platform::path_from_utf8(numbered));
  }
}

TEST_F(RunOnDisk, AReplacedOutputKeepsItsPermissionsAndALinkIsWrittenThrough) {
  input("x\n");
  fs::create_directory(dir.file("ziel"));
  const std::string target = dir.file("ziel/wirklich.txt");
  testing::write_file(target, "frueher");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  if (!testing::make_symlink(target, r.output)) {
    GTEST_SKIP() << "this system does not let the user create symbolic links";
  }
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_TRUE(fs::is_symlink(r.output));
  EXPECT_EQ(read_file(target), "x\r\n");
#ifndef _WIN32  // Windows keeps no such permission bits
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  EXPECT_EQ(testing::list_dir(dir.file("ziel")), std::vector<std::string>{"wirklich.txt 3"});
}

}  // namespace
}  // namespace quorvelin
