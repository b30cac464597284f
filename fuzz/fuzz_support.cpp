/*
 * Gives the fuzzers one scratch folder per process, byte strings turned into escaped readable
 * text, and checks that print a broken expectation and abort. check_run writes an input into the
 * scratch folder, removes the previous backup, runs a ConversionRun with options copied from the
 * rules, and compares outcome, status message, output, backup, the untouched input, counts,
 * lengths and what the observer saw against testing::naive_run. The files in.txt, out.txt and
 * sicher.txt are reused by every call in a process, so calls must not overlap.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/texts.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace quorvelin::fuzzing {

namespace fs = std::filesystem;

namespace {

// Built only through scratch_dir; the folder name holds the process id, so two fuzzing processes
// never share files.
class ScratchDir {
 public:
  ScratchDir() {
    fs::path base = "/dev/shm";
    // An empty QUORVELIN_FUZZ_TMP counts as unset.
    if (const char* env = std::getenv("QUORVELIN_FUZZ_TMP"); env != nullptr && *env != '\0') {
      base = env;
    }
    std::error_code ec;
    // A base that is missing, not a folder or not checkable (ec set, result false) falls back to
    // the system's temporary folder.
    if (!fs::is_directory(base, ec)) base = fs::temp_directory_path();
    path_ = base / ("quorvelin-fuzz-" + std::to_string(::getpid()));
    // Without an error_code this throws when the folder cannot be made; a folder left by an
    // earlier process with the same id is reused as it is.
    fs::create_directories(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // Runs at normal exit only; std::abort runs no static destructors, so the files of a broken
  // expectation stay for inspection. Removal errors are ignored.
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

const fs::path& scratch_dir() {
  // A function-local static: made on the first call, with thread-safe initialisation, and
  // destroyed at normal exit.
  static const ScratchDir dir;
  return dir.path();
}

std::string printable(std::string_view bytes) {
  std::string out;
  // Example: a 1000-byte string shows its first 300 bytes, then "... (1000 bytes)".
  const std::size_t shown = std::min<std::size_t>(bytes.size(), 300);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped too, so every backslash in the result starts an escape: '\' becomes
    // \x5C and a line feed becomes \x0A.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      // The longest escape is four characters plus the terminating NUL, which fits the eight
      // bytes.
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  if (shown < bytes.size()) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

void fail(std::string_view what, std::string_view detail) {
  // %.*s with explicit lengths, because a string_view need not end in a NUL.
  std::fprintf(stderr, "\n*** broken expectation: %.*s\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  // The abort is what makes libFuzzer treat the input as a crash and keep it.
  std::abort();
}

void check_same_bytes(std::string_view what, std::string_view actual, std::string_view expected) {
  if (actual == expected) return;
  std::size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  // Up to 20 bytes of context before the difference: a difference at offset 50 is shown from 30,
  // one at offset 5 from 0.
  const std::size_t from = i > 20 ? i - 20 : 0;
  fail(what, "first difference at offset " + std::to_string(i) + " (sizes " +
                 std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
                 ")\n  actual:   " + printable(actual.substr(std::min(from, actual.size()))) +
                 "\n  expected: " + printable(expected.substr(std::min(from, expected.size()))));
}

namespace {

// What a window would show of a run: the last status line, the input's length, the progress.
class RecordingObserver final : public QuietObserver {
 public:
  void input_length(std::uint64_t bytes) override { input_bytes = bytes; }
  void running(bool running) override {
    // started stays true once any running(true) has come; is_running keeps the latest value, so
    // both together prove the run began and ended idle.
    started = started || running;
    is_running = running;
  }
  // Only the latest report is kept, which is what the end-of-run checks compare.
  void progress(double now, std::uint64_t bytes, const ConvertState& /*state*/) override {
    percent = now;
    output_bytes = bytes;
  }

  std::uint64_t input_bytes = 0;
  std::uint64_t output_bytes = 0;
  double percent = 0.0;
  bool started = false;
  bool is_running = false;
};

}  // namespace

std::uint64_t check_run(std::string_view input, const ConvertRules& options,
                        const RunPacing& pacing, std::uint64_t max_lines) {
  const fs::path& dir = scratch_dir();
  const std::string in_path = (dir / "in.txt").string();
  const std::string out_path = (dir / "out.txt").string();
  const std::string backup_path = (dir / "sicher.txt").string();
  testing::write_file(in_path, input);
  // A run never replaces an existing backup (it takes the next free name): the previous
  // round's backup goes first.
  std::error_code ignored;
  // The error is ignored, as on the first round no backup exists yet.
  fs::remove(backup_path, ignored);

  RunRequest request;
  request.input = in_path;
  request.output = out_path;
  request.backup = backup_path;
  // Every fuzzed run has the big-file warning switched off.
  request.options.Warnbigfile = false;
  request.options.Zeilenvorschuebe = options.Zeilenvorschuebe;
  // reclen 0 means no fixed length; Reclen still gets 128 then, so the request always holds a
  // positive record length.
  request.options.FixeLaenge = options.reclen != 0;
  request.options.Reclen = options.reclen == 0 ? 128 : options.reclen;
  request.options.FileMakerCR = options.FileMakerCR;
  request.options.FileMakerWdh = options.FileMakerWdh;
  // max_lines 0 leaves Kuerzen off and GroesseZeilen at 0.
  request.options.Kuerzen = max_lines != 0;
  request.options.GroesseZeilen = max_lines;
  request.pacing = pacing;

  RecordingObserver observer;
  ConversionRun conversion(request, observer);
  const RunOutcome outcome = conversion.run();
  const RunReport& report = conversion.report();
  const std::string& message = observer.last_message;
  const testing::NaiveRun expected = testing::naive_run(input, options, max_lines);
  const std::string counted = count_text(expected.state.ergaenzt) + " <CR> ergänzt";

  // The reference run decides which outcome and which final message are expected.
  if (expected.cut) {
    check(outcome == RunOutcome::Cut, "the run is cut at the line limit", message);
    check(message ==
              "Fertig! " + counted + "; nach " + std::to_string(max_lines) + " Zeilen gekürzt.",
          "message of the cut", message);
  } else {
    check(outcome == RunOutcome::Finished, "the run finishes", message);
    check(message == "Fertig! " + counted + ".", "final message", message);
  }
  const std::string output = testing::read_file(out_path);
  check_same_bytes("output file", output, expected.output);
  // The backup must take exactly the given name, which holds only because the previous one was
  // removed above.
  check(report.backup_path == backup_path, "the backup takes the name given", report.backup_path);
  check_same_bytes("backup file", testing::read_file(backup_path), expected.output);
  check_same_bytes("input file unchanged", testing::read_file(in_path), input);
  check(!fs::exists(out_path + ".quorvelin-partial") &&
            !fs::exists(backup_path + ".quorvelin-partial"),
        "no temporary file stays");
  const std::uint64_t ergaenzt = conversion.state().ergaenzt;
  check(ergaenzt == expected.state.ergaenzt, "ergaenzt",
        std::to_string(ergaenzt) + " vs " + std::to_string(expected.state.ergaenzt));
  check(report.lines == expected.lines, "lines converted",
        std::to_string(report.lines) + " vs " + std::to_string(expected.lines));
  check(report.input_bytes == input.size(), "input length");
  check(report.encoding == expected.encoding, "encoding");
  check(observer.started && !observer.is_running, "idle after the run");
  check(observer.input_bytes == input.size(), "input length shown",
        std::to_string(observer.input_bytes));
  // On empty input no progress is reported, so percent and output_bytes keep their start values of
  // 0.
  if (!input.empty()) {
    check(observer.percent == 100.0, "progress at the end", std::to_string(observer.percent));
    check(observer.output_bytes == output.size(), "output length shown",
          std::to_string(observer.output_bytes));
  } else {
    check(observer.percent == 0.0 && observer.output_bytes == 0, "empty input shows no progress");
  }
  // Equal to report.lines, as checked above.
  return expected.lines;
}

}  // namespace quorvelin::fuzzing
