// The platform layer's files on real folders, with names in several scripts: what the system
// stores must be the name the caller gave in UTF-8.
#include "platform/file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/path.h"
#include "support/temp_dir.h"

namespace quorvelin::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

// Umlauts, the euro sign, a Greek letter and a character beyond 16 bits.
constexpr const char* kName = "Müller ß € Ω 😀.txt";

// The names of a folder's entries as the system lists them.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(utf8_from_path(entry.path().filename()));
  }
  return names;
}

TEST(File, WritesAndReadsBackEveryByteUnderAUnicodeName) {
  TempDir dir;
  const std::string path = dir.file(kName);
  std::string bytes;
  for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) bytes += static_cast<char>(i * 7 % 256);

  File out;
  ASSERT_FALSE(out.open(path, File::Mode::CreateNew));
  ASSERT_FALSE(out.write(bytes.data(), bytes.size()));
  EXPECT_FALSE(out.sync());
  EXPECT_FALSE(out.close());
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{kName});

  File in;
  ASSERT_FALSE(in.open(path, File::Mode::Read));
  std::uint64_t size = 0;
  ASSERT_FALSE(in.size(size));
  EXPECT_EQ(size, bytes.size());
  std::string back(bytes.size() + 10, '\0');
  std::size_t got = 0;
  ASSERT_FALSE(in.read(back.data(), back.size(), got));
  EXPECT_EQ(got, bytes.size());
  back.resize(got);
  EXPECT_EQ(back, bytes);
  ASSERT_FALSE(in.read(back.data(), back.size(), got));
  EXPECT_EQ(got, 0U) << "the end of the file";
  EXPECT_EQ(in.path(), path);
}

TEST(File, ModesOnExistingAndMissingNames) {
  TempDir dir;
  const std::string existing = dir.write("da.txt", "alt");
  const std::string missing = dir.file("fehlt.txt");
  const std::string folder = dir.folder("Ördner");

  // Replace empties an existing file; CreateNew refuses it and leaves it alone.
  {
    File f;
    ASSERT_FALSE(f.open(existing, File::Mode::Replace));
    EXPECT_FALSE(f.close());
    EXPECT_EQ(read_file(existing), "");
  }
  testing::write_file(existing, "alt");
  {
    File f;
    const auto error = f.open(existing, File::Mode::CreateNew);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->path, existing);
    EXPECT_FALSE(error->reason.empty());
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(read_file(existing), "alt");
  }

  const struct {
    const char* name;
    std::string path;
    File::Mode mode;
    std::string reason;  // empty: any reason
  } failures[] = {
      {"read a missing file", missing, File::Mode::Read, failure("", Failure::NotFound).reason},
      {"read a folder", folder, File::Mode::Read, failure("", Failure::IsFolder).reason},
      {"replace a folder", folder, File::Mode::Replace, ""},
      {"create in a missing folder", dir.file("fehlt/neu.txt"), File::Mode::CreateNew, ""},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    File f;
    const auto error = f.open(c.path, c.mode);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->path, c.path);
    EXPECT_FALSE(error->reason.empty());
    if (!c.reason.empty()) {
      EXPECT_EQ(error->reason, c.reason);
    }
    EXPECT_FALSE(f.is_open());
  }
  EXPECT_FALSE(testing::exists(missing));
}

TEST(Status, KindsAndSizes) {
  TempDir dir;
  const std::string file = dir.write(kName, "12345");
  const std::string folder = dir.folder("Ördner");
  const struct {
    const char* name;
    std::string path;
    FileKind kind;
    std::uint64_t size;
  } cases[] = {
      {"file", file, FileKind::Regular, 5},
      {"folder", folder, FileKind::Directory, 0},
      {"missing", dir.file("fehlt.txt"), FileKind::Missing, 0},
      {"in a missing folder", dir.file("fehlt/x.txt"), FileKind::Missing, 0},
      {"below a file", file + "/x.txt", FileKind::Missing, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Links links : {Links::Follow, Links::DontFollow}) {
      const FileStatus s = status(c.path, links);
      EXPECT_EQ(s.kind, c.kind);
      EXPECT_EQ(s.size, c.size);
      EXPECT_FALSE(s.error);
    }
  }
}

TEST(Status, OfASymbolicLinkWithAndWithoutFollowing) {
  TempDir dir;
  const std::string file = dir.write(kName, "12345");
  const std::string link = dir.file("Verknüpfung.txt");
  if (!testing::make_symlink(file, link)) {
    GTEST_SKIP() << "this system does not let the user create symbolic links";
  }
  EXPECT_EQ(status(link, Links::Follow).kind, FileKind::Regular);
  EXPECT_EQ(status(link, Links::Follow).size, 5U);
  EXPECT_EQ(status(link, Links::DontFollow).kind, FileKind::Link);
}

// A held file is the creator's until it lets go: another claim of the name is told Busy and
// touches nothing; a file nobody holds is a leftover that the next claim replaces. Renamed, it
// stays held; removed, it is gone.
TEST(HeldFile, BelongsToItsCreatorUntilItLetsGo) {
  TempDir dir;
  const std::string name = dir.file(kName);
  HeldFile first;
  HeldFile::Claim claim = HeldFile::Claim::Busy;
  ASSERT_FALSE(first.create(name, claim));
  EXPECT_EQ(claim, HeldFile::Claim::Created);
  ASSERT_FALSE(first.write("erst", 4));

  HeldFile second;
  ASSERT_FALSE(second.create(name, claim));
  EXPECT_EQ(claim, HeldFile::Claim::Busy);
  EXPECT_FALSE(second.is_held());
  EXPECT_EQ(read_file(name), "erst");

  // Renamed onto a final name and still held there: the temporary name is free again.
  const std::string final_name = dir.file("fertig.txt");
  testing::write_file(final_name, "frueher");
  ASSERT_FALSE(first.finish());
  ASSERT_FALSE(first.rename_to(final_name));
  EXPECT_EQ(read_file(final_name), "erst");
  EXPECT_FALSE(testing::exists(name));
  ASSERT_FALSE(second.create(final_name, claim));
  EXPECT_EQ(claim, HeldFile::Claim::Busy);
  first.remove();
  EXPECT_FALSE(testing::exists(final_name));

  // A leftover that nobody holds is replaced.
  testing::write_file(name, "vom abgebrochenen Lauf");
  ASSERT_FALSE(second.create(name, claim));
  EXPECT_EQ(claim, HeldFile::Claim::Created);
  second.release();
  EXPECT_EQ(read_file(name), "");

  // A folder of the name is no leftover and is named in the error.
  fs::create_directory(path_from_utf8(dir.file("ordner")));
  const auto error = second.create(dir.file("ordner"), claim);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->path, dir.file("ordner"));
  EXPECT_EQ(error->reason, failure("", Failure::IsFolder).reason);
}

#ifndef _WIN32  // Windows lets nobody remove or replace a held file
// A held file that other hands replaced under its name is not renamed: the other file stays.
TEST(HeldFile, RenamesOnlyTheFileItWrote) {
  TempDir dir;
  const std::string name = dir.file("teil");
  HeldFile held;
  HeldFile::Claim claim{};
  ASSERT_FALSE(held.create(name, claim));
  ASSERT_FALSE(held.write("meins", 5));
  fs::remove(path_from_utf8(name));
  testing::write_file(name, "fremd");
  ASSERT_FALSE(held.finish());
  EXPECT_TRUE(held.rename_to(dir.file("ziel")));
  EXPECT_FALSE(testing::exists(dir.file("ziel")));
  EXPECT_EQ(read_file(name), "fremd");
}

// A held file whose name was given to another file (someone renamed it away and another run
// created its own under the name) removes nothing of that other file.
TEST(HeldFile, RemovesOnlyTheFileItHolds) {
  TempDir dir;
  const std::string name = dir.file("teil.quorvelin-partial");
  HeldFile mine;
  HeldFile::Claim claim{};
  ASSERT_FALSE(mine.create(name, claim));
  fs::rename(path_from_utf8(name), path_from_utf8(dir.file("weg")));
  HeldFile other;
  ASSERT_FALSE(other.create(name, claim));
  ASSERT_EQ(claim, HeldFile::Claim::Created);
  ASSERT_FALSE(other.write("fremd", 5));
  mine.remove();
  EXPECT_EQ(read_file(name), "fremd");
  other.release();
}
#endif

// A leftover is removed; a file somebody holds, a link or a folder of the name is not.
TEST(RemoveLeftover, OnlyARegularFileNobodyHolds) {
  TempDir dir;
  const std::string leftover = dir.write("a.quorvelin-partial", "halb");
  EXPECT_TRUE(remove_leftover(leftover));
  EXPECT_FALSE(testing::exists(leftover));
  HeldFile held;
  HeldFile::Claim claim{};
  ASSERT_FALSE(held.create(dir.file("b.quorvelin-partial"), claim));
  EXPECT_FALSE(remove_leftover(dir.file("b.quorvelin-partial")));
  EXPECT_TRUE(testing::exists(dir.file("b.quorvelin-partial")));
  const std::string folder = dir.folder("c.quorvelin-partial");
  EXPECT_FALSE(remove_leftover(folder));
  const std::string target = dir.write("ziel.txt", "bleibt");
  if (testing::make_symlink(target, dir.file("d.quorvelin-partial"))) {
    EXPECT_FALSE(remove_leftover(dir.file("d.quorvelin-partial")));
    EXPECT_EQ(read_file(target), "bleibt");
  }
}

TEST(NameFits, UpToTheSystemsLimit) {
  TempDir dir;
  EXPECT_TRUE(name_fits(dir.file(std::string(255, 'n'))));
  EXPECT_FALSE(name_fits(dir.file(std::string(256, 'n'))));
}

TEST(RemoveAndRename, WorkOnUnicodeNames) {
  TempDir dir;
  const std::string from = dir.write("Übergabe.tmp", "neu");
  const std::string to = dir.write(kName, "alt, länger");
  ASSERT_FALSE(rename_replacing(from, to));
  EXPECT_EQ(read_file(to), "neu");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{kName});

  const auto failed = rename_replacing(dir.file("fehlt.tmp"), to);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->path, to);
  EXPECT_EQ(read_file(to), "neu");

  ASSERT_FALSE(remove_file(to));
  EXPECT_TRUE(names_in(dir.path()).empty());
  EXPECT_FALSE(remove_file(to)) << "nothing to remove is no error";
  const std::string folder = dir.folder("Ördner");
  EXPECT_TRUE(remove_file(folder)) << "a folder is no file";
}

TEST(CreateDirectory, MakesAFolderUnderAUnicodeNameOnceAndRefusesAFileOrAMissingParent) {
  TempDir dir;
  const std::string folder = utf8_from_path(dir.path()) + "/" + "Sicherungen Müller";
  ASSERT_FALSE(create_directory(folder));
  EXPECT_EQ(status(folder).kind, FileKind::Directory);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Sicherungen Müller"});
  EXPECT_FALSE(create_directory(folder)) << "a folder already there is no error";

  const std::string file = dir.write("Datei.txt", "x");
  const auto on_file = create_directory(file);
  ASSERT_TRUE(on_file);
  EXPECT_EQ(on_file->path, file);
  const std::string deeper = utf8_from_path(dir.path()) + "/fehlt/tiefer";
  ASSERT_TRUE(create_directory(deeper));
  EXPECT_EQ(status(deeper).kind, FileKind::Missing);
}

TEST(SameFile, IdentityOrTheSameNormalisedPath) {
  TempDir dir;
  const std::string a = dir.write("a.txt", "a");
  const std::string other = dir.write("b.txt", "b");
  const std::string sub = dir.folder("Ünter");
  const std::string hard = dir.file("hart.txt");
  fs::create_hard_link(path_from_utf8(a), path_from_utf8(hard));
#ifdef _WIN32
  constexpr bool kCaseMatters = false;
  constexpr bool kBackslashSeparates = true;
#else
  constexpr bool kCaseMatters = true;
  constexpr bool kBackslashSeparates = false;
#endif
  const std::string upper = dir.file("A.TXT");
  const struct {
    const char* name;
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {"same text", a, a, true},
      {"another spelling", a, dir.file("./Ünter/../a.txt"), true},
      {"a hard link", a, hard, true},
      {"another file", a, other, false},
      {"a file and its folder", a, utf8_from_path(dir.path()), false},
      {"missing, same path", dir.file("neu.txt"), dir.file("x/../neu.txt"), true},
      {"missing, other names", dir.file("neu.txt"), dir.file("neu2.txt"), false},
      {"other case, existing", a, upper, !kCaseMatters},
      {"other case, missing", dir.file("neu.txt"), dir.file("NEU.txt"), !kCaseMatters},
      {"other case of an umlaut", sub + "/x.txt", dir.file("ÜNTER/x.txt"), !kCaseMatters},
      {"backslash and slash", sub + "\\x.txt", sub + "/x.txt", kBackslashSeparates},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(same_file(c.first, c.second), c.same) << c.first << " / " << c.second;
    EXPECT_EQ(same_file(c.second, c.first), c.same);
  }
}

TEST(FinalTarget, FollowsAChainOfLinks) {
  TempDir dir;
  const std::string file = dir.write(kName, "x");
  const std::string sub = dir.folder("Ünter");
  std::string target;
  ASSERT_FALSE(final_target(file, target));
  EXPECT_EQ(target, file) << "no link";
  ASSERT_FALSE(final_target(dir.file("fehlt.txt"), target));
  EXPECT_EQ(target, dir.file("fehlt.txt"));

  // sub/zwei -> ../eins (relative), eins -> the file (absolute).
  const std::string eins = dir.file("eins");
  const std::string zwei = platform::join_path(sub, "zwei");
  if (!testing::make_symlink(file, eins) || !testing::make_symlink("../eins", zwei)) {
    GTEST_SKIP() << "this system does not let the user create symbolic links";
  }
  ASSERT_FALSE(final_target(zwei, target));
  EXPECT_TRUE(same_file(target, file)) << target;
  EXPECT_EQ(status(target, Links::DontFollow).kind, FileKind::Regular) << target;
}

#ifndef _WIN32
TEST(FinalTarget, ALoopOfLinksIsAnError) {
  TempDir dir;
  ASSERT_TRUE(testing::make_symlink("zwei", dir.file("eins")));
  ASSERT_TRUE(testing::make_symlink("eins", dir.file("zwei")));
  std::string target;
  const auto error = final_target(dir.file("eins"), target);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->path, dir.file("eins"));
}
#endif

// A held file is created with at most the permission bits asked for (the umask takes away
// more), and takes the rights of the file it is to replace: read, write and execute bits only,
// and owner and group where the process may give them (root may, to anybody).
TEST(HeldFile, CreatedWithTheBitsAskedForAndTakingTheRightsOfAnother) {
  TempDir dir;
  const std::string from = dir.write("von.txt", "a");
  const std::string name = dir.file(kName);
  HeldFile held;
  HeldFile::Claim claim{};
  ASSERT_FALSE(held.create(name, claim, 0640));
#ifdef _WIN32
  EXPECT_FALSE(held.take_rights_of(from)) << "nothing to do";
#else
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640U & ~mask);

  ASSERT_EQ(chmod(from.c_str(), 04751), 0);
  const bool root = geteuid() == 0;
  const uid_t nobody = 65534;
  if (root) {
    ASSERT_EQ(chown(from.c_str(), nobody, nobody), 0);
  }
  ASSERT_FALSE(held.write("b", 1));
  ASSERT_FALSE(held.finish());
  ASSERT_FALSE(held.take_rights_of(from));
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751U) << "read, write and execute only";
  EXPECT_EQ(st.st_uid, root ? nobody : geteuid());
  EXPECT_TRUE(held.take_rights_of(dir.file("fehlt.txt")));
#endif
  held.remove();
  EXPECT_FALSE(testing::exists(name));
}

}  // namespace
}  // namespace quorvelin::platform
