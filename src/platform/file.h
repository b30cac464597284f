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
  NotFound,     // no file of that name
  IsFolder,     // a folder where a file is needed
  NotRegular,   // a device, a pipe or another special file where a file is needed
  Exists,       // a name that must be free is taken
  NameTooLong,  // a name longer than the file system allows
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

// What tells whether a file was changed or replaced: its identity (the volume and the file's
// number there: device and inode, volume serial number and file index), its length, the time of
// the last change of its data (which a program may set back) and the time of the last change of
// its data or attributes (which none can set), in the system's own units.
struct FileStamp {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file the path names now, links followed.
std::optional<FileError> stamp_of(const std::string& path, FileStamp& stamp);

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
  // The open file's identity, length and times of change.
  std::optional<FileError> stamp(FileStamp& stamp) const;
  // The open file's permission bits (read, write and execute of owner, group and others; 0666
  // on Windows, which has none).
  std::optional<FileError> permissions(std::uint32_t& bits) const;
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

  // Creates the file for writing, with at most the permission bits given (the process's umask
  // takes away more; ignored on Windows). A regular file of that name that no process holds is
  // the leftover of a killed run: it is removed first. A folder or special file of that name is
  // an error naming it.
  std::optional<FileError> create(const std::string& path, Claim& claim,
                                  std::uint32_t permissions = 0666);
  // Writes all size bytes.
  std::optional<FileError> write(const char* data, std::size_t size);
  // Ends the writing and has the system put the data on the disk (fdatasync, FlushFileBuffers),
  // so that a power cut after the file took its final name cannot leave it empty or torn; an
  // error when the system could not store what was written. The file stays held.
  std::optional<FileError> finish();
  // Gives the held file the permission bits of the file named from (links followed) and, where
  // the process may, its owner and group, so that a file replacing it is no more open to others
  // than it was (nothing to do on Windows).
  std::optional<FileError> take_rights_of(const std::string& from);
  // Gives the held file the name to, replacing a file of that name in one step; it stays held.
  std::optional<FileError> rename_to(const std::string& to);
  // Removes the file under its present name, if that name still names it, and gives it up.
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

// Removes the regular file path when it is the leftover of a killed run: no process holds it as
// a HeldFile. True when it was removed; a file somebody holds, a folder, a link or a special file
// stays.
bool remove_leftover(const std::string& path);

// Has the system store the folder's entries on the disk (a new name, a rename), so that after a
// power cut the names point where they pointed when this returned. Nothing to do on Windows,
// whose file systems store a rename with it. Failures are not reported: the files are in place,
// and what a power cut could still undo is only a rename, never the data of a file.
void sync_folder(const std::string& path);

// Whether following the path's symbolic links would follow one that another user (not this
// process's effective user) made in a folder where others may write (writable for its group or
// for everybody, sticky or not): writing through it would let that user choose which file is
// written. Every link of a chain counts. False when the path is no link, and on Windows.
bool foreign_link(const std::string& path);

// One name in a folder.
struct FolderEntry {
  std::string name;     // without the folder
  bool hidden = false;  // a name starting with "." or, on Windows, the hidden attribute
};

// The names directly in a folder, without "." and "..", in the order the system gives them.
std::optional<FileError> list_folder(const std::string& path, std::vector<FolderEntry>& entries);

}  // namespace quorvelin::platform
