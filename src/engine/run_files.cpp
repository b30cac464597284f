#include "engine/run_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "files/naming.h"
#include "platform/file.h"
#include "platform/path.h"

namespace quorvelin {

namespace {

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

std::string folder_of(const std::string& path) {
  std::string folder = platform::utf8_from_path(platform::path_from_utf8(path).parent_path());
  return folder.empty() ? std::string(".") : folder;
}

// The highest n of the names "name (n).ext" beside the file name, from one look at its folder;
// 1 when there is none.
unsigned highest_number(const std::string& name) {
  std::vector<platform::FolderEntry> entries;
  if (platform::list_folder(folder_of(name), entries)) return 1;
  const std::string own = platform::utf8_from_path(platform::path_from_utf8(name).filename());
  unsigned highest = 1;
  std::string unnumbered;
  for (const platform::FolderEntry& e : entries) {
    const unsigned n = name_number(e.name, unnumbered);
    if (n > highest && unnumbered == own) highest = n;
  }
  return highest;
}

// The numbers this process gave a backup name: when the next run finds that name taken it goes
// on after them, instead of trying every number from 2 again. A series of files with one backup
// template takes one name a second hundreds of times. Where the last one is gone, the numbers
// are looked up again in the folder, so that freed numbers are taken again.
class Numbers {
 public:
  // The number to try after number for the name given.
  unsigned next(const std::string& given, unsigned number) {
    const std::lock_guard lock(mutex_);
    if (given != given_ ||
        (number == 1 &&
         platform::status(numbered_name(given, last_), platform::Links::DontFollow).kind ==
             platform::FileKind::Missing)) {
      given_ = given;
      last_ = highest_number(given);
    }
    return std::max(number, last_) + 1;
  }
  void taken(const std::string& given, unsigned number) {
    const std::lock_guard lock(mutex_);
    if (given != given_) {
      given_ = given;
      last_ = 1;
    }
    last_ = std::max(last_, number);
  }

 private:
  std::mutex mutex_;
  std::string given_;
  unsigned last_ = 1;
};

Numbers& numbers() {
  static Numbers n;
  return n;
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

FileError PendingFile::creation_error(FileError error) const {
  // A leftover that is no file of a run is named itself.
  const platform::FileKind kind = platform::status(temporary_, platform::Links::DontFollow).kind;
  if (kind == platform::FileKind::Directory || kind == platform::FileKind::Other ||
      kind == platform::FileKind::Link) {
    return error;
  }
  return named(std::move(error));
}

std::string PendingFile::folder() const {
  return folder_of(target_);
}

std::optional<FileError> PendingFile::prepare(const std::string& name) {
  name_ = name;
  if (auto err = platform::final_target(name, target_)) return named(std::move(*err));
  temporary_ = temporary_name(target_);
  return std::nullopt;
}

std::optional<FileError> PendingFile::create(WhenBusy when_busy, bool& busy,
                                             std::uint32_t permissions) {
  busy = false;
  if (when_busy == WhenBusy::NextFreeName) return create_new(permissions);
  platform::HeldFile::Claim claim = platform::HeldFile::Claim::Created;
  if (auto err = file_.create(temporary_, claim, permissions)) return creation_error(*err);
  busy = claim == platform::HeldFile::Claim::Busy;
  return std::nullopt;
}

// A new file under the name or the next free numbered one. A name is free when nothing of that
// name is there, looked at while its temporary name is held: a run that held it before has put
// its file in place by then.
std::optional<FileError> PendingFile::create_new(std::uint32_t permissions) {
  const std::string given = name_;
  for (unsigned number = 1; number <= kMaxBackupNumber;) {
    name_ = numbered_name(given, number);
    // A link is never followed: writing through one would put the file where its maker chose.
    target_ = name_;
    temporary_ = temporary_name(name_);
    if (!platform::name_fits(name_)) {
      return platform::failure(name_, platform::Failure::NameTooLong);
    }
    const platform::FileStatus before = platform::status(name_, platform::Links::DontFollow);
    if (before.kind == platform::FileKind::Unknown) return named(*before.error);
    if (before.kind != platform::FileKind::Missing) {
      number = numbers().next(given, number);
      continue;
    }
    platform::HeldFile::Claim claim = platform::HeldFile::Claim::Created;
    if (auto err = file_.create(temporary_, claim, permissions)) return creation_error(*err);
    if (claim == platform::HeldFile::Claim::Created) {
      const platform::FileStatus there = platform::status(name_, platform::Links::DontFollow);
      if (there.kind == platform::FileKind::Missing) {
        numbers().taken(given, number);
        return std::nullopt;
      }
      file_.remove();
      if (there.kind == platform::FileKind::Unknown) return named(*there.error);
    }
    number = numbers().next(given, number);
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
    if (auto err = file_.take_rights_of(target_)) return named(std::move(*err));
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
  // The name may have been given to another file (a rewrite by rename, as editors save), or be
  // gone: what was read is then no longer what the input is.
  platform::FileStamp named;
  if (platform::stamp_of(input.path(), named)) return true;
  return now != input_stamp || named != input_stamp;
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
  if (!error) {
    // The new names, stored after both renames: until then a power cut leaves the earlier files.
    const std::string output_folder = output.folder();
    const std::string backup_folder = backup.folder();
    platform::sync_folder(output_folder);
    if (backup_folder != output_folder) platform::sync_folder(backup_folder);
  }
  output.release();
  backup.release();
  clear_leftovers();
  return error;
}

void RunFiles::discard() {
  input.close();
  output.release();
  backup.release();
  clear_leftovers();
}

void RunFiles::clear_leftovers() const {
  static std::mutex mutex;
  static std::set<std::string> cleared;
  for (const PendingFile* file : {&output, &backup}) {
    if (file->temporary().empty()) continue;
    const std::string folder = file->folder();
    {
      const std::lock_guard lock(mutex);
      if (!cleared.insert(folder).second) continue;
    }
    std::vector<platform::FolderEntry> entries;
    if (platform::list_folder(folder, entries)) continue;
    for (const platform::FolderEntry& e : entries) {
      if (!e.name.ends_with(kPartialSuffix)) continue;
      const std::string path = platform::join_path(folder, e.name);
      if (!platform::same_file(path, input.path())) (void)platform::remove_leftover(path);
    }
  }
}

}  // namespace quorvelin
