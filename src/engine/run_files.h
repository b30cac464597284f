#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/file_io.h"

namespace quorvelin {

// What a temporary file is called beside the file it is to replace.
inline constexpr std::string_view kPartialSuffix = ".quorvelin-partial";

// A file written under a temporary name in the folder of the file it replaces, and put in that
// file's place only once it is complete. Until then a file of the final name stays as it was; a
// final name that is a symbolic link keeps the link, and its target is replaced. Failures name
// the final name.
class PendingFile {
 public:
  // Works out where the file goes and what it is called until then; creates nothing.
  std::optional<FileError> prepare(const std::string& name);
  // Removes a temporary file a killed run left behind, then creates the temporary file.
  std::optional<FileError> create();
  std::optional<FileError> write(const char* data, std::size_t size);
  // Closes the temporary file; an error when the system could not store what was written.
  std::optional<FileError> close();
  // Gives the closed temporary file the final name, with the permission bits of the file it
  // replaces.
  std::optional<FileError> commit();
  // Closes and removes the temporary file.
  void discard();

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const std::string& temporary() const { return temporary_; }

 private:
  FileError named(FileError error) const;

  OutputFile file_;
  std::string name_;       // the final name as given
  std::string target_;     // the file that is replaced: the name, or what its links point to
  std::string temporary_;  // target_ + kPartialSuffix
  bool created_ = false;
};

// The three files a run holds from its start to its end.
class RunFiles {
 public:
  InputFile input;
  PendingFile output;
  PendingFile backup;

  // Closes all three and puts the output and the backup in place of their final names. When
  // either could not be stored completely, neither replaces anything (unless the output was in
  // place already when the backup failed); the first failure is returned.
  std::optional<FileError> keep();
  // Closes all three and removes the temporary files; files of the final names stay as they
  // were.
  void discard();
};

}  // namespace quorvelin
