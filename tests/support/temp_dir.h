#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvelin::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // path() / name as a string.
  [[nodiscard]] std::string file(std::string_view name) const;
  // Writes bytes to path() / name and returns the full path.
  std::string write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Creates or replaces a file with these bytes.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Every entry below a folder as "relative/path size" (folders as "relative/path/"), sorted.
std::vector<std::string> list_dir(const std::filesystem::path& folder);

}  // namespace quorvelin::testing
