#pragma once

// Files through the operating system's own calls, with paths as UTF-8 texts on every system.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/file_error.h"

namespace quorvelin::platform {

// Failures the program states itself, each with the system's reason in the user's language.
enum class Failure {
  NotFound,    // no file of that name
  IsFolder,    // a folder where a file is needed
  NotRegular,  // a device, a pipe or another special file where a file is needed
};

FileError failure(std::string path, Failure what);

enum class FileKind {
  Missing,    // nothing of that name (also when a folder on the way is missing)
  Regular,    // a file with data
  Directory,  // a folder
  Link,       // a symbolic link (asked for without following links)
  Other,      // a device, a pipe, a socket
  Unknown,    // the status could not be read; FileStatus::error says why
};

struct FileStatus {
  FileKind kind = FileKind::Missing;
  std::uint64_t size = 0;          // of a regular file
  std::optional<FileError> error;  // set when kind is Unknown
};

enum class Links { Follow, DontFollow };

// What the path names: with Links::Follow what a symbolic link points to, with
// Links::DontFollow the link itself.
FileStatus status(const std::string& path, Links links = Links::Follow);

// A file opened without any buffer of a library: reads and writes go to the system in the
// caller's blocks. Closed when destroyed; call close() to learn whether that worked.
class File {
 public:
  enum class Mode {
    Read,       // an existing regular file; a folder or special file is an error
    Replace,    // created for writing, or emptied when it exists
    CreateNew,  // created for writing; an error when the name exists in any form
  };

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  std::optional<FileError> open(const std::string& path, Mode mode);
  // Reads until size bytes or the end of the file; got is 0 only at the end of the file.
  std::optional<FileError> read(char* data, std::size_t size, std::size_t& got);
  // Writes all size bytes.
  std::optional<FileError> write(const char* data, std::size_t size);
  // The length of the open file in bytes.
  std::optional<FileError> size(std::uint64_t& bytes) const;
  // Makes the system store what was written on the disk (fsync, FlushFileBuffers).
  std::optional<FileError> sync();
  // Closes the file; an error when the system could not store what was written.
  std::optional<FileError> close();

  [[nodiscard]] bool is_open() const { return handle_ != kClosed; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  // A descriptor on POSIX, a HANDLE on Windows; -1 is closed on both.
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::string path_;
};

// Creates a folder whose parent exists. A folder of that name already there is no error.
std::optional<FileError> create_directory(const std::string& path);

// Deletes a file. A name that does not exist is nothing to delete and no error.
std::optional<FileError> remove_file(const std::string& path);

// Gives the file from the name to, replacing a file of that name in one step.
std::optional<FileError> rename_replacing(const std::string& from, const std::string& to);

// True when both paths name the same file: the same file identity when both exist, otherwise
// the same absolute path after removing "." and ".." (without regard to case on Windows).
bool same_file(const std::string& a, const std::string& b);

// The file a chain of symbolic links ends at, so that a caller can replace that file and keep
// the links; the path itself when it is no link (also when it does not exist).
std::optional<FileError> final_target(const std::string& path, std::string& target);

// Gives the file to the read, write and execute rights of the file from (nothing to do on
// Windows).
std::optional<FileError> copy_permissions(const std::string& from, const std::string& to);

}  // namespace quorvelin::platform
