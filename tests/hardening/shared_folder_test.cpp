// Folders others may write to (/tmp, a team's folder): a symbolic link that another user planted
// at the output's or the backup's name must not make the run write where that user chose, a
// backup is always a new file, and new files are no more open to others than the input.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>

#include "engine/run.h"
#include "platform/file.h"
#include "platform/path.h"
#include "support/run_recorder.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

using testing::read_file;
using testing::TempDir;

constexpr const char* kInput = "eins\nzwei\n";
constexpr const char* kConverted = "eins\r\nzwei\r\n";

RunRequest request_in(const TempDir& dir, const std::string& output, const std::string& backup) {
  RunRequest r;
  r.input = dir.write("in.txt", kInput);
  r.output = output;
  r.backup = backup;
  r.ask_big_file = false;
  return r;
}

// A link at a backup's name to nothing would create a file where the link points: refused in
// every folder, also a link of the user's own.
TEST(SharedFolder, ABackupNameThatIsALinkToNothingIsRefused) {
  TempDir dir;
  const std::string nowhere = dir.file("anderswo/neu.txt");
  const std::string backup = dir.file("sicher.txt");
  if (!testing::make_symlink(nowhere, backup)) {
    GTEST_SKIP() << "this system does not let the user create symbolic links";
  }
  RunRequest r = request_in(dir, dir.file("out.txt"), backup);
  testing::Recorder observer;
  EXPECT_EQ(ConversionRun(r, observer).run(), RunOutcome::Refused);
  EXPECT_EQ(observer.last_message(),
            "Die Sicherungsdatei '" + backup +
                "' ist eine Verknüpfung auf eine Datei, die es nicht gibt; "
                "eine Sicherung wird immer neu angelegt.");
  EXPECT_FALSE(testing::exists(nowhere));
  EXPECT_FALSE(testing::exists(r.output));
  EXPECT_EQ(platform::status(backup, platform::Links::DontFollow).kind, platform::FileKind::Link);
}

#ifndef _WIN32
constexpr uid_t kNobody = 65534;

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A link owned by another user, in a folder whose mode lets others write there: refused for the
// output and the backup, the file it points to untouched. The same link in a folder only its
// owner may write to, or a link of the user's own, is followed as always (for the output).
TEST(SharedFolder, ALinkAnotherUserPlantedWhereOthersMayWriteIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "makes links owned by another user (lchown needs root)";
  const struct {
    const char* name;
    mode_t folder_mode;
    bool foreign;  // the link belongs to nobody, not to this process's user
    bool refused;
  } table[] = {
      {"sticky, writable for all (/tmp)", 01777, true, true},
      {"writable for all", 0777, true, true},
      {"writable for the group", 0770, true, true},
      {"writable for its owner only", 0755, true, false},
      {"the user's own link, writable for all", 01777, false, false},
  };
  for (const auto& row : table) {
    for (const bool at_backup : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (at_backup ? ", backup" : ", output"));
      TempDir dir;
      const std::string secret = dir.write("geheim.txt", "nur fuer root\n");
      ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
      const std::string shared = dir.folder("gemeinsam");
      ASSERT_EQ(chmod(shared.c_str(), row.folder_mode), 0);
      const std::string link = platform::join_path(shared, "ziel.txt");
      ASSERT_TRUE(testing::make_symlink(secret, link));
      if (row.foreign) {
        ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
      }
      const std::string output = at_backup ? dir.file("out.txt") : link;
      const std::string backup = at_backup ? link : dir.file("sicher.txt");
      RunRequest r = request_in(dir, output, backup);
      testing::Recorder observer;
      const RunOutcome outcome = ConversionRun(r, observer).run();
      if (row.refused) {
        EXPECT_EQ(outcome, RunOutcome::Refused);
        EXPECT_EQ(observer.last_message(),
                  std::string(at_backup ? "Die Sicherungsdatei '" : "Die Ausgabedatei '") + link +
                      "' ist eine Verknüpfung eines anderen Benutzers in einem Ordner, in den "
                      "andere schreiben dürfen.");
        EXPECT_FALSE(testing::exists(dir.file("out.txt")));
        EXPECT_FALSE(testing::exists(dir.file("sicher.txt")));
      } else {
        EXPECT_EQ(outcome, RunOutcome::Finished) << observer.last_message();
      }
      // Written through only as the output, where the link is followed.
      EXPECT_EQ(read_file(secret), !row.refused && !at_backup ? kConverted : "nur fuer root\n");
      EXPECT_EQ(mode_of(secret), 0600U);
    }
  }
}

// New outputs and backups get at most the input's permission bits (the umask takes away more); a
// replaced output keeps its bits, owner and group.
TEST(SharedFolder, NewFilesAreNoMoreOpenThanTheInputAndAReplacedOutputKeepsItsRights) {
  const struct {
    const char* name;
    mode_t input_mode;
    mode_t umask;
    mode_t expected;
  } table[] = {
      {"a private input", 0600, 022, 0600},
      {"an input for the group", 0640, 022, 0640},
      {"an input for all, a strict umask", 0644, 077, 0600},
      {"an executable input", 0755, 022, 0644},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    RunRequest r = request_in(dir, dir.file("out.txt"), dir.file("sicher.txt"));
    ASSERT_EQ(chmod(r.input.c_str(), row.input_mode), 0);
    const mode_t previous = umask(row.umask);
    testing::Recorder observer;
    const RunOutcome outcome = ConversionRun(r, observer).run();
    umask(previous);
    ASSERT_EQ(outcome, RunOutcome::Finished) << observer.last_message();
    EXPECT_EQ(mode_of(r.output), row.expected);
    EXPECT_EQ(mode_of(r.backup), row.expected);
  }

  TempDir dir;
  RunRequest r = request_in(dir, dir.write("out.txt", "frueher"), dir.file("sicher.txt"));
  ASSERT_EQ(chmod(r.input.c_str(), 0600), 0);
  ASSERT_EQ(chmod(r.output.c_str(), 0664), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(r.output.c_str(), kNobody, kNobody), 0);
  }
  testing::Recorder observer;
  ASSERT_EQ(ConversionRun(r, observer).run(), RunOutcome::Finished) << observer.last_message();
  EXPECT_EQ(read_file(r.output), kConverted);
  EXPECT_EQ(mode_of(r.output), 0664U);
  struct stat st {};
  ASSERT_EQ(stat(r.output.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, root ? kNobody : geteuid());
  EXPECT_EQ(st.st_gid, root ? kNobody : getegid());
  EXPECT_EQ(mode_of(r.backup), 0600U);
}
#else
TEST(SharedFolder, ALinkAnotherUserPlantedWhereOthersMayWriteIsRefused) {
  GTEST_SKIP() << "POSIX owners and modes of links and folders; Wine has neither";
}
TEST(SharedFolder, NewFilesAreNoMoreOpenThanTheInputAndAReplacedOutputKeepsItsRights) {
  GTEST_SKIP() << "POSIX permission bits and owners; Windows files have access lists";
}
#endif

}  // namespace
}  // namespace quorvelin
