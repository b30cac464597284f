#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "base/utf8.h"
#include "platform/system.h"

namespace quorvelin::platform {

namespace {

// A locale for the system's messages: their language from LC_MESSAGES as the C library has it
// set, their characters in UTF-8, whatever character set the environment names.
class MessageLocale {
 public:
  MessageLocale() {
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 == nullptr) return;  // no UTF-8 at all: the untranslated texts
    locale_t both = newlocale(LC_MESSAGES_MASK, messages != nullptr ? messages : "C", utf8);
    if (both == nullptr) {
      freelocale(utf8);
      return;
    }
    locale_ = both;
  }
  MessageLocale(const MessageLocale&) = delete;
  MessageLocale& operator=(const MessageLocale&) = delete;
  ~MessageLocale() {
    if (locale_ != nullptr) freelocale(locale_);
  }
  [[nodiscard]] locale_t get() const { return locale_; }

 private:
  locale_t locale_ = nullptr;
};

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// One strftime conversion (%b, %B, %a, %A, %x, %X) in the locale.
std::wstring put_time(const std::locale& loc, const std::tm& t, char conversion) {
  std::wostringstream out;
  out.imbue(loc);
  const auto& facet = std::use_facet<std::time_put<wchar_t>>(loc);
  facet.put(std::ostreambuf_iterator<wchar_t>(out), out, L' ', &t, conversion);
  return out.str();
}

// The first character that is not a digit or blank of a formatted date or time, as UTF-8;
// empty when there is none.
std::string first_separator(std::wstring_view text) {
  for (const wchar_t c : text) {
    if ((c < L'0' || c > L'9') && c != L' ') return utf8_from_wide(std::wstring_view(&c, 1));
  }
  return {};
}

LocaleTexts texts_of(const std::locale& loc) {
  LocaleTexts texts;
  texts.thousands_sep =
      utf8_from_wide(std::wstring(1, std::use_facet<std::numpunct<wchar_t>>(loc).thousands_sep()));

  // The first of every month gives the month names, 7 to 13 January 2001 the day names.
  std::tm t{};
  t.tm_year = 2001 - 1900;
  for (int m = 0; m < 12; ++m) {
    t.tm_mon = m;
    t.tm_mday = 1;
    const auto i = static_cast<std::size_t>(m);
    texts.month_short[i] = utf8_from_wide(put_time(loc, t, 'b'));
    texts.month_long[i] = utf8_from_wide(put_time(loc, t, 'B'));
  }
  for (int d = 0; d < 7; ++d) {
    t.tm_mon = 0;
    t.tm_mday = 7 + d;  // 7 January 2001 was a Sunday
    t.tm_wday = d;
    t.tm_yday = 6 + d;
    const auto i = static_cast<std::size_t>(d);
    texts.day_short[i] = utf8_from_wide(put_time(loc, t, 'a'));
    texts.day_long[i] = utf8_from_wide(put_time(loc, t, 'A'));
  }

  // 22 November 2001, 13:45:56: every field has two digits, so the first other character
  // is the separator.
  std::tm when{};
  when.tm_year = 2001 - 1900;
  when.tm_mon = 10;
  when.tm_mday = 22;
  when.tm_wday = 4;
  when.tm_yday = 325;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 56;
  if (auto sep = first_separator(put_time(loc, when, 'x')); !sep.empty()) texts.date_sep = sep;
  if (auto sep = first_separator(put_time(loc, when, 'X')); !sep.empty()) texts.time_sep = sep;
  return texts;
}

std::optional<LocaleTexts> texts_of_locale(const char* name) {
  try {
    return texts_of(std::locale(name));
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

}  // namespace

void start_process() {
  std::setlocale(LC_MESSAGES, "");
  // The window toolkit may have taken the whole locale from the environment; numbers are
  // written and read the same way everywhere.
  std::setlocale(LC_NUMERIC, "C");
}

std::vector<std::string> command_line_arguments(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::string error_reason(int code) {
  const MessageLocale loc;
  std::string text;
  if (loc.get() != nullptr) {
    text = strerror_l(code, loc.get());
  } else {
    const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    text = c != nullptr ? strerror_l(code, c) : "error " + std::to_string(code);
    if (c != nullptr) freelocale(c);
  }
  return utf8_or_windows1252(trimmed(std::move(text)));
}

std::string error_reason(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return error_reason(ec.value());
  }
  return utf8_or_windows1252(ec.message());
}

FileError last_error(std::string path) {
  const int code = errno != 0 ? errno : EIO;
  return {std::move(path), error_reason(code)};
}

std::string current_directory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string config_directory() {
  // A relative XDG_CONFIG_HOME is to be ignored.
  if (auto xdg = environment_variable("XDG_CONFIG_HOME");
      xdg && !xdg->empty() && xdg->front() == '/') {
    return *xdg + "/quorvelin";
  }
  if (auto home = environment_variable("HOME"); home && !home->empty()) {
    return *home + "/.config/quorvelin";
  }
  return {};
}

std::vector<std::string> shared_config_directories() {
  std::vector<std::string> folders;
  const auto dirs = environment_variable("XDG_CONFIG_DIRS");
  const std::string_view list = dirs && !dirs->empty() ? std::string_view(*dirs) : "/etc/xdg";
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string_view entry = list.substr(start, end - start);
    if (!entry.empty() && entry.front() == '/')
      folders.push_back(std::string(entry) + "/quorvelin");
    start = end + 1;
  }
  return folders;
}

std::string home_directory() {
  return environment_variable("HOME").value_or("");
}

std::string documents_directory() {
  const std::string home = home_directory();
  const auto is_folder = [](const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  // The desktop's own name for it, as xdg-user-dirs writes it: XDG_DOCUMENTS_DIR="$HOME/Dokumente".
  const std::string config = config_directory();
  if (!config.empty()) {
    const std::string dirs = config.substr(0, config.rfind('/')) + "/user-dirs.dirs";
    std::ifstream in(dirs);
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with(kKey)) continue;
      std::string value = line.substr(kKey.size());
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      if (value.starts_with("$HOME")) value = home + value.substr(5);
      if (!value.empty() && value.front() == '/' && is_folder(value)) return value;
    }
  }
  if (is_folder(home + "/Documents")) return home + "/Documents";
  return home;
}

std::tm local_time_now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

LocaleTexts system_locale_texts() {
  return texts_of_locale("").value_or(LocaleTexts{});
}

std::optional<LocaleTexts> named_locale_texts(const std::string& name) {
  return texts_of_locale(name.c_str());
}

}  // namespace quorvelin::platform
