/*
 * Thin wrappers over platform::File that pass its FileError results straight through. InputFile
 * opens in Read mode and keeps a running count of the bytes it has read. OutputFile opens in
 * Replace mode, or in CreateNew mode for a name that must not exist yet.
 */
#include "engine/file_io.h"

namespace quorvelin {

using platform::File;

std::optional<FileError> InputFile::open(const std::string& path) {
  return file_.open(path, File::Mode::Read);
}

std::optional<FileError> InputFile::read(char* data, std::size_t size, std::size_t& got) {
  auto error = file_.read(data, size, got);
  // got is added even when read returns an error, so bytes_read() counts every byte the call
  // reported.
  bytes_read_ += got;
  return error;
}

std::optional<FileError> InputFile::stamp(platform::FileStamp& stamp) const {
  return file_.stamp(stamp);
}

std::optional<FileError> InputFile::size(std::uint64_t& bytes) const {
  return file_.size(bytes);
}

// The close error is dropped here, while OutputFile::close returns it.
void InputFile::close() {
  (void)file_.close();
}

std::optional<FileError> OutputFile::create(const std::string& path) {
  return file_.open(path, File::Mode::Replace);
}

std::optional<FileError> OutputFile::create_new(const std::string& path) {
  return file_.open(path, File::Mode::CreateNew);
}

std::optional<FileError> OutputFile::write(const char* data, std::size_t size) {
  return file_.write(data, size);
}

std::optional<FileError> OutputFile::sync() {
  return file_.sync();
}

std::optional<FileError> OutputFile::close() {
  return file_.close();
}

}  // namespace quorvelin
