#pragma once

#include <string>
#include <system_error>

namespace quorvelin {

// An expected failure of a file operation: the file it concerns and the system's reason.
struct FileError {
  std::string path;
  std::string reason;
};

// The failure with the reason the error code stands for, worded by the system in the user's
// language (UTF-8).
FileError file_error(std::string path, const std::error_code& ec);

}  // namespace quorvelin
