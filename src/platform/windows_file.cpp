#include "platform/windows_api.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "files/utf8.h"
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

FileError failure(std::string path, Failure what) {
  switch (what) {
    case Failure::NotFound:
      return error_of(std::move(path), ERROR_FILE_NOT_FOUND);
    case Failure::IsFolder:
      // Not every system has a text for this code; the fallback is in the program's language.
      return {std::move(path),
              detail::system_message(kErrorDirectoryNotSupported).value_or("Ist ein Verzeichnis")};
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

std::optional<FileError> File::write(const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(size - done, kMaxBlock));
    if (WriteFile(handle_of(handle_), data + done, want, &n, nullptr) == 0) {
      return error_of(path_, GetLastError());
    }
    if (n == 0) return error_of(path_, ERROR_WRITE_FAULT);
    done += n;
  }
  return std::nullopt;
}

std::optional<FileError> File::size(std::uint64_t& bytes) const {
  LARGE_INTEGER length{};
  if (GetFileSizeEx(handle_of(handle_), &length) == 0) return error_of(path_, GetLastError());
  bytes = static_cast<std::uint64_t>(length.QuadPart);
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

namespace {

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

}  // namespace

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
  const std::wstring full_a = full_path(wide_a);
  const std::wstring full_b = full_path(wide_b);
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
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFinalPathNameByHandleW(h.get(), final.data(), static_cast<DWORD>(final.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return error_of(path, GetLastError());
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
  target = utf8_from_wide(final);
  return std::nullopt;
}

std::optional<FileError> copy_permissions(const std::string& /*from*/, const std::string& /*to*/) {
  return std::nullopt;
}

}  // namespace quorvelin::platform
