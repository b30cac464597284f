// quorvelin-bench: runs one conversion headless, with the same run code as the window, and
// prints what it did. For benchmarks and for checking the converted bytes from scripts.
//
//   quorvelin-bench INPUT OUTPUT BACKUP [--no-lf-fix] [--fixed N] [--fm-cr] [--fm-wdh]
//                   [--max-lines M]
//
// The last line of its output reads
//   ergaenzt=<count> lines=<lines converted> bytes_in=<input length> encoding=<bytes|utf16le|
//   utf16be> seconds=<wall time>
// The encoding is decided from the input's first bytes, as by the window's run.
// A file named BACKUP is replaced (the window's runs give way to one with a numbered name).
// Exit status 0 for a finished run or one cut at the line limit; otherwise the status line of
// the run goes to stderr and the status is 1 (2 for a wrong command line).

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host.h"
#include "engine/run.h"
#include "engine/session.h"
#include "platform/file.h"
#include "platform/system.h"

namespace quorvelin {
namespace {

// A host without a window: it never asks (the big-file question is answered Yes), never paints
// and has no events to process; the clocks are the real ones.
class HeadlessHost final : public Host {
 public:
  void paint_status() override {}
  void paint_window() override {}
  void yield() override {}
  bool confirm_big_file() override { return true; }
  bool confirm_end_during_run() override { return true; }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  std::tm local_time() override { return platform::local_time_now(); }
  void focus(FocusTarget /*target*/) override {}
  void end_program(int /*exit_status*/) override {}
};

constexpr std::string_view kUsage =
    "usage: quorvelin-bench INPUT OUTPUT BACKUP [--no-lf-fix] [--fixed N] [--fm-cr] [--fm-wdh] "
    "[--max-lines M]\n";

struct Arguments {
  std::string input;
  std::string output;
  std::string backup;
  bool lf_fix = true;
  bool fixed = false;
  std::string reclen;
  bool fm_cr = false;
  bool fm_wdh = false;
  bool max_lines = false;
  std::string max_lines_text;
};

// False (after a message on stderr) when the command line does not fit the usage.
bool parse_arguments(const std::vector<std::string_view>& args, Arguments& a) {
  std::vector<std::string_view> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= args.size()) {
        std::cerr << "quorvelin-bench: " << arg << " needs a value\n";
        return false;
      }
      target = std::string(args[++i]);
      return true;
    };
    if (arg == "--no-lf-fix") {
      a.lf_fix = false;
    } else if (arg == "--fixed") {
      if (!value(a.reclen)) return false;
      a.fixed = true;
    } else if (arg == "--fm-cr") {
      a.fm_cr = true;
    } else if (arg == "--fm-wdh") {
      a.fm_wdh = true;
    } else if (arg == "--max-lines") {
      if (!value(a.max_lines_text)) return false;
      a.max_lines = true;
    } else if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      std::cerr << "quorvelin-bench: unknown option " << arg << "\n";
      return false;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 3) {
    std::cerr << "quorvelin-bench: INPUT, OUTPUT and BACKUP are needed\n";
    return false;
  }
  a.input = std::string(paths[0]);
  a.output = std::string(paths[1]);
  a.backup = std::string(paths[2]);
  return true;
}

// The window state a user would set up for these options.
void apply(const Arguments& a, Session& session) {
  WindowState& w = session.w;
  w.PfadInput = a.input;
  w.PfadOutput = a.output;
  w.Zeilenvorschuebe = a.lf_fix;
  w.FixeLaenge = a.fixed;
  w.Reclen_enabled = a.fixed;
  if (a.fixed) w.Reclen = a.reclen;
  w.FileMakerCR = a.fm_cr;
  w.FileMakerWdh = a.fm_wdh;
  w.Kuerzen = a.max_lines;
  w.GroesseZeilen_enabled = a.max_lines;
  if (a.max_lines) w.GroesseZeilen = a.max_lines_text;
}

int run(const Arguments& a) {
  Session session;
  session.locale = platform::system_locale_texts();
  apply(a, session);
  HeadlessHost host;

  RunReport report;
  RunExtras extras;
  extras.backup_path = a.backup;
  extras.report = &report;

  // The backup named here is the one to write: a run gives way to a backup of that name with a
  // numbered name, which timing runs one after another would pile up.
  if (auto error = platform::remove_file(a.backup)) {
    std::cerr << "quorvelin-bench: " << error->path << ": " << error->reason << "\n";
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  const RunOutcome outcome = run_conversion(session, host, RunPacing{}, extras);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  // Without a window nobody can cancel: an abort is the cut at the line limit.
  const bool ok = outcome == RunOutcome::Finished || outcome == RunOutcome::Cut;
  if (!ok) {
    std::cerr << "quorvelin-bench: " << session.w.Meldung << "\n";
    return 1;
  }
  std::cout << session.w.Meldung << "\n";
  char seconds_text[32];
  std::snprintf(seconds_text, sizeof seconds_text, "%.3f", seconds.count());
  const char* encoding = report.encoding == Encoding::Utf8      ? "utf8"
                         : report.encoding == Encoding::Utf16Le ? "utf16le"
                         : report.encoding == Encoding::Utf16Be ? "utf16be"
                                                                : "bytes";
  std::cout << "ergaenzt=" << session.conv.ergaenzt << " lines=" << report.lines
            << " bytes_in=" << report.input_bytes << " encoding=" << encoding
            << " seconds=" << seconds_text << std::endl;
  return 0;
}

}  // namespace
}  // namespace quorvelin

int main(int argc, char** argv) {
  quorvelin::platform::start_process();
  const std::vector<std::string> arg_texts =
      quorvelin::platform::command_line_arguments(argc, argv);
  const std::vector<std::string_view> args(arg_texts.begin(), arg_texts.end());
  quorvelin::Arguments a;
  if (!quorvelin::parse_arguments(args, a)) {
    std::cerr << quorvelin::kUsage;
    return 2;
  }
  return quorvelin::run(a);
}
