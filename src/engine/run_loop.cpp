#include "engine/run_loop.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/convert.h"
#include "engine/run_files.h"
#include "engine/run_messages.h"
#include "engine/texts.h"

namespace quorvelin {

namespace {

// What a line costs the pacing budget beyond its bytes.
constexpr std::int64_t kLineCost = 32;

// part of whole in percent, 0 to 100. Whatever reaches the whole is exactly 100: part * (100 /
// whole) is not, for some lengths (99.99999999999999).
double percent_of(std::uint64_t part, std::uint64_t whole) {
  if (part >= whole) return 100.0;
  return static_cast<double>(part) * 100.0 / static_cast<double>(whole);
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

// The loop of a run over the input's lines, from the creation of its files to its end, on the code
// units of the input's encoding.
template <class Text>
class Runner {
 public:
  using Unit = typename Text::Unit;
  static constexpr std::size_t kUnitSize = sizeof(Unit);
  static constexpr Unit kCrUnit = Text::unit(13);
  static constexpr Unit kLfUnit = Text::unit(10);

  // bom: the byte order mark the input starts with, written first; head: the first bytes of the
  // input after it, already read.
  Runner(const RunRequest& request, RunObserver& observer, std::unique_ptr<RunFiles> files,
         std::uint64_t length, std::string_view bom, std::string_view head, ConvertState& state)
      : request_(request),
        options_(request.options),
        observer_(observer),
        files_(std::move(files)),
        pacing_(request_.pacing),
        bom_(bom),
        length_(length),
        chunk_(std::max<std::size_t>(pacing_.chunk_size, 1)),
        // Room for a chunk after the bytes kept from before it.
        in_((chunk_ + 2 + kUnitSize - 1) / kUnitSize),
        head_(head),
        out_storage_(std::max<std::size_t>(pacing_.chunk_size, std::size_t{64} * 1024)),
        sink_(*files_),
        out_(sink_, out_storage_.data(), out_storage_.size()),
        state_(state),
        converter_(state_) {
    static_assert(kUnitSize == 1 || Text::kSurrogates);
    refresh_options();
    last_tick_ = observer_.now();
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
  RunOutcome stop(RunCommand command);
  void refresh_options();
  void show_progress(std::uint64_t b);
  [[nodiscard]] std::uint64_t lfs_left() const {
    return lfs_written_ < max_lines_ ? max_lines_ - lfs_written_ : 0;
  }

  const RunRequest& request_;
  Options options_;  // the user's, changed at ticks
  RunObserver& observer_;
  std::unique_ptr<RunFiles> files_;  // empty once the run has let its files go
  const RunPacing& pacing_;
  const std::string_view bom_;
  const std::uint64_t length_;  // the input's length in bytes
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
  ConvertState& state_;
  BasicPieceConverter<Text> converter_;

  ConvertRules rules_;             // the rules in force
  bool limited_ = false;           // Kuerzen checked with a valid maximum
  std::uint64_t max_lines_ = 0;    // the last valid maximum number of lines
  std::uint64_t lfs_written_ = 0;  // LFs in the output so far, counted while limited

  std::uint64_t lines_ = 0;  // lines converted
  std::uint64_t bytes_ = 0;  // input bytes converted
  std::uint64_t shown_ergaenzt_ = 0;
  std::int64_t budget_ = 0;
  std::int64_t slow_units_ = 0;  // units to convert line by line before trying a block again
  std::chrono::steady_clock::time_point last_tick_;
  RunOutcome outcome_ = RunOutcome::Finished;
  std::optional<FileError> read_error_;
};

template <class Text>
void Runner<Text>::refresh_options() {
  const Options& o = options_;
  const ConvertRules previous = rules_;
  rules_ = rules_of(o);
  // An invalid record length or line limit typed during the run keeps the last valid one.
  if (o.FixeLaenge && rules_.reclen == 0) rules_.reclen = previous.reclen;
  if (o.GroesseZeilen != 0) max_lines_ = o.GroesseZeilen;
  limited_ = o.Kuerzen && max_lines_ != 0;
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
    } else if (auto err = files_->input.read(bytes + have, want, got)) {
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
  if (rules_.reclen != 0 || rules_.FileMakerCR || rules_.FileMakerWdh) return false;
  // After a block that did not qualify, its units go the slow way before the next attempt, so
  // that no unit is examined here more than once.
  if (slow_units_ > 0 || budget_ <= 0) return false;
  const Unit* a = in_.data() + pos_;
  // The block ends where the observer is due for its next tick.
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
      state_.letztes = Text::value(a[i]);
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
  return observer_.now() - last_tick_ >= pacing_.interval;
}

template <class Text>
void Runner<Text>::show_progress(std::uint64_t b) {
  const std::uint64_t ergaenzt = state_.ergaenzt;
  if (ergaenzt != shown_ergaenzt_) {
    shown_ergaenzt_ = ergaenzt;
    observer_.message(request_.status_prefix + working_message(ergaenzt));
  }
  double p = percent_of(b, length_);
  if (request_.progress_total != 0) {
    // Over all files of a series: this file's share of the bytes after those done before it.
    p = percent_of(request_.progress_done + std::min(b, length_), request_.progress_total);
  }
  observer_.progress(p, sink_.written, state_);
}

// Hands the output to the files, shows the progress, lets the observer handle the user's events
// and follows its answer: a cancel or the program's end, changed options.
template <class Text>
typename Runner<Text>::Step Runner<Text>::tick(std::uint64_t b) {
  out_.flush();
  if (sink_.error) {
    outcome_ =
        fail(observer_, std::move(files_), write_failure(request_.output, *sink_.error), true);
    return Step::Stop;
  }
  show_progress(b);
  const TickAnswer answer = observer_.tick();
  last_tick_ = observer_.now();
  if (answer.command != RunCommand::Go) {
    outcome_ = stop(answer.command);
    return Step::Stop;
  }
  if (answer.options) options_ = *answer.options;
  refresh_options();
  return Step::Go;
}

// A cancel, or the program ending: whatever the options, the new files are removed and files of
// the final names stay exactly as they were. Only the line limit cuts a file short.
template <class Text>
RunOutcome Runner<Text>::stop(RunCommand command) {
  if (command == RunCommand::Cancel) {
    return cancelled(observer_, std::move(files_), request_.output, state_.ergaenzt);
  }
  files_->discard();
  files_.reset();
  return RunOutcome::Ended;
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
  converter_.begin(rules_);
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
    // A long line: the observer gets its ticks inside it as well.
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
  if (read_error_) return fail(observer_, std::move(files_), read_failure(*read_error_), true);
  if (odd_byte_) {
    // A last byte that makes no whole unit goes out unchanged, as the last byte.
    if (limited_ && lfs_left() == 0) return finish(true);
    out_.put(*odd_byte_);
    bytes_ += 1;
  }
  // After the last line the observer sees the final figures and may still cancel; the tick also
  // hands the last bytes to the files. With nothing read nothing was written.
  if (bytes_ != 0 && tick(bytes_) == Step::Stop) return outcome_;
  return finish(false);
}

// Stores the files under their final names and reports the result.
template <class Text>
RunOutcome Runner<Text>::finish(bool cut) {
  out_.flush();
  if (sink_.error) {
    return fail(observer_, std::move(files_), write_failure(request_.output, *sink_.error), true);
  }
  if (cut) show_progress(bytes_);
  auto files = std::move(files_);
  // Converted is only what was read whole and unchanged; a cut stops reading early.
  if ((!cut && files->input.bytes_read() != length_) || files->input_changed()) {
    std::string message = changed_input_message(files->input.path());
    return fail(observer_, std::move(files), std::move(message), true);
  }
  if (auto err = files->keep()) {
    return fail(observer_, std::move(files), write_failure(request_.output, *err), true);
  }
  observer_.running(false);
  std::string message = "Fertig! " + count_text(state_.ergaenzt) + " <CR> ergänzt";
  message += cut ? "; nach " + std::to_string(max_lines_) + " Zeilen gekürzt." : ".";
  observer_.message(message);
  return cut ? RunOutcome::Cut : RunOutcome::Finished;
}

template <class Text>
RunOutcome run_lines(const RunRequest& request, RunObserver& observer,
                     std::unique_ptr<RunFiles> files, std::string_view bom, std::string_view head,
                     RunReport& report, ConvertState& state) {
  Runner<Text> runner(request, observer, std::move(files), report.input_bytes, bom, head, state);
  const RunOutcome outcome = runner.run();
  report.lines = runner.lines();
  return outcome;
}

}  // namespace

RunOutcome run_lines(const RunRequest& request, RunObserver& observer,
                     std::unique_ptr<RunFiles> files, std::string_view bom, std::string_view head,
                     RunReport& report, ConvertState& state) {
  return with_units(report.encoding, [&](auto units) {
    return run_lines<decltype(units)>(request, observer, std::move(files), bom, head, report,
                                      state);
  });
}

}  // namespace quorvelin
