#pragma once

// Files through the operating system's own calls, with paths as UTF-8 texts on every system.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/file_error.h"

namespace quorvelin::platform {

// Failures the program states itself, each with the system's reason in the user's language.
enum class Failure {
  NotFound,    // no file of that name
  IsFolder,    // a folder where a file is needed
  NotRegular,  // a device, a pipe or another special file where a file is needed
  Exists,      // a name that must be free is taken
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

// What tells whether a file was changed: its length and the time of its last change (in the
// system's own units).
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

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
  // The open file's length and time of its last change.
  std::optional<FileError> stamp(FileStamp& stamp) const;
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

// A file this process creates under a name of its own (a temporary name) and holds from its
// creation to its end, so that no other process takes it for the leftover of a killed run or
// writes to it: a lock (flock) on POSIX systems, a handle that lets nobody else write, delete or
// rename it on Windows. Given up when destroyed.
class HeldFile {
 public:
  enum class Claim {
    Created,  // the file is created and held
    Busy,     // another process holds a file of that name; nothing was touched
  };

  HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  HeldFile(HeldFile&&) = delete;
  HeldFile& operator=(HeldFile&&) = delete;
  ~HeldFile();

  // Creates the file for writing. A regular file of that name that no process holds is the
  // leftover of a killed run: it is removed first. A folder or special file of that name is an
  // error naming it.
  std::optional<FileError> create(const std::string& path, Claim& claim);
  // Writes all size bytes.
  std::optional<FileError> write(const char* data, std::size_t size);
  // Ends the writing; an error when the system could not store what was written. The file stays
  // held.
  std::optional<FileError> finish();
  // Gives the held file the name to, replacing a file of that name in one step; it stays held.
  std::optional<FileError> rename_to(const std::string& to);
  // Removes the file under its present name and gives it up.
  void remove();
  // Gives the file up; it stays as it is.
  void release();

  [[nodiscard]] bool is_held() const { return held_; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  // A descriptor or HANDLE as in File. On POSIX the writing descriptor is closed by finish()
  // while a duplicate of it keeps the lock.
  std::intptr_t handle_ = -1;
  std::intptr_t hold_ = -1;
  bool held_ = false;
  std::string path_;
};

// Whether the last part of the path (the file's own name) is within the length the system
// allows for a name in that folder.
bool name_fits(const std::string& path);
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

// One name in a folder.
struct FolderEntry {
  std::string name;     // without the folder
  bool hidden = false;  // a name starting with "." or, on Windows, the hidden attribute
};

// The names directly in a folder, without "." and "..", in the order the system gives them.
std::optional<FileError> list_folder(const std::string& path, std::vector<FolderEntry>& entries);

}  // namespace quorvelin::platform
