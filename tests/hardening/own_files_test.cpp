// The program's own files are its own: a folder converted again and again converts the user's
// files and nothing the program wrote there; temporary files killed runs left are cleared where
// they lie, but never one somebody holds, and never the input; backup names too long for the
// file system and backup names taken many times over end quickly.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "control/session.h"
#include "control/startup.h"
#include "engine/run.h"
#include "files/naming.h"
#include "platform/file.h"
#include "platform/path.h"
#include "support/fake_host.h"
#include "support/run_recorder.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

std::size_t entries_in(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(platform::path_from_utf8(folder))) {
    ++n;
  }
  return n;
}

// Five batch runs on a folder of three files, with the backups in that folder: each converts the
// three files and adds their three backups, whatever the template.
TEST(FolderRuns, AFolderConvertedFiveTimesConvertsItsThreeFilesEachTime) {
  const struct {
    const char* name;
    const char* backpfad;  // "<folder>" stands for the folder converted
  } table[] = {
      {"no template: backups beside the outputs", ""},
      {"%%NAME%% and %%DAT%% in the folder", "<folder>/%%NAME%%_%%DAT%%.txt"},
      {"one name for every backup", "<folder>/sicher_%%DAT%%.txt"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string folder = dir.folder("eingang");
    for (const char* name : {"kunden_liste.txt", "b.txt", "c"}) {
      testing::write_file(platform::join_path(folder, name), "zeile\n");
    }
    std::string backpfad = row.backpfad;
    if (!backpfad.empty()) backpfad.replace(0, 8, folder);
    dir.write("quorvelin.ini", "Backpfad=" + backpfad + "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n");
    for (int round = 1; round <= 5; ++round) {
      SCOPED_TRACE("run " + std::to_string(round));
      Session s;
      testing::FakeHost host;
      host.nobody_sees = true;
      EXPECT_EQ(start_up(s, host, std::vector<std::string>{folder}, {dir.utf8_path()},
                         testing::every_line(4096)),
                StartMode::Batch);
      EXPECT_EQ(s.exit_status, 0) << s.w.Meldung;
      EXPECT_EQ(s.output_lines.size(), 3U) << s.w.Meldung_details;
      EXPECT_EQ(entries_in(folder), 6U + 3U * static_cast<std::size_t>(round));
    }
  }
}

// A killed run's temporary files are removed by the next run into their folders, the backup
// folder too, whatever name they were for; a temporary file somebody holds stays, and so does the
// input, whatever its name.
TEST(Leftovers, ClearedWhereTheyLieUnlessHeldOrTheInput) {
  TempDir dir;
  const std::string out = dir.folder("ausgabe");
  const std::string backups = dir.folder("sicherung");
  const auto in = [](const std::string& folder, const std::string& name) {
    return platform::join_path(folder, name);
  };
  const std::vector<std::string> leftovers = {
      in(backups, "sicher_20200101_000000.txt.quorvelin-partial"),
      in(backups, "x~0123456789abcdef.quorvelin-partial"),
      in(out, "frueher_Out.txt.quorvelin-partial"),
  };
  for (const std::string& path : leftovers) testing::write_file(path, "halb");
  const std::string held_name = in(backups, "anderer.txt.quorvelin-partial");
  platform::HeldFile held;
  platform::HeldFile::Claim claim{};
  ASSERT_FALSE(held.create(held_name, claim));
  ASSERT_EQ(claim, platform::HeldFile::Claim::Created);
  const std::string users = in(out, "notiz.quorvelin-partial.txt");
  testing::write_file(users, "meins");

  RunRequest r;
  r.input = in(out, "daten.quorvelin-partial");
  testing::write_file(r.input, "eins\n");
  r.output = in(out, "daten.txt");
  r.backup = in(backups, "sicher_20261213_090507.txt");
  r.ask_big_file = false;
  testing::Recorder observer;
  ASSERT_EQ(ConversionRun(r, observer).run(), RunOutcome::Finished) << observer.last_message();

  for (const std::string& path : leftovers) EXPECT_FALSE(testing::exists(path)) << path;
  EXPECT_TRUE(testing::exists(held_name)) << "held by a run in progress";
  EXPECT_EQ(read_file(r.input), "eins\n");
  EXPECT_EQ(read_file(users), "meins");
  EXPECT_EQ(read_file(r.backup), "eins\r\n");
  held.remove();
}

// A backup name over the file system's limit: the input's name in it is shortened, or, when the
// template's own text is too long, the run is refused at once; a numbered name over the limit is
// an error, not 100,000 tries.
TEST(LongBackupNames, ShortenedOrRefusedAtOnce) {
  TempDir dir;
  const std::string long_name(240, 'n');
  const std::string input = dir.write(long_name + ".txt", "eins\n");
  const auto batch = [&](const std::string& backpfad) {
    dir.write("quorvelin.ini", "Backpfad=" + backpfad + "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n");
    Session s;
    testing::FakeHost host;
    host.nobody_sees = true;
    const auto start = std::chrono::steady_clock::now();
    start_up(s, host, std::vector<std::string>{input}, {dir.utf8_path()},
             testing::every_line(4096));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    return s.w.Meldung;
  };
  const std::string backups = dir.folder("sicherung");
  EXPECT_EQ(batch(platform::join_path(backups, "%%NAME%%_%%DAT%%.txt")),
            "Fertig!  1 <CR> ergänzt.");
  ASSERT_EQ(entries_in(backups), 1U);
  const std::string shortened =
      platform::utf8_from_path(fs::directory_iterator(platform::path_from_utf8(backups))->path());
  EXPECT_TRUE(platform::name_fits(numbered_name(shortened, kMaxBackupNumber))) << shortened;
  EXPECT_EQ(read_file(shortened), "eins\r\n");

  const std::string too_long = platform::join_path(backups, std::string(250, 's') + "_%%DAT%%.txt");
  const std::string stamped =
      platform::join_path(backups, std::string(250, 's') + "_20261213_090507.txt");
  EXPECT_EQ(batch(too_long),
            "Der Name der Sicherungsdatei '" + stamped + "' ist für das Dateisystem zu lang.");
  EXPECT_EQ(entries_in(backups), 1U);

  // A name that just fits is taken; " (2)" would not fit.
  RunRequest r;
  r.input = input;
  r.output = dir.file("aus.txt");
  r.backup = dir.write(std::string(255 - 4, 'b') + ".txt", "frueher");
  r.ask_big_file = false;
  testing::Recorder observer;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ConversionRun(r, observer).run(), RunOutcome::Failed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(
      observer.last_message().rfind("Fehler: Die Sicherungsdatei '" + numbered_name(r.backup, 2) +
                                        "' kann nicht geschrieben werden: ",
                                    0),
      0U)
      << observer.last_message();
  EXPECT_EQ(read_file(r.backup), "frueher");
  EXPECT_FALSE(testing::exists(r.output));
}

// Many runs to one backup name: each takes the next free number and keeps its own complete file;
// a number freed meanwhile is taken again.
TEST(Numbering, EveryRunTakesAFreeNumberAndReplacesNoBackup) {
  TempDir dir;
  const std::string backup = dir.write("sicher.txt", "frueher");
  const auto run = [&](const std::string& text) {
    RunRequest r;
    r.input = dir.write("in.txt", text + "\n");
    r.output = dir.file("aus.txt");
    r.backup = backup;
    r.ask_big_file = false;
    testing::Recorder observer;
    ConversionRun conversion(r, observer);
    EXPECT_EQ(conversion.run(), RunOutcome::Finished) << observer.last_message();
    return conversion.report().backup_path;
  };
  for (unsigned n = 2; n <= 30; ++n) {
    EXPECT_EQ(run("lauf " + std::to_string(n)), numbered_name(backup, n));
  }
  for (unsigned n = 2; n <= 30; ++n) {
    EXPECT_EQ(read_file(numbered_name(backup, n)), "lauf " + std::to_string(n) + "\r\n");
  }
  EXPECT_EQ(read_file(backup), "frueher");
  fs::remove(platform::path_from_utf8(numbered_name(backup, 30)));
  EXPECT_EQ(run("wieder 30"), numbered_name(backup, 30));
  // A number another program took is passed over.
  testing::write_file(numbered_name(backup, 31), "fremd");
  EXPECT_EQ(run("lauf 32"), numbered_name(backup, 32));
  EXPECT_EQ(read_file(numbered_name(backup, 31)), "fremd");
}

}  // namespace
}  // namespace quorvelin
