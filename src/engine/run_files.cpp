#include "engine/run_files.h"

#include "platform/file.h"

namespace quorvelin {

FileError PendingFile::named(FileError error) const {
  error.path = name_;
  return error;
}

std::optional<FileError> PendingFile::prepare(const std::string& name) {
  name_ = name;
  if (auto err = platform::final_target(name, target_)) return named(std::move(*err));
  temporary_ = target_ + std::string(kPartialSuffix);
  return std::nullopt;
}

std::optional<FileError> PendingFile::create() {
  if (auto err = platform::remove_file(temporary_)) return named(std::move(*err));
  // A name that turned up since is not written through.
  if (auto err = file_.create_new(temporary_)) return named(std::move(*err));
  created_ = true;
  return std::nullopt;
}

std::optional<FileError> PendingFile::write(const char* data, std::size_t size) {
  if (auto err = file_.write(data, size)) return named(std::move(*err));
  return std::nullopt;
}

std::optional<FileError> PendingFile::close() {
  if (auto err = file_.close()) return named(std::move(*err));
  return std::nullopt;
}

std::optional<FileError> PendingFile::commit() {
  if (!created_) return std::nullopt;
  if (platform::status(target_).kind == platform::FileKind::Regular) {
    if (auto err = platform::copy_permissions(target_, temporary_)) return named(std::move(*err));
  }
  if (auto err = platform::rename_replacing(temporary_, target_)) return named(std::move(*err));
  created_ = false;
  return std::nullopt;
}

void PendingFile::discard() {
  (void)file_.close();
  if (created_) (void)platform::remove_file(temporary_);
  created_ = false;
}

std::optional<FileError> RunFiles::keep() {
  input.close();
  auto error = output.close();
  auto backup_error = backup.close();
  if (!error) error = backup_error;
  if (!error) error = output.commit();
  if (!error) error = backup.commit();
  if (error) discard();
  return error;
}

void RunFiles::discard() {
  input.close();
  output.discard();
  backup.discard();
}

}  // namespace quorvelin
