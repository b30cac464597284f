#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/naming.h"
#include "platform/file.h"

namespace quorvelin {

// The temporary name for the file target: target + kPartialSuffix, or where that name would be
// too long for the file system, a shorter one made of the start of the name, "~", a hash of the
// whole name and the suffix. Every run to the same target uses the same temporary name.
std::string temporary_name(const std::string& target);

// What a run does when another process is writing the name it is to write.
enum class WhenBusy {
  Refuse,  // nothing is touched (the output, whose name the user chose or derived)
  // The name gives way to " (2)", " (3)", ..., also when it exists in any form, a symbolic link
  // too, which is never followed: the file is always a new one (the backup).
  NextFreeName,
};

// A file written under a temporary name in the folder of the file it replaces, and put in that
// file's place only once it is complete. Until then a file of the final name stays as it was; a
// final name that is a symbolic link keeps the link, and its target is replaced. The temporary
// file is the run's own: created exclusively and held (locked) until the run lets it go, so that
// no other run writes, reuses or removes it. Its data is on the disk before it takes the final
// name. Failures name the final name, except a leftover temporary name that is a folder or a
// special file, which is named itself.
class PendingFile {
 public:
  // Works out where the file goes and what it is called until then; creates nothing.
  std::optional<FileError> prepare(const std::string& name);
  // Creates and holds the temporary file, with at most the permission bits given, removing one
  // that a killed run left behind. When another process is writing the name, busy is set and
  // nothing is touched (WhenBusy::Refuse), or the next free numbered name is taken
  // (WhenBusy::NextFreeName); name() tells which. A numbered name longer than the file system
  // allows is an error.
  std::optional<FileError> create(WhenBusy when_busy, bool& busy, std::uint32_t permissions = 0666);
  std::optional<FileError> write(const char* data, std::size_t size);
  // Ends the writing with the data on the disk; an error when the system could not store what
  // was written.
  std::optional<FileError> finish();
  // Gives the temporary file the final name, with the permission bits, and where the process
  // may the owner and group, of the file it replaces. The file stays held until release().
  std::optional<FileError> commit();
  // Removes the file that commit() put in place (for a name that was free before).
  void withdraw();
  // Lets the file go; a temporary file that did not take the final name is removed.
  void release();

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const std::string& temporary() const { return temporary_; }
  // The folder the file goes to (of the file replaced, when the name is a link).
  [[nodiscard]] std::string folder() const;

 private:
  FileError named(FileError error) const;
  // The failure to create the temporary file, named by the final name.
  FileError creation_error(FileError error) const;
  std::optional<FileError> create_new(std::uint32_t permissions);

  platform::HeldFile file_;
  std::string name_;       // the final name as given (or numbered)
  std::string target_;     // the file that is replaced: the name, or what its links point to
  std::string temporary_;  // temporary_name(target_)
  bool committed_ = false;
};

// The input of a run: the platform's file, counting the bytes read so that the run can tell
// whether it read the whole file.
class InputFile {
 public:
  // Opens an existing regular file for reading; a folder or missing file is an error.
  std::optional<FileError> open(const std::string& path) {
    return file_.open(path, platform::File::Mode::Read);
  }
  // Reads up to size bytes; got is 0 at the end of the file.
  std::optional<FileError> read(char* data, std::size_t size, std::size_t& got) {
    auto error = file_.read(data, size, got);
    bytes_read_ += got;
    return error;
  }
  [[nodiscard]] std::uint64_t bytes_read() const { return bytes_read_; }
  std::optional<FileError> size(std::uint64_t& bytes) const { return file_.size(bytes); }
  // Its identity, length and times of change now.
  std::optional<FileError> stamp(platform::FileStamp& stamp) const { return file_.stamp(stamp); }
  // Its permission bits: the most that the run's new files get.
  [[nodiscard]] std::uint32_t permissions() const {
    std::uint32_t bits = 0600;
    (void)file_.permissions(bits);
    return bits;
  }
  [[nodiscard]] bool is_open() const { return file_.is_open(); }
  void close() { (void)file_.close(); }
  [[nodiscard]] const std::string& path() const { return file_.path(); }

 private:
  platform::File file_;
  std::uint64_t bytes_read_ = 0;
};

// The three files a run holds from its start to its end.
class RunFiles {
 public:
  InputFile input;
  PendingFile output;
  PendingFile backup;
  // The input's identity, length and times of change when the run opened it.
  platform::FileStamp input_stamp;

  // Whether the input differs from input_stamp now: its length or a time of change (the time
  // of the last change of its data or attributes too, which nobody can set back), or its name
  // names another file or none.
  bool input_changed() const;
  // Closes all three and puts the backup, then the output in place of their final names, so
  // that a new output never stands without its backup; their data is on the disk before the
  // first of them takes its name, and their folders' new names after the last. When either
  // could not be stored completely, neither replaces anything (a backup put in place is removed
  // again); the first failure is returned.
  std::optional<FileError> keep();
  // Closes all three and removes the temporary files; files of the final names stay as they
  // were.
  void discard();

 private:
  // Removes the temporary files that killed runs left in the folders of the output and the
  // backup, once per folder and process; the input stays whatever its name.
  void clear_leftovers() const;
};

}  // namespace quorvelin
