#include "files/own_files.h"

#include <filesystem>
#include <string>

#include "files/naming.h"
#include "files/stamp.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/system.h"

namespace quorvelin {

namespace {

// Characters of the Unicode private use area, which no template, stamp or name holds: a backup
// name built with them in place of the input's name, its extension and the stamps shows where
// these go.
constexpr std::string_view kNameMark = "\xEE\x80\x80";
constexpr std::string_view kExtensionMark = "\xEE\x80\x81";
constexpr std::string_view kDateMark = "\xEE\x80\x82";
constexpr std::string_view kTimeMark = "\xEE\x80\x83";

// The backup name with marks turned into a regular expression; the rest stands for itself.
std::string pattern_of(std::string_view marked, const std::string& date, const std::string& time) {
  std::string out;
  std::size_t literal = 0;
  const auto flush = [&](std::size_t end) {
    out += regex_literal(marked.substr(literal, end - literal));
  };
  for (std::size_t i = 0; i < marked.size();) {
    std::string piece;
    std::size_t skip = kNameMark.size();
    if (marked.substr(i).starts_with(kNameMark)) {
      piece = ".*";
    } else if (marked.substr(i).starts_with(std::string(".") + std::string(kExtensionMark))) {
      piece = "(?:\\..*)?";  // the input's extension, when it has one
      skip = 1 + kExtensionMark.size();
    } else if (marked.substr(i).starts_with(kExtensionMark)) {
      piece = ".*";
    } else if (marked.substr(i).starts_with(kDateMark)) {
      piece = "(?:" + date + ")";
    } else if (marked.substr(i).starts_with(kTimeMark)) {
      piece = "(?:" + time + ")";
    } else {
      ++i;
      continue;
    }
    flush(i);
    out += piece;
    i += skip;
    literal = i;
  }
  flush(marked.size());
  return out;
}

bool has_mark(std::string_view text) {
  for (const std::string_view mark : {kNameMark, kExtensionMark, kDateMark, kTimeMark}) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

// A template starting with "~/" (on Windows also "~\") counts from the home folder.
std::string at_home(const std::string& templ) {
#ifdef _WIN32
  const bool at_home =
      templ.size() >= 2 && templ[0] == '~' && (templ[1] == '/' || templ[1] == '\\');
#else
  const bool at_home = templ.size() >= 2 && templ[0] == '~' && templ[1] == '/';
#endif
  const std::string home = at_home ? platform::home_directory() : std::string();
  return home.empty() ? templ : home + templ.substr(1);
}

std::string absolute_text(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(platform::path_from_utf8(path), ec);
  return platform::utf8_from_path((ec ? platform::path_from_utf8(path) : p).lexically_normal());
}

}  // namespace

OwnFiles::OwnFiles(const Settings& settings, const LocaleTexts& locale) {
  const std::string input = std::string(kNameMark) + "." + std::string(kExtensionMark);
  const std::string marked = backup_name(at_home(settings.Backpfad), default_output_name(input),
                                         kDateMark, kTimeMark, input);
  const std::string date = stamp_regex(settings.Date, locale);
  const std::string time = stamp_regex(settings.Time, locale);
  const std::filesystem::path path = platform::path_from_utf8(marked);
  backup_name_ = std::regex(pattern_of(platform::utf8_from_path(path.filename()), date, time));
  if (settings.Backpfad.empty()) return;
  folder_ = platform::utf8_from_path(path.parent_path());
  if (has_mark(folder_)) {
    where_ = Where::Pattern;
    folder_pattern_ = std::regex(pattern_of(absolute_text(folder_), date, time));
  } else {
    where_ = Where::Folder;
    if (folder_.empty()) folder_ = ".";
  }
}

bool OwnFiles::holds_backups(const std::string& folder) const {
  switch (where_) {
    case Where::Anywhere:
      return true;
    case Where::Folder:
      return platform::same_file(folder, folder_);
    case Where::Pattern:
      return std::regex_match(absolute_text(folder), folder_pattern_);
  }
  return false;
}

bool OwnFiles::own(std::string_view name, bool backups_there) const {
  if (dateiteil(name, "Name").ends_with("_Out") || name.ends_with(kPartialSuffix)) return true;
  if (!backups_there) return false;
  const std::string text(name);
  if (std::regex_match(text, backup_name_)) return true;
  std::string unnumbered;
  return name_number(text, unnumbered) != 0 && std::regex_match(unnumbered, backup_name_);
}

}  // namespace quorvelin
