#include "engine/run.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/convert.h"
#include "engine/host.h"
#include "engine/run_files.h"
#include "engine/session.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/system.h"

namespace quorvelin {

namespace {

// The buttons while a run is in progress or idle. Ende stays the default button once a run began.
void show_run_state(Session& session, Host& host, bool running) {
  session.running = running;
  WindowState& w = session.w;
  w.Start_enabled = !running;
  w.Inputfile_enabled = !running;
  // Several inputs each get their derived output name: no output is chosen for them.
  w.Outputfile_enabled = !running && session.inputs.size() < 2;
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
  return "Fehler: " + input_read_failure(e);
}

// The folder part of a path; empty for a bare file name.
std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

// A failure to write the output or the backup file (named by its final name), naming the file's
// role; a missing folder is said as such. A leftover temporary file that stands in the way (a
// folder of that name) is named as itself.
std::string write_failure(const Session& session, const FileError& e) {
  if (e.path.ends_with(kPartialSuffix)) {
    return "Fehler: Die Datei " + in_quotes(e.path) + " kann nicht geschrieben werden: " + e.reason;
  }
  const bool output = e.path == session.w.PfadOutput;
  const std::string_view folder = folder_of(e.path);
  if (!folder.empty() &&
      platform::status(std::string(folder)).kind == platform::FileKind::Missing) {
    return "Fehler: Der Ordner " + in_quotes(folder) + " für die " +
           (output ? "Ausgabedatei" : "Sicherungsdatei") + " fehlt.";
  }
  return std::string("Fehler: Die ") + (output ? "Ausgabedatei " : "Sicherungsdatei ") +
         in_quotes(e.path) + " kann nicht geschrieben werden: " + e.reason;
}

std::string changed_input_message(std::string_view path) {
  return "Fehler: Die Eingabedatei " + in_quotes(path) +
         " wurde während der Konvertierung verändert.";
}

std::string busy_message(std::string_view path) {
  return "Die Datei " + in_quotes(path) +
         " wird gerade von einem anderen Quorvelin-Vorgang geschrieben.";
}

// Ends a run that failed: the run's files are closed and the ones it created removed, the status
// line names the file and the reason, and the window is idle again.
RunOutcome fail(Session& session, Host& host, std::unique_ptr<RunFiles> files, std::string message,
                bool running) {
  if (!files) files = std::move(session.run_files);
  if (files) {
    files->discard();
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

// A backup name starting with "~/" (on Windows also "~\\") counts from the user's home folder,
// so that one settings file for every user of a machine sends each one's backups home. Returns
// the home folder, or empty when the name is no such name or the environment names no home.
std::string put_at_home(std::string& backup) {
#ifdef _WIN32
  const bool at_home =
      backup.size() >= 2 && backup[0] == '~' && (backup[1] == '/' || backup[1] == '\\');
#else
  const bool at_home = backup.size() >= 2 && backup[0] == '~' && backup[1] == '/';
#endif
  if (!at_home) return {};
  std::string home = platform::home_directory();
  if (home.empty()) return {};
  backup = home + backup.substr(1);
  return home;
}

// Creates the folders between the home folder and a backup there that are missing.
std::optional<FileError> make_folders_below(const std::string& home, const std::string& backup) {
  std::vector<std::string> missing;
  for (auto folder = platform::path_from_utf8(backup).parent_path();;
       folder = folder.parent_path()) {
    std::string text = platform::utf8_from_path(folder);
    if (text.size() <= home.size() || platform::status(text).kind != platform::FileKind::Missing)
      break;
    missing.push_back(std::move(text));
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (auto error = platform::create_directory(*it)) return error;
  }
  return std::nullopt;
}

std::optional<std::string> refusal(const Session& session, const std::string& backup) {
  const WindowState& w = session.w;
  if (w.FixeLaenge && positive_whole_number(w.Reclen) == 0) {
    return "Die Datensatzlänge '" + w.Reclen + "' ist keine positive ganze Zahl.";
  }
  if (w.Kuerzen && positive_whole_number(w.GroesseZeilen) == 0) {
    return "Die maximale Zeilenzahl '" + w.GroesseZeilen + "' ist keine positive ganze Zahl.";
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

// Sends every block to the output file, then to the backup file. After the first failure it
// keeps the error and writes nothing more.
class TwinSink final : public ByteSink {
 public:
  explicit TwinSink(RunFiles& files) : files_(files) {}
  void write(const char* data, std::size_t size) override {
    if (error) return;
    error = files_.output.write(data, size);
    if (!error) error = files_.backup.write(data, size);
    if (!error) written += size;
  }
  std::optional<FileError> error;
  std::uint64_t written = 0;  // bytes stored in each file

 private:
  RunFiles& files_;
};

// The loop of a run over the input's lines, from lauf to its end, on the code units of the
// input's encoding.
template <class Text>
class Runner {
 public:
  using Unit = typename Text::Unit;
  static constexpr std::size_t kUnitSize = sizeof(Unit);
  static constexpr Unit kCrUnit = Text::unit(13);
  static constexpr Unit kLfUnit = Text::unit(10);

  // bom: the byte order mark the input starts with, written first; head: the first bytes of the
  // input after it, already read.
  Runner(Session& session, Host& host, const RunPacing& pacing, const RunExtras& extras,
         std::uint64_t length, std::string_view bom, std::string_view head)
      : s_(session),
        host_(host),
        pacing_(pacing),
        extras_(extras),
        bom_(bom),
        length_(length),
        chunk_(std::max<std::size_t>(pacing.chunk_size, 1)),
        // Room for a chunk after the bytes kept from before it.
        in_((chunk_ + 2 + kUnitSize - 1) / kUnitSize),
        head_(head),
        out_storage_(std::max<std::size_t>(pacing.chunk_size, std::size_t{64} * 1024)),
        sink_(*session.run_files),
        out_(sink_, out_storage_.data(), out_storage_.size()),
        converter_(session.conv) {
    static_assert(kUnitSize == 1 || Text::kSurrogates);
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
  Step after_line(std::uint64_t line_length, bool at_end);
  Step cut();
  RunOutcome finish(bool cut);
  bool due();
  Step tick(std::uint64_t b);
  void refresh_options();
  void show_progress(std::uint64_t b);
  [[nodiscard]] std::uint64_t lfs_left() const {
    return lfs_written_ < max_lines_ ? max_lines_ - lfs_written_ : 0;
  }

  Session& s_;
  Host& host_;
  const RunPacing& pacing_;
  const RunExtras& extras_;
  const std::string_view bom_;
  const std::uint64_t length_;  // L
  const std::size_t chunk_;     // bytes read at a time

  std::vector<Unit> in_;
  std::string_view head_;  // bytes read before the run began, taken before the file's next ones
  std::size_t pos_ = 0;    // units
  std::size_t end_ = 0;
  bool eof_ = false;
  bool skip_lf_ = false;          // the last line ended with CR; an LF right after it belongs to it
  std::size_t kept_ = 0;          // bytes at the buffer's start that go in front of the next chunk
  std::optional<char> odd_byte_;  // a last byte that makes no whole unit

  std::vector<char> out_storage_;
  TwinSink sink_;
  OutBuffer out_;
  BasicPieceConverter<Text> converter_;

  ConvertOptions options_;
  bool limited_ = false;           // Kuerzen checked with a valid maximum
  std::uint64_t max_lines_ = 0;    // the last valid maximum number of lines
  std::uint64_t lfs_written_ = 0;  // LFs in the output so far, counted while limited

  std::uint64_t lines_ = 0;  // N
  std::uint64_t bytes_ = 0;  // B
  std::uint64_t shown_ergaenzt_ = 0;
  std::int64_t budget_ = 0;
  std::int64_t slow_units_ = 0;  // units to convert line by line before trying a block again
  std::chrono::steady_clock::time_point last_tick_;
  RunOutcome outcome_ = RunOutcome::Finished;
  std::optional<FileError> read_error_;
};

template <class Text>
void Runner<Text>::refresh_options() {
  const ConvertOptions previous = options_;
  options_ = options_from(s_);
  // An invalid record length or line limit typed during the run keeps the last valid one.
  if (s_.w.FixeLaenge && options_.reclen == 0) options_.reclen = previous.reclen;
  if (const std::uint64_t m = positive_whole_number(s_.w.GroesseZeilen); m != 0) max_lines_ = m;
  limited_ = s_.w.Kuerzen && max_lines_ != 0;
}

// Reads the next chunk. Units are whole: a byte beyond the last whole unit is kept for the next
// chunk, and at the end of the file it is the odd last byte.
template <class Text>
bool Runner<Text>::refill() {
  if (eof_) return false;
  char* bytes = reinterpret_cast<char*>(in_.data());
  if (kept_ != 0 && end_ != 0) bytes[0] = bytes[end_ * kUnitSize];  // a byte of a unit, carried
  std::size_t have = kept_;
  kept_ = 0;
  // A chunk ends at the same place in the file whatever was kept in front of it.
  while (have < kUnitSize || have < chunk_) {
    const std::size_t want = chunk_ > have ? chunk_ - have : 1;
    std::size_t got = 0;
    if (!head_.empty()) {
      got = std::min(want, head_.size());
      std::memcpy(bytes + have, head_.data(), got);
      head_.remove_prefix(got);
    } else if (auto err = s_.run_files->input.read(bytes + have, want, got)) {
      read_error_ = std::move(err);
      eof_ = true;
      return false;
    }
    have += got;
    if (got == 0) {
      eof_ = true;
      if (have % kUnitSize != 0) odd_byte_ = bytes[have - 1];
      pos_ = 0;
      end_ = have / kUnitSize;
      return end_ != 0;
    }
  }
  pos_ = 0;
  end_ = have / kUnitSize;
  kept_ = have % kUnitSize;
  return true;
}

// Moves past the LF that completes a CR LF line end; true when another line follows.
template <class Text>
bool Runner<Text>::at_line_start() {
  if (pos_ == end_ && !refill()) return false;
  if (skip_lf_) {
    skip_lf_ = false;
    if (in_[pos_] == kLfUnit) {
      ++pos_;
      if (pos_ == end_ && !refill()) return false;
    }
  }
  return true;
}

// Lines ended by CR LF that hold no bare CR or LF come out exactly as they went in. Such a block
// of whole lines is copied at once, when no rule but the missing CR is on and the line limit
// lies beyond it.
template <class Text>
bool Runner<Text>::fast_block() {
  if (options_.reclen != 0 || options_.FileMakerCR || options_.FileMakerWdh) return false;
  // After a block that did not qualify, its units go the slow way before the next attempt, so
  // that no unit is examined here more than once.
  if (slow_units_ > 0 || budget_ <= 0) return false;
  const Unit* a = in_.data() + pos_;
  // The block ends where the window is due for its next look at the run.
  const std::basic_string_view<Unit> rest(
      a, std::min(end_ - pos_, static_cast<std::size_t>(budget_) / kUnitSize));
  slow_units_ = static_cast<std::int64_t>(rest.size());
  const std::size_t last_lf = rest.rfind(kLfUnit);
  if (last_lf == std::basic_string_view<Unit>::npos || last_lf < 1 || a[0] == kLfUnit) return false;
  const std::size_t n = last_lf + 1;
  // Every CR must be followed by an LF and every LF preceded by a CR. Counted in rounds of 255
  // with byte-wide counters, so that the compiler can use vector instructions.
  unsigned char bad = 0;
  std::uint64_t crs = 0;
  for (std::size_t i = 0; i + 1 < n;) {
    const std::size_t stop = std::min(n - 1, i + 255);
    unsigned char count = 0;
    for (; i < stop; ++i) {
      const auto is_cr = static_cast<unsigned char>(a[i] == kCrUnit);
      const auto is_lf = static_cast<unsigned char>(a[i + 1] == kLfUnit);
      bad = static_cast<unsigned char>(bad | (is_cr ^ is_lf));
      count = static_cast<unsigned char>(count + is_cr);
    }
    crs += count;
  }
  if (bad != 0) return false;
  if (limited_ && crs > lfs_left()) return false;
  slow_units_ = 0;

  out_.put(reinterpret_cast<const char*>(a), n * kUnitSize);
  for (std::size_t i = n - 2; i-- > 0;) {
    if (a[i] != kCrUnit && a[i] != kLfUnit) {
      s_.conv.letztes = Text::value(a[i]);
      break;
    }
  }
  pos_ += n;
  lines_ += crs;
  if (limited_) lfs_written_ += crs;
  bytes_ += n * kUnitSize;
  budget_ -= static_cast<std::int64_t>(n * kUnitSize);
  return true;
}

template <class Text>
bool Runner<Text>::due() {
  if (budget_ > 0) return false;
  budget_ = static_cast<std::int64_t>(pacing_.bytes_between_checks);
  return host_.now() - last_tick_ >= pacing_.interval;
}

template <class Text>
void Runner<Text>::show_progress(std::uint64_t b) {
  WindowState& w = s_.w;
  const std::uint64_t ergaenzt = s_.conv.ergaenzt;
  if (ergaenzt != shown_ergaenzt_) {
    shown_ergaenzt_ = ergaenzt;
    w.Meldung = extras_.status_prefix + working_message(ergaenzt);
    host_.paint_status();
  }
  double p = length_ == 0 ? 100.0 : static_cast<double>(b) * (100.0 / static_cast<double>(length_));
  if (extras_.progress_total != 0) {
    // Over all files of a series: this file's share of the bytes after those done before it.
    const double here = static_cast<double>(std::min(b, length_));
    p = (static_cast<double>(extras_.progress_done) + here) *
        (100.0 / static_cast<double>(extras_.progress_total));
  }
  w.ProgressBar1 = static_cast<float>(std::min(p, 100.0));
  w.LaengeOutput = length_text(sink_.written);
}

// Hands the output to the files, shows the progress, lets the window handle its events and
// reacts to what they did.
template <class Text>
typename Runner<Text>::Step Runner<Text>::tick(std::uint64_t b) {
  out_.flush();
  if (sink_.error) {
    outcome_ = fail(s_, host_, nullptr, write_failure(s_, *sink_.error), true);
    return Step::Stop;
  }
  show_progress(b);
  host_.yield();
  last_tick_ = host_.now();
  // A request to end the program (a signal) cancels the run as Abbrechen does.
  if (const int request = platform::termination_request(); request != 0 && s_.end_request == 0) {
    s_.end_request = request;
    s_.abbruch = true;
  }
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

// The output holds as many lines as it may and more would follow: the run ends there, with its
// files kept, as the result the user asked for.
template <class Text>
typename Runner<Text>::Step Runner<Text>::cut() {
  bytes_ = length_;
  outcome_ = finish(true);
  return Step::Stop;
}

template <class Text>
typename Runner<Text>::Step Runner<Text>::convert_line() {
  converter_.begin(options_);
  std::uint64_t line_length = 0;  // units
  bool at_end = false;
  for (;;) {
    const Unit* start = in_.data() + pos_;
    const Unit* const stop = in_.data() + end_;
    const Unit* cr = Text::find(start, stop, kCrUnit);
    const auto take = static_cast<std::size_t>(cr - start);
    if (limited_) {
      LineLimit limit{lfs_left()};
      const bool complete = converter_.feed({start, take}, out_, limit);
      lfs_written_ = max_lines_ - limit.lfs_left;
      if (!complete) return cut();
    } else {
      converter_.feed({start, take}, out_);
    }
    line_length += take;
    pos_ += take;
    if (cr != stop) {
      ++pos_;
      skip_lf_ = true;
      break;
    }
    budget_ -= static_cast<std::int64_t>(take * kUnitSize);
    if (!refill()) {
      at_end = true;  // the end of the file ends the line
      break;
    }
    // A long line: the window stays responsive inside it as well.
    if (due() && tick(bytes_ + line_length * kUnitSize) == Step::Stop) return Step::Stop;
  }
  if constexpr (Text::kUtf8) {
    if (limited_) {
      LineLimit limit{lfs_left()};
      const bool complete = converter_.finish(out_, limit);
      lfs_written_ = max_lines_ - limit.lfs_left;
      if (!complete) return cut();
    } else {
      converter_.finish(out_);
    }
  }
  return after_line(line_length, at_end);
}

template <class Text>
typename Runner<Text>::Step Runner<Text>::after_line(std::uint64_t line_length, bool at_end) {
  // The last line of the input, ended by the end of the file, gets no line end of its own when
  // its converted text already ends with an LF.
  if (!(at_end && line_length != 0 && converter_.ends_with_lf())) {
    if (limited_) {
      if (lfs_left() == 0) return cut();
      ++lfs_written_;
    }
    out_.put(Text::kCrLfBytes, sizeof Text::kCrLfBytes);
  }
  ++lines_;
  bytes_ += (line_length + 2) * kUnitSize;
  slow_units_ -= static_cast<std::int64_t>(line_length) + 1;
  budget_ -= static_cast<std::int64_t>(line_length * kUnitSize) + kLineCost;
  if (due()) return tick(bytes_);
  return Step::Go;
}

template <class Text>
RunOutcome Runner<Text>::run() {
  if (!bom_.empty()) {
    // The byte order mark, once at the start of both files.
    out_.put(bom_.data(), bom_.size());
    bytes_ = bom_.size();
  }
  while (at_line_start()) {
    if (fast_block()) {
      if (due() && tick(bytes_) == Step::Stop) return outcome_;
      continue;
    }
    if (convert_line() == Step::Stop) return outcome_;
    if (read_error_) break;
  }
  if (read_error_) return fail(s_, host_, nullptr, read_failure(*read_error_), true);
  if (odd_byte_) {
    // A last byte that makes no whole unit goes out unchanged, as the last byte.
    if (limited_ && lfs_left() == 0) return finish(true);
    out_.put(*odd_byte_);
    bytes_ += 1;
  }
  // After the last line the window sees the final figures and may still cancel; the tick also
  // hands the last bytes to the files. With nothing read nothing was written.
  if (bytes_ != 0 && tick(bytes_) == Step::Stop) return outcome_;
  return finish(false);
}

// Stores the files under their final names and reports the result.
template <class Text>
RunOutcome Runner<Text>::finish(bool cut) {
  out_.flush();
  if (sink_.error) return fail(s_, host_, nullptr, write_failure(s_, *sink_.error), true);
  if (cut) show_progress(bytes_);
  auto files = std::move(s_.run_files);
  // Converted is only what was read whole and unchanged; a cut stops reading early.
  if ((!cut && files->input.bytes_read() != length_) || files->input_changed()) {
    std::string message = changed_input_message(files->input.path());
    return fail(s_, host_, std::move(files), std::move(message), true);
  }
  if (auto err = files->keep()) {
    return fail(s_, host_, std::move(files), write_failure(s_, *err), true);
  }
  s_.abbruch = false;
  fertig(s_, host_);
  s_.w.Meldung = "Fertig! " + count_text(s_.conv.ergaenzt) + " <CR> ergänzt";
  s_.w.Meldung += cut ? "; nach " + std::to_string(max_lines_) + " Zeilen gekürzt." : ".";
  host_.paint_status();
  return cut ? RunOutcome::Cut : RunOutcome::Finished;
}

template <class Text>
RunOutcome run_lines(Session& session, Host& host, const RunPacing& pacing, const RunExtras& extras,
                     std::uint64_t length, std::string_view bom, std::string_view head,
                     std::uint64_t& lines) {
  Runner<Text> runner(session, host, pacing, extras, length, bom, head);
  const RunOutcome outcome = runner.run();
  lines = runner.lines();
  return outcome;
}

// Creates the temporary files and converts the input into them, from lauf to the run's end.
// Both files are written under temporary names and take their final names when the run ends
// with its files kept. A name another run is writing: the output is refused, the backup takes
// the next free name. report is set once the conversion has begun.
RunOutcome write_files(Session& session, Host& host, const RunPacing& pacing,
                       const RunExtras& extras, std::unique_ptr<RunFiles> files,
                       std::uint64_t length, std::string_view bom, std::string_view head,
                       Encoding encoding, std::string backup, std::optional<RunReport>& report) {
  WindowState& w = session.w;
  bool busy = false;
  if (auto err = files->output.create(WhenBusy::Refuse, busy)) {
    return fail(session, host, std::move(files), write_failure(session, *err), false);
  }
  if (busy) {
    files->discard();
    return refuse(session, host, busy_message(w.PfadOutput));
  }
  if (auto err = files->backup.create(WhenBusy::NextFreeName, busy)) {
    return fail(session, host, std::move(files), write_failure(session, *err), false);
  }
  backup = files->backup.name();

  session.conv.ergaenzt = 0;
  session.conv.letztes = kNoChar;
  session.abbruch = false;
  w.Meldung = extras.status_prefix + "Arbeite... ";
  host.paint_status();
  lauf(session, host);
  session.run_files = std::move(files);
  std::uint64_t lines = 0;
  const RunOutcome outcome = with_units(encoding, [&](auto units) {
    return run_lines<decltype(units)>(session, host, pacing, extras, length, bom, head, lines);
  });
  report = RunReport{lines, length, std::move(backup), encoding};
  return outcome;
}

}  // namespace

RunOutcome abort_handling(Session& session, Host& host) {
  if (!session.run_files) return RunOutcome::Aborted;
  auto files = std::move(session.run_files);
  WindowState& w = session.w;
  if (!w.Kuerzen) {
    files->discard();
  } else if (files->input_changed()) {
    const std::string input = files->input.path();
    return fail(session, host, std::move(files), changed_input_message(input), true);
  } else if (auto err = files->keep()) {
    // Kept files must be complete up to the point of the cancel.
    return fail(session, host, std::move(files), write_failure(session, *err), true);
  }
  // The length of what is now under the output's name: the kept part, an earlier file, or none.
  const platform::FileStatus output = platform::status(w.PfadOutput);
  w.LaengeOutput = output.kind == platform::FileKind::Regular ? length_text(output.size) : "";
  w.Meldung = count_text(session.conv.ergaenzt) + " <CR> ergänzt";
  w.Meldung += "; Ausführung wurde abgebrochen!";
  host.paint_status();
  session.abbruch = false;
  fertig(session, host);
  if (session.end_after_cancel) {
    end_program(session, host);
    return RunOutcome::Ended;
  }
  return RunOutcome::Aborted;
}

void session_ending(Session& session, Host& host) {
  if (!session.run_files) return;
  session.end_request = platform::session_end_request();
  (void)abort_handling(session, host);
}

bool asks_big_file(const Session& session, std::uint64_t length) {
  const WindowState& w = session.w;
  return w.Warnbigfile && length > kBigFile &&
         (!w.Kuerzen ||
          static_cast<double>(positive_whole_number(w.GroesseZeilen)) < kBigFileLineLimit);
}

RunOutcome run_conversion(Session& session, Host& host, const RunPacing& pacing,
                          const RunExtras& extras) {
  WindowState& w = session.w;
  if (w.PfadInput.empty() && w.PfadOutput.empty()) {
    w.Meldung = "Es wurden keine Dateien gewählt!";
    host.paint_status();
    return RunOutcome::NoFiles;
  }
  w.Meldung_details.clear();
  w.Meldung = extras.status_prefix + "Eingabedatei: " + in_quotes(w.PfadInput);
  host.paint_status();
  if (w.PfadOutput.empty()) {
    w.PfadOutput = default_output_name(w.PfadInput);
    w.PfadOutput_derived = true;
  }

  // A device or a pipe is no file to convert; opening one may already do something.
  if (platform::status(w.PfadInput).kind == platform::FileKind::Other) {
    return refuse(session, host,
                  "Die Eingabedatei " + in_quotes(w.PfadInput) + " ist keine normale Datei.");
  }
  auto files = std::make_unique<RunFiles>();
  if (auto err = files->input.open(w.PfadInput)) {
    return fail(session, host, std::move(files), read_failure(*err), false);
  }
  std::string backup = extras.backup_path;
  std::string home;
  if (backup.empty()) {
    const std::tm date_time = host.local_time();
    const std::tm time_time = host.local_time();
    backup = make_backup_name(session.settings, w.PfadOutput, date_time, time_time, session.locale,
                              w.PfadInput);
    home = put_at_home(backup);
  }
  if (auto message = refusal(session, backup)) return refuse(session, host, std::move(*message));
  if (auto err = files->output.prepare(w.PfadOutput)) {
    return fail(session, host, std::move(files), write_failure(session, *err), false);
  }
  if (!home.empty()) {
    if (auto err = make_folders_below(home, backup)) {
      return fail(session, host, std::move(files),
                  "Fehler: Der Ordner " + in_quotes(err->path) +
                      " für die Sicherungsdatei kann nicht angelegt werden: " + err->reason,
                  false);
    }
  }
  if (auto err = files->backup.prepare(backup)) {
    return fail(session, host, std::move(files), write_failure(session, *err), false);
  }
  // A left-over temporary file is removed before the run writes; it must not be the input.
  if (platform::same_file(files->output.temporary(), w.PfadInput) ||
      platform::same_file(files->backup.temporary(), w.PfadInput)) {
    return refuse(session, host,
                  "Die Eingabedatei " + in_quotes(w.PfadInput) +
                      " ist eine unfertige Ausgabe- oder Sicherungsdatei.");
  }

  std::uint64_t length = 0;
  if (auto err = files->input.size(length)) {
    return fail(session, host, std::move(files), read_failure(*err), false);
  }
  if (auto err = files->input.stamp(files->input_stamp)) {
    return fail(session, host, std::move(files), read_failure(*err), false);
  }
  w.LaengeInput = length_text(length);
  // The first bytes decide the encoding; those of a byte order mark are not part of the text.
  char head_bytes[kEncodingSampleSize];
  std::size_t head_size = 0;
  for (std::size_t got = 1; got != 0 && head_size < sizeof head_bytes;) {
    if (auto err = files->input.read(head_bytes + head_size, sizeof head_bytes - head_size, got)) {
      return fail(session, host, std::move(files), read_failure(*err), false);
    }
    head_size += got;
  }
  std::string_view head(head_bytes, head_size);
  const Encoding encoding = encoding_of(head, head_size < length);
  const std::string_view bom = head.substr(0, bom_size(encoding, head));
  head.remove_prefix(bom.size());

  // Asked before any file is deleted, created or opened for writing.
  if (!extras.big_file_asked && asks_big_file(session, length)) {
    const bool yes = host.confirm_big_file();
    if (!yes || session.ending) {
      files->discard();
      if (session.ending) return RunOutcome::Ended;
      w.Meldung = std::string(kDeclinedMessage);
      host.paint_status();
      return RunOutcome::Declined;
    }
  }

  // From the creation of the temporary files to the end of the run, a signal to end the
  // program cancels the run first; afterwards the program ends as the signal ends it.
  session.end_request = 0;
  std::optional<RunReport> report;
  RunOutcome outcome = RunOutcome::Failed;
  {
    const platform::TerminationGuard guard;
    outcome = write_files(session, host, pacing, extras, std::move(files), length, bom, head,
                          encoding, backup, report);
    if (session.end_request == 0) session.end_request = platform::termination_request();
  }
  if (report && extras.report != nullptr) *extras.report = *report;
  if (session.end_request != 0 && !session.ending) end_program(session, host);
  return outcome;
}

}  // namespace quorvelin
