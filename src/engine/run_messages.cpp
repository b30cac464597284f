#include "engine/run_messages.h"

#include <utility>

#include "base/utf8.h"
#include "engine/run_files.h"
#include "engine/texts.h"
#include "platform/file.h"
#include "platform/system.h"

namespace quorvelin {

namespace {

// The folder part of a path; empty for a bare file name.
std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

// An existing path that is not a regular file (a folder, a device, a pipe).
bool names_non_regular(const std::string& p) {
  const platform::FileKind kind = platform::status(p).kind;
  return kind != platform::FileKind::Missing && kind != platform::FileKind::Regular &&
         kind != platform::FileKind::Unknown;
}

}  // namespace

std::string in_quotes(std::string_view path) {
  return "'" + printable_text(path) + "'";
}

std::string read_failure(const FileError& e) {
  return "Fehler: " + input_read_failure(e);
}

// A failure to write the output or the backup file (named by its final name), naming the file's
// role; a missing folder is said as such. A leftover temporary file that stands in the way (a
// folder of that name) is named as itself.
std::string write_failure(std::string_view output_path, const FileError& e) {
  if (e.path.ends_with(kPartialSuffix)) {
    return "Fehler: Die Datei " + in_quotes(e.path) + " kann nicht geschrieben werden: " + e.reason;
  }
  const bool output = e.path == output_path;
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
// line names the file and the reason, and a run that was running is idle again.
RunOutcome fail(RunObserver& observer, std::unique_ptr<RunFiles> files, std::string message,
                bool running) {
  if (files) files->discard();
  observer.message(message);
  if (running) observer.running(false);
  return RunOutcome::Failed;
}

RunOutcome refuse(RunObserver& observer, std::string message) {
  observer.message(message);
  return RunOutcome::Refused;
}

RunOutcome cancelled(RunObserver& observer, std::unique_ptr<RunFiles> files,
                     std::string_view output, std::uint64_t ergaenzt) {
  files->discard();
  files.reset();
  const platform::FileStatus now = platform::status(std::string(output));
  observer.output_length(now.kind == platform::FileKind::Regular
                             ? std::optional<std::uint64_t>(now.size)
                             : std::nullopt);
  observer.message(count_text(ergaenzt) + " <CR> ergänzt; Ausführung wurde abgebrochen!");
  observer.running(false);
  return RunOutcome::Aborted;
}

std::optional<std::string> refusal(const RunRequest& r) {
  const Options& o = r.options;
  if (o.FixeLaenge && o.Reclen == 0) {
    return "Die Datensatzlänge '" + r.reclen_text + "' ist keine positive ganze Zahl.";
  }
  if (o.Kuerzen && o.GroesseZeilen == 0) {
    return "Die maximale Zeilenzahl '" + r.groesse_zeilen_text + "' ist keine positive ganze Zahl.";
  }
  if (platform::same_file(r.output, r.input)) {
    return "Die Ausgabedatei " + in_quotes(r.output) + " ist die Eingabedatei.";
  }
  if (platform::same_file(r.backup, r.input) || platform::same_file(r.backup, r.output)) {
    return "Die Sicherungsdatei " + in_quotes(r.backup) + " ist die Eingabe- oder Ausgabedatei.";
  }
  if (names_non_regular(r.output)) {
    return "Die Ausgabedatei " + in_quotes(r.output) + " ist keine normale Datei.";
  }
  if (names_non_regular(r.backup)) {
    return "Die Sicherungsdatei " + in_quotes(r.backup) + " ist keine normale Datei.";
  }
  return name_refusal(r);
}

std::optional<std::string> name_refusal(const RunRequest& r) {
  constexpr std::string_view kForeignLink =
      " ist eine Verknüpfung eines anderen Benutzers in einem Ordner, in den andere schreiben "
      "dürfen.";
  if (platform::foreign_link(r.output)) {
    return "Die Ausgabedatei " + in_quotes(r.output) + std::string(kForeignLink);
  }
  if (platform::foreign_link(r.backup)) {
    return "Die Sicherungsdatei " + in_quotes(r.backup) + std::string(kForeignLink);
  }
  if (platform::status(r.backup, platform::Links::DontFollow).kind == platform::FileKind::Link &&
      platform::status(r.backup).kind == platform::FileKind::Missing) {
    return "Die Sicherungsdatei " + in_quotes(r.backup) +
           " ist eine Verknüpfung auf eine Datei, die es nicht gibt; eine Sicherung wird immer neu "
           "angelegt.";
  }
  if (!platform::name_fits(r.backup)) {
    return "Der Name der Sicherungsdatei " + in_quotes(r.backup) +
           " ist für das Dateisystem zu lang.";
  }
  return std::nullopt;
}

}  // namespace quorvelin
