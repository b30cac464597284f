#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/file_error.h"
#include "platform/file.h"

namespace quorvelin {

// A file read in large blocks, without a buffer of the library's own.
class InputFile {
 public:
  // Opens an existing regular file for reading; a folder or missing file is an error.
  std::optional<FileError> open(const std::string& path);
  // Reads up to size bytes; got is 0 at the end of the file.
  std::optional<FileError> read(char* data, std::size_t size, std::size_t& got);
  // The length of the open file in bytes.
  std::optional<FileError> size(std::uint64_t& bytes) const;
  // Its length and time of change now.
  std::optional<FileError> stamp(platform::FileStamp& stamp) const;
  // The bytes read so far.
  [[nodiscard]] std::uint64_t bytes_read() const { return bytes_read_; }
  void close();
  [[nodiscard]] bool is_open() const { return file_.is_open(); }
  [[nodiscard]] const std::string& path() const { return file_.path(); }

 private:
  platform::File file_;
  std::uint64_t bytes_read_ = 0;
};

// A file created (or truncated) for writing large blocks.
class OutputFile {
 public:
  std::optional<FileError> create(const std::string& path);
  // Creates a file of a name that must not exist yet.
  std::optional<FileError> create_new(const std::string& path);
  std::optional<FileError> write(const char* data, std::size_t size);
  // Makes the system store what was written on the disk.
  std::optional<FileError> sync();
  // Closes the file; an error when what was written could not be stored.
  std::optional<FileError> close();
  [[nodiscard]] bool is_open() const { return file_.is_open(); }
  [[nodiscard]] const std::string& path() const { return file_.path(); }

 private:
  platform::File file_;
};

}  // namespace quorvelin
