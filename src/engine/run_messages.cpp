#include "engine/run_messages.h"

#include <utility>

#include "engine/host.h"
#include "engine/run_files.h"
#include "engine/session.h"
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
  return "'" + std::string(path) + "'";
}

std::string read_failure(const FileError& e) {
  return "Fehler: " + input_read_failure(e);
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

}  // namespace quorvelin
