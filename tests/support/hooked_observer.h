#pragma once

#include <chrono>
#include <functional>

#include "engine/run.h"

namespace quorvelin::testing {

// An observer that keeps quiet as QuietObserver does and runs a hook at every tick of the run,
// where a window would process its events: the moment to change files or send signals.
class HookedObserver : public QuietObserver {
 public:
  void tick(Options& /*options*/) override {
    if (on_tick) on_tick();
  }

  std::function<void()> on_tick;
};

// Pacing that ticks after every line and reads small chunks, so that a hook runs early.
inline RunPacing every_line() {
  return RunPacing{std::chrono::nanoseconds(0), 0, 4096};
}

}  // namespace quorvelin::testing
