#include <signal.h>

#include <array>
#include <csignal>
#include <cstdlib>

#include "platform/system.h"

namespace quorvelin::platform {

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
// Signals a failed write brings: a file over the size limit (ulimit -f), a pipe nobody reads.
// Ignored during a run, the write fails with EFBIG or EPIPE instead, which the run reports.
constexpr std::array<int, 2> kWriteSignals{SIGXFSZ, SIGPIPE};

volatile std::sig_atomic_t g_request = 0;
std::array<struct sigaction, kSignals.size()> g_previous{};
std::array<bool, kSignals.size()> g_noted{};
std::array<struct sigaction, kWriteSignals.size()> g_previous_write{};

extern "C" void note_request(int signal) {
  g_request = signal;
}

bool ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

TerminationGuard::TerminationGuard() {
  g_request = 0;
  struct sigaction action {};
  action.sa_handler = note_request;
  sigemptyset(&action.sa_mask);
  // Calls under way go on; the run notices the request at its next look at the window.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    // A signal the caller ignores (nohup, a script's trap '' HUP) stays ignored.
    ::sigaction(kSignals[i], nullptr, &g_previous[i]);
    g_noted[i] = !ignored(g_previous[i]);
    if (g_noted[i]) ::sigaction(kSignals[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < kWriteSignals.size(); ++i) {
    ::sigaction(kWriteSignals[i], &ignore, &g_previous_write[i]);
  }
}

TerminationGuard::~TerminationGuard() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (g_noted[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  for (std::size_t i = 0; i < kWriteSignals.size(); ++i) {
    ::sigaction(kWriteSignals[i], &g_previous_write[i], nullptr);
  }
}

int termination_request() {
  return g_request;
}

int session_end_request() {
  return SIGTERM;
}

void end_by_request(int request) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(request, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, request);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(request);
  std::_Exit(128 + request);
}

}  // namespace quorvelin::platform
