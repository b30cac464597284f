// The platform layer's process, environment, clock and the system's messages.
#include "platform/system.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/windows_api.h"
#endif

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "platform/file.h"
#include "platform/path.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace quorvelin::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// Changes the current directory for the life of the object.
class ScopedCwd {
 public:
  // Saves the old directory before switching, so the destructor can restore it.
  explicit ScopedCwd(const fs::path& to) : old_(fs::current_path()) { fs::current_path(to); }
  // Not copyable, so only one object restores the directory.
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;
  ~ScopedCwd() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(Paths, Utf8TextsAndFilesystemPathsConvertBothWays) {
  const std::string name = "Müller € 😀.txt";
  EXPECT_EQ(utf8_from_path(path_from_utf8(name)), name);
  // A u8 literal builds the path from UTF-8 whatever the narrow encoding is.
  EXPECT_TRUE(path_from_utf8(name) == fs::path(u8"Müller € 😀.txt"));
#ifdef _WIN32
  EXPECT_EQ(join_path("C:\\daten", "a.txt"), "C:\\daten\\a.txt");
  // A trailing separator is not doubled.
  EXPECT_EQ(join_path("C:\\daten\\", "a.txt"), "C:\\daten\\a.txt");
  // An existing forward slash is kept, not swapped for a backslash.
  EXPECT_EQ(join_path("C:/daten/", "a.txt"), "C:/daten/a.txt");
#else
  EXPECT_EQ(join_path("/daten", "a.txt"), "/daten/a.txt");
  EXPECT_EQ(join_path("/daten/", "a.txt"), "/daten/a.txt");
#endif
  // An empty folder gives the bare name, with no leading separator.
  EXPECT_EQ(join_path("", "a.txt"), "a.txt");
}

TEST(CurrentDirectory, IsUtf8AlsoWithUmlauts) {
  TempDir dir;
  const std::string folder = dir.folder("Ärger über Öl");
  // Declared after dir, so the old directory is restored before the temporary folder is deleted.
  const ScopedCwd cwd(path_from_utf8(folder));
  const std::string here = current_directory();
  EXPECT_TRUE(valid_utf8(here)) << here;
  // Compares by identity, so another spelling of the same folder still passes.
  EXPECT_TRUE(same_file(here, folder)) << here;
  EXPECT_NE(here.find("Ärger über Öl"), std::string::npos) << here;
}

TEST(EnvironmentVariable, ReadsUtf8AndTellsAMissingOne) {
  {
    const ScopedEnv set("QUORVELIN_TEST_VAR", "Grüße €");
    EXPECT_EQ(environment_variable("QUORVELIN_TEST_VAR"), "Grüße €");
  }
  // Once the scope ends the variable is expected to be absent, which is nullopt and not an empty
  // string.
  EXPECT_EQ(environment_variable("QUORVELIN_TEST_VAR"), std::nullopt);
}

TEST(ConfigDirectory, FollowsTheEnvironment) {
#ifdef _WIN32
  {
    const ScopedEnv appdata("APPDATA", "C:\\Users\\Jürgen\\AppData\\Roaming");
    EXPECT_EQ(config_directory(), "C:\\Users\\Jürgen\\AppData\\Roaming\\quorvelin");
  }
  const ScopedEnv none("APPDATA", std::nullopt);
  // Without APPDATA there is no fallback, only an empty string.
  EXPECT_EQ(config_directory(), "");
#else
  const struct {
    const char* name;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
  } cases[] = {
      {"XDG_CONFIG_HOME", "/etc/xdg-jürgen", "/home/jürgen", "/etc/xdg-jürgen/quorvelin"},
      {"empty XDG_CONFIG_HOME", "", "/home/jürgen", "/home/jürgen/.config/quorvelin"},
      {"relative XDG_CONFIG_HOME is ignored", "konfig", "/home/j", "/home/j/.config/quorvelin"},
      {"only HOME", std::nullopt, "/home/j", "/home/j/.config/quorvelin"},
      {"neither", std::nullopt, std::nullopt, ""},
  };
  // An absolute XDG_CONFIG_HOME wins, else HOME/.config, else empty; e.g. xdg "konfig" with home
  // "/home/j" gives "/home/j/.config/quorvelin".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A nullopt value unsets the variable for this case.
    const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    const ScopedEnv home("HOME", c.home);
    EXPECT_EQ(config_directory(), c.expected);
  }
#endif
}

TEST(SharedConfigDirectories, TheProgramsAndTheMachinesFolderOnWindowsElseTheSystemFolders) {
#ifdef _WIN32
  // The folder this test program was started from, then the machine's settings.
  wchar_t buffer[MAX_PATH];
  // Returns the number of characters written, without the terminator; 0 means it failed.
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  ASSERT_GT(n, 0u);
  // Kept as a wide string, so a non-ASCII program folder survives the conversion.
  const fs::path program(std::wstring(buffer, n));
  const ScopedEnv machine("ProgramData", "C:\\Daten für alle");
  EXPECT_EQ(shared_config_directories(),
            (std::vector<std::string>{utf8_from_path(program.parent_path()),
                                      "C:\\Daten für alle\\quorvelin"}));
#else
  const struct {
    const char* name;
    std::optional<std::string> dirs;
    std::vector<std::string> expected;
  } cases[] = {
      {"unset", std::nullopt, {"/etc/xdg/quorvelin"}},
      {"empty", "", {"/etc/xdg/quorvelin"}},
      {"in order, relative and empty entries ignored",
       "/opt/konfig:relativ::/etc/xdg-jürgen:",
       {"/opt/konfig/quorvelin", "/etc/xdg-jürgen/quorvelin"}},
  };
  // Entries split on ':'; "/opt/konfig:relativ::/etc/xdg-jürgen:" keeps only the two absolute
  // ones, in order, and unset or empty falls back to /etc/xdg.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv dirs("XDG_CONFIG_DIRS", c.dirs);
    EXPECT_EQ(shared_config_directories(), c.expected);
  }
#endif
}

TEST(HomeDirectory, FollowsTheEnvironment) {
#ifdef _WIN32
  const char* name = "USERPROFILE";
  const std::string home = "C:\\Users\\Jürgen";
#else
  const char* name = "HOME";
  const std::string home = "/home/jürgen";
#endif
  {
    const ScopedEnv set(name, home);
    EXPECT_EQ(home_directory(), home);
  }
  const ScopedEnv none(name, std::nullopt);
  // An unset variable gives an empty string.
  EXPECT_EQ(home_directory(), "");
}

TEST(DocumentsDirectory, TheDesktopsDocumentsFolderElseTheHomeFolder) {
#ifdef _WIN32
  // The known folder, wherever it is, not a folder under %USERPROFILE%.
  const ScopedEnv profile("USERPROFILE", "C:\\gibt-es-nicht");
  // USERPROFILE points at a folder that does not exist, so a result under it would show the known
  // folder was not used.
  const std::string documents = documents_directory();
  EXPECT_FALSE(documents.empty());
  EXPECT_EQ(documents.rfind("C:\\gibt-es-nicht", 0), std::string::npos) << documents;
  EXPECT_TRUE(fs::is_directory(path_from_utf8(documents))) << documents;
#else
  TempDir home;
  const ScopedEnv set_home("HOME", home.utf8_path());
  // Unset, so user-dirs.dirs is looked up under HOME/.config.
  const ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  // With no Documents folder the home folder itself is the answer.
  EXPECT_EQ(documents_directory(), home.utf8_path()) << "no Documents folder";
  const std::string english = home.folder("Documents");
  EXPECT_EQ(documents_directory(), english);
  // The name the desktop gives it; a folder that is not there does not count.
  home.folder(".config");
  testing::write_file(home.file(".config/user-dirs.dirs"),
                      "# xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // user-dirs.dirs names Dokumente, but that folder does not exist yet, so Documents stays.
  EXPECT_EQ(documents_directory(), english);
  const std::string german = home.folder("Dokumente");
  // Once the named folder exists it wins over Documents.
  EXPECT_EQ(documents_directory(), german);
  const std::string elsewhere = home.folder("anderswo");
  // The config folder moves, so user-dirs.dirs is read from there, and its absolute path wins even
  // though Dokumente exists.
  const ScopedEnv moved_config("XDG_CONFIG_HOME", elsewhere);
  testing::write_file(home.file("anderswo/user-dirs.dirs"),
                      "XDG_DOCUMENTS_DIR=\"" + english + "\"\n");
  EXPECT_EQ(documents_directory(), english);
#endif
}

TEST(LocalTime, IsTheLocalDateAndTimeNow) {
  // The times taken before and after bracket the call; mktime converts back through the local
  // zone, so the result must lie between them.
  const std::time_t before = std::time(nullptr);
  std::tm now = local_time_now();
  const std::time_t after = std::time(nullptr);
  // tm_year counts from 1900.
  EXPECT_GE(now.tm_year + 1900, 2024);
  EXPECT_GE(now.tm_wday, 0);
  EXPECT_LE(now.tm_wday, 6);
  const std::time_t back = std::mktime(&now);
  EXPECT_GE(back, before);
  EXPECT_LE(back, after);
}

TEST(ErrorReason, IsValidUtf8WithoutALineEnd) {
  for (const Failure what : {Failure::NotFound, Failure::IsFolder, Failure::NotRegular}) {
    // An empty path is given only to obtain the reason text.
    const std::string reason = failure("", what).reason;
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(valid_utf8(reason)) << reason;
    // No trailing line end, so the reason can sit inside a longer message.
    EXPECT_NE(reason.back(), '\n');
    EXPECT_NE(reason.back(), '\r');
  }
  EXPECT_NE(failure("", Failure::NotFound).reason, failure("", Failure::IsFolder).reason);
  EXPECT_FALSE(error_reason(123456).empty()) << "an unknown code still has a text";
}

#ifndef _WIN32
// After start_process the system's messages follow the user's language, in UTF-8 whatever the
// character set of the locale, and numbers keep their full stop.
class GermanMessages : public ::testing::Test {
 protected:
  // Resets both categories even when an assertion ends the loop early, so later tests do not see
  // German messages.
  ~GermanMessages() override {
    std::setlocale(LC_MESSAGES, "C");
    std::setlocale(LC_NUMERIC, "C");
  }
};

TEST_F(GermanMessages, InTheUsersLanguageAsUtf8AndNumbersUnchanged) {
  // The ISO-8859-1 case checks that messages still come out as UTF-8.
  const struct { const char* locale; } cases[] = {{"de_DE.UTF-8"}, {"de_DE.ISO-8859-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // Probes with newlocale and frees the probe at once; a skip ends the whole test, including any
    // remaining case.
    const locale_t probe = newlocale(LC_ALL_MASK, c.locale, nullptr);
    if (probe == nullptr) GTEST_SKIP() << "the locale " << c.locale << " is not installed";
    freelocale(probe);
    const ScopedEnv all("LC_ALL", c.locale);
    // Unset, so LANGUAGE cannot pick another message language over LC_ALL.
    const ScopedEnv language("LANGUAGE", std::nullopt);
    // What the window toolkit does before: the whole locale from the environment.
    std::setlocale(LC_ALL, "");
    // Called after setlocale, in the same order as a real start.
    start_process();

    EXPECT_EQ(failure("", Failure::NotFound).reason, "Datei oder Verzeichnis nicht gefunden");
    EXPECT_EQ(error_reason(ENOSPC), "Auf dem Gerät ist kein Speicherplatz mehr verfügbar");
    TempDir dir;
    File f;
    const auto error = f.open(dir.file("fehlt.txt"), File::Mode::Read);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason, "Datei oder Verzeichnis nicht gefunden");

    // LC_NUMERIC stays C, so "%.1f" prints "1.5" and strtod reads a full stop.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    // Resets the whole locale so the next case starts from C.
    std::setlocale(LC_ALL, "C");
  }
}
#endif

}  // namespace
}  // namespace quorvelin::platform
