// How a run on a bare request stops short of converting its file: a cancel or the program's end
// at a tick, the big-file question, and the refusals of paths and options that would harm data.
#include "engine/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/run_files.h"
#include "platform/file.h"
#include "support/run_recorder.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::cancel_answer;
using testing::end_answer;
using testing::read_file;

class RunStop : public testing::RunOnFiles {
 public:
  platform::HeldFile other_run;  // a file another run is writing
};

// A cancel is never a cut: with Kuerzen checked and the line limit not reached, the new files
// are removed just as without it, and earlier files of their names stay exactly as they were.
TEST_F(RunStop, ACancelRemovesTheNewFilesAlsoWithKuerzen) {
  for (const bool kuerzen : {false, true}) {
    for (const bool earlier_files : {false, true}) {
      SCOPED_TRACE(std::string(kuerzen ? "Kuerzen" : "no Kuerzen") +
                   (earlier_files ? ", earlier output and backup" : ", no files yet"));
      input("a\nb\r\nc\r\nd\r\n");
      std::error_code ec;
      fs::remove(r.output, ec);
      fs::remove(r.backup, ec);
      if (earlier_files) {
        testing::write_file(r.output, "frueher\r\n");
        testing::write_file(r.backup, "frueher gesichert\r\n");
      }
      const auto before = testing::list_dir(dir.path());
      r.options.Kuerzen = kuerzen;
      line_limit("1000");
      observer.on_tick = [&] { return observer.ticks == 2 ? cancel_answer() : TickAnswer{}; };
      EXPECT_EQ(run(), RunOutcome::Aborted);
      EXPECT_EQ(message(), " 1 <CR> ergänzt; Ausführung wurde abgebrochen!");
      EXPECT_EQ(testing::list_dir(dir.path()), before);
      if (earlier_files) {
        EXPECT_EQ(output(), "frueher\r\n");
        EXPECT_EQ(read_file(r.backup), "frueher gesichert\r\n");
        EXPECT_EQ(observer.output_after_cancel, 9U) << "the length of the output there now";
      } else {
        EXPECT_FALSE(outputs_exist());
        EXPECT_EQ(observer.output_after_cancel, std::nullopt);
      }
      expect_idle();
      observer.ticks = 0;
    }
  }
}

// A cancel inside a long line stops the run at the next tick inside that line; with Kuerzen
// checked the part written is removed all the same.
TEST_F(RunStop, ACancelInsideALongLineRemovesWhatWasWritten) {
  input(std::string(1000, 'q') + "\n" + std::string(1000, 'w'));
  testing::write_file(r.output, "frueher");
  r.options.Kuerzen = true;
  line_limit("100");
  r.options.Warnbigfile = false;
  std::vector<float> progress;
  observer.on_tick = [&] {
    progress.push_back(static_cast<float>(observer.percent));
    return progress.size() == 3 ? cancel_answer() : TickAnswer{};
  };
  EXPECT_EQ(run(64), RunOutcome::Aborted);
  ASSERT_EQ(progress.size(), 3U);
  EXPECT_LT(progress[0], progress[1]) << "progress moves inside the line";
  EXPECT_EQ(output(), "frueher");
  EXPECT_FALSE(testing::exists(r.backup));
  expect_idle();
}

// The program ends during a run: the run stops at once and removes its new files, with Kuerzen
// checked too; nothing is shown any more.
TEST_F(RunStop, TheProgramEndingDuringATickRemovesTheNewFiles) {
  for (const bool kuerzen : {false, true}) {
    SCOPED_TRACE(kuerzen ? "Kuerzen" : "no Kuerzen");
    input("a\r\nb\r\nc\r\n");
    testing::write_file(r.output, "frueher");
    r.options.Kuerzen = kuerzen;
    line_limit("100");
    observer.on_tick = [] { return end_answer(); };
    observer.messages.clear();
    EXPECT_EQ(run(), RunOutcome::Ended);
    EXPECT_EQ(output(), "frueher");
    EXPECT_FALSE(testing::exists(r.backup));
    EXPECT_EQ(message(), "Arbeite... ");
    EXPECT_EQ(testing::list_dir(dir.path()).size(), 2U) << "no temporary file stays";
  }
}

TEST_F(RunStop, BigFileQuestion) {
  const struct {
    std::size_t size;
    bool warn;
    bool kuerzen;
    const char* limit;
    bool asked;
  } table[] = {
      {10000, true, false, "", false},  {10001, true, false, "", true},
      {10001, true, true, "99", true},  {10001, true, true, "100", false},
      {10001, false, false, "", false}, {10001, true, true, "1 000", false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::to_string(row.size) + (row.warn ? " warn" : "") +
                 (row.kuerzen ? " kuerzen " : " ") + row.limit);
    input(std::string(row.size, 'x'));
    r.options.Warnbigfile = row.warn;
    r.options.Kuerzen = row.kuerzen;
    line_limit(row.limit);
    observer.questions = 0;
    observer.answer = true;
    EXPECT_EQ(run(), RunOutcome::Finished);
    EXPECT_EQ(observer.questions, row.asked ? 1 : 0);
  }
}

// No at the big-file question: every file stays as it was, and the window is never put into its
// running state.
TEST_F(RunStop, NoAtTheBigFileQuestionLeavesEveryFileAsItWas) {
  for (const bool earlier_files : {false, true}) {
    SCOPED_TRACE(earlier_files ? "earlier output and backup" : "no files yet");
    input(std::string(20000, 'x'));
    if (earlier_files) {
      testing::write_file(r.output, "frueher");
      testing::write_file(backup_path(), "frueher gesichert");
    }
    const auto before = testing::list_dir(dir.path());
    observer.answer = false;
    EXPECT_EQ(run(), RunOutcome::Declined);
    EXPECT_EQ(observer.questions, 1);
    EXPECT_EQ(message(), kDeclinedMessage);
    EXPECT_TRUE(observer.states.empty());
    EXPECT_EQ(testing::list_dir(dir.path()), before);
    if (earlier_files) {
      EXPECT_EQ(output(), "frueher");
      EXPECT_EQ(backup(), "frueher gesichert");
    }
    observer.questions = 0;
  }
}

TEST_F(RunStop, ProgramEndingDuringTheBigFileQuestionConvertsNothing) {
  input(std::string(20000, 'x'));
  observer.on_question = [&] { observer.program_ending = true; };
  EXPECT_EQ(run(), RunOutcome::Ended);
  EXPECT_EQ(observer.questions, 1);
  EXPECT_FALSE(outputs_exist());
  EXPECT_TRUE(observer.states.empty());
  EXPECT_EQ(testing::list_dir(dir.path()).size(), 1U) << "no temporary file stays";
}

// Paths that would destroy data are refused before any file is deleted or created.
TEST_F(RunStop, RefusesHarmfulPathsAndOptionsWithoutTouchingFiles) {
  struct Row {
    const char* name;
    std::function<void(RunStop&)> arrange;
    const char* message_start;
  };
  const Row table[] = {
      {"output is the input", [](RunStop& t) { t.r.output = t.in_path; }, "Die Ausgabedatei '"},
      {"output is the input by another spelling",
       [](RunStop& t) { t.r.output = t.dir.file("./in.txt"); }, "Die Ausgabedatei '"},
      {"backup is the input",
       [](RunStop& t) {
         t.in_path = t.dir.write("a_b.txt", "data\n");
         t.r.input = t.in_path;
         t.r.backup = t.dir.file("a_b.txt");
       },
       "Die Sicherungsdatei '"},
      {"backup is the output",
       [](RunStop& t) {
         t.r.backup = t.dir.file("o_ut.txt");
         t.r.output = t.dir.file("o_ut.txt");
       },
       "Die Sicherungsdatei '"},
      {"output is a folder", [](RunStop& t) { fs::create_directory(t.r.output); },
       "Die Ausgabedatei '"},
      {"backup is a folder", [](RunStop& t) { fs::create_directory(t.backup_path()); },
       "Die Sicherungsdatei '"},
#ifndef _WIN32  // symbolic links need rights that Windows users and Wine often lack
      {"backup and output the same file through a folder link",
       [](RunStop& t) {
         fs::create_directory(t.dir.file("echt"));
         if (!testing::make_symlink(t.dir.file("echt"), t.dir.file("verweis"))) return;
         t.r.backup = t.dir.file("verweis/o_.txt");
         t.r.output = t.dir.file("echt/o_.txt");
       },
       "Die Sicherungsdatei '"},
#endif
      {"another run writes the output",
       [](RunStop& t) {
         platform::HeldFile::Claim claim{};
         ASSERT_FALSE(t.other_run.create(temporary_name(t.r.output), claim));
       },
       "Die Datei '"},
#ifndef _WIN32
      {"input is a device", [](RunStop& t) { t.r.input = "/dev/null"; },
       "Die Eingabedatei '/dev/null' ist keine normale Datei."},
#endif
      {"record length not a whole number",
       [](RunStop& t) {
         t.r.options.FixeLaenge = true;
         t.record_length("0");
       },
       "Die Datensatzlänge '0'"},
      {"line limit empty",
       [](RunStop& t) {
         t.r.options.Kuerzen = true;
         t.line_limit("");
       },
       "Die maximale Zeilenzahl '' ist keine positive ganze Zahl."},
      {"line limit 0",
       [](RunStop& t) {
         t.r.options.Kuerzen = true;
         t.line_limit("0");
       },
       "Die maximale Zeilenzahl '0' ist keine positive ganze Zahl."},
      {"line limit negative",
       [](RunStop& t) {
         t.r.options.Kuerzen = true;
         t.line_limit("-3");
       },
       "Die maximale Zeilenzahl '-3' ist keine positive ganze Zahl."},
      {"line limit fractional",
       [](RunStop& t) {
         t.r.options.Kuerzen = true;
         t.line_limit("2.5");
       },
       "Die maximale Zeilenzahl '2.5' ist keine positive ganze Zahl."},
      {"line limit not a number",
       [](RunStop& t) {
         t.r.options.Kuerzen = true;
         t.line_limit("abc");
       },
       "Die maximale Zeilenzahl 'abc' ist keine positive ganze Zahl."},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    input("data\n");
    testing::write_file(dir.file("keep.txt"), "keep");
    row.arrange(*this);
    const auto before = testing::list_dir(dir.path());
    EXPECT_EQ(run(), RunOutcome::Refused);
    EXPECT_EQ(message().rfind(row.message_start, 0), 0U) << message();
    EXPECT_EQ(testing::list_dir(dir.path()), before);
    EXPECT_EQ(read_file(in_path), "data\n");
    other_run.remove();  // the other run's temporary file is not this run's
    expect_idle();
    fs::remove(in_path);
    r = RunRequest{};
    std::error_code ec;
    fs::remove(dir.file("out.txt"), ec);
    fs::remove(dir.file("sicher_20261213_090507.txt"), ec);
  }
}

TEST_F(RunStop, AnInputThatIsTheTemporaryFileOfTheOutputIsRefused) {
  input("x\n");
  const std::string leftover = dir.write("out.txt.quorvelin-partial", "halb\n");
  r.input = leftover;
  const auto before = testing::list_dir(dir.path());
  EXPECT_EQ(run(), RunOutcome::Refused);
  EXPECT_EQ(message(), "Die Eingabedatei '" + leftover +
                           "' ist eine unfertige Ausgabe- oder Sicherungsdatei.");
  EXPECT_EQ(testing::list_dir(dir.path()), before);
}

}  // namespace
}  // namespace quorvelin
