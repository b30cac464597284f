#pragma once

#include <optional>
#include <string>

#include "engine/file_io.h"

namespace quorvelin {

// The three files a run holds from its start to its end.
class RunFiles {
 public:
  InputFile input;
  OutputFile output;
  OutputFile backup;
  bool output_created = false;
  bool backup_created = false;

  // Closes all three; the first failure to store the output or the backup.
  std::optional<FileError> close_all();
  // Deletes the output and backup files this run created.
  void remove_created();
};

}  // namespace quorvelin
