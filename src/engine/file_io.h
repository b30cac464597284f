#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "files/file_error.h"

namespace quorvelin {

// A file read in large blocks, without a buffer of the library's own.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  // Opens an existing regular file for reading; a folder or missing file is an error.
  std::optional<FileError> open(const std::string& path);
  // Reads up to size bytes; got is 0 at the end of the file.
  std::optional<FileError> read(char* data, std::size_t size, std::size_t& got);
  void close();
  [[nodiscard]] bool is_open() const { return file_ != nullptr; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

// A file created (or truncated) for writing large blocks.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { (void)close(); }

  std::optional<FileError> create(const std::string& path);
  std::optional<FileError> write(const char* data, std::size_t size);
  // Closes the file; an error when what was written could not be stored.
  std::optional<FileError> close();
  [[nodiscard]] bool is_open() const { return file_ != nullptr; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

// The system's reason for the last failed library call.
FileError last_error(const std::string& path);

}  // namespace quorvelin
