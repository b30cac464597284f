#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvelin::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
// Names and paths given or returned as std::string are UTF-8 on every system.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // path() as UTF-8.
  [[nodiscard]] std::string utf8_path() const;
  // path() / name as a string.
  [[nodiscard]] std::string file(std::string_view name) const;
  // Writes bytes to path() / name and returns the full path.
  std::string write(std::string_view name, std::string_view bytes) const;
  // Creates the folder path() / name and returns its full path.
  std::string folder(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// A path as UTF-8, as the program's interfaces take it.
std::string utf8(const std::filesystem::path& path);

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
std::string read_file(const std::string& utf8_path);
std::string read_file(const char* utf8_path);

// Creates or replaces a file with these bytes.
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_file(const std::string& utf8_path, std::string_view bytes);

// Creates a symbolic link to target; false when the system does not let the user (Windows
// without the right to create links, or Wine, which has no symbolic links).
bool make_symlink(const std::string& utf8_target, const std::string& utf8_link);

// True when something of that name exists (a dangling link too).
bool exists(const std::string& utf8_path);

// Every entry below a folder as "relative/path size" (folders as "relative/path/"), sorted;
// names in UTF-8.
std::vector<std::string> list_dir(const std::filesystem::path& folder);

// The entries of list_dir that are a run's temporary files (".quorvelin-partial"); none once
// every run has ended.
std::vector<std::string> partial_files(const std::filesystem::path& folder);

}  // namespace quorvelin::testing
