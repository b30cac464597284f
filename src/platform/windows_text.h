#pragma once

// Text conversions for the Windows implementation (not for use above the platform layer).

#include <optional>
#include <string>
#include <string_view>

#include "base/file_error.h"

namespace quorvelin::platform::detail {

// UTF-8 as UTF-16; false for text that is not valid UTF-8 or holds a NUL character (a path
// that would name some other file).
bool widen(std::string_view utf8, std::wstring& wide);

// The UTF-16 form of a path for the system's file calls, or the failure to report.
std::optional<FileError> wide_path(const std::string& path, std::wstring& wide);

// The system's text for an error code in the user's language, without its line end; nothing
// when the system has none.
std::optional<std::string> system_message(unsigned long code);

// The path with the reason for a system error code.
FileError error_of(std::string path, unsigned long code);

}  // namespace quorvelin::platform::detail
