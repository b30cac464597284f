#include "engine/file_io.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quorvelin {

FileError last_error(const std::string& path) {
  const int code = errno != 0 ? errno : EIO;
  return file_error(path, std::error_code(code, std::generic_category()));
}

std::optional<FileError> InputFile::open(const std::string& path) {
  close();
  path_ = path;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return file_error(path, ec);
  if (std::filesystem::is_directory(status)) {
    return file_error(path, std::make_error_code(std::errc::is_a_directory));
  }
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return last_error(path);
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return std::nullopt;
}

std::optional<FileError> InputFile::read(char* data, std::size_t size, std::size_t& got) {
  errno = 0;
  got = std::fread(data, 1, size, file_);
  if (got < size && std::ferror(file_) != 0) return last_error(path_);
  return std::nullopt;
}

void InputFile::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

std::optional<FileError> OutputFile::create(const std::string& path) {
  (void)close();
  path_ = path;
  errno = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return last_error(path);
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return std::nullopt;
}

std::optional<FileError> OutputFile::write(const char* data, std::size_t size) {
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) return last_error(path_);
  return std::nullopt;
}

std::optional<FileError> OutputFile::close() {
  if (file_ == nullptr) return std::nullopt;
  errno = 0;
  const bool failed = std::ferror(file_) != 0;
  const bool close_failed = std::fclose(file_) != 0;
  file_ = nullptr;
  if (failed || close_failed) return last_error(path_);
  return std::nullopt;
}

}  // namespace quorvelin
