#pragma once

// The process, its environment, the clock and the locale, with texts in UTF-8 on every system.

#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/file_error.h"
#include "base/locale_texts.h"

namespace quorvelin::platform {

// Call once at the start of the program, after the window toolkit is set up: the system's
// messages (the reasons of failures) follow the user's language from the environment, while
// numbers keep being written and read with a full stop.
void start_process();

// The command-line arguments after the program's name, as UTF-8 (on Windows from the wide
// command line, whatever the code page).
std::vector<std::string> command_line_arguments(int argc, const char* const* argv);

// The system's reason for an error number (errno on POSIX, a system error code on Windows),
// in the user's language, as valid UTF-8 without a line end.
std::string error_reason(int code);
std::string error_reason(const std::error_code& ec);

// The failure with the reason the error code stands for, worded by the system in the user's
// language (UTF-8).
FileError file_error(std::string path, const std::error_code& ec);

// The path with the system's reason for the last failed system call of this thread.
FileError last_error(std::string path);

// The current directory; empty when the system cannot tell it.
std::string current_directory();

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

// The folder for the program's configuration: $XDG_CONFIG_HOME/quorvelin, by default
// ~/.config/quorvelin, on Windows %APPDATA%\quorvelin. Empty when the environment names none.
// The folder need not exist.
std::string config_directory();

// The folders looked at for the settings file after the user's own, in order: on Windows the
// folder of the running program (a portable copy keeps its settings beside it), then the
// machine's, %ProgramData%\quorvelin (where the installer puts the settings for every account);
// elsewhere the system's configuration folders, each folder of $XDG_CONFIG_DIRS with /quorvelin
// (by default /etc/xdg/quorvelin; relative entries are ignored). None need exist.
std::vector<std::string> shared_config_directories();

// The user's home folder ($HOME, on Windows %USERPROFILE%); empty when the environment names none.
std::string home_directory();

// The user's documents folder. On Windows the known folder Documents, wherever it is (it may
// be redirected, to another drive or a server), made when it is missing; elsewhere the folder
// XDG_DOCUMENTS_DIR names in $XDG_CONFIG_HOME/user-dirs.dirs (~/.config), else ~/Documents,
// when it is a folder, else the home folder. Empty when none is known.
std::string documents_directory();

// The local date and time now.
std::tm local_time_now();

// The texts of the user's locale; the defaults of LocaleTexts when it has none.
LocaleTexts system_locale_texts();

// The texts of a named locale ("de-DE" on Windows, "de_DE.UTF-8" on POSIX); nothing when the
// system does not have it.
std::optional<LocaleTexts> named_locale_texts(const std::string& name);

// While one exists, the requests to end the program that arrive as signals (SIGTERM, SIGINT,
// SIGHUP; on Windows the console's Ctrl+C, Ctrl+Break, closing, logging off and shutting down)
// are noted instead of ending it at once; its holder asks termination_request() and ends the
// program itself with end_by_request(). A signal the caller set to be ignored (nohup) stays
// ignored. The signals of a failed write (SIGXFSZ over a file size limit, SIGPIPE) are ignored
// meanwhile, so that the write fails with an error instead of ending the program. Afterwards the
// system's handling is back. One at a time.
class TerminationGuard {
 public:
  TerminationGuard();
  TerminationGuard(const TerminationGuard&) = delete;
  TerminationGuard& operator=(const TerminationGuard&) = delete;
  ~TerminationGuard();
};

// The request noted since the last TerminationGuard was made (the signal's number on POSIX, the
// console event + 1 on Windows); 0 when none.
int termination_request();

// The request that stands for the end of the user's session (logging off, shutting down): SIGTERM
// on POSIX, the console's log-off event on Windows.
int session_end_request();

// Ends the process as the request would have ended it without a guard (by the signal itself,
// so that the caller sees the signal's usual status).
[[noreturn]] void end_by_request(int request);

}  // namespace quorvelin::platform
