#include "engine/run.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/convert.h"
#include "engine/host.h"
#include "engine/run_files.h"
#include "engine/session.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/file.h"

namespace quorvelin {

std::optional<FileError> RunFiles::close_all() {
  input.close();
  auto out_error = output.close();
  auto backup_error = backup.close();
  return out_error ? out_error : backup_error;
}

void RunFiles::remove_created() {
  if (output_created) (void)platform::remove_file(output.path());
  if (backup_created) (void)platform::remove_file(backup.path());
  output_created = false;
  backup_created = false;
}

namespace {

// The buttons while a run is in progress or idle. Ende stays the default button once a run began.
void show_run_state(Session& session, Host& host, bool running) {
  WindowState& w = session.w;
  w.Start_enabled = !running;
  w.Inputfile_enabled = !running;
  w.Outputfile_enabled = !running;
  w.Ende_caption = running ? kEndeRunning : kEndeIdle;
  if (running) w.Ende_default = true;
  host.paint_window();
}

}  // namespace

void lauf(Session& session, Host& host) {
  show_run_state(session, host, true);
}

void fertig(Session& session, Host& host) {
  show_run_state(session, host, false);
}

namespace {

constexpr std::uint64_t kBigFile = 10000;
constexpr double kBigFileLineLimit = 100.0;
// What a line costs the pacing budget beyond its bytes.
constexpr std::int64_t kLineCost = 32;

std::string in_quotes(std::string_view path) {
  return "'" + std::string(path) + "'";
}

std::string read_failure(const FileError& e) {
  return "Fehler: Die Eingabedatei " + in_quotes(e.path) +
         " kann nicht gelesen werden: " + e.reason;
}

std::string write_failure(const FileError& e) {
  return "Fehler: Die Datei " + in_quotes(e.path) + " kann nicht geschrieben werden: " + e.reason;
}

// Ends a run that failed: the run's files are closed and the ones it created removed, the status
// line names the file and the reason, and the window is idle again.
RunOutcome fail(Session& session, Host& host, std::unique_ptr<RunFiles> files, std::string message,
                bool running) {
  if (!files) files = std::move(session.run_files);
  if (files) {
    (void)files->close_all();
    files->remove_created();
  }
  session.abbruch = false;
  session.w.Meldung = std::move(message);
  host.paint_status();
  if (running) fertig(session, host);
  return RunOutcome::Failed;
}

RunOutcome refuse(Session& session, Host& host, std::string message) {
  session.w.Meldung = std::move(message);
  host.paint_status();
  return RunOutcome::Refused;
}

// An existing path that is not a regular file (a folder, a device, a pipe).
bool names_non_regular(const std::string& p) {
  const platform::FileKind kind = platform::status(p).kind;
  return kind != platform::FileKind::Missing && kind != platform::FileKind::Regular &&
         kind != platform::FileKind::Unknown;
}

std::optional<std::string> refusal(const Session& session, const std::string& backup) {
  const WindowState& w = session.w;
  if (w.FixeLaenge && record_length(w.Reclen) == 0) {
    return "Die Datensatzlänge '" + w.Reclen + "' ist keine positive ganze Zahl.";
  }
  if (platform::same_file(w.PfadOutput, w.PfadInput)) {
    return "Die Ausgabedatei " + in_quotes(w.PfadOutput) + " ist die Eingabedatei.";
  }
  if (platform::same_file(backup, w.PfadInput) || platform::same_file(backup, w.PfadOutput)) {
    return "Die Sicherungsdatei " + in_quotes(backup) + " ist die Eingabe- oder Ausgabedatei.";
  }
  if (names_non_regular(w.PfadOutput)) {
    return "Die Ausgabedatei " + in_quotes(w.PfadOutput) + " ist keine normale Datei.";
  }
  if (names_non_regular(backup)) {
    return "Die Sicherungsdatei " + in_quotes(backup) + " ist keine normale Datei.";
  }
  return std::nullopt;
}

// Deletes an existing file of that name, then creates it.
std::optional<FileError> recreate(OutputFile& file, const std::string& path) {
  if (auto err = platform::remove_file(path)) return err;
  return file.create(path);
}

// Sends every block to the output file, then to the backup file. After the first failure it
// keeps the error and writes nothing more.
class TwinSink final : public ByteSink {
 public:
  explicit TwinSink(RunFiles& files) : files_(files) {}
  void write(const char* data, std::size_t size) override {
    if (error) return;
    error = files_.output.write(data, size);
    if (!error) error = files_.backup.write(data, size);
  }
  std::optional<FileError> error;

 private:
  RunFiles& files_;
};

// The loop of a run over the input's lines, from lauf to its end.
class Runner {
 public:
  Runner(Session& session, Host& host, const RunPacing& pacing, std::uint64_t length)
      : s_(session),
        host_(host),
        pacing_(pacing),
        length_(length),
        in_(std::max<std::size_t>(pacing.chunk_size, 1)),
        out_storage_(std::max<std::size_t>(pacing.chunk_size, std::size_t{64} * 1024)),
        sink_(*session.run_files),
        out_(sink_, out_storage_.data(), out_storage_.size()),
        converter_(session.conv) {
    refresh_options();
    last_tick_ = host_.now();
  }

  RunOutcome run();
  [[nodiscard]] std::uint64_t lines() const { return lines_; }

 private:
  enum class Step { Go, Stop };

  bool at_line_start();
  bool refill();
  bool fast_block();
  Step convert_line();
  Step after_line(std::uint64_t line_length);
  bool due();
  Step tick(std::uint64_t b);
  void refresh_options();
  void show_progress(std::uint64_t b);

  Session& s_;
  Host& host_;
  const RunPacing& pacing_;
  const std::uint64_t length_;  // L

  std::vector<char> in_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool skip_lf_ = false;  // the last line ended with CR; an LF right after it belongs to it

  std::vector<char> out_storage_;
  TwinSink sink_;
  OutBuffer out_;
  PieceConverter converter_;

  ConvertOptions options_;
  bool cut_ = false;  // Kuerzen
  double max_lines_ = 0.0;

  std::uint64_t lines_ = 0;  // N
  std::uint64_t bytes_ = 0;  // B
  std::uint64_t shown_ergaenzt_ = 0;
  std::int64_t budget_ = 0;
  std::int64_t slow_bytes_ = 0;  // bytes to convert line by line before trying a block again
  std::chrono::steady_clock::time_point last_tick_;
  RunOutcome outcome_ = RunOutcome::Finished;
  std::optional<FileError> read_error_;
};

void Runner::refresh_options() {
  const ConvertOptions previous = options_;
  options_ = options_from(s_);
  // An invalid record length typed during the run keeps the last valid one.
  if (s_.w.FixeLaenge && options_.reclen == 0) options_.reclen = previous.reclen;
  cut_ = s_.w.Kuerzen;
  max_lines_ = numeric_value(s_.w.GroesseZeilen);
}

bool Runner::refill() {
  if (eof_) return false;
  std::size_t got = 0;
  if (auto err = s_.run_files->input.read(in_.data(), in_.size(), got)) {
    read_error_ = std::move(err);
    eof_ = true;
    return false;
  }
  pos_ = 0;
  end_ = got;
  if (got == 0) eof_ = true;
  return got != 0;
}

// Moves past the LF that completes a CR LF line end; true when another line follows.
bool Runner::at_line_start() {
  if (pos_ == end_ && !refill()) return false;
  if (skip_lf_) {
    skip_lf_ = false;
    if (in_[pos_] == kLF) {
      ++pos_;
      if (pos_ == end_ && !refill()) return false;
    }
  }
  return true;
}

// Lines ended by CR LF that hold no bare CR or LF come out exactly as they went in. Such a block
// of whole lines is copied at once, when no rule but the missing CR is on and the line limit
// lies beyond it.
bool Runner::fast_block() {
  if (options_.reclen != 0 || options_.FileMakerCR || options_.FileMakerWdh) return false;
  // After a block that did not qualify, its bytes go the slow way before the next attempt, so
  // that no byte is examined here more than once.
  if (slow_bytes_ > 0 || budget_ <= 0) return false;
  const char* a = in_.data() + pos_;
  // The block ends where the window is due for its next look at the run.
  const std::string_view rest(a, std::min(end_ - pos_, static_cast<std::size_t>(budget_)));
  slow_bytes_ = static_cast<std::int64_t>(rest.size());
  const std::size_t last_lf = rest.rfind(kLF);
  if (last_lf == std::string_view::npos || last_lf < 1 || a[0] == kLF) return false;
  const std::size_t n = last_lf + 1;
  // Every CR must be followed by an LF and every LF preceded by a CR. Counted in rounds of 255
  // with byte-wide counters, so that the compiler can use vector instructions.
  const auto* u = reinterpret_cast<const unsigned char*>(a);
  unsigned char bad = 0;
  std::uint64_t crs = 0;
  for (std::size_t i = 0; i + 1 < n;) {
    const std::size_t stop = std::min(n - 1, i + 255);
    unsigned char count = 0;
    for (; i < stop; ++i) {
      const auto is_cr = static_cast<unsigned char>(u[i] == kCR);
      const auto is_lf = static_cast<unsigned char>(u[i + 1] == kLF);
      bad = static_cast<unsigned char>(bad | (is_cr ^ is_lf));
      count = static_cast<unsigned char>(count + is_cr);
    }
    crs += count;
  }
  if (bad != 0) return false;
  if (cut_ && static_cast<double>(lines_ + crs) > max_lines_) return false;
  slow_bytes_ = 0;

  out_.put(a, n);
  for (std::size_t i = n - 2; i-- > 0;) {
    if (a[i] != kCR && a[i] != kLF) {
      s_.conv.letztes = static_cast<unsigned char>(a[i]);
      break;
    }
  }
  pos_ += n;
  lines_ += crs;
  bytes_ += n;
  budget_ -= static_cast<std::int64_t>(n);
  return true;
}

bool Runner::due() {
  if (budget_ > 0) return false;
  budget_ = static_cast<std::int64_t>(pacing_.bytes_between_checks);
  return host_.now() - last_tick_ >= pacing_.interval;
}

void Runner::show_progress(std::uint64_t b) {
  WindowState& w = s_.w;
  const std::uint64_t ergaenzt = s_.conv.ergaenzt;
  if (ergaenzt != shown_ergaenzt_) {
    shown_ergaenzt_ = ergaenzt;
    w.Meldung = working_message(ergaenzt);
    host_.paint_status();
  }
  double p = length_ == 0 ? 100.0 : static_cast<double>(b) * (100.0 / static_cast<double>(length_));
  w.ProgressBar1 = static_cast<float>(std::min(p, 100.0));
  w.LaengeOutput = length_text(b + ergaenzt, s_.locale);
}

// Shows the progress, lets the window handle its events and reacts to what they did.
Runner::Step Runner::tick(std::uint64_t b) {
  show_progress(b);
  out_.flush();
  if (sink_.error) {
    outcome_ = fail(s_, host_, nullptr, write_failure(*sink_.error), true);
    return Step::Stop;
  }
  host_.yield();
  last_tick_ = host_.now();
  if (!s_.run_files) {
    // The program is ending, or the timer has completed a cancel: the files are closed.
    outcome_ = s_.ending ? RunOutcome::Ended : RunOutcome::Aborted;
    return Step::Stop;
  }
  if (s_.abbruch) {
    outcome_ = abort_handling(s_, host_);
    return Step::Stop;
  }
  refresh_options();
  return Step::Go;
}

Runner::Step Runner::convert_line() {
  converter_.begin(options_);
  std::uint64_t line_length = 0;
  for (;;) {
    const char* start = in_.data() + pos_;
    const auto available = end_ - pos_;
    const void* cr = std::memchr(start, kCR, available);
    const std::size_t take =
        cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : available;
    converter_.feed({start, take}, out_);
    line_length += take;
    pos_ += take;
    if (cr != nullptr) {
      ++pos_;
      skip_lf_ = true;
      break;
    }
    budget_ -= static_cast<std::int64_t>(take);
    if (!refill()) break;  // the end of the file ends the line
    // A long line: the window stays responsive inside it as well.
    if (due() && tick(bytes_ + line_length) == Step::Stop) return Step::Stop;
  }
  return after_line(line_length);
}

Runner::Step Runner::after_line(std::uint64_t line_length) {
  out_.put_crlf();
  ++lines_;
  bytes_ += line_length + 2;
  slow_bytes_ -= static_cast<std::int64_t>(line_length) + 1;
  budget_ -= static_cast<std::int64_t>(line_length) + kLineCost;
  if (cut_ && static_cast<double>(lines_) > max_lines_) {
    s_.abbruch = true;
    bytes_ = length_;
    return tick(bytes_);
  }
  if (due()) return tick(bytes_);
  return Step::Go;
}

RunOutcome Runner::run() {
  while (at_line_start()) {
    if (fast_block()) {
      if (due() && tick(bytes_) == Step::Stop) return outcome_;
      continue;
    }
    if (convert_line() == Step::Stop) return outcome_;
    if (read_error_) break;
  }
  if (read_error_) return fail(s_, host_, nullptr, read_failure(*read_error_), true);
  // After the last line the window sees the final figures and may still cancel; the tick also
  // hands the last bytes to the files. Without any line nothing was written.
  if (lines_ != 0 && tick(bytes_) == Step::Stop) return outcome_;

  auto files = std::move(s_.run_files);
  if (auto err = files->close_all()) {
    return fail(s_, host_, std::move(files), write_failure(*err), true);
  }
  fertig(s_, host_);
  s_.w.Meldung = "Fertig! " + count_text(s_.conv.ergaenzt) + " <CR> ergänzt.";
  host_.paint_status();
  return RunOutcome::Finished;
}

}  // namespace

RunOutcome abort_handling(Session& session, Host& host) {
  if (!session.run_files) return RunOutcome::Aborted;
  auto files = std::move(session.run_files);
  const auto close_error = files->close_all();
  WindowState& w = session.w;
  if (!w.Kuerzen) {
    files->remove_created();
  } else if (close_error) {
    // Kept files must be complete up to the point of the cancel.
    return fail(session, host, std::move(files), write_failure(*close_error), true);
  }
  w.Meldung = count_text(session.conv.ergaenzt) + " <CR> ergänzt";
  w.Meldung += "; Ausführung wurde abgebrochen!";
  host.paint_status();
  session.abbruch = false;
  fertig(session, host);
  return RunOutcome::Aborted;
}

RunOutcome run_conversion(Session& session, Host& host, const RunPacing& pacing,
                          const RunExtras& extras) {
  WindowState& w = session.w;
  if (w.PfadInput.empty() && w.PfadOutput.empty()) {
    w.Meldung = "Es wurden keine Dateien gewählt!";
    host.paint_status();
    return RunOutcome::NoFiles;
  }
  w.Meldung = "Eingabedatei: " + in_quotes(w.PfadInput);
  host.paint_status();
  if (w.PfadOutput.empty()) w.PfadOutput = default_output_name(w.PfadInput);

  auto files = std::make_unique<RunFiles>();
  if (auto err = files->input.open(w.PfadInput)) {
    return fail(session, host, std::move(files), read_failure(*err), false);
  }
  std::string backup = extras.backup_path;
  if (backup.empty()) {
    const std::tm date_time = host.local_time();
    const std::tm time_time = host.local_time();
    backup = make_backup_name(session.settings, w.PfadOutput, date_time, time_time, session.locale);
  }
  if (auto message = refusal(session, backup)) return refuse(session, host, std::move(*message));

  if (auto err = recreate(files->output, w.PfadOutput)) {
    return fail(session, host, std::move(files), write_failure(*err), false);
  }
  files->output_created = true;
  if (auto err = recreate(files->backup, backup)) {
    return fail(session, host, std::move(files), write_failure(*err), false);
  }
  files->backup_created = true;

  std::uint64_t length = 0;
  if (auto err = files->input.size(length)) {
    return fail(session, host, std::move(files), read_failure(*err), false);
  }
  w.LaengeInput = length_text(length, session.locale);

  if (w.Warnbigfile && length > kBigFile &&
      (!w.Kuerzen || numeric_value(w.GroesseZeilen) < kBigFileLineLimit)) {
    const bool yes = host.confirm_big_file();
    if (!yes || session.ending) {
      // The files just created stay, empty.
      (void)files->close_all();
      return session.ending ? RunOutcome::Ended : RunOutcome::Declined;
    }
  }

  session.conv.ergaenzt = 0;
  session.conv.letztes = kNoChar;
  session.abbruch = false;
  w.Meldung = "Arbeite... ";
  host.paint_status();
  lauf(session, host);
  session.run_files = std::move(files);
  Runner runner(session, host, pacing, length);
  const RunOutcome outcome = runner.run();
  if (extras.report != nullptr) {
    *extras.report = RunReport{runner.lines(), length, backup};
  }
  return outcome;
}

}  // namespace quorvelin
