// The program killed at any moment of a run: the input stays as it was, and an earlier output
// and backup are either exactly as they were or the complete new ones. A child process runs the
// conversion of a few MiB and is killed at random points (SIGKILL; TerminateProcess on Windows,
// where the child is this test program started again with the files to convert).
#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "engine/run.h"
#include "engine/session.h"
#include "platform/path.h"
#include "platform/system.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::read_file;
using testing::TempDir;

// The child's work: converts input into out.txt and the backup in the folder, yielding after
// every line. 0 when the run finished.
int convert_in_child(const std::string& folder, const std::string& input) {
  Session s;
  testing::FakeHost host;
  s.w.PfadInput = input;
  s.w.PfadOutput = platform::join_path(folder, "out.txt");
  s.w.Warnbigfile = false;
  s.w.FixeLaenge = true;
  s.w.Reclen = "7";
  s.w.FileMakerWdh = true;
  const RunOutcome outcome =
      run_conversion(s, host, RunPacing{std::chrono::nanoseconds(0), 0, 4096},
                     RunExtras{platform::join_path(folder, "sicher.txt"), nullptr});
  return outcome == RunOutcome::Finished ? 0 : 1;
}

#ifdef _WIN32
constexpr std::string_view kChildFlag = "--quorvelin-kill-test-child";

// Started with the child flag, the test program is the child: it converts and ends before any
// test runs.
const bool kIsChild = [] {
  const auto args = platform::command_line_arguments(0, nullptr);
  if (args.size() == 3 && args[0] == kChildFlag)
    ExitProcess(convert_in_child(args[1], args[2]) == 0 ? 0 : 1);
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

// True when the child ended by itself with status 0.
bool wait_for(Child child) {
  if (child == nullptr) return false;
  WaitForSingleObject(child, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(child, &code);
  CloseHandle(child);
  return code == 0;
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

// True when the child ended by itself with status 0.
bool wait_for(Child child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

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
  const bool finished = wait_for(start_run(dir, input));
  const auto whole = Clock::now() - t0;
  ASSERT_TRUE(finished);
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
    const Child child = start_run(dir, input);
    std::this_thread::sleep_for(at);
    kill_child(child);
    wait_for(child);
    ASSERT_EQ(read_file(input), bytes) << "the input changed";
    const std::string out_now = read_file(output);
    const std::string backup_now = read_file(backup);
    EXPECT_TRUE(out_now == earlier_output || out_now == converted)
        << "output of " << out_now.size() << " bytes is neither the earlier nor the new one";
    EXPECT_TRUE(backup_now == earlier_backup || backup_now == converted)
        << "backup of " << backup_now.size() << " bytes is neither the earlier nor the new one";
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = platform::utf8_from_path(entry.path().filename());
      EXPECT_TRUE(name == "liste.txt" || name == "out.txt" || name == "sicher.txt" ||
                  name == "out.txt.quorvelin-partial" || name == "sicher.txt.quorvelin-partial")
          << name;
    }
  }

  // The next run to the same names clears what a killed one left.
  ASSERT_TRUE(wait_for(start_run(dir, input)));
  EXPECT_EQ(read_file(output), converted);
  EXPECT_EQ(read_file(backup), converted);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 3);
}

}  // namespace
}  // namespace quorvelin
