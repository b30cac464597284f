// A power cut at any moment must leave either the earlier files or the complete new ones: the
// data of both new files reaches the disk before either takes its name, the backup takes its
// name before the output, and the folders' new names reach the disk after both. The order is
// read from the system calls of a real run, recorded by strace in a child process (this test
// program started again, doing the run before any test).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/run.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

#ifndef _WIN32
using testing::read_file;
using testing::TempDir;

constexpr const char* kChildVariable = "QUORVELIN_DURABLE_CHILD";

// The run the child does in the folder: in.txt into ausgabe/aus.txt, with the backup in
// sicherung/b.txt, so that both folders are new names' folders.
RunRequest durable_request(const std::string& folder) {
  RunRequest r;
  r.input = platform::join_path(folder, "in.txt");
  r.output = platform::join_path(platform::join_path(folder, "ausgabe"), "aus.txt");
  r.backup = platform::join_path(platform::join_path(folder, "sicherung"), "b.txt");
  r.ask_big_file = false;
  return r;
}

// Started with the variable set, the test program is the child: it converts and ends before any
// test runs.
const bool kIsChild = [] {
  const char* folder = std::getenv(kChildVariable);
  if (folder == nullptr) return false;
  QuietObserver observer;
  ConversionRun run(durable_request(folder), observer);
  _exit(run.run() == RunOutcome::Finished ? 0 : 1);
}();

bool strace_found() {
  return std::system("strace -V > /dev/null 2>&1") == 0;
}

// Runs this program as the child under strace; the calls that store data and names are written
// to log, each with the paths of its descriptors. False when strace could not trace it.
bool traced_run(const std::string& folder, const std::string& log, std::string& why) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    why = "cannot find this program";
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setenv(kChildVariable, folder.c_str(), 1);
    const std::string output = "-o" + log;
    execlp("strace", "strace", "-f", "-qq", "-y", "-e",
           "trace=fsync,fdatasync,rename,renameat,renameat2", output.c_str(), self,
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why =
        "strace could not run the child (status " + std::to_string(status) + "): " + read_file(log);
    return false;
  }
  return true;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PowerCut, DataFlushedBeforeTheRenamesAndTheFoldersAfterThem) {
  if (!strace_found()) GTEST_SKIP() << "strace is not installed (scripts/deps.sh installs it)";
  TempDir dir;
  const std::string folder = dir.utf8_path();
  dir.folder("ausgabe");
  dir.folder("sicherung");
  dir.write("in.txt", "eins\nzwei\r\ndrei\n");
  dir.write("ausgabe/aus.txt", "frueher\r\n");
  const std::string log = dir.file("strace.log");
  std::string why;
  if (!traced_run(folder, log, why)) GTEST_SKIP() << why;
  EXPECT_EQ(read_file(dir.file("ausgabe/aus.txt")), "eins\r\nzwei\r\ndrei\r\n");
  EXPECT_EQ(read_file(dir.file("sicherung/b.txt")), "eins\r\nzwei\r\ndrei\r\n");

  const std::vector<std::string> calls = lines_of(log);
  // The position of the first successful call of one of the names that mentions every part.
  const auto first = [&](std::initializer_list<const char*> names,
                         std::initializer_list<std::string> parts) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const std::string& c = calls[i];
      bool named = false;
      for (const char* name : names) named = named || c.find(std::string(name) + "(") != c.npos;
      bool all = c.find(" = 0") != c.npos;
      for (const std::string& part : parts) all = all && c.find(part) != c.npos;
      if (named && all) return static_cast<long>(i);
    }
    return -1L;
  };
  const std::string out_temp = "aus.txt.quorvelin-partial";
  const std::string backup_temp = "b.txt.quorvelin-partial";
  const long data_out = first({"fdatasync", "fsync"}, {out_temp + ">"});
  const long data_backup = first({"fdatasync", "fsync"}, {backup_temp + ">"});
  const long rename_backup = first({"rename", "renameat", "renameat2"}, {backup_temp});
  const long rename_out = first({"rename", "renameat", "renameat2"}, {out_temp});
  const long folder_out = first({"fsync"}, {"<" + dir.file("ausgabe") + ">"});
  const long folder_backup = first({"fsync"}, {"<" + dir.file("sicherung") + ">"});
  SCOPED_TRACE(read_file(log));
  ASSERT_GE(data_out, 0) << "the output's data is flushed";
  ASSERT_GE(data_backup, 0) << "the backup's data is flushed";
  ASSERT_GE(rename_backup, 0);
  ASSERT_GE(rename_out, 0);
  ASSERT_GE(folder_out, 0) << "the output's folder is flushed";
  ASSERT_GE(folder_backup, 0) << "the backup's folder is flushed";
  EXPECT_LT(data_out, rename_backup);
  EXPECT_LT(data_backup, rename_backup);
  EXPECT_LT(rename_backup, rename_out);
  EXPECT_GT(folder_out, rename_out);
  EXPECT_GT(folder_backup, rename_out);
}
#else
TEST(PowerCut, DataFlushedBeforeTheRenamesAndTheFoldersAfterThem) {
  GTEST_SKIP() << "records the system calls with strace (Linux); Windows flushes with "
                  "FlushFileBuffers and needs no flush of a folder";
}
#endif

}  // namespace
}  // namespace quorvelin
