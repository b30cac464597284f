#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/run_files.h"
#include "engine/session.h"
#include "engine/texts.h"
#include "support/fake_host.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace quorvelin::fuzzing {

namespace fs = std::filesystem;

namespace {

class ScratchDir {
 public:
  ScratchDir() {
    fs::path base = "/dev/shm";
    if (const char* env = std::getenv("QUORVELIN_FUZZ_TMP"); env != nullptr && *env != '\0') {
      base = env;
    }
    std::error_code ec;
    if (!fs::is_directory(base, ec)) base = fs::temp_directory_path();
    path_ = base / ("quorvelin-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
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
  static const ScratchDir dir;
  return dir.path();
}

std::string printable(std::string_view bytes) {
  std::string out;
  const std::size_t shown = std::min<std::size_t>(bytes.size(), 300);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  if (shown < bytes.size()) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

void fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n*** broken expectation: %.*s\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void check_same_bytes(std::string_view what, std::string_view actual, std::string_view expected) {
  if (actual == expected) return;
  std::size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  const std::size_t from = i > 20 ? i - 20 : 0;
  fail(what, "first difference at offset " + std::to_string(i) + " (sizes " +
                 std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
                 ")\n  actual:   " + printable(actual.substr(std::min(from, actual.size()))) +
                 "\n  expected: " + printable(expected.substr(std::min(from, expected.size()))));
}

std::uint64_t check_run(std::string_view input, const ConvertOptions& options,
                        const RunPacing& pacing, std::uint64_t max_lines) {
  const fs::path& dir = scratch_dir();
  const std::string in_path = (dir / "in.txt").string();
  const std::string out_path = (dir / "out.txt").string();
  const std::string backup_path = (dir / "sicher.txt").string();
  testing::write_file(in_path, input);
  // A run never replaces an existing backup (it takes the next free name): the previous
  // round's backup goes first.
  std::error_code ignored;
  fs::remove(backup_path, ignored);

  Session s;
  testing::FakeHost host;
  s.locale.thousands_sep = ".";
  s.w.PfadInput = in_path;
  s.w.PfadOutput = out_path;
  s.w.Warnbigfile = false;
  s.w.Zeilenvorschuebe = options.Zeilenvorschuebe;
  s.w.FixeLaenge = options.reclen != 0;
  s.w.Reclen = std::to_string(options.reclen == 0 ? 128 : options.reclen);
  s.w.FileMakerCR = options.FileMakerCR;
  s.w.FileMakerWdh = options.FileMakerWdh;
  s.w.Kuerzen = max_lines != 0;
  s.w.GroesseZeilen = std::to_string(max_lines);
  // A value left from an earlier conversion must not leak into the run.
  s.conv.letztes = kCR;
  s.conv.ergaenzt = 99;

  RunReport report;
  const RunOutcome outcome = run_conversion(s, host, pacing, RunExtras{backup_path, &report});
  const testing::NaiveRun expected = testing::naive_run(input, options, max_lines);
  const std::string counted = count_text(expected.state.ergaenzt) + " <CR> ergänzt";

  if (expected.cut) {
    check(outcome == RunOutcome::Cut, "the run is cut at the line limit", s.w.Meldung);
    check(s.w.Meldung ==
              "Fertig! " + counted + "; nach " + std::to_string(max_lines) + " Zeilen gekürzt.",
          "message of the cut", s.w.Meldung);
  } else {
    check(outcome == RunOutcome::Finished, "the run finishes", s.w.Meldung);
    check(s.w.Meldung == "Fertig! " + counted + ".", "final message", s.w.Meldung);
  }
  const std::string output = testing::read_file(out_path);
  check_same_bytes("output file", output, expected.output);
  check(report.backup_path == backup_path, "the backup takes the name given", report.backup_path);
  check_same_bytes("backup file", testing::read_file(backup_path), expected.output);
  check_same_bytes("input file unchanged", testing::read_file(in_path), input);
  check(!fs::exists(out_path + ".quorvelin-partial") &&
            !fs::exists(backup_path + ".quorvelin-partial"),
        "no temporary file stays");
  check(s.conv.ergaenzt == expected.state.ergaenzt, "ergaenzt",
        std::to_string(s.conv.ergaenzt) + " vs " + std::to_string(expected.state.ergaenzt));
  check(report.lines == expected.lines, "lines converted",
        std::to_string(report.lines) + " vs " + std::to_string(expected.lines));
  check(report.input_bytes == input.size(), "input length");
  check(report.encoding == expected.encoding, "encoding");
  check(s.w.Ende_caption == "Ende" && s.w.Start_enabled && !s.run_files && !s.abbruch,
        "idle after the run");
  check(s.w.LaengeInput == length_text(input.size()), "LaengeInput", s.w.LaengeInput);
  if (!input.empty()) {
    check(s.w.ProgressBar1 == 100.0F, "progress at the end", std::to_string(s.w.ProgressBar1));
    check(s.w.LaengeOutput == length_text(output.size()), "LaengeOutput", s.w.LaengeOutput);
  } else {
    check(s.w.ProgressBar1 == 0.0F && s.w.LaengeOutput.empty(), "empty input shows no progress");
  }
  return expected.lines;
}

}  // namespace quorvelin::fuzzing
