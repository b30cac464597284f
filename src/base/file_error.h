#pragma once

#include <string>

namespace quorvelin {

// An expected failure of a file operation: the file it concerns and the system's reason.
struct FileError {
  std::string path;
  std::string reason;
};

}  // namespace quorvelin
