// Converts one file with the run of the window, on a host that never asks and never paints,
// and prints what a window would have shown:
//   measure-run INPUT OUTPUT BACKUP
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/host.h"
#include "engine/run.h"
#include "engine/session.h"

namespace {

class MeasuringHost final : public quorvelin::Host {
 public:
  explicit MeasuringHost(const quorvelin::Session& s) : s_(s) {}
  void paint_status() override {}
  void paint_window() override {}
  void yield() override {
    ++yields;
    if (s_.w.ProgressBar1 < last_progress) progress_went_back = true;
    last_progress = s_.w.ProgressBar1;
  }
  bool confirm_big_file() override { return true; }
  bool confirm_end_during_run() override { return false; }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  std::tm local_time() override { return std::tm{}; }
  void focus(quorvelin::FocusTarget /*target*/) override {}
  void end_program(int /*exit_status*/) override {}

  long yields = 0;
  float last_progress = 0.0F;
  bool progress_went_back = false;

 private:
  const quorvelin::Session& s_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT BACKUP\n", argv[0]);
    return 2;
  }
  quorvelin::Session s;
  MeasuringHost host(s);
  s.locale.thousands_sep = ".";
  s.w.PfadInput = argv[1];
  s.w.PfadOutput = argv[2];
  quorvelin::RunReport report;
  const auto t0 = std::chrono::steady_clock::now();
  const auto outcome = quorvelin::run_conversion(s, host, quorvelin::RunPacing{},
                                                 quorvelin::RunExtras{argv[3], &report});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
  std::printf("status: %s\n", s.w.Meldung.c_str());
  std::printf("LaengeInput: %s\nLaengeOutput: %s\nProgressBar1: %.4f\n", s.w.LaengeInput.c_str(),
              s.w.LaengeOutput.c_str(), static_cast<double>(s.w.ProgressBar1));
  std::printf("yields=%ld progress_went_back=%d\n", host.yields, host.progress_went_back ? 1 : 0);
  std::printf("ergaenzt=%llu lines=%llu bytes_in=%llu seconds=%.2f\n",
              static_cast<unsigned long long>(s.conv.ergaenzt),
              static_cast<unsigned long long>(report.lines),
              static_cast<unsigned long long>(report.input_bytes), took.count());
  return outcome == quorvelin::RunOutcome::Finished ? 0 : 1;
}
