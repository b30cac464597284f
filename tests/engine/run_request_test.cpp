#include "engine/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_recorder.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

using testing::read_file;
using testing::Recorder;
using testing::TempDir;

class RunRequestTest : public ::testing::Test {
 public:
  // A request for in.txt with these bytes into out.txt and backup.txt, ticking after every line.
  RunRequest request(std::string_view bytes) {
    RunRequest r;
    r.input = dir.write("in.txt", bytes);
    r.output = dir.file("out.txt");
    r.backup = dir.file("backup.txt");
    r.pacing = RunPacing{std::chrono::nanoseconds(0), 0, 4};
    return r;
  }

  TempDir dir;
  Recorder observer;
};

// No window, no session: the request alone says what to do, and the observer sees the run.
TEST_F(RunRequestTest, ConvertsWhatTheRequestAsksAndShowsItToTheObserver) {
  RunRequest r = request("ab\ncd\r\nef\n");
  ConversionRun run(r, observer);
  EXPECT_EQ(run.run(), RunOutcome::Finished);
  EXPECT_EQ(read_file(r.output), "ab\r\ncd\r\nef\r\n");
  EXPECT_EQ(read_file(r.backup), "ab\r\ncd\r\nef\r\n");
  EXPECT_EQ(run.state().ergaenzt, 2U);
  EXPECT_EQ(run.report().lines, 2U);  // lines end at CR
  EXPECT_EQ(run.report().backup_path, r.backup);
  EXPECT_EQ(observer.input_bytes, 10U);
  EXPECT_EQ(observer.states, (std::vector<bool>{true, false}));
  EXPECT_EQ(observer.percent, 100.0);
  EXPECT_EQ(observer.ergaenzt, 2U);
  ASSERT_FALSE(observer.messages.empty());
  EXPECT_EQ(observer.messages.front(), "Arbeite... ");
  EXPECT_EQ(observer.messages.back(), "Fertig!  2 <CR> ergänzt.");
  EXPECT_EQ(testing::list_dir(dir.path()).size(), 3U) << "no temporary file stays";
}

// A finished run shows exactly 100 %, also for lengths where b * (100 / length) falls short of it
// (97 bytes: 99.99999999999999), alone and as the last file of a series (194 bytes in all).
TEST_F(RunRequestTest, AFinishedRunShowsExactlyAHundredPercent) {
  for (const std::uint64_t done : {std::uint64_t{0}, std::uint64_t{97}}) {
    RunRequest r = request(std::string(95, 'x') + "\r\n");
    r.backup = dir.file("backup" + std::to_string(done) + ".txt");
    if (done != 0) {
      r.progress_done = done;
      r.progress_total = done + 97;
    }
    Recorder seen;
    ConversionRun run(r, seen);
    ASSERT_EQ(run.run(), RunOutcome::Finished);
    EXPECT_EQ(seen.percent, 100.0) << "after " << done << " bytes of other files";
  }
}

// Options handed back at a tick apply to the lines after it; an invalid record length (0) keeps
// the last valid one.
TEST_F(RunRequestTest, OptionsChangedAtATickApplyToTheFollowingLines) {
  RunRequest r = request("abcd\r\nabcd\r\nabcd\r\n");
  r.pacing.chunk_size = std::size_t{1} << 20;  // a tick after every line, none inside one
  r.options.Zeilenvorschuebe = false;
  r.options.FixeLaenge = true;
  r.options.Reclen = 3;
  int line = 0;
  observer.on_tick = [&] {
    TickAnswer answer;
    answer.options = r.options;
    ++line;
    if (line == 1) answer.options->Reclen = 2;
    if (line == 2) answer.options->Reclen = 0;
    if (line > 2) answer.options.reset();  // unchanged: the last options stay
    return answer;
  };
  ConversionRun run(r, observer);
  EXPECT_EQ(run.run(), RunOutcome::Finished);
  EXPECT_EQ(read_file(r.output), "abc\r\nd\r\nab\r\ncd\r\nab\r\ncd\r\n");
}

// The observer ends a run by its answer at a tick: a cancel or the program's end removes the new
// files, with Kuerzen checked too (only the line limit cuts a file short), and the run stops
// right there, reading and writing nothing more.
TEST_F(RunRequestTest, ACancelOrTheProgramsEndFromATickStopsTheRunAndRemovesItsFiles) {
  const struct {
    const char* name;
    bool kuerzen;
    bool end;
    RunOutcome outcome;
  } cases[] = {
      {"cancel", false, false, RunOutcome::Aborted},
      {"cancel with Kuerzen", true, false, RunOutcome::Aborted},
      {"program ends", false, true, RunOutcome::Ended},
      {"program ends with Kuerzen", true, true, RunOutcome::Ended},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunRequest r = request("a\nb\r\nc\nd\r\ne\nf\r\n");
    testing::write_file(r.output, "frueher");
    r.pacing.chunk_size = std::size_t{1} << 20;
    r.options.Kuerzen = c.kuerzen;
    r.options.GroesseZeilen = 100;
    Recorder recorder;
    recorder.on_tick = [&] {
      if (recorder.ticks != 2) return TickAnswer{};
      return c.end ? testing::end_answer() : testing::cancel_answer();
    };
    ConversionRun run(r, recorder);
    EXPECT_EQ(run.run(), c.outcome);
    EXPECT_EQ(recorder.ticks, 2) << "no tick after the one that stopped the run";
    EXPECT_EQ(read_file(r.output), "frueher");
    EXPECT_FALSE(testing::exists(r.backup));
    EXPECT_EQ(testing::list_dir(dir.path()).size(), 2U) << "no temporary file stays";
    if (!c.end) {
      EXPECT_EQ(recorder.messages.back(), " 2 <CR> ergänzt; Ausführung wurde abgebrochen!");
      EXPECT_EQ(recorder.states.back(), false);
      EXPECT_EQ(recorder.output_after_cancel, 7U) << "the earlier output's length";
    }
  }
}

// A number the user wrote that is no positive whole number is refused with the text written;
// the big-file question comes from the request's options and No writes nothing.
TEST_F(RunRequestTest, RefusalsAndTheBigFileQuestionComeFromTheRequest) {
  RunRequest r = request("x\n");
  r.options.FixeLaenge = true;
  r.options.Reclen = 0;
  r.reclen_text = "zwölf";
  EXPECT_EQ(ConversionRun(r, observer).run(), RunOutcome::Refused);
  EXPECT_EQ(observer.messages.back(), "Die Datensatzlänge 'zwölf' ist keine positive ganze Zahl.");

  RunRequest big = request(std::string(20000, 'x'));
  observer.answer = false;
  EXPECT_EQ(ConversionRun(big, observer).run(), RunOutcome::Declined);
  EXPECT_EQ(observer.questions, 1);
  EXPECT_EQ(observer.messages.back(), kDeclinedMessage);
  EXPECT_FALSE(testing::exists(big.output));
  big.ask_big_file = false;
  EXPECT_EQ(ConversionRun(big, observer).run(), RunOutcome::Finished);
  EXPECT_EQ(observer.questions, 1);
}

}  // namespace
}  // namespace quorvelin
