/*
 * Implements the platform layer's text, error, process, folder, time and locale calls on Windows.
 * Text crosses the system boundary as UTF-16: widen turns UTF-8 into it for calls such as _wgetenv
 * and IsValidLocaleName, and utf8_from_wide brings system text back. System error codes become
 * FileError values through error_of, which takes its reason from FormatMessageW via
 * system_message, with a fixed fallback text. Folder lookups give an empty string when the system
 * cannot tell a folder. Locale lookups fill only the fields the system answers for.
 */
#include "platform/windows_api.h"
// After windows.h:
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <utility>

#include "base/utf8.h"
#include "platform/system.h"
#include "platform/windows_text.h"

namespace quorvelin::platform {

namespace detail {

// The first MultiByteToWideChar call has no buffer and only measures; with MB_ERR_INVALID_CHARS an
// invalid sequence makes it return 0, so bad UTF-8 fails instead of turning into replacement
// characters. The second call must produce exactly the measured count.
bool widen(std::string_view utf8, std::wstring& wide) {
  wide.clear();
  if (utf8.empty()) return true;
  // With an explicit length MultiByteToWideChar would convert an embedded NUL like any other
  // character, so NUL has to be refused here.
  if (utf8.find('\0') != std::string_view::npos) return false;
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return false;
  wide.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n) == n;
}

// Text that widen refuses is reported against the unchanged path with the reason for
// ERROR_INVALID_NAME.
std::optional<FileError> wide_path(const std::string& path, std::wstring& wide) {
  if (widen(path, wide)) return std::nullopt;
  return error_of(path, ERROR_INVALID_NAME);
}

// FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in text,
// hence the cast of the pointer's address; the buffer is freed with LocalFree. Language 0 lets the
// system choose, and IGNORE_INSERTS leaves placeholders such as %1 unexpanded.
std::optional<std::string> system_message(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n == 0 || text == nullptr) return std::nullopt;
  std::string message = utf8_from_wide(std::wstring_view(text, n));
  LocalFree(text);
  // System messages end in a line break and sometimes a blank; e.g. "Access is denied.\r\n"
  // becomes "Access is denied." so it fits inside a longer sentence.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) return std::nullopt;
  return message;
}

FileError error_of(std::string path, unsigned long code) {
  return {std::move(path), error_reason(static_cast<int>(code))};
}

}  // namespace detail

namespace {

// GetLocaleInfoEx counts the terminating NUL, so 1 means empty text and 0 a failure, including
// text too long for 128 characters; both give nothing, and the NUL is dropped from the result.
std::optional<std::string> locale_info(const wchar_t* locale, LCTYPE type) {
  wchar_t buffer[128];
  const int n = GetLocaleInfoEx(locale, type, buffer, 128);
  if (n <= 1) return std::nullopt;
  return utf8_from_wide(std::wstring_view(buffer, static_cast<std::size_t>(n - 1)));
}

// A failed lookup leaves the field as it was.
void take(std::string& field, const wchar_t* locale, LCTYPE type) {
  if (auto text = locale_info(locale, type)) field = std::move(*text);
}

// The texts of a locale by name (nullptr: the user's locale).
LocaleTexts texts_of(const wchar_t* locale) {
  LocaleTexts texts;
  take(texts.thousands_sep, locale, LOCALE_STHOUSAND);
  take(texts.date_sep, locale, LOCALE_SDATE);
  take(texts.time_sep, locale, LOCALE_STIME);
  // The month name constants for months 1 to 12 are consecutive, so month m (0 for January) is the
  // base constant plus m.
  for (std::size_t m = 0; m < 12; ++m) {
    const auto offset = static_cast<LCTYPE>(m);
    take(texts.month_short[m], locale, LOCALE_SABBREVMONTHNAME1 + offset);
    take(texts.month_long[m], locale, LOCALE_SMONTHNAME1 + offset);
  }
  // Windows counts the days from Monday (day name 1) to Sunday (day name 7); index 0 here is
  // Sunday.
  for (std::size_t d = 0; d < 7; ++d) {
    // E.g. d = 0 (Sunday) gives offset 6, day name 7; d = 1 (Monday) gives offset 0, day name 1.
    const auto offset = static_cast<LCTYPE>((d + 6) % 7);
    take(texts.day_short[d], locale, LOCALE_SABBREVDAYNAME1 + offset);
    take(texts.day_long[d], locale, LOCALE_SDAYNAME1 + offset);
  }
  return texts;
}

}  // namespace

void start_process() {
  // The system's messages come from FormatMessageW in the user's language already; numbers
  // are written and read the same way everywhere.
  std::setlocale(LC_NUMERIC, "C");
}

// argc and argv are not used; the arguments come from GetCommandLineW in UTF-16, split by
// CommandLineToArgvW. Index 0, the program's name, is skipped, and a failed split gives an empty
// list.
std::vector<std::string> command_line_arguments(int /*argc*/, const char* const* /*argv*/) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(utf8_from_wide(wide[i]));
  LocalFree(wide);
  return args;
}

// A code without a system text gives "Systemfehler" and the number.
std::string error_reason(int code) {
  return detail::system_message(static_cast<unsigned long>(code))
      .value_or("Systemfehler " + std::to_string(code));
}

// System-category codes are Windows error codes and get the system's text. Generic ones are errno
// values, whose strerror text, like any other category's message, is passed through
// utf8_or_windows1252.
std::string error_reason(const std::error_code& ec) {
  if (ec.category() == std::system_category()) return error_reason(ec.value());
  if (ec.category() == std::generic_category()) {
    return utf8_or_windows1252(std::strerror(ec.value()));
  }
  return utf8_or_windows1252(ec.message());
}

// GetLastError is read first, before another call can change it. Code 0 would give the reason for
// success, so it is reported as ERROR_GEN_FAILURE.
FileError last_error(std::string path) {
  const DWORD code = GetLastError();
  return detail::error_of(std::move(path), code != 0 ? code : ERROR_GEN_FAILURE);
}

// The first call returns the size needed including the NUL, the second the length without it. A
// result of needed or more means the directory grew between the calls; that case and failures give
// an empty string.
std::string current_directory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring dir(needed, L'\0');
  const DWORD n = GetCurrentDirectoryW(needed, dir.data());
  if (n == 0 || n >= needed) return {};
  dir.resize(n);
  return utf8_from_wide(dir);
}

// A name that widen refuses counts as unset.
std::optional<std::string> environment_variable(const std::string& name) {
  std::wstring wide;
  if (!detail::widen(name, wide)) return std::nullopt;
  const wchar_t* value = _wgetenv(wide.c_str());
  if (value == nullptr) return std::nullopt;
  return utf8_from_wide(value);
}

std::string config_directory() {
  if (auto appdata = environment_variable("APPDATA"); appdata && !appdata->empty()) {
    return *appdata + "\\quorvelin";
  }
  return {};
}

namespace {

// The folder of the running program; empty when the system cannot tell it.
std::string program_directory() {
  // Starts at MAX_PATH characters; when the path does not fit, GetModuleFileNameW returns the full
  // buffer size, so the buffer doubles until the length comes back smaller.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Cuts at the last backslash or slash, e.g. C:\Tools\q.exe gives C:\Tools.
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  path.resize(slash);
  return utf8_from_wide(path);
}

// A known folder of the user or the machine; empty when the system cannot tell it.
std::string known_folder(REFKNOWNFOLDERID id, DWORD flags) {
  PWSTR path = nullptr;
  std::string folder;
  // The caller frees the string whether SHGetKnownFolderPath succeeds or not, so CoTaskMemFree
  // runs in every case; a null pointer is fine for it.
  if (SUCCEEDED(SHGetKnownFolderPath(id, flags, nullptr, &path)) && path != nullptr) {
    folder = utf8_from_wide(path);
  }
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

// The program's folder comes first, as it is; the machine folder with "\quorvelin" appended
// follows, taken from ProgramData and from the known folder only when that variable is unset or
// empty. An unknown folder is left out, so the list may be empty.
std::vector<std::string> shared_config_directories() {
  std::vector<std::string> folders;
  if (std::string program = program_directory(); !program.empty()) {
    folders.push_back(std::move(program));
  }
  std::string machine = environment_variable("ProgramData").value_or("");
  if (machine.empty()) machine = known_folder(FOLDERID_ProgramData, KF_FLAG_DEFAULT);
  if (!machine.empty()) folders.push_back(machine + "\\quorvelin");
  return folders;
}

std::string home_directory() {
  return environment_variable("USERPROFILE").value_or("");
}

// KF_FLAG_CREATE makes the system create Documents if it does not exist.
std::string documents_directory() {
  return known_folder(FOLDERID_Documents, KF_FLAG_CREATE);
}

std::tm local_time_now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  // Microsoft's localtime_s takes the result first, the reverse of C11's.
  localtime_s(&local, &t);
  return local;
}

LocaleTexts system_locale_texts() {
  return texts_of(LOCALE_NAME_USER_DEFAULT);
}

// An empty name is refused because GetLocaleInfoEx would take it as the invariant locale; names
// the system does not know as locales are refused as well.
std::optional<LocaleTexts> named_locale_texts(const std::string& name) {
  std::wstring wide;
  if (!detail::widen(name, wide) || wide.empty() || IsValidLocaleName(wide.c_str()) == 0) {
    return std::nullopt;
  }
  return texts_of(wide.c_str());
}

}  // namespace quorvelin::platform
