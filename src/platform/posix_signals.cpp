#include <signal.h>

#include <array>
#include <csignal>
#include <cstdlib>

#include "platform/system.h"

namespace quorvelin::platform {

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_request = 0;
std::array<struct sigaction, kSignals.size()> g_previous{};

extern "C" void note_request(int signal) {
  g_request = signal;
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
    ::sigaction(kSignals[i], &action, &g_previous[i]);
  }
}

TerminationGuard::~TerminationGuard() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &g_previous[i], nullptr);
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
