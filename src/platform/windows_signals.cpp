#include "platform/windows_api.h"

#include <atomic>
#include <cstdlib>

#include "platform/system.h"

namespace quorvelin::platform {

namespace {

// The status of a process ended by Ctrl+C (STATUS_CONTROL_C_EXIT).
constexpr UINT kControlCExit = 0xC000013AU;
// How long the console may wait for the program to clear up after closing, logging off or
// shutting down; the system ends the process a few seconds after the handler returns anyway.
constexpr DWORD kClearUpWait = 4000;

std::atomic<int> g_request{0};
HANDLE g_cleared = nullptr;

// Runs on a thread of its own that the system starts for the console event.
BOOL WINAPI note_request(DWORD event) {
  g_request = static_cast<int>(event) + 1;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The process ends when this returns: the program gets the time to remove its files.
    if (g_cleared != nullptr) WaitForSingleObject(g_cleared, kClearUpWait);
  }
  return TRUE;
}

}  // namespace

TerminationGuard::TerminationGuard() {
  g_request = 0;
  if (g_cleared == nullptr) g_cleared = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_cleared != nullptr) ResetEvent(g_cleared);
  SetConsoleCtrlHandler(note_request, TRUE);
}

TerminationGuard::~TerminationGuard() {
  SetConsoleCtrlHandler(note_request, FALSE);
  if (g_cleared != nullptr) SetEvent(g_cleared);
}

int termination_request() {
  return g_request;
}

int session_end_request() {
  return static_cast<int>(CTRL_LOGOFF_EVENT) + 1;
}

void end_by_request(int /*request*/) {
  if (g_cleared != nullptr) SetEvent(g_cleared);
  ExitProcess(kControlCExit);
}

}  // namespace quorvelin::platform
