#include "engine/run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quorvelin {
namespace {

using testing::read_file;
using testing::TempDir;

// Records what a window would show and runs a script at every tick; its clock moves a second per
// tick, so that every chance to tick is taken.
class Recorder final : public RunObserver {
 public:
  void message(std::string_view text) override { messages.emplace_back(text); }
  void input_length(std::uint64_t bytes) override { input_bytes = bytes; }
  void running(bool now_running) override { states.push_back(now_running); }
  void progress(double now, std::uint64_t /*output_bytes*/, const ConvertState& state) override {
    percent = now;
    ergaenzt = state.ergaenzt;
  }
  void output_length(std::optional<std::uint64_t> bytes) override { output_after_cancel = bytes; }
  bool confirm_big_file() override {
    ++questions;
    return answer;
  }
  bool ending() override { return false; }
  std::chrono::steady_clock::time_point now() override { return clock; }
  void tick(Options& options) override {
    clock += std::chrono::seconds(1);
    ++ticks;
    if (on_tick) on_tick(options);
  }

  std::vector<std::string> messages;
  std::vector<bool> states;
  std::uint64_t input_bytes = 0;
  double percent = 0.0;
  std::uint64_t ergaenzt = 0;
  std::optional<std::uint64_t> output_after_cancel;
  int questions = 0;
  bool answer = true;
  int ticks = 0;
  std::function<void(Options&)> on_tick;
  std::chrono::steady_clock::time_point clock{};
};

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
  EXPECT_FALSE(run.holds_files());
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
  observer.on_tick = [&](Options& options) {
    ++line;
    if (line == 1) options.Reclen = 2;
    if (line == 2) options.Reclen = 0;
  };
  ConversionRun run(r, observer);
  EXPECT_EQ(run.run(), RunOutcome::Finished);
  EXPECT_EQ(read_file(r.output), "abc\r\nd\r\nab\r\ncd\r\nab\r\ncd\r\n");
}

// The observer ends a run from a tick: a cancel removes the files (or keeps them with Kuerzen),
// the program's end keeps what was written.
TEST_F(RunRequestTest, ACancelOrTheProgramsEndFromATickStopsTheRun) {
  const struct {
    const char* name;
    bool kuerzen;
    bool end;
    RunOutcome outcome;
    bool kept;
  } cases[] = {
      {"cancel", false, false, RunOutcome::Aborted, false},
      {"cancel with Kuerzen", true, false, RunOutcome::Aborted, true},
      {"program ends", false, true, RunOutcome::Ended, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunRequest r = request("a\nb\r\nc\nd\r\ne\nf\r\n");
    r.pacing.chunk_size = std::size_t{1} << 20;
    r.options.Kuerzen = c.kuerzen;
    r.options.GroesseZeilen = 100;
    Recorder recorder;
    ConversionRun run(r, recorder);
    recorder.on_tick = [&](Options& /*options*/) {
      if (recorder.ticks != 2) return;
      if (c.end) {
        run.close_for_end();
      } else {
        EXPECT_EQ(run.cancel(), RunOutcome::Aborted);
      }
    };
    EXPECT_EQ(run.run(), c.outcome);
    EXPECT_FALSE(run.holds_files());
    EXPECT_EQ(testing::exists(r.output), c.kept);
    EXPECT_EQ(testing::exists(r.backup), c.kept);
    if (c.kept) {
      EXPECT_EQ(read_file(r.output), read_file(r.backup));
    }
    if (!c.end) {
      EXPECT_EQ(recorder.messages.back(), " 2 <CR> ergänzt; Ausführung wurde abgebrochen!");
      EXPECT_EQ(recorder.states.back(), false);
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
