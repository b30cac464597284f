/*
 * Recognises the names the program itself writes, so that folder conversions skip them. The
 * constructor builds a sample backup name from marker characters standing for the input's name,
 * its extension and the stamps, then turns the marks into pattern pieces. The file-name part
 * becomes backup_name_; the folder part becomes either a fixed folder or, when it holds marks, a
 * folder pattern. holds_backups decides for each folder, and own then tests each name against the
 * patterns.
 */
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

// The backup name with its marks turned into the pieces they stand for; the rest stands for
// itself.
NamePattern pattern_of(std::string_view marked, const NamePattern& date, const NamePattern& time) {
  NamePattern out;
  // A dot followed by the extension mark becomes an optional extension, since an input may have
  // none; this case is tested before the bare mark.
  const std::string dotted_extension = "." + std::string(kExtensionMark);
  std::size_t literal = 0;
  for (std::size_t i = 0; i < marked.size();) {
    const std::string_view rest = marked.substr(i);
    const std::size_t start = i;
    if (rest.starts_with(kNameMark)) {
      // The text since the last mark goes in as one literal before the mark's piece.
      out.literal(marked.substr(literal, start - literal));
      out.any();
      i += kNameMark.size();
    } else if (rest.starts_with(dotted_extension)) {
      out.literal(marked.substr(literal, start - literal));
      out.extension();  // the input's extension, when it has one
      i += dotted_extension.size();
    } else if (rest.starts_with(kExtensionMark)) {
      out.literal(marked.substr(literal, start - literal));
      out.any();
      i += kExtensionMark.size();
    } else if (rest.starts_with(kDateMark)) {
      out.literal(marked.substr(literal, start - literal));
      out.append(date);
      i += kDateMark.size();
    } else if (rest.starts_with(kTimeMark)) {
      out.literal(marked.substr(literal, start - literal));
      out.append(time);
      i += kTimeMark.size();
    } else {
      // Ordinary bytes just extend the pending literal.
      ++i;
      continue;
    }
    literal = i;
  }
  out.literal(marked.substr(literal));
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
  // "~/b" with home "/h" becomes "/h/b"; with no known home the template stays as it is.
  return home.empty() ? templ : home + templ.substr(1);
}

std::string absolute_text(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(platform::path_from_utf8(path), ec);
  // When absolute fails, the path is used as given; lexical normalising lets folder and pattern
  // compare as text.
  return platform::utf8_from_path((ec ? platform::path_from_utf8(path) : p).lexically_normal());
}

}  // namespace

OwnFiles::OwnFiles(const Settings& settings, const LocaleTexts& locale) {
  const std::string input = std::string(kNameMark) + "." + std::string(kExtensionMark);
  // Passing the marked input makes the marks appear wherever the template, or the default output
  // name, puts the input's name, extension and stamps.
  const std::string marked = backup_name(at_home(settings.Backpfad), default_output_name(input),
                                         kDateMark, kTimeMark, input);
  const NamePattern date = stamp_pattern(settings.Date, locale);
  const NamePattern time = stamp_pattern(settings.Time, locale);
  const std::filesystem::path path = platform::path_from_utf8(marked);
  backup_name_ = pattern_of(platform::utf8_from_path(path.filename()), date, time);
  // With an empty template backups lie beside the outputs, so where_ stays Anywhere and every
  // folder holds them.
  if (settings.Backpfad.empty()) return;
  folder_ = platform::utf8_from_path(path.parent_path());
  if (has_mark(folder_)) {
    where_ = Where::Pattern;
    folder_pattern_ = pattern_of(absolute_text(folder_), date, time);
  } else {
    where_ = Where::Folder;
    // A bare file name puts the backups in the current folder.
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
      return folder_pattern_.matches(absolute_text(folder));
  }
  return false;
}

bool OwnFiles::own(std::string_view name, bool backups_there) const {
  // Outputs and temporary files count as own in every folder; backup names count only where
  // holds_backups said so.
  if (dateiteil(name, "Name").ends_with("_Out") || name.ends_with(kPartialSuffix)) return true;
  if (!backups_there) return false;
  if (backup_name_.matches(name)) return true;
  std::string unnumbered;
  // A numbered backup counts when its name without " (n)" matches: "b_1_2 (3).txt" is tested as
  // "b_1_2.txt".
  return name_number(name, unnumbered) != 0 && backup_name_.matches(unnumbered);
}

}  // namespace quorvelin
