/*
 * Tests the batch mode that start_up enters when it is given paths or a folder, together with the
 * summary text and the splitting of arguments into paths. Each fixture test writes a settings file
 * into its own temporary folder and passes that folder to start_up as the place to look for it.
 * The fake host's clock moves 250 ms on every yield, so waited() can measure the wait that follows
 * a batch in seconds. Tests that need a second, untouched start build a fresh Session and
 * FakeHost, because one Session carries the results of its batch.
 */
#include "control/series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/commands.h"
#include "control/preview.h"
#include "control/session.h"
#include "control/startup.h"
#include "engine/texts.h"
#include "files/naming.h"
#include "platform/path.h"
#include "support/fake_host.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeHost;
using testing::read_file;
using testing::TempDir;

// Batch calls with several paths or a folder, in a folder of their own with real files. Every
// backup is named after its input, so that several runs in one second keep apart.
class Series : public ::testing::Test {
 protected:
  // Without this step, yields would not move the fake clock, and the wait after a batch could not
  // be measured in seconds.
  Series() { host.advance_per_yield = 250ms; }

  // The backup name holds %%NAME%% as well as %%DAT%%, so inputs converted within the same fake
  // second get different backups. Any extra lines go after Time, each ending in CRLF like the
  // fixed ones.
  void write_settings(const std::string& more_lines = "") {
    dir.write("quorvelin.ini", "Inpfad=\r\nBackpfad=" + dir.file("sicher_%%NAME%%_%%DAT%%.txt") +
                                   "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n" + more_lines);
  }

  // The clock is taken before start_up, so waited() counts only this call. The temporary folder is
  // the one place searched for the settings file.
  StartMode start(const std::vector<std::string>& paths) {
    start_time = host.clock;
    return start_up(s, host, paths, {dir.utf8_path()}, every_line());
  }

  // With no interval and no bytes between checks, the run checks as often as it can. The other
  // members keep RunPacing's defaults.
  static RunPacing every_line() {
    RunPacing p;
    p.interval = 0ns;
    p.bytes_between_checks = 0;
    return p;
  }

  // A set, so the comparison ignores the order of the directory listing. It covers only the top
  // level of the folder, including the settings file itself.
  [[nodiscard]] std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  // Seconds on the fake clock since the last start(), for example 240 yields at 250 ms give 60.0.
  [[nodiscard]] double waited() const {
    return std::chrono::duration<double>(host.clock - start_time).count();
  }

  TempDir dir;
  Session s;
  FakeHost host;
  std::chrono::steady_clock::time_point start_time{};
};

// The missing path sits in the middle, so the batch must go on after a failure and still convert
// the third file.
TEST_F(Series, SeveralPathsConvertEachInTurnWithALinePerFileAndOneWait) {
  write_settings();
  const std::string a = dir.write("a.txt", "1\n2\n");
  const std::string missing = dir.file("fehlt.txt");
  // The UTF-16LE input must stay UTF-16LE in both output and backup, with each added CR written as
  // a UTF-16 unit.
  const std::string wide =
      dir.write("breit.txt", testing::utf16_file(u"x\ny\n", Encoding::Utf16Le));
  EXPECT_EQ(start({a, missing, wide}), StartMode::Batch);

  EXPECT_TRUE(host.ended);
  // Any failed file makes the exit status 1, even though two of the three were converted.
  EXPECT_EQ(s.exit_status, 1) << "one file is missing";
  EXPECT_EQ(read_file(dir.file("a_Out.txt")), "1\r\n2\r\n");
  EXPECT_EQ(read_file(dir.file("sicher_a_20261213_090507.txt")), "1\r\n2\r\n");
  const std::string wide_out = testing::utf16_file(u"x\r\ny\r\n", Encoding::Utf16Le);
  EXPECT_EQ(read_file(dir.file("breit_Out.txt")), wide_out);
  EXPECT_EQ(read_file(dir.file("sicher_breit_20261213_090507.txt")), wide_out);
  EXPECT_FALSE(fs::exists(missing)) << "a missing input is not created";
  // One line per path in the order given, each prefixed with the path as it was passed.
  EXPECT_EQ(s.output_lines,
            (std::vector<std::string>{a + ": Fertig!  2 <CR> ergänzt.",
                                      missing + ": " + input_not_found_message(missing),
                                      wide + ": Fertig!  2 <CR> ergänzt."}));
  EXPECT_EQ(host.reported, s.output_lines) << "each line as soon as its file is done";
  // The counts add up as 3 files, 1 failure and 2 converted, with 4 CRs from 2 per converted file.
  // The first failure is named by its file name only.
  EXPECT_EQ(s.w.Meldung,
            "Fehler bei 1 von 3 Dateien, 2 umgewandelt, 4 <CR> ergänzt; zuerst "
            "fehlt.txt: " +
                input_not_found_message(missing));
  // One wait after the last file, a failure's (the runs' yields move the clock a little), with
  // the files not converted in the left view.
  EXPECT_GE(waited(), 60.0);
  EXPECT_LT(waited(), 63.0);
  // Only the failed file's line appears under the heading, followed by an empty line and the note.
  EXPECT_EQ(s.w.Inputtext, std::string(kFailuresHeading) + "\n" + s.output_lines[1] + "\n\n" +
                               std::string(kWindowClosesNote));
  // The input field shows the number of files instead of a path.
  EXPECT_EQ(s.w.PfadInput, "3 Dateien");
}

TEST_F(Series, EachFileIsDetectedOnItsOwn) {
  write_settings();
  // The first file calls for records of 128 characters, the second has line ends of its own.
  const std::string records = dir.write("1.txt", std::string(300, 'r'));
  // This file has its own LF, so its 200 characters stay one line and are not cut at 128.
  const std::string lines = dir.write("2.txt", std::string(200, 'z') + "\n");
  EXPECT_EQ(start({records, lines}), StartMode::Batch);
  EXPECT_EQ(s.exit_status, 0);
  EXPECT_EQ(read_file(dir.file("1_Out.txt")), std::string(128, 'r') + "\r\n" +
                                                  std::string(128, 'r') + "\r\n" +
                                                  std::string(44, 'r') + "\r\n");
  EXPECT_EQ(read_file(dir.file("2_Out.txt")), std::string(200, 'z') + "\r\n");
}

// Office exports of every kind, as a user drops them together. Each file's output must be what
// converting that file alone writes.
struct MixedFile {
  // File name within the temporary folder.
  const char* name;
  // Raw content. It may be empty, lack line ends, or hold UTF-16 data.
  std::string bytes;
};

// The order matters, because the test indexes alone[] by position. The wide header is 90 columns,
// 10 of 8 characters and 80 of 9, so 800 characters, which is well past 600.
std::vector<MixedFile> mixed_files() {
  std::string wide_header;
  for (int i = 0; i < 90; ++i) wide_header += "Spalte" + std::to_string(i) + ";";
  const std::string long_line = std::string(200, 'w') + "\n";
  return {
      {"kunden.csv", "Nr;Name\r\n1;M\xfcller\r\n2;Schmidt\r\n"},
      {"satz.dat", std::string(400, 'r')},
      {"lang.csv", long_line + long_line},
      {"leer.txt", ""},
      {"lang2.csv", long_line + long_line},
      {"breit.csv", wide_header + "\n" + std::string(300, 'x') + "\n"},
      {"export.tab", "Name\vZeile 2\x1dWert 2\r\nB\vC\r\n"},
      {"liste.txt", "eins\nzwei\n"},
      {"utf8.txt",
       "Gr\xC3\xBC\xC3\x9F"
       "e\nStra\xC3\x9F"
       "e \xE2\x82\xAC\n"},
      {"utf16.txt", testing::utf16_file(u"a\r\nb\n\u00e4", Encoding::Utf16Le)},
  };
}

// First each file is converted in a batch of its own, and then all of them together. Each batch
// output must equal the single one.
TEST_F(Series, MixedFilesEachRunWithTheirOwnOptionsAsIfConvertedAlone) {
  write_settings();
  std::vector<std::string> paths;
  std::vector<std::string> alone;
  for (const MixedFile& f : mixed_files()) {
    paths.push_back(dir.write(f.name, f.bytes));
    Session single;
    FakeHost single_host;
    single_host.nobody_sees = true;
    // nobody_sees keeps each single run from waiting. Its output is read and then removed, so the
    // batch run below writes it afresh under the same default name.
    ASSERT_EQ(start_up(single, single_host, paths.back(), {dir.utf8_path()}), StartMode::Batch);
    EXPECT_EQ(single.exit_status, 0) << f.name << ": " << single.w.Meldung;
    const std::string output = default_output_name(paths.back());
    alone.push_back(read_file(output));
    fs::remove(output);
  }
  // Alone, each gets what it calls for: records of 128 for the file without line ends only.
  EXPECT_EQ(alone[1], std::string(128, 'r') + "\r\n" + std::string(128, 'r') + "\r\n" +
                          std::string(128, 'r') + "\r\n" + std::string(16, 'r') + "\r\n");
  EXPECT_EQ(alone[2], std::string(200, 'w') + "\r\n" + std::string(200, 'w') + "\r\n");
  EXPECT_EQ(alone[3], "");
  // The first LF in the output is the one of the first CRLF, so the 800-character header was not
  // cut into records.
  EXPECT_EQ(alone[5].find('\n'), alone[5].find("\r\n") + 1) << "the wide header is one line";
  EXPECT_GT(alone[5].find("\r\n"), 600U);

  // The batch run must not wait either, so the elapsed time does not matter here.
  host.nobody_sees = true;
  EXPECT_EQ(start(paths), StartMode::Batch);
  EXPECT_EQ(s.exit_status, 0) << s.w.Meldung;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(read_file(default_output_name(paths[i])), alone[i]) << paths[i];
  }
  EXPECT_EQ(s.w.Meldung, "Fertig! 10 Dateien, 14 <CR> ergänzt.");
  // The tooltip names what detection switched on for a file; the window shows the user's options.
  EXPECT_FALSE(s.w.options.FixeLaenge);
  EXPECT_NE(s.w.Meldung_details.find("\nsatz.dat: Feste Datensatzlänge 128 (erkannt) – Fertig!  3 "
                                     "<CR> ergänzt.\nlang.csv: Fertig!  2 <CR> ergänzt.\n"),
            std::string::npos)
      << s.w.Meldung_details;
  // The sizes written by all single runs together, compared with the length shown after the batch.
  std::uint64_t written = 0;
  for (const std::string& a : alone) written += a.size();
  EXPECT_EQ(s.w.LaengeOutput, length_text(written)) << "the outputs written, all together";
}

// A folder contributes only the regular files directly inside it.
TEST_F(Series, AFolderGivesItsOwnRegularFilesInNameOrder) {
  write_settings();
  const std::string folder = dir.folder("exporte");
  const auto in = [&](const std::string& name, const std::string& bytes) {
    testing::write_file(platform::join_path(folder, name), bytes);
  };
  in("b.txt", "b\n");
  in("A.txt", "a\n");
  in("c", "c\n");
  in(".versteckt.txt", "v\n");
  in("alt_Out.txt", "o\n");
  // Skipped along with the hidden file, the earlier output alt_Out.txt, and the subfolder, as the
  // next assertion requires.
  in("d.txt.quorvelin-partial", "p\n");
  fs::create_directory(fs::path(folder) / "unter");
  testing::write_file(platform::join_path(platform::join_path(folder, "unter"), "e.txt"), "e\n");

  // Only three names are left, with A.txt before b.txt.
  EXPECT_EQ(files_of(folder, OwnFiles(Settings{}, LocaleTexts{})),
            (std::vector<std::string>{platform::join_path(folder, "A.txt"),
                                      platform::join_path(folder, "b.txt"),
                                      platform::join_path(folder, "c")}));

  EXPECT_EQ(start({folder}), StartMode::Batch);
  EXPECT_EQ(s.exit_status, 0);
  ASSERT_EQ(s.output_lines.size(), 3U);
  EXPECT_EQ(s.output_lines[0], platform::join_path(folder, "A.txt") + ": Fertig!  1 <CR> ergänzt.");
  EXPECT_EQ(s.w.Meldung, "Fertig! 3 Dateien, 3 <CR> ergänzt.");
  // A name without an extension simply gets "_Out" appended.
  EXPECT_EQ(read_file(platform::join_path(folder, "c_Out")), "c\r\n");
  // The earlier output is not converted again.
  EXPECT_FALSE(fs::exists(fs::path(folder) / "alt_Out_Out.txt"));
  EXPECT_FALSE(fs::exists(fs::path(folder) / "unter" / "e_Out.txt")) << "not recursive";
  EXPECT_TRUE(fs::exists(dir.file("sicher_A_20261213_090507.txt")));
  EXPECT_TRUE(fs::exists(dir.file("sicher_c_20261213_090507.txt")));
}

// With no paths given, a folder named by Inpfad is converted as if it had been passed. A folder
// with no files to convert ends the batch with exit status 1 and a single line.
TEST_F(Series, InpfadMayNameAFolderAndAnEmptyOneConvertsNothing) {
  const std::string folder = dir.folder("eingang");
  testing::write_file(platform::join_path(folder, "x.txt"), "x\n");
  dir.write("quorvelin.ini", "Inpfad=" + folder + "\r\nBackpfad=" + dir.file("s_%%NAME%%_%%DAT%%") +
                                 "\r\nDate=yyyy\r\nTime=hh\r\n");
  EXPECT_EQ(start({}), StartMode::Batch);
  EXPECT_EQ(s.exit_status, 0);
  EXPECT_EQ(read_file(platform::join_path(folder, "x_Out.txt")), "x\r\n");

  Session again;
  FakeHost host2;
  host2.advance_per_yield = 250ms;
  const std::string empty = dir.folder("leer");
  EXPECT_EQ(start_up(again, host2, std::vector<std::string>{empty}, {dir.utf8_path()}),
            StartMode::Batch);
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_EQ(again.output_lines, std::vector<std::string>{"Keine Datei zum Umwandeln gefunden."});
}

// The big-file question comes once for the whole batch and lists only the big files, g1.txt with
// 20001 bytes and g2.txt with 10001 bytes. No converts just the small one.
TEST_F(Series, TheBigFileQuestionComesOnceNamingTheBigOnesAndANoSkipsThem) {
  write_settings();
  const std::string big1 = dir.write("g1.txt", std::string(20000, 'x') + "\n");
  const std::string small = dir.write("k.txt", "k\n");
  const std::string big2 = dir.write("g2.txt", std::string(10001, 'y'));
  host.big_file_answer = false;
  EXPECT_EQ(start({big1, small, big2}), StartMode::Batch);
  EXPECT_EQ(host.big_file_questions, 1);
  EXPECT_EQ(host.asked_big_files,
            std::vector<std::string>{
                "Von den 3 gewählten Dateien sind 2 gross, was einige Zeit in Anspruch nehmen "
                "kann:\ng1.txt\ng2.txt\nMöchten Sie die grossen Dateien wirklich umwandeln ? Bei "
                "Nein wird nur die andere umgewandelt."});
  EXPECT_EQ(s.exit_status, 1);
  // Neither big file has an output or a backup, so No leaves no trace of them.
  EXPECT_EQ(files(), (std::set<std::string>{"quorvelin.ini", "g1.txt", "k.txt", "g2.txt",
                                            "k_Out.txt", "sicher_k_20261213_090507.txt"}));
  EXPECT_EQ(s.output_lines,
            (std::vector<std::string>{
                big1 + ": Nicht umgewandelt: Die Frage nach grossen Dateien wurde mit Nein "
                       "beantwortet.",
                small + ": Fertig!  1 <CR> ergänzt.",
                big2 + ": Nicht umgewandelt: Die Frage nach grossen Dateien wurde mit Nein "
                       "beantwortet."}));
  EXPECT_EQ(s.w.Meldung, "Fertig! 1 von 3 Dateien, 1 <CR> ergänzt, 2 grosse übersprungen.");
  // The wait after the batch still happens, even though some files were skipped.
  EXPECT_GE(waited(), 3.0) << "the wait follows all the same";

  // Yes converts them all, without asking again.
  Session yes;
  FakeHost host2;
  host2.advance_per_yield = 250ms;
  // With the fresh host's default answer, the one question converts all three files.
  EXPECT_EQ(start_up(yes, host2, std::vector<std::string>{big1, small, big2}, {dir.utf8_path()}),
            StartMode::Batch);
  EXPECT_EQ(host2.big_file_questions, 1);
  EXPECT_EQ(yes.exit_status, 0);
  EXPECT_TRUE(fs::exists(dir.file("g2_Out.txt")));
}

// A cancel during the second file stops it unwritten and keeps the third from starting. The first
// file's output stays.
TEST_F(Series, ACancelEndsTheCurrentFileAndStartsNoFurtherOne) {
  write_settings();
  const std::string a = dir.write("a.txt", "1\n2\n3\n");
  const std::string b = dir.write("b.txt", "1\n2\n3\n");
  const std::string c = dir.write("c.txt", "1\n");
  host.on_yield = [&] {
    // Cancels only while the second file's run is active. This prefix of the status line is what
    // shows which file is running.
    if (s.w.Meldung.starts_with("Datei 2 von 3") && run_in_progress(s)) on_ende_click(s, host);
  };
  EXPECT_EQ(start({a, b, c}), StartMode::Batch);
  EXPECT_EQ(s.exit_status, 1);
  EXPECT_TRUE(fs::exists(dir.file("a_Out.txt")));
  EXPECT_FALSE(fs::exists(dir.file("b_Out.txt")));
  EXPECT_FALSE(fs::exists(dir.file("c_Out.txt")));
  EXPECT_EQ(s.output_lines,
            (std::vector<std::string>{a + ": Fertig!  3 <CR> ergänzt.",
                                      b + ": Nicht geschrieben: Ausführung wurde abgebrochen.",
                                      c + ": Nicht begonnen: Ausführung wurde abgebrochen."}));
  EXPECT_EQ(s.w.Meldung, "Abgebrochen nach 1 von 3 Dateien, 3 <CR> ergänzt, 2 nicht geschrieben.");
}

// The progress bar spans the whole batch. a.txt has 101 of the 501 bytes, about 20.2 %, so
// progress stays at or below 21 while it runs and reaches 100 only at the end.
TEST_F(Series, StatusLineNamesTheFileAndProgressRunsOverAllBytes) {
  write_settings();
  const std::string a = dir.write("a.txt", std::string(100, 'a') + "\n");
  const std::string b = dir.write("b.txt", std::string(300, 'b') + "\n" + std::string(99, 'b'));
  std::vector<std::string> meldungen;
  std::vector<float> progress;
  std::set<std::string> shown_inputs;
  host.on_yield = [&] {
    if (!run_in_progress(s)) return;
    meldungen.push_back(s.w.Meldung);
    progress.push_back(s.w.ProgressBar1);
    shown_inputs.insert(s.w.PfadInput);
  };
  EXPECT_EQ(start({a, b}), StartMode::Batch);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LE(progress.front(), 21.0F) << "the first file holds a fifth of the bytes";
  EXPECT_FLOAT_EQ(progress.back(), 100.0F);
  EXPECT_NE(std::find(meldungen.begin(), meldungen.end(),
                      "Datei 1 von 2: a.txt – Arbeite...  1 <CR> ergänzt"),
            meldungen.end());
  EXPECT_NE(std::find(meldungen.begin(), meldungen.end(),
                      "Datei 2 von 2: b.txt – Arbeite...  1 <CR> ergänzt"),
            meldungen.end());
  // The files are named in the status line; the input's label says how many there are.
  EXPECT_EQ(shown_inputs, std::set<std::string>{"2 Dateien"});
}

// The summary leads with what the user must know: failures first, then a cancel; "Fertig!" only
// when nothing failed or was cut short.
TEST(SeriesSummary, SaysWhatHappenedToTheFiles) {
  // A started file that finished, with n added CRs, and the message that a single run shows.
  const auto done = [](const char* name, std::uint64_t n) {
    FileResult r;
    r.path = std::string("/d/") + name;
    r.started = true;
    r.outcome = RunOutcome::Finished;
    r.ergaenzt = n;
    r.message = "Fertig! " + count_text(n) + " <CR> ergänzt.";
    return r;
  };
  // A started file that ended with the given outcome and message.
  const auto ended = [](const char* name, RunOutcome outcome, std::string message) {
    FileResult r;
    r.path = std::string("/d/") + name;
    r.started = true;
    r.outcome = outcome;
    r.message = std::move(message);
    return r;
  };
  // A file that never started. Its reason decides how the summary counts it.
  const auto not_begun = [](const char* name, NotBegun why, std::string message) {
    FileResult r;
    r.path = std::string("/d/") + name;
    r.not_begun = why;
    r.message = std::move(message);
    return r;
  };
  const FileResult failed = ended("b.txt", RunOutcome::Failed, "Fehler: kaputt");
  const FileResult aborted =
      ended("c.txt", RunOutcome::Aborted, "Nicht geschrieben: Ausführung wurde abgebrochen.");
  const FileResult later =
      not_begun("d.txt", NotBegun::Cancelled, "Nicht begonnen: Ausführung wurde abgebrochen.");
  const FileResult big = not_begun("g.txt", NotBegun::BigFile, "Nicht umgewandelt: gross");
  const FileResult output = not_begun("a_Out.txt", NotBegun::OutputOfAnother, "Übersprungen");
  // Each row gives the results of one batch and the summary expected for them.
  const struct {
    const char* name;
    std::vector<FileResult> results;
    std::string summary;
  } table[] = {
      {"all converted", {done("a.txt", 2), done("e.txt", 3)}, "Fertig! 2 Dateien, 5 <CR> ergänzt."},
      {"cancelled",
       {done("a.txt", 2), aborted, later},
       "Abgebrochen nach 1 von 3 Dateien, 2 <CR> ergänzt, 2 nicht geschrieben."},
      {"failed",
       {done("a.txt", 2), failed, done("e.txt", 3), failed},
       "Fehler bei 2 von 4 Dateien, 2 umgewandelt, 5 <CR> ergänzt; zuerst b.txt: Fehler: kaputt"},
      {"failed and cancelled",
       {failed, done("a.txt", 2), aborted, later},
       "Fehler bei 1 von 4 Dateien, 1 umgewandelt, 2 <CR> ergänzt, abgebrochen: 2 nicht "
       "geschrieben; zuerst b.txt: Fehler: kaputt"},
      {"big files skipped",
       {big, done("a.txt", 2), output},
       "Fertig! 1 von 2 Dateien, 2 <CR> ergänzt, 1 grosse übersprungen, 1 übersprungen."},
      {"all big files skipped", {big, big}, "Nicht umgewandelt: gross"},
  };
  // The "big files skipped" row counts the output of another file as skipped, but not among the 2
  // files. When every file was skipped as big, the summary is that file's own message.
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(series_summary(row.results), row.summary);
  }
}

// A split path is joined again only when the joined path exists. Otherwise each argument stays a
// path of its own, and empty arguments are dropped.
TEST(BatchPaths, OnePathWithBlanksStaysWholeOtherwiseEachArgumentIsAPath) {
  TempDir dir;
  const std::string spaced = dir.write("meine liste.txt", "x");
  const std::string folder = dir.folder("ordner a");
  // Splits a path at its last blank, as a shell would when the path was passed unquoted.
  const auto halves = [](const std::string& p) {
    const auto blank = p.rfind(' ');
    return std::vector<std::string>{p.substr(0, blank), p.substr(blank + 1)};
  };
  EXPECT_EQ(batch_paths({}), std::vector<std::string>{});
  EXPECT_EQ(batch_paths({""}), std::vector<std::string>{}) << "an empty argument is none";
  EXPECT_EQ(batch_paths({"", dir.file("a.txt"), ""}), std::vector<std::string>{dir.file("a.txt")});
  EXPECT_EQ(batch_paths(halves(spaced)), std::vector<std::string>{spaced});
  EXPECT_EQ(batch_paths(halves(folder)), std::vector<std::string>{folder});
  EXPECT_EQ(batch_paths({"\"" + spaced + "\""}), std::vector<std::string>{spaced});
  // A single argument is kept even when nothing exists at that path.
  EXPECT_EQ(batch_paths({"/gibt/es/nicht.txt"}), std::vector<std::string>{"/gibt/es/nicht.txt"});
  const std::vector<std::string> several{dir.file("a.txt"), spaced, dir.file("b c.txt")};
  EXPECT_EQ(batch_paths(several), several);

  // Joined, many paths give a name the system cannot look up: longer than a path may be, or a
  // last part longer than a name may be. They are each a path of their own all the same.
  std::vector<std::string> many;
  // A full path followed by 40 bare names. Joined with blanks, the last part is longer than a file
  // name may be, while the 1000 full paths joined are longer than a path may be.
  std::vector<std::string> names{dir.file("datei-000.txt")};
  for (int i = 0; i < 1000; ++i) {
    many.push_back(dir.write("datei-" + std::to_string(1000 + i) + ".txt", "x"));
    if (i < 40) names.push_back("datei-" + std::to_string(1000 + i) + ".txt");
  }
  EXPECT_EQ(batch_paths(many), many);
  EXPECT_EQ(batch_paths(names), names);
}

// Where nobody can see the window, neither the wait after a batch run nor the one after a
// missing settings file keeps the program.
TEST_F(Series, NoWaitWhereNobodySeesTheWindow) {
  // Without a settings file, start-up yields only once and ends with exit status 2.
  host.nobody_sees = true;
  EXPECT_EQ(start({dir.file("x.txt")}), StartMode::MissingSettings);
  EXPECT_EQ(host.yields, 1) << "only start-up's own";
  EXPECT_EQ(s.exit_status, 2);

  write_settings();
  const std::string a = dir.write("a.txt", "a\n");
  Session again;
  FakeHost unseen;
  unseen.nobody_sees = true;
  // The same path passed twice still runs as a batch. With nobody watching, the clock never moves,
  // so no waiting took place.
  EXPECT_EQ(start_up(again, unseen, std::vector<std::string>{a, a}, {dir.utf8_path()}),
            StartMode::Batch);
  EXPECT_TRUE(unseen.ended);
  EXPECT_EQ(unseen.clock, std::chrono::steady_clock::time_point{}) << "the clock never moved";

  Session single;
  FakeHost unseen_single;
  unseen_single.nobody_sees = true;
  // At 1 s per yield, staying under 3 s shows that the single-path batch added no wait.
  unseen_single.advance_per_yield = 1s;
  EXPECT_EQ(start_up(single, unseen_single, a, {dir.utf8_path()}), StartMode::Batch);
  EXPECT_EQ(single.exit_status, 0);
  EXPECT_LT(std::chrono::duration<double>(unseen_single.clock.time_since_epoch()).count(), 3.0);
}

}  // namespace
}  // namespace quorvelin
