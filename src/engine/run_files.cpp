#include "engine/run_files.h"

#include <cstdio>
#include <filesystem>

#include "files/naming.h"
#include "platform/file.h"
#include "platform/path.h"

namespace quorvelin {

namespace {

// Numbered names tried for a backup before the run gives up.
constexpr unsigned kMaxNumber = 100000;

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

bool continues_character(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string temporary_name(const std::string& target) {
  std::string plain = target + std::string(kPartialSuffix);
  if (platform::name_fits(plain)) return plain;
  const std::filesystem::path path = platform::path_from_utf8(target);
  const std::string folder = platform::utf8_from_path(path.parent_path());
  std::string name = platform::utf8_from_path(path.filename());
  char hash[24];
  std::snprintf(hash, sizeof hash, "~%016llx",
                static_cast<unsigned long long>(fnv1a(name)));  // NOLINT(google-runtime-int)
  const std::string tail = std::string(hash) + std::string(kPartialSuffix);
  // The start of the name, cut between characters, as long as the whole fits.
  for (;;) {
    std::string candidate = platform::join_path(folder, name + tail);
    if (name.empty() || platform::name_fits(candidate)) return candidate;
    while (!name.empty() && continues_character(name.back())) name.pop_back();
    if (!name.empty()) name.pop_back();
  }
}

FileError PendingFile::named(FileError error) const {
  error.path = name_;
  return error;
}

std::optional<FileError> PendingFile::prepare(const std::string& name) {
  name_ = name;
  if (auto err = platform::final_target(name, target_)) return named(std::move(*err));
  temporary_ = temporary_name(target_);
  return std::nullopt;
}

std::optional<FileError> PendingFile::create(WhenBusy when_busy, bool& busy) {
  busy = false;
  const std::string given = name_;
  for (unsigned number = 1; number <= kMaxNumber; ++number) {
    if (number > 1) {
      if (auto err = prepare(numbered_name(given, number))) return err;
    }
    platform::HeldFile::Claim claim = platform::HeldFile::Claim::Created;
    if (auto err = file_.create(temporary_, claim)) {
      // A leftover that is no file of a run is named itself.
      const platform::FileKind kind =
          platform::status(temporary_, platform::Links::DontFollow).kind;
      if (kind == platform::FileKind::Directory || kind == platform::FileKind::Other ||
          kind == platform::FileKind::Link) {
        return err;
      }
      return named(std::move(*err));
    }
    if (claim == platform::HeldFile::Claim::Busy) {
      if (when_busy == WhenBusy::Refuse) {
        busy = true;
        return std::nullopt;
      }
      continue;
    }
    // Looked at while the temporary name is held: a run that held it before has put its file in
    // place by now.
    if (when_busy == WhenBusy::Refuse ||
        platform::status(target_).kind == platform::FileKind::Missing) {
      return std::nullopt;
    }
    file_.remove();
  }
  return platform::failure(given, platform::Failure::Exists);
}

std::optional<FileError> PendingFile::write(const char* data, std::size_t size) {
  if (auto err = file_.write(data, size)) return named(std::move(*err));
  return std::nullopt;
}

std::optional<FileError> PendingFile::finish() {
  if (auto err = file_.finish()) return named(std::move(*err));
  return std::nullopt;
}

std::optional<FileError> PendingFile::commit() {
  if (!file_.is_held() || committed_) return std::nullopt;
  if (platform::status(target_).kind == platform::FileKind::Regular) {
    if (auto err = platform::copy_permissions(target_, temporary_)) return named(std::move(*err));
  }
  if (auto err = file_.rename_to(target_)) return named(std::move(*err));
  committed_ = true;
  return std::nullopt;
}

void PendingFile::withdraw() {
  if (!committed_) return;
  if (file_.is_held()) {
    file_.remove();
  } else {
    (void)platform::remove_file(target_);
  }
  committed_ = false;
}

void PendingFile::release() {
  if (committed_) {
    file_.release();
  } else {
    file_.remove();
  }
  committed_ = false;
}

bool RunFiles::input_changed() const {
  platform::FileStamp now;
  if (!input.is_open() || input.stamp(now)) return false;
  return now != input_stamp;
}

std::optional<FileError> RunFiles::keep() {
  input.close();
  auto error = output.finish();
  auto backup_error = backup.finish();
  if (!error) error = backup_error;
  // The backup first: a stop between the two leaves the earlier output and a complete backup.
  if (!error) error = backup.commit();
  if (!error) {
    error = output.commit();
    if (error) backup.withdraw();
  }
  output.release();
  backup.release();
  return error;
}

void RunFiles::discard() {
  input.close();
  output.release();
  backup.release();
}

}  // namespace quorvelin
