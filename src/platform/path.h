#pragma once

// The one way between UTF-8 path texts and std::filesystem::path. A std::string turned into a
// path directly is read in the ANSI code page on Windows, so the core never does that.

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvelin::platform {

std::filesystem::path path_from_utf8(std::string_view utf8);
std::string utf8_from_path(const std::filesystem::path& path);

// folder + the system's separator + name; name alone when folder is empty.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace quorvelin::platform
