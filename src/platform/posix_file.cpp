#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/file.h"
#include "platform/system.h"

namespace quorvelin::platform {

namespace {

// The largest block handed to one read or write call.
constexpr std::size_t kMaxBlock = std::size_t{1} << 30;

int fd_of(std::intptr_t handle) {
  return static_cast<int>(handle);
}

FileError error_of(std::string path, int code) {
  return {std::move(path), error_reason(code)};
}

}  // namespace

FileError failure(std::string path, Failure what) {
  switch (what) {
    case Failure::NotFound:
      return error_of(std::move(path), ENOENT);
    case Failure::IsFolder:
      return error_of(std::move(path), EISDIR);
    case Failure::Exists:
      return error_of(std::move(path), EEXIST);
    case Failure::NameTooLong:
      return error_of(std::move(path), ENAMETOOLONG);
    case Failure::NotRegular:
      break;
  }
  return error_of(std::move(path), ENOTSUP);
}

FileStatus status(const std::string& path, Links links) {
  struct stat st {};
  const int result =
      links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  FileStatus s;
  if (result != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return s;
    s.kind = FileKind::Unknown;
    s.error = last_error(path);
    return s;
  }
  if (S_ISREG(st.st_mode)) {
    s.kind = FileKind::Regular;
    s.size = static_cast<std::uint64_t>(st.st_size);
  } else if (S_ISDIR(st.st_mode)) {
    s.kind = FileKind::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    s.kind = FileKind::Link;
  } else {
    s.kind = FileKind::Other;
  }
  return s;
}

std::optional<FileError> File::open(const std::string& path, Mode mode) {
  (void)close();
  path_ = path;
  // Without O_NONBLOCK opening a pipe would wait for its other end.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY;
      break;
    case Mode::Replace:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case Mode::CreateNew:
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      break;
  }
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_error(path);
  if (mode == Mode::Read) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      auto error = last_error(path);
      ::close(fd);
      return error;
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return failure(path, S_ISDIR(st.st_mode) ? Failure::IsFolder : Failure::NotRegular);
    }
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl != -1) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  handle_ = fd;
  return std::nullopt;
}

std::optional<FileError> File::read(char* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd_of(handle_), data + got, std::min(size - got, kMaxBlock));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error(path_);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

namespace {

// Writes all size bytes to the descriptor, in blocks the system takes; failures name path.
std::optional<FileError> write_all(std::intptr_t handle, const std::string& path, const char* data,
                                   std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_of(handle), data + done, std::min(size - done, kMaxBlock));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error(path);
    }
    if (n == 0) return error_of(path, EIO);
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileError> File::write(const char* data, std::size_t size) {
  return write_all(handle_, path_, data, size);
}

std::optional<FileError> File::size(std::uint64_t& bytes) const {
  struct stat st {};
  if (::fstat(fd_of(handle_), &st) != 0) return last_error(path_);
  bytes = static_cast<std::uint64_t>(st.st_size);
  return std::nullopt;
}

namespace {

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileStamp stamp_from(const struct stat& st) {
  FileStamp stamp;
  stamp.volume = static_cast<std::uint64_t>(st.st_dev);
  stamp.file = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = nanoseconds(st.st_mtim);
  stamp.changed = nanoseconds(st.st_ctim);
  return stamp;
}

}  // namespace

std::optional<FileError> File::stamp(FileStamp& stamp) const {
  struct stat st {};
  if (::fstat(fd_of(handle_), &st) != 0) return last_error(path_);
  stamp = stamp_from(st);
  return std::nullopt;
}

std::optional<FileError> stamp_of(const std::string& path, FileStamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return last_error(path);
  stamp = stamp_from(st);
  return std::nullopt;
}

std::optional<FileError> File::permissions(std::uint32_t& bits) const {
  struct stat st {};
  if (::fstat(fd_of(handle_), &st) != 0) return last_error(path_);
  bits = static_cast<std::uint32_t>(st.st_mode & 0777);
  return std::nullopt;
}

std::optional<FileError> File::sync() {
  if (::fsync(fd_of(handle_)) != 0) return last_error(path_);
  return std::nullopt;
}

std::optional<FileError> File::close() {
  if (handle_ == kClosed) return std::nullopt;
  // The descriptor is gone after close() also when it reports a failure (EINTR included).
  const int result = ::close(fd_of(std::exchange(handle_, kClosed)));
  if (result != 0 && errno != EINTR) return last_error(path_);
  return std::nullopt;
}

namespace {

enum class Lock { Taken, HeldByOther, NeedsWriting };

Lock lock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Lock::HeldByOther;
    // NFS locks the whole file with a write lock, which a descriptor for reading cannot take.
    if (errno == EBADF) return Lock::NeedsWriting;
    // A file system without locks: nothing can be held there, as before locks existed.
    return Lock::Taken;
  }
}

// Whether the descriptor's file is the one the name stands for now.
bool names_it(int fd, const std::string& path) {
  struct stat by_fd {};
  struct stat by_name {};
  return ::fstat(fd, &by_fd) == 0 && ::lstat(path.c_str(), &by_name) == 0 &&
         by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

int open_retrying(const std::string& path, int flags, mode_t mode = 0666) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void close_fd(std::intptr_t& handle) {
  if (handle != -1) ::close(fd_of(std::exchange(handle, -1)));
}

// A file of the name exists: removes it when it is the leftover of a killed run. Busy when a
// process holds it.
std::optional<FileError> clear_leftover(const std::string& path, bool& busy) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return last_error(path);
  }
  if (S_ISDIR(st.st_mode)) return failure(path, Failure::IsFolder);
  if (!S_ISREG(st.st_mode)) return failure(path, Failure::NotRegular);
  int probe = open_retrying(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (probe < 0) {
    if (errno == ENOENT) return std::nullopt;
    return last_error(path);
  }
  Lock state = lock(probe);
  if (state == Lock::NeedsWriting) {
    const int writable = open_retrying(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (writable >= 0) {
      ::close(probe);
      probe = writable;
      state = lock(probe);
    }
  }
  std::optional<FileError> error;
  if (state == Lock::HeldByOther) {
    busy = true;
  } else if (names_it(probe, path) && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
    // The lock is taken before the name is checked, so that the file removed is the one that
    // nobody holds.
    error = last_error(path);
  }
  ::close(probe);
  return error;
}

}  // namespace

HeldFile::~HeldFile() {
  release();
}

std::optional<FileError> HeldFile::create(const std::string& path, Claim& claim,
                                          std::uint32_t permissions) {
  release();
  path_ = path;
  claim = Claim::Created;
  // Each round either creates the file or clears a leftover; another process that clears the
  // new file before it is locked sends this one round again.
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    const int fd = open_retrying(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                 static_cast<mode_t>(permissions & 0666));
    if (fd >= 0) {
      // Locked and still under its name: no other process takes it for a leftover from now on.
      if (lock(fd) != Lock::HeldByOther && names_it(fd, path)) {
        handle_ = fd;
        held_ = true;
        return std::nullopt;
      }
      ::close(fd);
      continue;
    }
    if (errno != EEXIST) return last_error(path);
    bool busy = false;
    if (auto error = clear_leftover(path, busy)) return error;
    if (busy) {
      claim = Claim::Busy;
      return std::nullopt;
    }
  }
  return error_of(path, EEXIST);
}

std::optional<FileError> HeldFile::write(const char* data, std::size_t size) {
  return write_all(handle_, path_, data, size);
}

std::optional<FileError> HeldFile::finish() {
  if (handle_ == -1) return std::nullopt;
  // The data reaches the disk before the file may take a name where a power cut would find it.
  int synced = 0;
  do {
    synced = ::fdatasync(fd_of(handle_));
  } while (synced != 0 && errno == EINTR);
  if (synced != 0) return last_error(path_);
  // The lock belongs to the open file, which the duplicate keeps open.
  hold_ = ::fcntl(fd_of(handle_), F_DUPFD_CLOEXEC, 0);
  if (hold_ < 0) {
    hold_ = -1;
    return last_error(path_);
  }
  // Some file systems (NFS) report at the closing what they could not store.
  const int result = ::close(fd_of(std::exchange(handle_, -1)));
  if (result != 0 && errno != EINTR) return last_error(path_);
  return std::nullopt;
}

std::optional<FileError> HeldFile::rename_to(const std::string& to) {
  // Only the file this one wrote takes the name: not one that took its place by other hands.
  if (!names_it(fd_of(handle_ != -1 ? handle_ : hold_), path_)) return error_of(path_, ENOENT);
  if (auto error = rename_replacing(path_, to)) return error;
  path_ = to;
  return std::nullopt;
}

std::optional<FileError> HeldFile::take_rights_of(const std::string& from) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return last_error(from);
  const int fd = fd_of(handle_ != -1 ? handle_ : hold_);
  // Owner and group first: a change of owner may clear permission bits. Only a privileged
  // process may give a file away, and only to a group of its own otherwise.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) return last_error(path_);
  if (::fchmod(fd, st.st_mode & 0777) != 0) return last_error(path_);
  return std::nullopt;
}

void HeldFile::remove() {
  // The name may have been given to another file meanwhile (in a folder where others may
  // rename and create files): only this one is removed.
  if (held_ && names_it(fd_of(handle_ != -1 ? handle_ : hold_), path_)) {
    (void)::unlink(path_.c_str());
  }
  release();
}

void HeldFile::release() {
  close_fd(handle_);
  close_fd(hold_);
  held_ = false;
}

bool remove_leftover(const std::string& path) {
  bool busy = false;
  if (clear_leftover(path, busy) || busy) return false;
  return ::access(path.c_str(), F_OK) != 0 && errno == ENOENT;
}

std::optional<FileError> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_error(path);
  return std::nullopt;
}

std::optional<FileError> rename_replacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    // The name the user knows is the one replaced.
    return last_error(to);
  }
  return std::nullopt;
}

}  // namespace quorvelin::platform
