#include "engine/run.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/convert.h"
#include "engine/run_files.h"
#include "engine/run_loop.h"
#include "engine/run_messages.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/system.h"

namespace quorvelin {

namespace {

constexpr double kBigFileLineLimit = 100.0;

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

// Creates the temporary files and converts the input into them. Both files are written under
// temporary names and take their final names when the run ends with its files kept. A name
// another run is writing: the output is refused, the backup takes the next free name.
RunOutcome write_files(const RunRequest& r, RunObserver& observer, std::unique_ptr<RunFiles> files,
                       std::string_view bom, std::string_view head, RunReport& report,
                       ConvertState& state) {
  bool busy = false;
  const std::uint32_t permissions = files->input.permissions();
  if (auto err = files->output.create(WhenBusy::Refuse, busy, permissions)) {
    return fail(observer, std::move(files), write_failure(r.output, *err), false);
  }
  if (busy) {
    files->discard();
    return refuse(observer, busy_message(r.output));
  }
  if (auto err = files->backup.create(WhenBusy::NextFreeName, busy, permissions)) {
    return fail(observer, std::move(files), write_failure(r.output, *err), false);
  }
  report.backup_path = files->backup.name();

  state = ConvertState{};
  observer.message(r.status_prefix + "Arbeite... ");
  observer.running(true);
  return run_lines(r, observer, std::move(files), bom, head, report, state);
}

}  // namespace

bool asks_big_file(const Options& options, std::uint64_t length) {
  return options.Warnbigfile && length > options.Warngroesse &&
         (!options.Kuerzen || static_cast<double>(options.GroesseZeilen) < kBigFileLineLimit);
}

ConversionRun::ConversionRun(RunRequest request, RunObserver& observer)
    : request_(std::move(request)), observer_(observer) {}

ConversionRun::~ConversionRun() = default;

RunOutcome ConversionRun::run() {
  const RunRequest& r = request_;
  // A device or a pipe is no file to convert; opening one may already do something.
  if (platform::status(r.input).kind == platform::FileKind::Other) {
    return refuse(observer_,
                  "Die Eingabedatei " + in_quotes(r.input) + " ist keine normale Datei.");
  }
  auto files = std::make_unique<RunFiles>();
  if (auto err = files->input.open(r.input)) {
    return fail(observer_, std::move(files), read_failure(*err), false);
  }
  if (auto message = refusal(r)) return refuse(observer_, std::move(*message));
  if (auto err = files->output.prepare(r.output)) {
    return fail(observer_, std::move(files), write_failure(r.output, *err), false);
  }
  if (!r.backup_home.empty()) {
    if (auto err = make_folders_below(r.backup_home, r.backup)) {
      return fail(observer_, std::move(files),
                  "Fehler: Der Ordner " + in_quotes(err->path) +
                      " für die Sicherungsdatei kann nicht angelegt werden: " + err->reason,
                  false);
    }
  }
  if (auto err = files->backup.prepare(r.backup)) {
    return fail(observer_, std::move(files), write_failure(r.output, *err), false);
  }
  // A left-over temporary file is removed before the run writes; it must not be the input.
  if (platform::same_file(files->output.temporary(), r.input) ||
      platform::same_file(files->backup.temporary(), r.input)) {
    return refuse(observer_, "Die Eingabedatei " + in_quotes(r.input) +
                                 " ist eine unfertige Ausgabe- oder Sicherungsdatei.");
  }

  std::uint64_t length = 0;
  if (auto err = files->input.size(length)) {
    return fail(observer_, std::move(files), read_failure(*err), false);
  }
  if (auto err = files->input.stamp(files->input_stamp)) {
    return fail(observer_, std::move(files), read_failure(*err), false);
  }
  observer_.input_length(length);
  // The first bytes decide the encoding; those of a byte order mark are not part of the text.
  char head_bytes[kEncodingSampleSize];
  std::size_t head_size = 0;
  for (std::size_t got = 1; got != 0 && head_size < sizeof head_bytes;) {
    if (auto err = files->input.read(head_bytes + head_size, sizeof head_bytes - head_size, got)) {
      return fail(observer_, std::move(files), read_failure(*err), false);
    }
    head_size += got;
  }
  std::string_view head(head_bytes, head_size);
  const Encoding encoding = encoding_of(head, head_size < length);
  const std::string_view bom = head.substr(0, bom_size(encoding, head));
  head.remove_prefix(bom.size());

  // Asked before any file is deleted, created or opened for writing.
  if (r.ask_big_file && asks_big_file(r.options, length)) {
    const bool yes = observer_.confirm_big_file();
    if (!yes || observer_.ending()) {
      files->discard();
      if (observer_.ending()) return RunOutcome::Ended;
      observer_.message(kDeclinedMessage);
      return RunOutcome::Declined;
    }
  }

  // From the creation of the temporary files to the end of the run, a signal to end the
  // program is noted instead of ending it (the observer's tick cancels the run for it); the
  // caller ends the program afterwards as the signal ends it.
  const platform::TerminationGuard guard;
  report_.input_bytes = length;
  report_.encoding = encoding;
  const RunOutcome outcome =
      write_files(r, observer_, std::move(files), bom, head, report_, state_);
  if (end_request_ == 0) end_request_ = platform::termination_request();
  return outcome;
}

}  // namespace quorvelin
