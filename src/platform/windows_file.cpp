#include "platform/windows_api.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/windows_text.h"

namespace quorvelin::platform {

namespace {

using detail::error_of;
using detail::wide_path;

// The largest block handed to one ReadFile or WriteFile call.
constexpr std::size_t kMaxBlock = std::size_t{1} << 30;

HANDLE handle_of(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

bool is_missing(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// ERROR_DIRECTORY_NOT_SUPPORTED, which not every SDK's headers name.
constexpr DWORD kErrorDirectoryNotSupported = 336;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle for asking about a file or folder (no right to read or write it), following links.
HANDLE open_for_query(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  [[nodiscard]] bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

std::uint64_t size_of(DWORD high, DWORD low) {
  return (std::uint64_t{high} << 32) | low;
}

bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

namespace {

// The path of an open file or folder as the system resolves it (links and junctions followed), in
// its usual form (C:\... or \\server\share\...).
bool final_path_of(HANDLE h, std::wstring& final) {
  final.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return false;
    if (n < final.size()) {
      final.resize(n);
      break;
    }
    final.resize(n + 1);
  }
  // The system answers in its own long form: \\?\C:\... or \\?\UNC\server\share\...
  const std::wstring_view unc = L"\\\\?\\UNC\\";
  const std::wstring_view local = L"\\\\?\\";
  if (final.starts_with(unc)) {
    final = L"\\\\" + final.substr(unc.size());
  } else if (final.starts_with(local)) {
    final = final.substr(local.size());
  }
  return true;
}

bool identity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  const Handle h(open_for_query(path));
  return h.valid() && GetFileInformationByHandle(h.get(), &info) != 0;
}

std::wstring full_path(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (n == 0 || n >= needed) return path;
  full.resize(n);
  return std::filesystem::path(full).lexically_normal().native();
}

// The full path of a name, with the folder it is in resolved by the system, so that a name that
// does not exist yet counts by where it would be.
std::wstring resolved_path(const std::wstring& path) {
  const std::wstring full = full_path(path);
  const std::filesystem::path p(full);
  const Handle folder(open_for_query(p.parent_path().native()));
  std::wstring final;
  if (!folder.valid() || !final_path_of(folder.get(), final)) return full;
  return (std::filesystem::path(final) / p.filename()).lexically_normal().native();
}

}  // namespace

FileError failure(std::string path, Failure what) {
  switch (what) {
    case Failure::NotFound:
      return error_of(std::move(path), ERROR_FILE_NOT_FOUND);
    case Failure::IsFolder:
      // Not every system has a text for this code; the fallback is in the program's language.
      return {std::move(path),
              detail::system_message(kErrorDirectoryNotSupported).value_or("Ist ein Verzeichnis")};
    case Failure::Exists:
      return error_of(std::move(path), ERROR_FILE_EXISTS);
    case Failure::NameTooLong:
      return error_of(std::move(path), ERROR_FILENAME_EXCED_RANGE);
    case Failure::NotRegular:
      break;
  }
  return error_of(std::move(path), ERROR_NOT_SUPPORTED);
}

FileStatus status(const std::string& path, Links links) {
  FileStatus s;
  std::wstring wide;
  if (auto error = wide_path(path, wide)) {
    s.kind = FileKind::Unknown;
    s.error = std::move(error);
    return s;
  }
  if (links == Links::DontFollow) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) != 0 &&
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      s.kind = FileKind::Link;
      return s;
    }
  }
  const Handle h(open_for_query(wide));
  if (!h.valid()) {
    const DWORD code = GetLastError();
    if (is_missing(code)) return s;
    // A file that nobody may open at all can still have its attributes read.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) == 0) {
      s.kind = FileKind::Unknown;
      s.error = error_of(path, code);
      return s;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      s.kind = FileKind::Directory;
    } else {
      s.kind = FileKind::Regular;
      s.size = size_of(data.nFileSizeHigh, data.nFileSizeLow);
    }
    return s;
  }
  if (GetFileType(h.get()) != FILE_TYPE_DISK) {
    s.kind = FileKind::Other;
    return s;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h.get(), &info) == 0) {
    s.kind = FileKind::Unknown;
    s.error = error_of(path, GetLastError());
    return s;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    s.kind = FileKind::Directory;
  } else {
    s.kind = FileKind::Regular;
    s.size = size_of(info.nFileSizeHigh, info.nFileSizeLow);
  }
  return s;
}

std::optional<FileError> File::open(const std::string& path, Mode mode) {
  (void)close();
  path_ = path;
  std::wstring wide;
  if (auto error = wide_path(path, wide)) return error;
  DWORD access = GENERIC_WRITE;
  // Others may read what is being written; a file being read may be changed by others, as
  // on POSIX systems.
  DWORD share = FILE_SHARE_READ;
  DWORD disposition = CREATE_ALWAYS;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  switch (mode) {
    case Mode::Read:
      access = GENERIC_READ;
      share = kShareAll;
      disposition = OPEN_EXISTING;
      flags |= FILE_FLAG_SEQUENTIAL_SCAN;
      break;
    case Mode::Replace:
      break;
    case Mode::CreateNew:
      disposition = CREATE_NEW;
      break;
  }
  HANDLE h = CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED && is_folder(wide)) return failure(path, Failure::IsFolder);
    return error_of(path, code);
  }
  if (mode == Mode::Read && GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return failure(path, Failure::NotRegular);
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return std::nullopt;
}

std::optional<FileError> File::read(char* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(size - got, kMaxBlock));
    if (ReadFile(handle_of(handle_), data + got, want, &n, nullptr) == 0) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) break;
      return error_of(path_, code);
    }
    if (n == 0) break;
    got += n;
  }
  return std::nullopt;
}

namespace {

// Writes all size bytes to the handle, in blocks the system takes; failures name path.
std::optional<FileError> write_all(std::intptr_t handle, const std::string& path, const char* data,
                                   std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(size - done, kMaxBlock));
    if (WriteFile(handle_of(handle), data + done, want, &n, nullptr) == 0) {
      return error_of(path, GetLastError());
    }
    if (n == 0) return error_of(path, ERROR_WRITE_FAULT);
    done += n;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileError> File::write(const char* data, std::size_t size) {
  return write_all(handle_, path_, data, size);
}

std::optional<FileError> File::size(std::uint64_t& bytes) const {
  LARGE_INTEGER length{};
  if (GetFileSizeEx(handle_of(handle_), &length) == 0) return error_of(path_, GetLastError());
  bytes = static_cast<std::uint64_t>(length.QuadPart);
  return std::nullopt;
}

namespace {

// The stamp of an open file: its identity and length, the time its data last changed, and the
// time its data or attributes last changed, which no program can set.
bool stamp_of_handle(HANDLE h, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandle(h, &info) == 0 ||
      GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) == 0) {
    return false;
  }
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.file = size_of(info.nFileIndexHigh, info.nFileIndexLow);
  stamp.size = size_of(info.nFileSizeHigh, info.nFileSizeLow);
  stamp.modified = static_cast<std::int64_t>(
      size_of(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  stamp.changed = basic.ChangeTime.QuadPart;
  return true;
}

}  // namespace

std::optional<FileError> File::stamp(FileStamp& stamp) const {
  if (!stamp_of_handle(handle_of(handle_), stamp)) return error_of(path_, GetLastError());
  return std::nullopt;
}

std::optional<FileError> stamp_of(const std::string& path, FileStamp& stamp) {
  std::wstring wide;
  if (auto error = wide_path(path, wide)) return error;
  const Handle h(open_for_query(wide));
  if (!h.valid() || !stamp_of_handle(h.get(), stamp)) return error_of(path, GetLastError());
  return std::nullopt;
}

std::optional<FileError> File::permissions(std::uint32_t& bits) const {
  bits = 0666;
  return std::nullopt;
}

std::optional<FileError> File::sync() {
  if (FlushFileBuffers(handle_of(handle_)) == 0) return error_of(path_, GetLastError());
  return std::nullopt;
}

std::optional<FileError> File::close() {
  if (handle_ == kClosed) return std::nullopt;
  if (CloseHandle(handle_of(std::exchange(handle_, kClosed))) == 0) {
    return error_of(path_, GetLastError());
  }
  return std::nullopt;
}

namespace {

// The held file's handle may write and delete; others may only read it while it is open, so
// nobody else can write, delete or rename it, and opening it that way is the sign that a
// process holds it.
HANDLE create_held(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

void close_handle(std::intptr_t& handle) {
  if (handle != -1) CloseHandle(handle_of(std::exchange(handle, -1)));
}

// A file of the name exists: deletes it when it is the leftover of a killed run. Busy when a
// process holds it open.
std::optional<FileError> clear_leftover(const std::string& path, const std::wstring& wide,
                                        bool& busy) {
  if (is_folder(wide)) return failure(path, Failure::IsFolder);
  if (DeleteFileW(wide.c_str()) != 0) return std::nullopt;
  const DWORD code = GetLastError();
  if (is_missing(code)) return std::nullopt;
  if (code == ERROR_SHARING_VIOLATION) {
    busy = true;
    return std::nullopt;
  }
  if (code == ERROR_ACCESS_DENIED) {
    // Also the answer for a file whose deletion is under way, or that is open without the
    // right to delete it shared.
    const Handle probe(CreateFileW(wide.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD probe_code = probe.valid() ? ERROR_SUCCESS : GetLastError();
    if (probe_code == ERROR_SHARING_VIOLATION || probe_code == ERROR_DELETE_PENDING) {
      busy = true;
      return std::nullopt;
    }
  }
  return error_of(path, code);
}

}  // namespace

HeldFile::~HeldFile() {
  release();
}

std::optional<FileError> HeldFile::create(const std::string& path, Claim& claim,
                                          std::uint32_t /*permissions*/) {
  release();
  path_ = path;
  claim = Claim::Created;
  std::wstring wide;
  if (auto error = wide_path(path, wide)) return error;
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    const HANDLE h = create_held(wide);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(h);
      held_ = true;
      return std::nullopt;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      if (code == ERROR_ACCESS_DENIED && is_folder(wide)) return failure(path, Failure::IsFolder);
      return error_of(path, code);
    }
    bool busy = false;
    if (auto error = clear_leftover(path, wide, busy)) return error;
    if (busy) {
      claim = Claim::Busy;
      return std::nullopt;
    }
  }
  return error_of(path, ERROR_FILE_EXISTS);
}

std::optional<FileError> HeldFile::write(const char* data, std::size_t size) {
  return write_all(handle_, path_, data, size);
}

std::optional<FileError> HeldFile::finish() {
  // WriteFile has reported every failure; the data reaches the disk before the file may take a
  // name where a power cut would find it. The handle stays open to hold the file.
  if (handle_ != -1 && FlushFileBuffers(handle_of(handle_)) == 0) {
    return error_of(path_, GetLastError());
  }
  return std::nullopt;
}

std::optional<FileError> HeldFile::take_rights_of(const std::string& /*from*/) {
  return std::nullopt;
}

std::optional<FileError> HeldFile::rename_to(const std::string& to) {
  std::wstring wide_to;
  if (auto error = wide_path(to, wide_to)) return error;
  const std::wstring full = full_path(wide_to);
  // Renamed through the handle, which keeps holding the file under its new name.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + (full.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, full.c_str(), (full.size() + 1) * sizeof(wchar_t));
  if (SetFileInformationByHandle(handle_of(handle_), FileRenameInfo, info,
                                 static_cast<DWORD>(buffer.size())) == 0) {
    const DWORD code = GetLastError();
    if (code != ERROR_INVALID_PARAMETER && code != ERROR_NOT_SUPPORTED &&
        code != ERROR_INVALID_FUNCTION) {
      return error_of(to, code);
    }
    // A system or file system that cannot rename through a handle: the file is let go for a
    // moment and renamed by its name.
    close_handle(handle_);
    held_ = false;
    if (auto error = rename_replacing(path_, to)) return error;
  }
  path_ = to;
  return std::nullopt;
}

void HeldFile::remove() {
  if (held_ && handle_ != -1) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    if (SetFileInformationByHandle(handle_of(handle_), FileDispositionInfo, &info, sizeof info) ==
        0) {
      close_handle(handle_);
      std::wstring wide;
      if (!wide_path(path_, wide)) DeleteFileW(wide.c_str());
    }
  }
  release();
}

void HeldFile::release() {
  close_handle(handle_);
  close_handle(hold_);
  held_ = false;
}

bool remove_leftover(const std::string& path) {
  std::wstring wide;
  if (wide_path(path, wide)) return false;
  // Links and folders are nobody's leftover.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  bool busy = false;
  return !clear_leftover(path, wide, busy) && !busy;
}

bool name_fits(const std::string& path) {
  std::wstring wide;
  if (!detail::widen(path, wide)) return true;
  const std::wstring name = std::filesystem::path(wide).filename().native();
  // The length every Windows file system allows for a name, in UTF-16 units.
  constexpr std::size_t kMaxName = 255;
  return name.size() <= kMaxName;
}

std::optional<FileError> create_directory(const std::string& path) {
  std::wstring wide;
  if (auto error = wide_path(path, wide)) return error;
  if (CreateDirectoryW(wide.c_str(), nullptr) != 0) return std::nullopt;
  const DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return error_of(path, code);
}

std::optional<FileError> remove_file(const std::string& path) {
  std::wstring wide;
  if (auto error = wide_path(path, wide)) return error;
  if (DeleteFileW(wide.c_str()) == 0) {
    const DWORD code = GetLastError();
    if (!is_missing(code)) return error_of(path, code);
  }
  return std::nullopt;
}

std::optional<FileError> rename_replacing(const std::string& from, const std::string& to) {
  std::wstring wide_from;
  std::wstring wide_to;
  if (auto error = wide_path(from, wide_from)) return error;
  if (auto error = wide_path(to, wide_to)) return error;
  if (MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    return error_of(to, GetLastError());
  }
  return std::nullopt;
}

bool same_file(const std::string& a, const std::string& b) {
  std::wstring wide_a;
  std::wstring wide_b;
  if (!detail::widen(a, wide_a) || !detail::widen(b, wide_b)) return a == b;
  BY_HANDLE_FILE_INFORMATION ia{};
  BY_HANDLE_FILE_INFORMATION ib{};
  if (identity(wide_a, ia) && identity(wide_b, ib) &&
      ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
      ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow) {
    return true;
  }
  const std::wstring full_a = resolved_path(wide_a);
  const std::wstring full_b = resolved_path(wide_b);
  return CompareStringOrdinal(full_a.c_str(), static_cast<int>(full_a.size()), full_b.c_str(),
                              static_cast<int>(full_b.size()), TRUE) == CSTR_EQUAL;
}

std::optional<FileError> final_target(const std::string& path, std::string& target) {
  std::wstring wide;
  if (auto error = wide_path(path, wide)) return error;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    target = path;
    return std::nullopt;
  }
  const Handle h(open_for_query(wide));
  if (!h.valid()) return error_of(path, GetLastError());
  std::wstring final;
  if (!final_path_of(h.get(), final)) return error_of(path, GetLastError());
  target = utf8_from_wide(final);
  return std::nullopt;
}

std::optional<FileError> list_folder(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  std::wstring wide;
  if (auto error = wide_path(path, wide)) return error;
  if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
  wide += L'*';
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(wide.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return error_of(path, GetLastError());
  do {
    const std::string name = utf8_from_wide(data.cFileName);
    if (name == "." || name == "..") continue;
    const bool hidden = name.front() == '.' || (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    entries.push_back({name, hidden});
  } while (FindNextFileW(find, &data) != 0);
  const DWORD code = GetLastError();
  FindClose(find);
  if (code != ERROR_NO_MORE_FILES) return error_of(path, code);
  return std::nullopt;
}

}  // namespace quorvelin::platform
