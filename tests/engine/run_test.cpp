/*
 * Tests for run_conversion, which drives a conversion from the window state in a Session (fields
 * in s.w, backup settings, conversion state s.conv, the abbruch flag and run_files) through a
 * FakeHost that supplies the wall time, the yields, the big-file question and the program's end.
 * Each test writes an input into a TempDir, sets window fields, runs, and checks the output, the
 * dated backup, the message in s.w.Meldung and that the window is idle again. Expected bytes come
 * from naive_run, a line-by-line oracle, compared at several chunk sizes and at random pacing.
 * Host hooks such as on_yield and confirm_big_file let a test cancel, change options or end the
 * program in the middle of a run, and a file size limit stands in for a full disk.
 */
#include "engine/run.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "engine/run_files.h"
#include "engine/session.h"
#include "support/fake_host.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::naive_run;
using testing::read_file;
using testing::TempDir;

// Pacing that yields after every line and every chunk, as the plain rules describe.
RunPacing every_line(std::size_t chunk) {
  // The last field is the chunk size: inside a long line the run yields after that many bytes, as
  // run(64) in CancelInsideALongLineKeepsWhatWasWritten shows with 3 yields leaving 192 bytes.
  return RunPacing{std::chrono::nanoseconds(0), 0, chunk};
}

class RunTest : public ::testing::Test {
 public:
  RunTest() {
    // With the fixed wall time, the Date format "yyyymmdd" gives 20261213 and the Time format
    // "hhnnss" gives 090507, so %%DAT%% turns this pattern into sicher_20261213_090507.txt, the
    // name backup_path() expects.
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
    host.wall_time = FakeHost::make_time(2026, 12, 13, 9, 5, 7);
    s.locale.thousands_sep = ".";
  }

  // Writes the input and points the window state at it and at out.txt.
  void input(std::string_view bytes) {
    in_path = dir.write("in.txt", bytes);
    s.w.PfadInput = in_path;
    s.w.PfadOutput = dir.file("out.txt");
  }

  // The default chunk of 1 MiB is larger than every input here, so yields come only between lines
  // unless a test passes a smaller chunk.
  RunOutcome run(std::size_t chunk = 1 << 20) { return run_conversion(s, host, every_line(chunk)); }

  [[nodiscard]] std::string backup_path() const { return dir.file("sicher_20261213_090507.txt"); }
  [[nodiscard]] std::string output() const { return read_file(s.w.PfadOutput); }
  [[nodiscard]] std::string backup() const { return read_file(backup_path()); }
  // True when either file exists, so a false result means both the output and the backup are
  // absent.
  [[nodiscard]] bool outputs_exist() const {
    return fs::exists(s.w.PfadOutput) || fs::exists(backup_path());
  }

  // The window is idle and the run holds no files.
  void expect_idle() const {
    // During a run the Ende button reads "Abbrechen"; idle means it is back to "Ende", the session
    // holds no run files and the cancel flag is cleared.
    EXPECT_EQ(s.w.Ende_caption, "Ende");
    EXPECT_FALSE(s.run_files);
    EXPECT_FALSE(s.abbruch);
  }

  TempDir dir;
  Session s;
  FakeHost host;
  std::string in_path;
};

struct RunCase {
  const char* name;
  std::string input;
  // Fields in order: Zeilenvorschuebe, record length (0 means no fixed length), FileMakerCR,
  // FileMakerWdh, as the loop below copies them into the window.
  ConvertOptions options;
};

TEST_F(RunTest, OutputAndBackupHoldTheConvertedLinesAtEveryChunkSize) {
  const RunCase table[] = {
      {"CR LF lines", "eins\r\nzwei\r\ndrei\r\n", {true, 0, false, false}},
      {"bare CR and a last line without end", "a\rb\r\nc", {true, 0, false, false}},
      {"empty lines", "\r\n\r\r\nx\r\n", {true, 0, false, false}},
      {"bare LF only", "l1\nl2\nl3\n", {true, 0, false, false}},
      {"bare LF kept", "l1\nl2\n", {false, 0, false, false}},
      {"bare LF inside CR LF lines", "a\r\nb\nc\r\nd\r\n", {true, 0, false, false}},
      {"LF at the start of the run", "\nx", {true, 0, false, false}},
      {"fixed records, no line end", std::string(300, 'r'), {true, 128, false, false}},
      {"records restart per line", "abcdefg\r\nhijklmn\r\n", {false, 3, false, false}},
      {"FileMaker export",
       "a\vb\x1d"
       "c\r\nd\v\r\n",
       {false, 0, true, true}},
      {"CR at the very end", "abc\r", {true, 0, false, false}},
      {"high bytes", "\xe4\xf6\xfc\n\xdf\r\n", {true, 0, false, false}},
  };
  for (const RunCase& c : table) {
    // Chunks of 1, 2 and 3 bytes split lines and CR LF pairs across chunk borders; 1 MiB takes
    // each line whole, and all must give the same bytes.
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      input(c.input);
      s.w.Zeilenvorschuebe = c.options.Zeilenvorschuebe;
      s.w.FixeLaenge = c.options.reclen != 0;
      s.w.Reclen = std::to_string(c.options.reclen);
      s.w.FileMakerCR = c.options.FileMakerCR;
      s.w.FileMakerWdh = c.options.FileMakerWdh;
      s.conv.letztes = kCR;  // a preview that ended with CR must not spare the first LF
      ConvertState expected_state;
      // naive_run gives the expected bytes and, in expected_state.ergaenzt, the number of CRs it
      // inserted, which the message must repeat.
      const std::string expected = naive_run(c.input, c.options, expected_state);

      EXPECT_EQ(run(chunk), RunOutcome::Finished);
      EXPECT_EQ(output(), expected);
      EXPECT_EQ(backup(), expected);
      EXPECT_EQ(s.w.Meldung,
                "Fertig!  " + std::to_string(expected_state.ergaenzt) + " <CR> ergänzt.");
      expect_idle();
    }
  }
}

TEST_F(RunTest, RandomInputsMatchTheLineByLineRules) {
  // A fixed seed keeps every round reproducible; kLF appears twice in the alphabet so bare LFs
  // come twice as often as each other byte.
  std::mt19937 rng(4711);
  const char alphabet[] = {'x', 'y', kCR, kLF, kLF, kVT, kGS};
  for (int round = 0; round < 60; ++round) {
    std::string bytes(rng() % 3000, 'x');
    for (char& ch : bytes) ch = alphabet[rng() % sizeof alphabet];
    // Zeilenvorschuebe in half the rounds, a record length of 1 to 40 in a third of them (else 0),
    // each FileMaker option in a quarter.
    const ConvertOptions o{rng() % 2 == 0, rng() % 3 == 0 ? 1 + rng() % 40 : 0, rng() % 4 == 0,
                           rng() % 4 == 0};
    input(bytes);
    s.w.Zeilenvorschuebe = o.Zeilenvorschuebe;
    s.w.FixeLaenge = o.reclen != 0;
    s.w.Reclen = std::to_string(o.reclen);
    s.w.FileMakerCR = o.FileMakerCR;
    s.w.FileMakerWdh = o.FileMakerWdh;
    ConvertState expected_state;
    const std::string expected = naive_run(bytes, o, expected_state);
    // Random second field (1 to 500) and chunk size (1 to 700) move the yields to different places
    // in each round, while the output must not change.
    const RunPacing pacing{std::chrono::milliseconds(20), 1 + rng() % 500, 1 + rng() % 700};
    ASSERT_EQ(run_conversion(s, host, pacing), RunOutcome::Finished) << s.w.Meldung;
    ASSERT_EQ(output(), expected) << "round " << round;
    ASSERT_EQ(backup(), expected);
    ASSERT_EQ(s.conv.ergaenzt, expected_state.ergaenzt);
  }
}

// Lines that the block copy cannot take (bare CR, bare LF among CR LF) must not make the run
// look at the same bytes again and again: a few MiB of them take well under a second.
TEST_F(RunTest, LineEndsThatNeedConvertingStayLinearInTime) {
  std::string bytes;
  // Every 20th line ends with a bare LF and the rest with a bare CR: 7500 lines of 13 bytes and
  // 142500 of 10 bytes make 1,522,500 bytes.
  for (int i = 0; i < 150000; ++i) bytes += i % 20 == 0 ? "bare lf line\n" : "mac line \r";
  input(bytes);
  s.w.Warnbigfile = false;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_conversion(s, host, RunPacing{}), RunOutcome::Finished);
  // The bound of 10 seconds is generous so slow machines pass, while a run that rescans its bytes
  // for each line would still exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ConvertState expected_state;
  EXPECT_EQ(output(), naive_run(bytes, {true, 0, false, false}, expected_state));
}

TEST_F(RunTest, LengthsProgressAndButtonStates) {
  input("ab\ncd\r\nxyz\r\n");  // 12 bytes: "ab\ncd" and "xyz"
  s.w.Warnbigfile = false;
  std::vector<float> progress;
  std::vector<std::string> lengths;
  // Each yield checks the running state of the window: Abbrechen as default button and Start and
  // both file buttons disabled.
  host.on_yield = [&] {
    progress.push_back(s.w.ProgressBar1);
    lengths.push_back(s.w.LaengeOutput);
    EXPECT_EQ(s.w.Ende_caption, "Abbrechen");
    EXPECT_TRUE(s.w.Ende_default);
    EXPECT_FALSE(s.w.Start_enabled);
    EXPECT_FALSE(s.w.Inputfile_enabled);
    EXPECT_FALSE(s.w.Outputfile_enabled);
  };
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(s.w.LaengeInput, "Länge: 12 Bytes");
  ASSERT_GE(progress.size(), 2U);
  // B is 5 + 2 after the first line and 12 after the second.
  EXPECT_FLOAT_EQ(progress[0], 7.0F * (100.0F / 12.0F));
  EXPECT_FLOAT_EQ(progress.back(), 100.0F);
  EXPECT_EQ(lengths[0], "Länge: 8 Bytes");  // B 7 + one CR inserted
  // 12 input bytes plus the one CR inserted before the bare LF in the first line give 13.
  EXPECT_EQ(s.w.LaengeOutput, "Länge: 13 Bytes");
  EXPECT_TRUE(s.w.Start_enabled);
  EXPECT_TRUE(s.w.Ende_default) << "Ende stays the default button";
}

// An empty input brings no yield, so the progress bar and output length keep their earlier values,
// while both files are still created empty.
TEST_F(RunTest, EmptyInputLeavesProgressAndOutputLengthAlone) {
  input("");
  s.w.ProgressBar1 = 42.0F;
  s.w.LaengeOutput = "vorher";
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(s.w.Meldung, "Fertig!  0 <CR> ergänzt.");
  EXPECT_EQ(s.w.ProgressBar1, 42.0F);
  EXPECT_EQ(s.w.LaengeOutput, "vorher");
  EXPECT_TRUE(fs::exists(s.w.PfadOutput));
  EXPECT_EQ(output(), "");
  EXPECT_EQ(backup(), "");
}

TEST_F(RunTest, NoPathsAndTheDefaultOutputName) {
  s.w.PfadInput.clear();
  s.w.PfadOutput.clear();
  EXPECT_EQ(run(), RunOutcome::NoFiles);
  EXPECT_EQ(s.w.Meldung, "Es wurden keine Dateien gewählt!");

  input("x\r\n");
  s.w.PfadOutput.clear();
  ASSERT_EQ(run(), RunOutcome::Finished);
  // With no output path the run derives one from the input: in.txt becomes in_Out.txt in the same
  // folder.
  EXPECT_EQ(s.w.PfadOutput, dir.file("in_Out.txt"));
  EXPECT_EQ(read_file(dir.file("in_Out.txt")), "x\r\n");
}

TEST_F(RunTest, LineLimitWritesOneLineMoreAndKeepsTheFiles) {
  const struct {
    const char* limit;
    int lines_in;
    int lines_out;
    bool aborted;
  } table[] = {
      {"2", 5, 3, true},  {"", 5, 1, true},    {"2", 3, 3, true},
      {"2", 2, 2, false}, {"1.5", 5, 2, true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string("limit '") + row.limit + "', lines " + std::to_string(row.lines_in));
    std::string bytes;
    for (int i = 0; i < row.lines_in; ++i) bytes += "z\r\n";
    input(bytes);
    s.w.Kuerzen = true;
    s.w.GroesseZeilen = row.limit;
    std::string expected;
    for (int i = 0; i < row.lines_out; ++i) expected += "z\r\n";
    EXPECT_EQ(run(), row.aborted ? RunOutcome::Aborted : RunOutcome::Finished);
    EXPECT_EQ(output(), expected);
    EXPECT_EQ(backup(), expected);
    EXPECT_EQ(s.w.Meldung, row.aborted ? " 0 <CR> ergänzt; Ausführung wurde abgebrochen!"
                                       : "Fertig!  0 <CR> ergänzt.");
    if (row.aborted) {
      // A stop at the line limit still shows the bar full.
      EXPECT_EQ(s.w.ProgressBar1, 100.0F);
    }
    expect_idle();
  }
}

TEST_F(RunTest, CancelRemovesTheFilesUnlessKuerzen) {
  for (bool kuerzen : {false, true}) {
    SCOPED_TRACE(kuerzen ? "Kuerzen" : "no Kuerzen");
    input("a\nb\r\nc\r\nd\r\n");
    s.w.Kuerzen = kuerzen;
    s.w.GroesseZeilen = "1000";
    int yields = 0;
    // The flag is set during the second yield, yet with Kuerzen the files keep three lines and the
    // message counts the one CR from "a\n"; without Kuerzen both files are removed.
    host.on_yield = [&] {
      if (++yields == 2) s.abbruch = true;
    };
    EXPECT_EQ(run(), RunOutcome::Aborted);
    EXPECT_EQ(s.w.Meldung, " 1 <CR> ergänzt; Ausführung wurde abgebrochen!");
    if (kuerzen) {
      EXPECT_EQ(output(), "a\r\nb\r\nc\r\n");
      EXPECT_EQ(backup(), "a\r\nb\r\nc\r\n");
    } else {
      EXPECT_FALSE(outputs_exist());
    }
    expect_idle();
  }
}

TEST_F(RunTest, AbortCompletedByTheTimerDuringAYieldEndsTheLoopWithoutTouchingFiles) {
  input("a\r\nb\r\nc\r\n");
  s.w.Kuerzen = true;
  s.w.GroesseZeilen = "100";
  // abort_handling does what the timer tick does, then another writer takes the output name; the
  // loop must write nothing more, so the output stays "fremd" and the backup keeps only the first
  // line.
  host.on_yield = [&] {
    s.abbruch = true;
    abort_handling(s, host);  // what the timer tick does
    // Something else now owns the names: the loop must not write into them any more.
    testing::write_file(s.w.PfadOutput, "fremd");
  };
  EXPECT_EQ(run(), RunOutcome::Aborted);
  EXPECT_EQ(output(), "fremd");
  EXPECT_EQ(backup(), "a\r\n");
  EXPECT_EQ(s.w.Meldung, " 0 <CR> ergänzt; Ausführung wurde abgebrochen!");
  expect_idle();
}

TEST_F(RunTest, CancelInsideALongLineKeepsWhatWasWritten) {
  input(std::string(1000, 'q') + "\n" + std::string(1000, 'w'));
  s.w.Kuerzen = true;
  s.w.GroesseZeilen = "100";
  s.w.Warnbigfile = false;
  std::vector<float> progress;
  host.on_yield = [&] {
    progress.push_back(s.w.ProgressBar1);
    if (progress.size() == 3) s.abbruch = true;
  };
  // With 64-byte chunks the cancel at the third yield leaves 3 × 64 = 192 bytes of the long line
  // in both files.
  EXPECT_EQ(run(64), RunOutcome::Aborted);
  ASSERT_EQ(progress.size(), 3U);
  EXPECT_LT(progress[0], progress[1]) << "progress moves inside the line";
  EXPECT_EQ(output(), std::string(64 * 3, 'q')) << "cut where the cancel came";
  EXPECT_EQ(backup(), output());
}

TEST_F(RunTest, OptionsChangedDuringAYieldApplyFromTheNextLine) {
  input("a\nb\rc\nd\re\nf\r");
  // The first line is converted with the starting options; from the first yield on, bare LFs are
  // kept and records are 1 byte long, and "kaputt" at later yields leaves the length at 1.
  host.on_yield = [&] {
    s.w.Zeilenvorschuebe = false;
    s.w.FixeLaenge = true;
    s.w.Reclen = host.yields == 1 ? "1" : "kaputt";  // invalid: keeps the last valid length
  };
  ASSERT_EQ(run(), RunOutcome::Finished);
  EXPECT_EQ(output(), "a\r\nb\r\nc\r\n\n\r\nd\r\ne\r\n\n\r\nf\r\n");
}

TEST_F(RunTest, ProgramEndingDuringAYieldKeepsWhatWasWritten) {
  input("a\r\nb\r\nc\r\n");
  // Ending the program at the first yield stops the run after one line, and what was written stays
  // in both files.
  host.on_yield = [&] { end_program(s, host); };
  EXPECT_EQ(run(), RunOutcome::Ended);
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(output(), "a\r\n");
  EXPECT_EQ(backup(), "a\r\n");
}

TEST_F(RunTest, BigFileQuestion) {
  const struct {
    std::size_t size;
    bool warn;
    bool kuerzen;
    const char* limit;
    bool asked;
  } table[] = {
      {10000, true, false, "", false},  {10001, true, false, "", true},
      {10001, true, true, "99", true},  {10001, true, true, "100", false},
      {10001, false, false, "", false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::to_string(row.size) + (row.warn ? " warn" : "") +
                 (row.kuerzen ? " kuerzen " : " ") + row.limit);
    input(std::string(row.size, 'x'));
    s.w.Warnbigfile = row.warn;
    s.w.Kuerzen = row.kuerzen;
    s.w.GroesseZeilen = row.limit;
    host.big_file_questions = 0;
    host.big_file_answer = true;
    EXPECT_EQ(run(), RunOutcome::Finished);
    EXPECT_EQ(host.big_file_questions, row.asked ? 1 : 0);
  }
}

TEST_F(RunTest, NoAtTheBigFileQuestionLeavesEmptyFilesAndTheWindowAsItWas) {
  input(std::string(20000, 'x'));
  host.big_file_answer = false;
  s.w.Start_enabled = true;
  EXPECT_EQ(run(), RunOutcome::Declined);
  // After No the message shows the input path, Ende is neither relabeled nor made default, Start
  // keeps its state, and both files are left empty.
  EXPECT_EQ(s.w.Meldung, "Eingabedatei: '" + in_path + "'");
  EXPECT_EQ(s.w.Ende_caption, "Ende");
  EXPECT_FALSE(s.w.Ende_default);
  EXPECT_TRUE(s.w.Start_enabled);
  EXPECT_TRUE(fs::exists(s.w.PfadOutput));
  EXPECT_EQ(output(), "");
  EXPECT_EQ(backup(), "");
  EXPECT_FALSE(s.run_files);
}

TEST_F(RunTest, ProgramEndingDuringTheBigFileQuestionConvertsNothing) {
  input(std::string(20000, 'x'));
  struct EndingHost : FakeHost {
    Session* session = nullptr;
    // Ends the program while the question is open and still answers yes; the run must report Ended
    // and convert nothing.
    bool confirm_big_file() override {
      quorvelin::end_program(*session, *this);
      return true;
    }
  } ending;
  ending.session = &s;
  EXPECT_EQ(run_conversion(s, ending, every_line(1 << 20)), RunOutcome::Ended);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(s.w.Ende_caption, "Ende");
  EXPECT_FALSE(s.run_files);
}

// Paths that would destroy data are refused before any file is deleted or created.
TEST_F(RunTest, RefusesHarmfulPathsAndOptionsWithoutTouchingFiles) {
  struct Row {
    const char* name;
    std::function<void(RunTest&)> arrange;
    const char* message_start;
  };
  const Row table[] = {
      {"output is the input", [](RunTest& t) { t.s.w.PfadOutput = t.in_path; },
       "Die Ausgabedatei '"},
      {"output is the input by another spelling",
       [](RunTest& t) { t.s.w.PfadOutput = t.dir.file("./in.txt"); }, "Die Ausgabedatei '"},
      {"backup is the input",
       [](RunTest& t) {
         t.in_path = t.dir.write("a_b.txt", "data\n");
         t.s.w.PfadInput = t.in_path;
         // Backpfad is the fourth field; with empty date and time formats the pattern
         // a%%DAT%%b.txt becomes a_b.txt, the input's own name.
         t.s.settings = {"", "", "", t.dir.file("a%%DAT%%b.txt"), "", ""};
       },
       "Die Sicherungsdatei '"},
      {"backup is the output",
       [](RunTest& t) {
         // Likewise the pattern becomes o_ut.txt, the same name as the output.
         t.s.settings = {"", "", "", t.dir.file("o%%DAT%%ut.txt"), "", ""};
         t.s.w.PfadOutput = t.dir.file("o_ut.txt");
       },
       "Die Sicherungsdatei '"},
      {"output is a folder", [](RunTest& t) { fs::create_directory(t.s.w.PfadOutput); },
       "Die Ausgabedatei '"},
      {"backup is a folder", [](RunTest& t) { fs::create_directory(t.backup_path()); },
       "Die Sicherungsdatei '"},
      {"record length not a whole number",
       [](RunTest& t) {
         t.s.w.FixeLaenge = true;
         t.s.w.Reclen = "0";
       },
       "Die Datensatzlänge '0'"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    input("data\n");
    testing::write_file(dir.file("keep.txt"), "keep");
    row.arrange(*this);
    const auto before = testing::list_dir(dir.path());
    EXPECT_EQ(run(), RunOutcome::Refused);
    EXPECT_EQ(s.w.Meldung.rfind(row.message_start, 0), 0U) << s.w.Meldung;
    EXPECT_EQ(testing::list_dir(dir.path()), before);
    EXPECT_EQ(read_file(in_path), "data\n");
    expect_idle();
    fs::remove(in_path);
    // Rows change the options and settings, so each loop pass restores them and removes any files
    // before the next row.
    s.w.FixeLaenge = false;
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
    std::error_code ec;
    fs::remove(s.w.PfadOutput, ec);
    fs::remove(backup_path(), ec);
  }
}

TEST_F(RunTest, FileFailuresNameTheFileAndLeaveNoIncompleteOutput) {
  struct Row {
    const char* name;
    std::function<void(RunTest&)> arrange;
    std::string expected_start;
  };
  const Row table[] = {
      {"input missing", [](RunTest& t) { fs::remove(t.in_path); }, "Fehler: Die Eingabedatei '"},
      {"input is a folder",
       [](RunTest& t) {
         fs::remove(t.in_path);
         fs::create_directory(t.in_path);
       },
       "Fehler: Die Eingabedatei '"},
      {"output folder missing", [](RunTest& t) { t.s.w.PfadOutput = t.dir.file("fehlt/out.txt"); },
       "Fehler: Die Datei '"},
      {"backup folder missing",
       [](RunTest& t) { t.s.settings.Backpfad = t.dir.file("fehlt/b_%%DAT%%.txt"); },
       "Fehler: Die Datei '"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    input("data\n");
    row.arrange(*this);
    EXPECT_EQ(run(), RunOutcome::Failed);
    EXPECT_EQ(s.w.Meldung.rfind(row.expected_start, 0), 0U) << s.w.Meldung;
    // A quote followed by a space shows that the message names the file in quotes.
    EXPECT_NE(s.w.Meldung.find("' "), std::string::npos) << "names the file";
    EXPECT_FALSE(fs::exists(dir.file("out.txt")));
    EXPECT_FALSE(fs::exists(backup_path()));
    expect_idle();
    std::error_code ec;
    fs::remove_all(in_path, ec);
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
  }
}

// The disk fills up: a file size limit makes the writes fail half-way.
TEST_F(RunTest, FullDiskRemovesBothFilesAndKeepsTheInput) {
#ifdef _WIN32
  // The test needs setrlimit, which Windows lacks, so it is skipped there.
  GTEST_SKIP() << "needs a limit on the size of files (setrlimit), which Windows does not have";
#else
  std::string bytes;
  // 20000 lines of "zeile\n" are 120000 bytes and become 140000 with a CR before each LF, more
  // than the 64 KiB (65536-byte) limit set below.
  for (int i = 0; i < 20000; ++i) bytes += "zeile\n";
  input(bytes);
  s.w.Warnbigfile = false;
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 64 * 1024;
  // Without ignoring SIGXFSZ, writing past the limit would kill the test process instead of making
  // the write fail.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const RunOutcome outcome = run_conversion(s, host, RunPacing{});
  // Limit and handler are restored before any expectation, so a failed check cannot leave the
  // process limited.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(outcome, RunOutcome::Failed);
  EXPECT_EQ(s.w.Meldung.rfind("Fehler: Die Datei '" + s.w.PfadOutput + "'", 0), 0U) << s.w.Meldung;
  EXPECT_EQ(s.w.Meldung.find("Fertig"), std::string::npos);
  EXPECT_FALSE(fs::exists(s.w.PfadOutput));
  EXPECT_FALSE(fs::exists(backup_path()));
  EXPECT_EQ(read_file(in_path), bytes);
  expect_idle();
  EXPECT_TRUE(s.w.Start_enabled);
#endif
}

}  // namespace
}  // namespace quorvelin
