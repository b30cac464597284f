#pragma once

#include <string>
#include <system_error>
#include <utility>

namespace quorvelin {

// An expected failure of a file operation: the file it concerns and the system's reason.
struct FileError {
  std::string path;
  std::string reason;
};

inline FileError file_error(std::string path, const std::error_code& ec) {
  return {std::move(path), ec.message()};
}

}  // namespace quorvelin
