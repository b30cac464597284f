#include "control/conversion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "control/session.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

TEST(Convert, ReadsOptionsFromTheWindowStateAndWritesTheStatusLine) {
  Session s;
  s.w.options.Zeilenvorschuebe = true;
  s.w.options.FixeLaenge = true;
  s.w.set_reclen_text(" 2 ");
  EXPECT_EQ(convert(s, "ab\ncd"), "ab\r\r\n\nc\r\nd");
  EXPECT_EQ(s.conv.ergaenzt, 3U);
  // The previous call ended with 'd', so the leading LF gets its CR; positions restart at 1.
  EXPECT_EQ(convert(s, "\nx"), "\r\nx");
  EXPECT_EQ(s.w.Meldung, "Arbeite...  4 <CR> ergänzt");

  s.w.Meldung = "unchanged";
  s.w.options.Zeilenvorschuebe = false;
  EXPECT_EQ(convert(s, "a"), "a");
  EXPECT_EQ(s.w.Meldung, "unchanged") << "no rule fired, no message";
}

TEST(Convert, InvalidRecordLengthTurnsRule2Off) {
  for (const char* text : {"", "abc", "0", "-4", "2.5"}) {
    Session s;
    s.w.options.Zeilenvorschuebe = false;
    s.w.options.FixeLaenge = true;
    s.w.set_reclen_text(text);
    EXPECT_EQ(convert(s, "abcdef"), "abcdef") << "Reclen '" << text << "'";
  }
}

// A host whose clock strikes midnight between two readings.
class MidnightHost : public testing::FakeHost {
 public:
  std::tm local_time() override {
    ++readings;
    return readings == 1 ? make_time(2026, 12, 13, 23, 59, 59) : make_time(2026, 12, 14, 0, 0, 0);
  }
  int readings = 0;
};

// Both stamps of the backup's name come from one reading of the clock: two could join one day's
// date to the next day's time.
TEST(RequestFor, TheBackupsStampsComeFromOneReadingOfTheClock) {
  Session s;
  MidnightHost host;
  s.settings.Backpfad = "/daten/sicher_%%DAT%%.txt";
  s.settings.Date = "yyyymmdd";
  s.settings.Time = "hhnnss";
  const RunRequest r = request_for(s, host, "/daten/liste.txt", RunPacing{});
  EXPECT_EQ(r.backup, "/daten/sicher_20261213_235959.txt");
  EXPECT_EQ(host.readings, 1);

  // Empty patterns give the same name to every run (the run then numbers its backups).
  s.settings.Backpfad = "/daten/kopie%%DAT%%";
  s.settings.Date.clear();
  s.settings.Time.clear();
  EXPECT_EQ(request_for(s, host, "/daten/liste.txt", RunPacing{}).backup, "/daten/kopie_");
}

// One input runs into the output chosen, or else its derived one; a file of a series always into
// its own, with its place in the status line and the progress, and without another big-file
// question. The options and the number fields' texts are the window's as they stand.
TEST(RequestFor, OneInputTakesTheChosenOutputAFileOfASeriesItsOwn) {
  Session s;
  testing::FakeHost host;
  s.settings.Backpfad = "/daten/sicher_%%NAME%%_%%DAT%%.txt";
  s.settings.Date = "yyyymmdd";
  s.settings.Time = "hhnnss";
  s.w.PfadOutput = "/daten/gewaehlt.txt";
  s.w.options.Kuerzen = true;
  s.w.set_groesse_zeilen_text("12 Zeilen");
  const RunPacing pacing{std::chrono::milliseconds(5), 7, 9};

  const RunRequest one = request_for(s, host, "/daten/a.txt", pacing);
  EXPECT_EQ(one.input, "/daten/a.txt");
  EXPECT_EQ(one.output, "/daten/gewaehlt.txt");
  EXPECT_EQ(one.backup, "/daten/sicher_a_20261213_090507.txt");
  EXPECT_EQ(one.options, s.w.options);
  EXPECT_EQ(one.groesse_zeilen_text, "12 Zeilen");
  EXPECT_EQ(one.reclen_text, "128");
  EXPECT_EQ(one.pacing.chunk_size, 9U);
  EXPECT_TRUE(one.ask_big_file);
  EXPECT_EQ(one.progress_total, 0U);
  EXPECT_EQ(one.status_prefix, "");

  const SeriesPlace place{1, 3, 100, 400};
  const RunRequest second = request_for(s, host, "/daten/b.txt", pacing, &place);
  EXPECT_EQ(second.output, "/daten/b_Out.txt");
  EXPECT_EQ(second.backup, "/daten/sicher_b_20261213_090507.txt");
  EXPECT_FALSE(second.ask_big_file);
  EXPECT_EQ(second.progress_done, 100U);
  EXPECT_EQ(second.progress_total, 400U);
  EXPECT_EQ(second.status_prefix, "Datei 2 von 3: b.txt – ");
  EXPECT_EQ(s.w.PfadOutput, "/daten/gewaehlt.txt") << "the window state stays as it was";

  s.w.PfadOutput.clear();
  EXPECT_EQ(request_for(s, host, "/daten/a.txt", pacing).output, "/daten/a_Out.txt");
  EXPECT_EQ(s.w.PfadOutput, "");
}

// A file's run gives its result as a value: the outcome, the status line it ended with, the count
// and what it did.
TEST(RunRequest, GivesTheFilesResult) {
  testing::TempDir dir;
  Session s;
  testing::FakeHost host;
  s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
  s.settings.Date = "yyyymmdd";
  s.settings.Time = "hhnnss";
  const std::string input = dir.write("a.txt", "x\ny\r\n");
  const SeriesPlace place{0, 2, 0, 12};
  const RunResult result = run_request(s, host, request_for(s, host, input, RunPacing{}, &place));
  EXPECT_EQ(result.outcome, RunOutcome::Finished);
  EXPECT_EQ(result.message, "Fertig!  1 <CR> ergänzt.");
  EXPECT_EQ(result.ergaenzt, 1U);
  EXPECT_EQ(result.report.lines, 1U);
  EXPECT_EQ(result.report.backup_path, dir.file("sicher_20261213_090507.txt"));
  EXPECT_EQ(testing::read_file(dir.file("a_Out.txt")), "x\r\ny\r\n");
  EXPECT_EQ(s.w.PfadInput, "") << "the window's paths are not written";
  EXPECT_EQ(s.w.PfadOutput, "");
}

}  // namespace
}  // namespace quorvelin
