// Faults met on real files through the paths a user takes: the input chooser followed by
// Start, and the batch modes of start-up. Each fault must leave the input as it was, no
// incomplete output or backup, a status line that names the file and the reason, and an idle
// window.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "control/commands.h"
#include "control/conversion.h"
#include "control/session.h"
#include "control/startup.h"
#include "engine/run_files.h"
#include "platform/file.h"
#include "platform/path.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::list_dir;
using testing::partial_files;
using testing::read_file;
using testing::TempDir;

RunPacing every_line() {
  return RunPacing{std::chrono::nanoseconds(0), 0, 4096};
}

// Builds a failure for an empty path and keeps only its reason text, so a test can look for the
// system's wording of a Failure inside a status line without knowing how the path part is put
// together.
std::string reason(platform::Failure what) {
  return platform::failure("", what).reason;
}

// compare() returns nonzero when s is shorter than the prefix ("Feh" against "Fehler"), so that
// case gives false; an empty prefix always gives true.
bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// A host that runs a hook at the first status paint whose text starts with a given prefix:
// the moment between two steps where a fault can strike.
class HookedHost : public FakeHost {
 public:
  HookedHost(const Session& session, std::string prefix, std::function<void()> hook)
      : session_(session), prefix_(std::move(prefix)), hook_(std::move(hook)) {}
  // The base paint comes first, so the fake host records this status like any other before the
  // hook changes the files.
  void paint_status() override {
    FakeHost::paint_status();
    // std::exchange empties hook_ before the call, so the hook runs at most once, even when it
    // leads to another status paint with the same prefix.
    if (hook_ && starts_with(session_.w.Meldung, prefix_)) std::exchange(hook_, nullptr)();
  }

 private:
  // Held by reference: the session must outlive the host.
  const Session& session_;
  std::string prefix_;
  std::function<void()> hook_;
};

// Mixes a bare LF with a CRLF and ends without a line break.
constexpr const char* kInput = "eins\nzwei\r\ndrei";

// The input chooser previewed the file; then it vanished or was replaced before Start.
TEST(FaultsAfterThePreview, InputGoneOrAFolderWhenStartIsClickedFailsCleanly) {
  // Each row changes the previewed input in its own way and names the Failure whose reason the
  // status line must then carry.
  const struct {
    const char* name;
    std::function<void(const std::string&)> strike;
    platform::Failure what;
  } table[] = {
      {"deleted", [](const std::string& p) { fs::remove(p); }, platform::Failure::NotFound},
      {"replaced by a folder",
       [](const std::string& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       platform::Failure::IsFolder},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    Session s;
    FakeHost host;
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
    const std::string input = dir.write("liste.txt", kInput);
    // The preview must succeed and enable Start before the strike; otherwise the fault would not
    // fall between preview and Start.
    ASSERT_TRUE(on_input_chosen(s, host, input));
    ASSERT_TRUE(s.w.Start_enabled);
    row.strike(input);
    // Taken after the strike, so that any later change to the folder comes from the run alone.
    const auto before = list_dir(dir.path());

    EXPECT_EQ(run_conversion(s, host, every_line()), RunOutcome::Failed);
    EXPECT_TRUE(starts_with(s.w.Meldung, "Fehler: Die Eingabedatei '" + input + "'"))
        << s.w.Meldung;
    EXPECT_TRUE(contains(s.w.Meldung, reason(row.what))) << s.w.Meldung;
    EXPECT_EQ(list_dir(dir.path()), before) << "no output or backup created";
    // An idle window: the Ende caption is back and Start and the input chooser can be used again.
    EXPECT_EQ(s.w.Ende_caption, "Ende");
    EXPECT_TRUE(s.w.Start_enabled);
    EXPECT_TRUE(s.w.Inputfile_enabled);
    EXPECT_EQ(partial_files(dir.path()), std::vector<std::string>{});
  }
}

class BatchFaults : public ::testing::Test {
 protected:
  // Each yield of the fake host moves its clock on by 250 ms.
  BatchFaults() { host.advance_per_yield = std::chrono::milliseconds(250); }

  void write_settings(const std::string& lines) { dir.write("quorvelin.ini", lines); }
  // Lines end in CRLF; an empty inpfad still writes the Inpfad= line.
  std::string standard_settings(const std::string& inpfad) {
    return "Inpfad=" + inpfad + "\r\nBackpfad=" + dir.file("sicher_%%DAT%%.txt") +
           "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n";
  }

  // The state every failed batch run must end in: the host was told to end, exit status 1, and no
  // temporary file left in the folder.
  void expect_ended_with_failure() {
    EXPECT_TRUE(host.ended);
    EXPECT_EQ(s.exit_status, 1);
    EXPECT_EQ(s.w.Ende_caption, "Ende");
    EXPECT_EQ(partial_files(dir.path()), std::vector<std::string>{});
  }

  TempDir dir;
  Session s;
  FakeHost host;
};

TEST_F(BatchFaults, InpfadNamingAFolderWithoutFilesIsReportedAndNothingIsWritten) {
  // A folder whose name looks like a text file.
  const std::string folder = dir.file("ordner.txt");
  fs::create_directory(folder);
  write_settings(standard_settings(folder));
  const auto before = list_dir(dir.path());
  EXPECT_EQ(start_up(s, host, "", {dir.utf8_path()}, every_line()), StartMode::Batch);
  expect_ended_with_failure();
  EXPECT_EQ(s.w.Meldung, "Keine Datei zum Umwandeln gefunden.");
  EXPECT_EQ(list_dir(dir.path()), before);
}

TEST_F(BatchFaults, InputDeletedBetweenThePreviewAndTheRunFailsCleanly) {
  const std::string input = dir.write("liste.txt", kInput);
  write_settings(standard_settings(""));
  // The run announces the input before it opens it: the file goes at that moment.
  HookedHost hooked(s, "Eingabedatei: '", [&] { fs::remove(input); });
  // The hooked host is a second FakeHost, separate from the fixture's, so it needs its own
  // advance.
  hooked.advance_per_yield = std::chrono::milliseconds(250);
  EXPECT_EQ(start_up(s, hooked, input, {dir.utf8_path()}, every_line()), StartMode::Batch);
  EXPECT_TRUE(hooked.ended);
  EXPECT_EQ(s.exit_status, 1);
  EXPECT_TRUE(starts_with(s.w.Meldung, "Fehler: Die Eingabedatei '" + input + "'")) << s.w.Meldung;
  EXPECT_TRUE(contains(s.w.Meldung, reason(platform::Failure::NotFound))) << s.w.Meldung;
  // list_dir gives each entry with its size, so the expected folder holds only the settings file
  // at its current size.
  const std::string settings =
      "quorvelin.ini " + std::to_string(fs::file_size(dir.file("quorvelin.ini")));
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{settings}) << "no output or backup";
  EXPECT_EQ(s.w.Ende_caption, "Ende");
}

// A backup name that is the input itself, or another name for it, is refused before anything
// is deleted or created: the run would otherwise empty the input through it.
TEST(BackupName, ThatIsTheInputIsRefusedInABatchRun) {
  // Each row sets up a backup template that, with empty Date and Time, expands to a name leading
  // to the input itself.
  const struct {
    const char* name;
    const char* input_name;
    const char* templ;
    // False when this system cannot set the case up.
    std::function<bool(const TempDir&, const std::string&)> arrange;
  } table[] = {
      // Empty patterns: "a" + "" + "_" + "" + "b.txt".
      {"same name", "a_b.txt", "a%%DAT%%b.txt", nullptr},
      {"hard link to the input", "liste.txt", "link%%DAT%%.txt",
       [](const TempDir& d, const std::string& input) {
         // link_.txt is the expansion of link%%DAT%%.txt, so the backup name is a second name for
         // the input's data.
         fs::create_hard_link(platform::path_from_utf8(input),
                              platform::path_from_utf8(d.file("link_.txt")));
         return true;
       }},
      {"symbolic link to the input", "liste.txt", "sym%%DAT%%.txt",
       [](const TempDir& d, const std::string& input) {
         // make_symlink reports false where the user may not create symbolic links; the row is
         // then left out.
         return testing::make_symlink(input, d.file("sym_.txt"));
       }},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    Session s;
    FakeHost host;
    host.advance_per_yield = std::chrono::milliseconds(250);
    const std::string input = dir.write(row.input_name, kInput);
    // The first row needs no arrangement: its expanded name is the input's own name.
    if (row.arrange && !row.arrange(dir, input)) {
      // continue rather than GTEST_SKIP, which would end the whole test and leave the remaining
      // rows unchecked.
      std::cout << "Left out \"" << row.name << "\": this system does not let the user make it\n";
      continue;
    }
    dir.write("quorvelin.ini", "Backpfad=" + dir.file(row.templ) + "\r\nDate=\r\nTime=\r\n");
    // Taken after the links and the settings exist, so a refusal must leave the folder exactly so.
    const auto before = list_dir(dir.path());
    EXPECT_EQ(start_up(s, host, input, {dir.utf8_path()}, every_line()), StartMode::Batch);
    EXPECT_TRUE(host.ended);
    EXPECT_EQ(s.exit_status, 1);
    EXPECT_TRUE(starts_with(s.w.Meldung, "Die Sicherungsdatei '")) << s.w.Meldung;
    EXPECT_EQ(list_dir(dir.path()), before) << "nothing created or deleted";
    // The input keeps its bytes, including through a link that the run did not follow.
    EXPECT_EQ(read_file(input), kInput);
    EXPECT_EQ(s.w.Ende_caption, "Ende");
  }
}

#ifndef _WIN32
// A small memory file system mounted in a mount namespace of this process alone, so that it
// disappears with the process whatever happens. Needs the right to mount (root in CI).
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, const char* size) : where_(where) {
    fs::create_directory(where_);
    // unshare moves the whole process into a new mount namespace, so it runs once and its result
    // is kept for every later SmallDisk; making / recursively private keeps the tmpfs mount from
    // reaching the parent namespace.
    static const std::optional<std::string> private_ns = []() -> std::optional<std::string> {
      if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("mount --make-rprivate: ") + std::strerror(errno);
      }
      return std::nullopt;
    }();
    if (private_ns) {
      error_ = *private_ns;
      return;
    }
    const std::string options = std::string("size=") + size;
    // The size option caps the file system, so writes past it fail with ENOSPC.
    if (mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error_ = std::string("mount tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  // Not copyable: two owners would both unmount the same point.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    // MNT_DETACH unmounts even while files under it are still open.
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string error_;
};

// The disk fills up in the middle of the run, under the backup file or under the output file.
TEST(FullDisk, DuringTheRunRemovesOutputAndBackupAndKeepsTheInput) {
  std::string bytes;
  // About 86,900 bytes of lines ("zeile 0\n" is 8 bytes, "zeile 7999\n" is 11), well beyond the
  // 64k disk even before line ends grow.
  for (int i = 0; i < 8000; ++i) bytes += "zeile " + std::to_string(i) + "\n";
  const struct {
    const char* name;
    bool backup_on_small_disk;
    // With Kuerzen checked, the line limit of 1000000 set below is far above the 8000 lines, so
    // the cut is never reached and the disk still fills.
    bool kuerzen;
  } table[] = {
      {"backup", true, false},
      {"backup, Kuerzen checked", true, true},
      {"output", false, false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    SmallDisk small(dir.path() / "klein", "64k");
    // Ends the whole test: no row can run without the mount.
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small file system: " << small.error();
    const fs::path full = dir.path() / "klein";
    const fs::path roomy = dir.path();
    Session s;
    FakeHost host;
    // No big-file question stops the run.
    s.w.options.Warnbigfile = false;
    s.w.options.Kuerzen = row.kuerzen;
    s.w.set_groesse_zeilen_text("1000000");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
    const std::string input = dir.write("liste.txt", bytes);
    s.w.PfadInput = input;
    // Exactly one of the output and the backup goes onto the small disk, the other into the roomy
    // folder.
    s.w.PfadOutput = ((row.backup_on_small_disk ? roomy : full) / "aus.txt").string();
    s.settings.Backpfad = ((row.backup_on_small_disk ? full : roomy) / "b_%%DAT%%.txt").string();
    // The name the backup template is expected to expand to in this run; it must not exist after
    // the failure.
    const std::string backup =
        ((row.backup_on_small_disk ? full : roomy) / "b_20261213_090507.txt").string();
    // The file the status line must name: the one on the small disk.
    const std::string failing = row.backup_on_small_disk ? backup : s.w.PfadOutput;

    EXPECT_EQ(run_conversion(s, host, RunPacing{}), RunOutcome::Failed);
    EXPECT_TRUE(starts_with(
        s.w.Meldung, std::string("Fehler: Die ") +
                         (row.backup_on_small_disk ? "Sicherungsdatei '" : "Ausgabedatei '") +
                         failing + "' kann nicht geschrieben werden: "))
        << s.w.Meldung;
    // The reason must carry the standard text for ENOSPC.
    EXPECT_TRUE(contains(s.w.Meldung, std::error_code(ENOSPC, std::generic_category()).message()))
        << s.w.Meldung;
    EXPECT_FALSE(contains(s.w.Meldung, "Fertig"));
    // Neither the output nor the backup survives the failure, whichever of them ran out of room.
    EXPECT_FALSE(fs::exists(s.w.PfadOutput));
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_EQ(read_file(input), bytes);
    EXPECT_EQ(s.w.Ende_caption, "Ende");
    EXPECT_TRUE(s.w.Start_enabled);
    EXPECT_EQ(partial_files(dir.path()), std::vector<std::string>{});
    // The failure is reported as a failure, not as an abort.
    EXPECT_FALSE(s.abbruch);
  }
}
#else
TEST(FullDisk, DuringTheRunRemovesOutputAndBackupAndKeepsTheInput) {
  // Depends on Linux mount namespaces, so it is skipped on Windows.
  GTEST_SKIP() << "mounts a small memory file system (Linux mount namespaces)";
}
#endif

}  // namespace
}  // namespace quorvelin
