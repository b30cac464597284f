// The program killed at any moment of a run, and two runs to the same names at once: the input
// stays as it was, an earlier output is either exactly as it was or a run's complete new one, an
// earlier backup stays, and a new backup is complete. Child processes run the conversion of a
// few MiB and are killed at random points (SIGKILL; TerminateProcess on Windows, where the child
// is this test program started again with the files to convert).
#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/run.h"
#include "platform/path.h"
#include "platform/system.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::read_file;
using testing::TempDir;

// The child's work: converts input into out.txt and the backup sicher.txt (or the next free
// numbered name) in the folder, ticking after every line. 0 when the run finished, 2 when it was
// refused, 1 otherwise.
int convert_in_child(const std::string& folder, const std::string& input) {
  RunRequest request;
  request.input = input;
  request.output = platform::join_path(folder, "out.txt");
  request.backup = platform::join_path(folder, "sicher.txt");
  request.options.Warnbigfile = false;
  request.options.FixeLaenge = true;
  request.options.Reclen = 7;
  request.options.FileMakerWdh = true;
  request.pacing = RunPacing{std::chrono::nanoseconds(0), 0, 4096};
  QuietObserver observer;
  const RunOutcome outcome = ConversionRun(std::move(request), observer).run();
  switch (outcome) {
    case RunOutcome::Finished:
      return 0;
    case RunOutcome::Refused:
      return 2;
    default:
      return 1;
  }
}

#ifdef _WIN32
constexpr std::string_view kChildFlag = "--quorvelin-kill-test-child";

// Started with the child flag, the test program is the child: it converts and ends before any
// test runs.
const bool kIsChild = [] {
  const auto args = platform::command_line_arguments(0, nullptr);
  if (args.size() == 3 && args[0] == kChildFlag)
    ExitProcess(static_cast<UINT>(convert_in_child(args[1], args[2])));
  return false;
}();

using Child = HANDLE;

std::wstring quoted(const std::wstring& arg) {
  return L"\"" + arg + L"\"";
}

Child start_run(const TempDir& dir, const std::string& input) {
  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring command = quoted(self) + L" " + platform::path_from_utf8(kChildFlag).native() +
                         L" " + quoted(dir.path().native()) + L" " +
                         quoted(platform::path_from_utf8(input).native());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process) == 0) {
    ADD_FAILURE() << "CreateProcessW failed: "
                  << platform::error_reason(static_cast<int>(GetLastError()));
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

void kill_child(Child child) {
  TerminateProcess(child, 9);
}

bool still_running(Child child) {
  return WaitForSingleObject(child, 0) == WAIT_TIMEOUT;
}

// The child's exit status once it has ended (9 when it was killed).
int wait_for(Child child) {
  if (child == nullptr) return -1;
  WaitForSingleObject(child, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(child, &code);
  CloseHandle(child);
  return static_cast<int>(code);
}
#else
using Child = pid_t;

Child start_run(const TempDir& dir, const std::string& input) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  _exit(convert_in_child(platform::utf8_from_path(dir.path()), input));
}

void kill_child(Child child) {
  kill(child, SIGKILL);
}

bool still_running(Child child) {
  int status = 0;
  return waitpid(child, &status, WNOHANG | WNOWAIT) == 0;
}

// The child's exit status once it has ended; -1 when a signal ended it.
int wait_for(Child child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

constexpr const char* kEarlierOutput = "die fruehere Ausgabe\r\n";
constexpr const char* kEarlierBackup = "die fruehere Sicherung\r\n";

// A few MiB of lines, some with bare LF, some with GS, different for every seed.
std::string random_input(std::mt19937& rng) {
  std::string bytes;
  while (bytes.size() < 2 * 1024 * 1024) {
    bytes += "satz " + std::to_string(rng()) + (rng() % 3 == 0 ? "\r\n" : "\n");
    if (rng() % 7 == 0) bytes += '\x1d';
  }
  return bytes;
}

class Killed : public ::testing::Test {
 protected:
  // The folder as runs leave it, the earlier files apart: the numbered backups with their
  // contents, and whether any other file (a temporary one) is there.
  struct Folder {
    std::string output;
    std::vector<std::string> new_backups;
    std::vector<std::string> others;
  };

  Folder look() const {
    Folder f;
    f.output = read_file(dir.file("out.txt"));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = platform::utf8_from_path(entry.path().filename());
      if (name == "out.txt" || name == "sicher.txt" || inputs.count(name) != 0) continue;
      if (name.starts_with("sicher (") && name.ends_with(").txt")) {
        f.new_backups.push_back(read_file(entry.path()));
      } else {
        f.others.push_back(name);
      }
    }
    return f;
  }

  // Puts the earlier output and backup back and removes the runs' backups.
  void reset() {
    testing::write_file(dir.file("out.txt"), kEarlierOutput);
    testing::write_file(dir.file("sicher.txt"), kEarlierBackup);
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (platform::utf8_from_path(entry.path().filename()).starts_with("sicher (")) {
        fs::remove(entry.path());
      }
    }
  }

  // Writes an input and finds out with a complete run what a run of it writes and how long it
  // takes.
  std::string add_input(const std::string& name, const std::string& bytes,
                        std::chrono::microseconds& span) {
    const std::string path = dir.write(name, bytes);
    inputs.insert(name);
    const auto t0 = Clock::now();
    EXPECT_EQ(wait_for(start_run(dir, path)), 0);
    span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
    return read_file(dir.file("out.txt"));
  }

  TempDir dir;
  std::set<std::string> inputs;
};

TEST_F(Killed, AtRandomPointsOfARunOnlyCompleteFilesReplaceTheEarlierOnes) {
  std::mt19937 rng(std::random_device{}());
  const std::string bytes = random_input(rng);
  std::chrono::microseconds span{};
  const std::string converted = add_input("liste.txt", bytes, span);
  ASSERT_GT(converted.size(), bytes.size());

  for (int i = 0; i < 8; ++i) {
    reset();
    // Up to a little beyond the run's length, so that the end of the run is hit as well.
    const auto at =
        std::chrono::microseconds(rng() % static_cast<std::uint64_t>(span.count() * 5 / 4 + 1));
    SCOPED_TRACE("killed after " + std::to_string(at.count()) + " us of " +
                 std::to_string(span.count()));
    const Child child = start_run(dir, dir.file("liste.txt"));
    std::this_thread::sleep_for(at);
    kill_child(child);
    wait_for(child);
    ASSERT_EQ(read_file(dir.file("liste.txt")), bytes) << "the input changed";
    ASSERT_EQ(read_file(dir.file("sicher.txt")), kEarlierBackup) << "a backup was replaced";
    const Folder f = look();
    EXPECT_TRUE(f.output == kEarlierOutput || f.output == converted)
        << "output of " << f.output.size() << " bytes is neither the earlier nor the new one";
    ASSERT_LE(f.new_backups.size(), 1U);
    for (const std::string& b : f.new_backups) EXPECT_EQ(b, converted) << "an incomplete backup";
    // The backup takes its name first: a new output never stands without it.
    if (f.output == converted) {
      EXPECT_EQ(f.new_backups.size(), 1U);
    }
    for (const std::string& name : f.others) {
      EXPECT_TRUE(name.ends_with(".quorvelin-partial")) << name;
    }
  }

  // The next run to the same names clears what a killed one left.
  reset();
  ASSERT_EQ(wait_for(start_run(dir, dir.file("liste.txt"))), 0);
  const Folder f = look();
  EXPECT_EQ(f.output, converted);
  EXPECT_EQ(f.new_backups, std::vector<std::string>{converted});
  EXPECT_EQ(f.others, std::vector<std::string>{});
}

// Two processes write the same output and the same backup name: while one writes the output,
// the other is refused without touching anything; each run that reports success has its own
// complete backup, and the output is one run's complete result or the earlier file.
TEST_F(Killed, TwoRunsToTheSameNamesNeverMixTheirFiles) {
  std::mt19937 rng(std::random_device{}());
  std::chrono::microseconds span_a{};
  std::chrono::microseconds span_b{};
  const std::string converted_a = add_input("a.txt", random_input(rng), span_a);
  const std::string converted_b = add_input("b.txt", random_input(rng), span_b);
  ASSERT_NE(converted_a, converted_b);
  const auto contains = [](const std::vector<std::string>& list, const std::string& x) {
    return std::find(list.begin(), list.end(), x) != list.end();
  };

  // The second starts while the first is surely writing.
  reset();
  const Child first = start_run(dir, dir.file("a.txt"));
  while (!testing::exists(dir.file("out.txt.quorvelin-partial"))) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const Child second = start_run(dir, dir.file("b.txt"));
  const int second_status = wait_for(second);
  if (still_running(first)) {
    EXPECT_EQ(second_status, 2) << "a second writer of the output was not refused";
  }
  EXPECT_EQ(wait_for(first), 0);
  if (second_status == 2) {
    EXPECT_EQ(read_file(dir.file("out.txt")), converted_a);
  }

  // Started together, and then also killed at random moments.
  for (int i = 0; i < 12; ++i) {
    reset();
    const bool kill_them = i % 2 == 1;
    const auto at =
        std::chrono::microseconds(rng() % static_cast<std::uint64_t>(span_a.count() * 3 / 2 + 1));
    const auto gap =
        std::chrono::microseconds(rng() % static_cast<std::uint64_t>(span_a.count() / 4 + 1));
    SCOPED_TRACE(std::string(kill_them ? "killed" : "not killed") + ", second started after " +
                 std::to_string(gap.count()) + " us, killed after " + std::to_string(at.count()) +
                 " us of " + std::to_string(span_a.count()));
    const Child a = start_run(dir, dir.file("a.txt"));
    std::this_thread::sleep_for(gap);
    const Child b = start_run(dir, dir.file("b.txt"));
    if (kill_them) {
      std::this_thread::sleep_for(at);
      kill_child(a);
      kill_child(b);
    }
    const int status_a = wait_for(a);
    const int status_b = wait_for(b);
    ASSERT_EQ(read_file(dir.file("sicher.txt")), kEarlierBackup) << "a backup was replaced";
    const Folder f = look();
    for (const std::string& b_now : f.new_backups) {
      EXPECT_TRUE(b_now == converted_a || b_now == converted_b) << "an incomplete backup";
    }
    EXPECT_TRUE(f.output == kEarlierOutput || f.output == converted_a || f.output == converted_b)
        << "output of " << f.output.size() << " bytes is no run's complete result";
    if (f.output == converted_a) {
      EXPECT_TRUE(contains(f.new_backups, converted_a));
    }
    if (f.output == converted_b) {
      EXPECT_TRUE(contains(f.new_backups, converted_b));
    }
    if (!kill_them) {
      // A run that reports success has its backup; one refused has touched nothing.
      for (const auto& [status, converted] :
           {std::pair{status_a, converted_a}, std::pair{status_b, converted_b}}) {
        EXPECT_TRUE(status == 0 || status == 2) << status;
        if (status == 0) {
          EXPECT_TRUE(contains(f.new_backups, converted));
        }
      }
      if (status_a == 0 && status_b != 0) {
        EXPECT_EQ(f.output, converted_a);
      }
      if (status_b == 0 && status_a != 0) {
        EXPECT_EQ(f.output, converted_b);
      }
      EXPECT_EQ(f.others, std::vector<std::string>{});
    }
    for (const std::string& name : f.others) {
      EXPECT_TRUE(name.ends_with(".quorvelin-partial")) << name;
    }
  }
}

}  // namespace
}  // namespace quorvelin
