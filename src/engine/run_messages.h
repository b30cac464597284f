#pragma once

// The refusals of a run and its failure and status messages, shared by the parts of the run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_error.h"
#include "engine/run_request.h"

namespace quorvelin {

class RunFiles;

std::string in_quotes(std::string_view path);

// A failure to read the input, for the status line.
std::string read_failure(const FileError& e);

// A failure to write the output or the backup file (named by its final name), naming the file's
// role; a missing folder is said as such. A leftover temporary file that stands in the way (a
// folder of that name) is named as itself.
std::string write_failure(std::string_view output, const FileError& e);

std::string changed_input_message(std::string_view path);
std::string busy_message(std::string_view path);

// Ends a run that failed: the run's files are closed and the ones it created removed, the status
// line names the file and the reason, and a run that was running is idle again.
RunOutcome fail(RunObserver& observer, std::unique_ptr<RunFiles> files, std::string message,
                bool running);

RunOutcome refuse(RunObserver& observer, std::string message);

// Ends a run that was cancelled: the run's files are closed and the ones it created removed, so
// that files of the final names stay as they were; the observer learns the length of what is
// under the output's name now, the status line says how far the run got, and the run is idle
// again.
RunOutcome cancelled(RunObserver& observer, std::unique_ptr<RunFiles> files,
                     std::string_view output, std::uint64_t ergaenzt);

// Why a run of this request must not begin (a path or option that would harm data), or nothing.
std::optional<std::string> refusal(const RunRequest& request);

// Why the names of the output and the backup must not be written (part of refusal): a link that
// another user made in a folder others may write to, a link at the backup's name to a file that
// is not there (a backup is always a new file), a backup name too long for the file system.
std::optional<std::string> name_refusal(const RunRequest& request);

}  // namespace quorvelin
