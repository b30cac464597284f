/*
 * Splits paths into folder, file name and extension, and builds from them the names a run writes:
 * outputs with "_Out", numbered names that give way to existing files, and backup names from a
 * template with date and time stamps and the input's name and extension. split_path finds the cut
 * points once, and the other functions slice by them. make_backup_name formats the stamps, calls
 * backup_name, and shortens the input's name when the result does not fit the file system.
 */
#include "files/naming.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "base/utf8.h"
#include "files/stamp.h"
#include "platform/file.h"

namespace quorvelin {

namespace detail {
namespace {

// Where the parts of a path begin: the file name starts after the last separator, the
// extension at the last dot inside the file name.
struct PathSplit {
  std::size_t sep = std::string_view::npos;  // last "\" or "/"
  std::size_t name = 0;                      // first character of the file name
  std::size_t dot = std::string_view::npos;  // the extension's dot
  std::size_t name_end = 0;                  // dot, or the length when there is none
};

PathSplit split_path(std::string_view path) {
  PathSplit p;
  p.sep = path.find_last_of("\\/");
  p.name = p.sep == std::string_view::npos ? 0 : p.sep + 1;
  const std::size_t dot = path.find_last_of('.');
  // A dot in a folder is ignored, so "a.b/c" has no extension; ".x" has an empty stem and ".x" as
  // its extension.
  if (dot != std::string_view::npos && dot >= p.name) p.dot = dot;
  p.name_end = p.dot == std::string_view::npos ? path.size() : p.dot;
  return p;
}

// path with text inserted between the file name and its extension.
std::string insert_before_extension(std::string_view path, std::string_view text) {
  const PathSplit p = split_path(path);
  std::string out;
  out.reserve(path.size() + text.size());
  out.append(path.substr(0, p.name_end));
  out.append(text);
  out.append(path.substr(p.name_end));
  return out;
}

}  // namespace
}  // namespace detail

std::string numbered_name(std::string_view path, unsigned number) {
  if (number < 2) return std::string(path);
  return detail::insert_before_extension(path, " (" + std::to_string(number) + ")");
}

unsigned name_number(std::string_view path, std::string& unnumbered) {
  unnumbered.assign(path);
  const detail::PathSplit p = detail::split_path(path);
  const std::string_view stem = path.substr(0, p.name_end);
  // For "a (12).txt" the stem is "a (12)", " (" is found at 1 and the digits are "12"; the ")"
  // must end the stem and the " (" must lie within the file name.
  if (!stem.ends_with(')')) return 0;
  const std::size_t open = stem.rfind(" (");
  if (open == std::string_view::npos || open < p.name) return 0;
  const std::string_view digits = stem.substr(open + 2, stem.size() - open - 3);
  // As numbered_name writes them: 2 to the highest, without leading zeros.
  if (digits.empty() || digits.size() > 6 || digits.front() == '0') return 0;
  unsigned number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (number < 2 || number > kMaxBackupNumber) return 0;
  unnumbered.assign(path.substr(0, open));
  unnumbered.append(path.substr(p.name_end));
  return number;
}

std::string dateiteil(std::string_view path, std::string_view key) {
  if (path.empty()) return "___ERROR EMPTY STRING___";
  const detail::PathSplit p = detail::split_path(path);
  const bool has_sep = p.sep != std::string_view::npos;
  const bool has_dot = p.dot != std::string_view::npos;
  // The drive keys take characters from the start without checking the path; substr gives the
  // whole path when it is shorter.
  if (key == "Drive") return std::string(path.substr(0, 1));
  if (key == "Drive:") return std::string(path.substr(0, 2));
  if (key == "Drive:\\") return std::string(path.substr(0, 3));
  if (key == "Path") return has_sep ? std::string(path.substr(0, p.sep)) : std::string();
  if (key == "Path\\") return has_sep ? std::string(path.substr(0, p.sep + 1)) : std::string();
  if (key == "Ext") return has_dot ? std::string(path.substr(p.dot + 1)) : std::string();
  if (key == ".Ext") return has_dot ? std::string(path.substr(p.dot)) : std::string();
  if (key == "Date" || key == "Nr") return std::string(path);
  return std::string(path.substr(p.name, p.name_end - p.name));
}

std::string default_output_name(std::string_view input) {
  if (input.empty()) return {};
  // "C:\d\x.txt" gives "C:\d\x_Out.txt"; a name without an extension just gets "_Out".
  return dateiteil(input, "Path\\") + dateiteil(input, "Name") + "_Out" + dateiteil(input, ".Ext");
}

std::string displayed_file_name(std::string_view input) {
  // "Filename" is not a special key, so it yields the name without its extension, and ".Ext" adds
  // the extension back.
  return printable_text(dateiteil(input, "Filename") + dateiteil(input, ".Ext"));
}

std::string expand_name_token(std::string_view text, std::string_view input_path) {
  constexpr std::string_view kNameToken = "%%NAME%%";
  constexpr std::string_view kExtToken = "%%EXT%%";
  if (input_path.empty()) return std::string(text);
  const std::string name = dateiteil(input_path, "Name");
  const std::string ext = dateiteil(input_path, ".Ext");
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at_name = text.find(kNameToken, start);
    const std::size_t at_ext = text.find(kExtToken, start);
    // The earlier of the two tokens is taken; both npos ends the loop, and the two tokens cannot
    // start at the same place.
    const std::size_t k = std::min(at_name, at_ext);
    if (k == std::string_view::npos) break;
    out.append(text.substr(start, k - start));
    const bool is_name = k == at_name;
    out += is_name ? name : ext;
    // Scanning resumes after the token, so a replacement holding a token is not expanded again.
    start = k + (is_name ? kNameToken.size() : kExtToken.size());
  }
  out.append(text.substr(start));
  return out;
}

std::string backup_name(std::string_view templ, std::string_view output_path,
                        std::string_view date_stamp, std::string_view time_stamp,
                        std::string_view input_path) {
  const std::string stamps = sanitize_stamp(date_stamp) + "_" + sanitize_stamp(time_stamp);
  constexpr std::string_view kToken = "%%DAT%%";
  constexpr std::size_t kMaxTail = 250;
  // Only the last "%%DAT%%" is replaced; earlier ones stay as text, though their %%NAME%% and
  // %%EXT%% are expanded.
  const std::size_t k = templ.rfind(kToken);
  if (k != std::string_view::npos) {
    // The input's name goes in on either side of the date token, never into the stamps, so a
    // name holding a token changes nothing else.
    return expand_name_token(templ.substr(0, k), input_path) + stamps +
           expand_name_token(templ.substr(k + kToken.size(), kMaxTail), input_path);
  }
  // Without the token the stamps go before the extension: "out.txt" becomes
  // "out_<date>_<time>.txt".
  if (templ.empty()) return detail::insert_before_extension(output_path, "_" + stamps);
  return detail::insert_before_extension(expand_name_token(templ, input_path), "_" + stamps);
}

PlacedName place_at_home(std::string_view name, std::string_view home, std::string_view documents,
                         bool backslash_too) {
  const auto separator = [&](std::size_t at) {
    return at < name.size() && (name[at] == '/' || (backslash_too && name[at] == '\\'));
  };
  // Only a "~" followed by a separator is placed; "~x" or a lone "~" stays unchanged.
  if (name.empty() || name[0] != '~' || !separator(1)) return {std::string(name), {}};
  constexpr std::string_view kDocuments = "Documents";
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const std::string_view rest = name.substr(2);
  // Documents needs a known folder, the word in any case, and a separator right after it, so
  // "~/Documentsx" counts from home.
  const bool in_documents = !documents.empty() && rest.size() > kDocuments.size() &&
                            separator(2 + kDocuments.size()) &&
                            std::equal(kDocuments.begin(), kDocuments.end(), rest.begin(),
                                       [&](char a, char b) { return lower(a) == lower(b); });
  if (in_documents) {
    // With documents "/h/D", "~/Documents/x" becomes "/h/D/x": the separator after the word is
    // kept.
    return {std::string(documents) + std::string(name.substr(2 + kDocuments.size())),
            std::string(documents)};
  }
  if (home.empty()) return {std::string(name), {}};
  // Home replaces only the "~": "~/b" with home "/h" gives "/h/b".
  return {std::string(home) + std::string(name.substr(1)), std::string(home)};
}

std::string make_backup_name(const Settings& s, std::string_view output_path,
                             const std::tm& date_time, const std::tm& time_time,
                             const LocaleTexts& locale, std::string_view input_path) {
  const std::string date = format_stamp(s.Date, date_time, locale);
  const std::string time = format_stamp(s.Time, time_time, locale);
  std::string name = backup_name(s.Backpfad, output_path, date, time, input_path);
  // Without an input there is no name to shorten, so the name is returned however long it is.
  if (input_path.empty() || platform::name_fits(name)) return name;
  // The input's name, cut at its end between characters, stands for it until the name fits.
  const std::string folder = dateiteil(input_path, "Path\\");
  const std::string extension = dateiteil(input_path, ".Ext");
  std::string input_name = dateiteil(input_path, "Name");
  while (!input_name.empty()) {
    // Drops trailing continuation bytes, then the lead byte, so each round removes one whole UTF-8
    // character.
    while (!input_name.empty() && (static_cast<unsigned char>(input_name.back()) & 0xC0) == 0x80) {
      input_name.pop_back();
    }
    if (!input_name.empty()) input_name.pop_back();
    std::string shorter_input = folder;
    shorter_input += input_name;
    shorter_input += extension;
    std::string shorter = backup_name(s.Backpfad, output_path, date, time, shorter_input);
    if (shorter == name) break;  // no %%NAME%%: nothing to shorten
    // The test leaves room for the longest " (n)" a backup may get, but the shorter name is
    // returned without it.
    if (platform::name_fits(numbered_name(shorter, kMaxBackupNumber))) return shorter;
  }
  // Either no shortening fits, or the template has no %%NAME%%; in both cases the too-long name is
  // returned.
  return name;
}

}  // namespace quorvelin
