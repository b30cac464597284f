// The names users give on their systems: umlauts in every path, both separators on Windows,
// names that differ only in case, and a file another program holds open.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/windows_api.h"
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "control/conversion.h"
#include "control/session.h"
#include "control/startup.h"
#include "platform/path.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

using platform::path_from_utf8;
using testing::FakeHost;
using testing::list_dir;
using testing::read_file;
using testing::TempDir;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

constexpr const char* kInput = "eins\nzwei\r\ndrei";
constexpr const char* kConverted = "eins\r\nzwei\r\ndrei\r\n";

RunPacing every_line() {
  return RunPacing{std::chrono::nanoseconds(0), 0, 4096};
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// A batch call from a working folder with an umlaut: the settings file there, or in the
// configuration folder, names a backup folder and template with umlauts; the input with umlauts
// is given on the command line.
TEST(UnicodeNames, BatchRunWithUmlautsInEveryPath) {
  for (const bool in_config_folder : {false, true}) {
    SCOPED_TRACE(in_config_folder ? "settings in the configuration folder" : "settings in cwd");
    TempDir dir;
    const std::string cwd = dir.folder("Arbeitsplatz Jürgen");
    const std::string config = dir.folder("Konfiguration Jürgen/quorvelin");
    const std::string inputs = dir.folder("Eingänge");
    const std::string backups = dir.folder("Sicherungsördner");
    const std::string input = platform::join_path(inputs, "Müller & Söhne.txt");
    testing::write_file(input, kInput);
    const std::string config_file = platform::join_path(config, "quorvelin.ini");
    testing::write_file(in_config_folder ? config_file : platform::join_path(cwd, "quorvelin.ini"),
                        "Backpfad=" + platform::join_path(backups, "Kopie_%%DAT%%_Ä.txt") +
                            "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n");
    Session s;
    FakeHost host;
    host.advance_per_yield = std::chrono::milliseconds(250);

    EXPECT_EQ(start_up(s, host, input, {cwd, config_file}, every_line()), StartMode::Batch);
    EXPECT_EQ(s.exit_status, 0) << s.w.Meldung;
    EXPECT_EQ(s.w.Meldung, "Fertig!  1 <CR> ergänzt.");
    EXPECT_EQ(s.w.Infilename, "Müller & Söhne.txt");
    EXPECT_EQ(s.w.PfadOutput, platform::join_path(inputs, "Müller & Söhne_Out.txt"));
    EXPECT_EQ(read_file(input), kInput);
    EXPECT_EQ(read_file(s.w.PfadOutput), kConverted);
    EXPECT_EQ(list_dir(path_from_utf8(backups)),
              std::vector<std::string>{"Kopie_20261213_090507_Ä.txt 18"});
    EXPECT_EQ(read_file(platform::join_path(backups, "Kopie_20261213_090507_Ä.txt")), kConverted);
  }
}

TEST(UnicodeNames, MissingSettingsFileNamesTheWorkingFolderAsItIs) {
  TempDir dir;
  const std::string cwd = dir.folder("Arbeitsplatz Jürgen");
  Session s;
  FakeHost host;
  host.advance_per_yield = std::chrono::seconds(1);
  EXPECT_EQ(start_up(s, host, "", {cwd}), StartMode::MissingSettings);
  EXPECT_EQ(
      s.w.Meldung,
      "Achtung: Einstellungsdatei (Quorvelin.ini) nicht gefunden! Aktueller Pfad=\"" + cwd + "\"");
  EXPECT_TRUE(valid_utf8(s.w.Meldung));
}

// A run in a folder of its own; paths are spelled with "/" unless a case says otherwise.
class NamedRun : public ::testing::Test {
 protected:
  NamedRun() : folder(platform::utf8_from_path(dir.path())) {}
  RunOutcome run() { return run_conversion(s, host, every_line()); }

  TempDir dir;
  std::string folder;
  Session s;
  FakeHost host;
};

TEST_F(NamedRun, BackslashesAndSlashesBothSeparateFoldersOnWindows) {
  if (!kWindows) GTEST_SKIP() << "a backslash is an ordinary character in POSIX file names";
  dir.folder("Ünter");
  const std::string input = dir.write("Ünter/liste.txt", kInput);
  s.w.PfadInput = folder + "\\Ünter\\liste.txt";
  s.w.PfadOutput = folder + "/Ünter/aus.txt";
  s.settings.Backpfad = folder + "/Ünter\\kopie%%DAT%%.txt";
  EXPECT_EQ(run(), RunOutcome::Finished) << s.w.Meldung;
  EXPECT_EQ(read_file(dir.file("Ünter/aus.txt")), kConverted);
  EXPECT_EQ(read_file(dir.file("Ünter/kopie_.txt")), kConverted);
  EXPECT_EQ(read_file(input), kInput);

  // The output named as the input with the other separator is the input.
  s.w.PfadOutput = folder + "/Ünter/liste.txt";
  const auto before = list_dir(dir.path());
  EXPECT_EQ(run(), RunOutcome::Refused);
  EXPECT_TRUE(starts_with(s.w.Meldung, "Die Ausgabedatei '")) << s.w.Meldung;
  EXPECT_EQ(list_dir(dir.path()), before);
}

// Names that differ only in case are one file on Windows, so the run refuses them like equal
// names; on POSIX systems they are two files.
TEST_F(NamedRun, NamesDifferingOnlyInCase) {
  const struct {
    const char* name;
    std::string output;
    std::string backup_template;  // empty date and time patterns: "%%DAT%%" becomes "_"
    bool output_exists;
    const char* refusal;
  } cases[] = {
      {"backup as the output, output new", "liste_Out.txt", "LISTE%%DAT%%OUT.TXT", false,
       "Die Sicherungsdatei '"},
      {"backup as the output, output there", "liste_Out.txt", "LISTE%%DAT%%OUT.TXT", true,
       "Die Sicherungsdatei '"},
      {"backup as the input", "aus.txt", "Grüße%%DAT%%LISTE.TXT", false, "Die Sicherungsdatei '"},
      {"output as the input", "GRÜßE_LISTE.TXT", "kopie%%DAT%%.txt", false, "Die Ausgabedatei '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    const std::string input = d.write("grüße_liste.txt", kInput);
    if (c.output_exists) d.write(c.output, "alt");
    Session run_session;
    FakeHost run_host;
    run_session.w.PfadInput = input;
    run_session.w.PfadOutput = d.file(c.output);
    run_session.settings.Backpfad = d.file(c.backup_template);
    const auto before = list_dir(d.path());
    const RunOutcome outcome = run_conversion(run_session, run_host, every_line());
    EXPECT_EQ(read_file(input), kInput);
    if (kWindows) {
      EXPECT_EQ(outcome, RunOutcome::Refused) << run_session.w.Meldung;
      EXPECT_TRUE(starts_with(run_session.w.Meldung, c.refusal)) << run_session.w.Meldung;
      EXPECT_EQ(list_dir(d.path()), before) << "nothing created or deleted";
    } else {
      EXPECT_EQ(outcome, RunOutcome::Finished) << run_session.w.Meldung;
      EXPECT_EQ(read_file(run_session.w.PfadOutput), kConverted);
    }
  }
}

#ifdef _WIN32
// Holds a file open the way an editor or a spreadsheet does: nobody else may read, write or
// delete it meanwhile.
class LockedFile {
 public:
  explicit LockedFile(const std::string& path)
      : handle_(CreateFileW(path_from_utf8(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() {
    if (locked()) CloseHandle(handle_);
  }
  [[nodiscard]] bool locked() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};
#endif

// An output file that another program holds open fails the run through its one failure path:
// the message names the file and the system's reason, the input and the locked file stay as
// they were, and nothing is left behind (the backup, put in place first, is removed again). A
// backup name held open is no matter: the run takes the next free name.
TEST_F(NamedRun, AFileHeldOpenByAnotherProgramFailsCleanly) {
#ifndef _WIN32
  GTEST_SKIP() << "only Windows keeps others from deleting or replacing a file that is open";
#else
  const struct {
    const char* name;
    bool lock_backup;
  } cases[] = {{"output", false}, {"backup", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    const std::string input = d.write("Müller.txt", kInput);
    const std::string output = d.file("Müller_Out.txt");
    const std::string backup = d.file("Kopie_.txt");
    const std::string locked_path = c.lock_backup ? backup : output;
    d.write(c.lock_backup ? "Kopie_.txt" : "Müller_Out.txt", "in Gebrauch");
    const auto before = list_dir(d.path());
    Session run_session;
    FakeHost run_host;
    run_session.w.PfadInput = input;
    run_session.settings.Backpfad = d.file("Kopie%%DAT%%.txt");
    {
      const LockedFile lock(locked_path);
      ASSERT_TRUE(lock.locked());
      const RunOutcome outcome = run_conversion(run_session, run_host, every_line());
      if (c.lock_backup) {
        EXPECT_EQ(outcome, RunOutcome::Finished);
        EXPECT_EQ(read_file(d.file("Kopie_ (2).txt")), kConverted);
        EXPECT_EQ(read_file(output), kConverted);
        continue;
      }
      EXPECT_EQ(outcome, RunOutcome::Failed);
    }
    const std::string& message = run_session.w.Meldung;
    const std::string start = std::string("Fehler: Die ") +
                              (c.lock_backup ? "Sicherungsdatei '" : "Ausgabedatei '") +
                              locked_path + "' kann nicht ";
    EXPECT_TRUE(starts_with(message, start)) << message;
    EXPECT_GT(message.size(), start.size());
    EXPECT_TRUE(valid_utf8(message)) << message;
    EXPECT_EQ(read_file(input), kInput);
    EXPECT_EQ(read_file(locked_path), "in Gebrauch");
    EXPECT_EQ(list_dir(d.path()), before) << "nothing else left behind";
    EXPECT_EQ(run_session.w.Ende_caption, "Ende");
    EXPECT_EQ(testing::partial_files(d.path()), std::vector<std::string>{});
  }
#endif
}

}  // namespace
}  // namespace quorvelin
