// The program killed at any moment of a run: the input stays as it was, and an earlier output
// and backup are either exactly as they were or the complete new ones. A child process runs the
// conversion of a few MiB and is killed with SIGKILL at random points.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "engine/run.h"
#include "engine/session.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::read_file;
using testing::TempDir;

// Starts a child that converts input into out.txt and the backup, yielding after every line.
// Its exit status is 0 when the run finished.
pid_t start_run(const TempDir& dir, const std::string& input) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  Session s;
  testing::FakeHost host;
  s.w.PfadInput = input;
  s.w.PfadOutput = dir.file("out.txt");
  s.w.Warnbigfile = false;
  s.w.FixeLaenge = true;
  s.w.Reclen = "7";
  s.w.FileMakerWdh = true;
  const RunOutcome outcome =
      run_conversion(s, host, RunPacing{std::chrono::nanoseconds(0), 0, 4096},
                     RunExtras{dir.file("sicher.txt"), nullptr});
  _exit(outcome == RunOutcome::Finished ? 0 : 1);
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

TEST(Killed, AtRandomPointsOfARunOnlyCompleteFilesReplaceTheEarlierOnes) {
  TempDir dir;
  std::string bytes;
  std::mt19937 rng(std::random_device{}());
  while (bytes.size() < 2 * 1024 * 1024) {
    bytes += "satz " + std::to_string(rng()) + (rng() % 3 == 0 ? "\r\n" : "\n");
    if (rng() % 7 == 0) bytes += '\x1d';
  }
  const std::string input = dir.write("liste.txt", bytes);
  const std::string output = dir.file("out.txt");
  const std::string backup = dir.file("sicher.txt");

  // One complete run tells how long a run takes and what it writes.
  const auto t0 = Clock::now();
  const int status = wait_for(start_run(dir, input));
  const auto whole = Clock::now() - t0;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string converted = read_file(output);
  ASSERT_EQ(read_file(backup), converted);
  ASSERT_GT(converted.size(), bytes.size());

  const std::string earlier_output = "die fruehere Ausgabe\r\n";
  const std::string earlier_backup = "die fruehere Sicherung\r\n";
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
  for (int i = 0; i < 8; ++i) {
    testing::write_file(output, earlier_output);
    testing::write_file(backup, earlier_backup);
    // Up to a little beyond the run's length, so that the end of the run is hit as well.
    const auto at = std::chrono::microseconds(rng() % static_cast<std::uint64_t>(span + span / 4));
    SCOPED_TRACE("killed after " + std::to_string(at.count()) + " us of " + std::to_string(span));
    const pid_t pid = start_run(dir, input);
    std::this_thread::sleep_for(at);
    kill(pid, SIGKILL);
    wait_for(pid);
    ASSERT_EQ(read_file(input), bytes) << "the input changed";
    const std::string out_now = read_file(output);
    const std::string backup_now = read_file(backup);
    EXPECT_TRUE(out_now == earlier_output || out_now == converted)
        << "output of " << out_now.size() << " bytes is neither the earlier nor the new one";
    EXPECT_TRUE(backup_now == earlier_backup || backup_now == converted)
        << "backup of " << backup_now.size() << " bytes is neither the earlier nor the new one";
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "liste.txt" || name == "out.txt" || name == "sicher.txt" ||
                  name == "out.txt.quorvelin-partial" || name == "sicher.txt.quorvelin-partial")
          << name;
    }
  }

  // The next run to the same names clears what a killed one left.
  ASSERT_EQ(wait_for(start_run(dir, input)), 0);
  EXPECT_EQ(read_file(output), converted);
  EXPECT_EQ(read_file(backup), converted);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 3);
}

}  // namespace
}  // namespace quorvelin
