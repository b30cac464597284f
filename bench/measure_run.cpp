// Converts one file with the run of the window and prints what a window would have shown:
//   measure-run INPUT OUTPUT BACKUP
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/run.h"
#include "engine/texts.h"

namespace {

// Keeps what a window would show, and checks that the progress never goes back.
class MeasuringObserver final : public quorvelin::QuietObserver {
 public:
  // Stores the input length in the text form that length_text gives for the window's length field;
  // a later call replaces it.
  void input_length(std::uint64_t bytes) override { input = quorvelin::length_text(bytes); }
  void progress(double percent, std::uint64_t output_bytes,
                const quorvelin::ConvertState& /*state*/) override {
    // Once set, the flag is never cleared, so a single step back anywhere in the run shows in the
    // final output.
    if (percent < last_progress) progress_went_back = true;
    last_progress = percent;
    output = quorvelin::length_text(output_bytes);
  }
  // Counts every tick; the returned TickAnswer is value-initialised, and this observer sets none
  // of its fields.
  quorvelin::TickAnswer tick() override {
    ++ticks;
    return {};
  }

  std::string input;
  std::string output;
  long ticks = 0;
  // Starting at 0.0 means a first report of any non-negative percentage never counts as going
  // back.
  double last_progress = 0.0;
  bool progress_went_back = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT BACKUP\n", argv[0]);
    return 2;
  }
  // Only the three paths are set; every other field of the request keeps the default that
  // RunRequest gives it.
  quorvelin::RunRequest request;
  request.input = argv[1];
  request.output = argv[2];
  request.backup = argv[3];
  MeasuringObserver observer;
  quorvelin::ConversionRun conversion(request, observer);
  const auto t0 = std::chrono::steady_clock::now();
  const auto outcome = conversion.run();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
  const quorvelin::RunReport& report = conversion.report();
  std::printf("status: %s\n", observer.last_message.c_str());
  std::printf("LaengeInput: %s\nLaengeOutput: %s\nProgressBar1: %.4f\n", observer.input.c_str(),
              observer.output.c_str(), observer.last_progress);
  std::printf("ticks=%ld progress_went_back=%d\n", observer.ticks,
              observer.progress_went_back ? 1 : 0);
  // The casts make each value match %llu, whatever the width of the fields.
  std::printf("ergaenzt=%llu lines=%llu bytes_in=%llu seconds=%.2f\n",
              static_cast<unsigned long long>(conversion.state().ergaenzt),
              static_cast<unsigned long long>(report.lines),
              static_cast<unsigned long long>(report.input_bytes), took.count());
  // Only Finished gives 0. A run cut at the line limit also gives 1, unlike the bench driver,
  // which treats such a run as success.
  return outcome == quorvelin::RunOutcome::Finished ? 0 : 1;
}
