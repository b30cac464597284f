// The program killed at any moment of a run: the input stays as it was. A child process runs
// the conversion of a few MiB and is killed with SIGKILL at random points.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

TEST(Killed, AtRandomPointsOfARunTheInputStaysUnchanged) {
  TempDir dir;
  std::string bytes;
  std::mt19937 rng(std::random_device{}());
  while (bytes.size() < 2 * 1024 * 1024) {
    bytes += "satz " + std::to_string(rng()) + (rng() % 3 == 0 ? "\r\n" : "\n");
    if (rng() % 7 == 0) bytes += '\x1d';
  }
  const std::string input = dir.write("liste.txt", bytes);

  // One complete run tells how long a run takes.
  const auto t0 = Clock::now();
  const int status = wait_for(start_run(dir, input));
  const auto whole = Clock::now() - t0;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(read_file(dir.file("out.txt")), read_file(dir.file("sicher.txt")));

  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
  for (int i = 0; i < 5; ++i) {
    const auto at = std::chrono::microseconds(rng() % static_cast<std::uint64_t>(span + 1));
    SCOPED_TRACE("killed after " + std::to_string(at.count()) + " us of " + std::to_string(span));
    const pid_t pid = start_run(dir, input);
    std::this_thread::sleep_for(at);
    kill(pid, SIGKILL);
    wait_for(pid);
    ASSERT_EQ(read_file(input), bytes) << "the input changed";
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "liste.txt" || name == "out.txt" || name == "sicher.txt") << name;
    }
  }
}

}  // namespace
}  // namespace quorvelin
