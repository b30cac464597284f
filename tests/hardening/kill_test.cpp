// The program killed at any moment of a run: the input stays as it was. A child process runs
// the conversion of a few MiB and is killed at random points (SIGKILL; TerminateProcess on
// Windows, where the child is this test program started again with the files to convert).
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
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
  const bool finished = wait_for(start_run(dir, input));
  const auto whole = Clock::now() - t0;
  ASSERT_TRUE(finished);
  ASSERT_EQ(read_file(dir.file("out.txt")), read_file(dir.file("sicher.txt")));

  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
  for (int i = 0; i < 5; ++i) {
    const auto at = std::chrono::microseconds(rng() % static_cast<std::uint64_t>(span + 1));
    SCOPED_TRACE("killed after " + std::to_string(at.count()) + " us of " + std::to_string(span));
    const Child child = start_run(dir, input);
    std::this_thread::sleep_for(at);
    kill_child(child);
    wait_for(child);
    ASSERT_EQ(read_file(input), bytes) << "the input changed";
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "liste.txt" || name == "out.txt" || name == "sicher.txt") << name;
    }
  }
}

}  // namespace
}  // namespace quorvelin
