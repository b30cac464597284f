#pragma once

// The conversion run: one input converted into its output and backup file, as a request of plain
// values with an observer for what a window would show.

#include <cstdint>
#include <string_view>

#include "base/options.h"
#include "engine/convert.h"
#include "engine/run_request.h"

namespace quorvelin {

// One conversion run. run() does it, from the first look at the input to the files put in place
// or removed; the observer's answers at its ticks steer it, and the run closes its files itself.
class ConversionRun {
 public:
  ConversionRun(RunRequest request, RunObserver& observer);
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;
  ~ConversionRun();

  RunOutcome run();

  [[nodiscard]] const RunReport& report() const { return report_; }
  [[nodiscard]] const ConvertState& state() const { return state_; }
  // A signal to end the program that arrived while the files were held; 0 when none.
  [[nodiscard]] int end_request() const { return end_request_; }

 private:
  RunRequest request_;
  RunObserver& observer_;
  ConvertState state_;
  RunReport report_;
  int end_request_ = 0;
};

// Whether a file of this length brings up the big-file question with these options.
bool asks_big_file(const Options& options, std::uint64_t length);

// The status line after No at the big-file question.
inline constexpr std::string_view kDeclinedMessage =
    "Die Konvertierung wurde nicht gestartet; es wurde nichts geschrieben.";

}  // namespace quorvelin
