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
// A file named BACKUP is replaced (the window's runs give way to one with a numbered name); a
// BACKUP or OUTPUT that is the INPUT, or a BACKUP that is the OUTPUT, by any spelling, is refused
// before anything is touched.
// Exit status 0 for a finished run or one cut at the line limit; otherwise the status line of
// the run goes to stderr and the status is 1 (2 for a wrong command line).

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "engine/run.h"
#include "platform/file.h"
#include "platform/system.h"

namespace quorvelin {
namespace {

constexpr std::string_view kUsage =
    "usage: quorvelin-bench INPUT OUTPUT BACKUP [--no-lf-fix] [--fixed N] [--fm-cr] [--fm-wdh] "
    "[--max-lines M]\n";

// The request the command line asks for; the numbers are parsed here, where their text is read.
struct Arguments {
  RunRequest request;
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
    RunRequest& r = a.request;
    if (arg == "--no-lf-fix") {
      r.options.Zeilenvorschuebe = false;
    } else if (arg == "--fixed") {
      if (!value(r.reclen_text)) return false;
      r.options.FixeLaenge = true;
      r.options.Reclen = positive_whole_number(r.reclen_text);
    } else if (arg == "--fm-cr") {
      r.options.FileMakerCR = true;
    } else if (arg == "--fm-wdh") {
      r.options.FileMakerWdh = true;
    } else if (arg == "--max-lines") {
      if (!value(r.groesse_zeilen_text)) return false;
      r.options.Kuerzen = true;
      r.options.GroesseZeilen = positive_whole_number(r.groesse_zeilen_text);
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
  a.request.input = std::string(paths[0]);
  a.request.output = std::string(paths[1]);
  a.request.backup = std::string(paths[2]);
  // Nobody is there to answer the big-file question.
  a.request.ask_big_file = false;
  return true;
}

int run(const Arguments& a) {
  const RunRequest& r = a.request;
  if (platform::same_file(r.output, r.input) || platform::same_file(r.backup, r.input) ||
      platform::same_file(r.backup, r.output)) {
    std::cerr << "quorvelin-bench: OUTPUT and BACKUP must be files of their own, neither the "
                 "INPUT nor each other\n";
    return 2;
  }
  // The backup named here is the one to write: a run gives way to a backup of that name with a
  // numbered name, which timing runs one after another would pile up.
  if (auto error = platform::remove_file(a.request.backup)) {
    std::cerr << "quorvelin-bench: " << error->path << ": " << error->reason << "\n";
    return 1;
  }

  QuietObserver observer;
  ConversionRun conversion(a.request, observer);
  const auto start = std::chrono::steady_clock::now();
  const RunOutcome outcome = conversion.run();
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  // Without a window nobody can cancel: an abort is the cut at the line limit.
  if (!converted_completely(outcome)) {
    std::cerr << "quorvelin-bench: " << observer.last_message << "\n";
    return 1;
  }
  std::cout << observer.last_message << "\n";
  const RunReport& report = conversion.report();
  char seconds_text[32];
  std::snprintf(seconds_text, sizeof seconds_text, "%.3f", seconds.count());
  const char* encoding = report.encoding == Encoding::Utf8      ? "utf8"
                         : report.encoding == Encoding::Utf16Le ? "utf16le"
                         : report.encoding == Encoding::Utf16Be ? "utf16be"
                                                                : "bytes";
  std::cout << "ergaenzt=" << conversion.state().ergaenzt << " lines=" << report.lines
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
