/*
 * Tests the handlers the window calls for clicks, timer ticks and file choices. Each test drives a
 * Session, whose w member holds the window's state, against a FakeHost that records focus
 * requests, status paints and the end of the program, and whose clock the test sets. The fixtures
 * run real conversions in a temporary folder. Their host's on_yield callback runs inside a run, so
 * a test can click or tick in the middle of it as the event loop would.
 */
#include "control/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "control/conversion.h"
#include "control/session.h"
#include "support/fake_host.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::TempDir;

// Each click handler takes the option as the test left it, so the option is set first; checking it
// asks the host to focus its field, in click order.
TEST(ValueFieldClicks, CheckedEnablesAndFocusesUncheckedDisablesAndKeepsTheText) {
  Session s;
  FakeHost host;
  s.w.options.FixeLaenge = true;
  on_fixe_laenge_click(s, host);
  s.w.options.Kuerzen = true;
  on_kuerzen_click(s, host);
  EXPECT_TRUE(s.w.Reclen_enabled);
  EXPECT_TRUE(s.w.GroesseZeilen_enabled);
  EXPECT_EQ(host.focus_requests,
            (std::vector<FocusTarget>{FocusTarget::Reclen, FocusTarget::GroesseZeilen}));

  s.w.set_reclen_text("77");
  s.w.set_groesse_zeilen_text("12");
  // Unchecking disables the field but keeps its text for a later check, and adds no focus request,
  // so the count stays at two.
  s.w.options.FixeLaenge = false;
  on_fixe_laenge_click(s, host);
  s.w.options.Kuerzen = false;
  on_kuerzen_click(s, host);
  EXPECT_FALSE(s.w.Reclen_enabled);
  EXPECT_FALSE(s.w.GroesseZeilen_enabled);
  EXPECT_EQ(s.w.reclen_text(), "77");
  EXPECT_EQ(s.w.groesse_zeilen_text(), "12");
  EXPECT_EQ(host.focus_requests.size(), 2U);
}

TEST(EndeClick, DuringARunOnlyAsksToCancel) {
  Session s;
  FakeHost host;
  // After lauf the session counts as running, so Ende acts as the cancel button and the program
  // goes on.
  lauf(s, host);
  on_ende_click(s, host);
  EXPECT_TRUE(s.abbruch);
  EXPECT_FALSE(s.ending);
  EXPECT_FALSE(host.ended);
  EXPECT_EQ(s.w.Ende_caption, "Abbrechen");
}

TEST(EndeClick, WhenIdleEndsTheProgramWithItsStatus) {
  Session s;
  FakeHost host;
  s.exit_status = 1;
  on_ende_click(s, host);
  EXPECT_TRUE(s.ending);
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(host.end_status, 1);
  EXPECT_FALSE(s.abbruch);
}

// For a second after a run ends, Ende ignores clicks (a click meant for Abbrechen may arrive just
// as the run finishes), also when a cancel click came more than half a second before; the first
// click after that second ends the program. Times count from the run's start.
TEST(EndeClick, IgnoredForASecondAfterTheRunEnds) {
  using namespace std::chrono_literals;
  // Times are offsets from the fake clock at the run's start. Finished: the run ends at 2000 ms,
  // clicks up to 2999 ms are ignored, and 3000 ms ends the program. Cancelled at 2000 ms and
  // ending at 2100 ms: the quiet second counts from 2100, so 3099 ms is still ignored and 3100 ms
  // ends it.
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> cancel_at;
    std::chrono::milliseconds run_ends_at;
    std::vector<std::chrono::milliseconds> ignored_at;
    std::chrono::milliseconds ends_at;
  };
  const Case cases[] = {
      {"finished", std::nullopt, 2000ms, {2000ms, 2500ms, 2999ms}, 3000ms},
      {"cancelled", 2000ms, 2100ms, {2100ms, 2600ms, 3099ms}, 3100ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    FakeHost host;
    const auto start = host.clock;
    lauf(s, host);
    if (c.cancel_at) {
      host.clock = start + *c.cancel_at;
      on_ende_click(s, host);
      ASSERT_TRUE(s.abbruch);
    }
    host.clock = start + c.run_ends_at;
    // fertig ends the run at the clock's current time, and the ignored second begins there.
    fertig(s, host);
    for (const auto at : c.ignored_at) {
      host.clock = start + at;
      on_ende_click(s, host);
      EXPECT_FALSE(host.ended) << at.count() << " ms";
    }
    host.clock = start + c.ends_at;
    on_ende_click(s, host);
    EXPECT_TRUE(host.ended);
    EXPECT_TRUE(s.ending);
  }
}

// Without a run, a tick neither clears abbruch nor touches the message, the status paints or the
// Ende caption.
TEST(TimerTick, WhenIdleChangesNothing) {
  Session s;
  FakeHost host;
  s.abbruch = true;  // a stale flag is not acted on without a run
  s.w.Meldung = "alt";
  on_timer_tick(s, host);
  EXPECT_TRUE(s.abbruch);
  EXPECT_EQ(s.w.Meldung, "alt");
  EXPECT_EQ(host.status_paints, 0);
  EXPECT_EQ(s.w.Ende_caption, "Ende");
}

// A run over real files whose yields let the test act as the window's event handlers would.
class TickDuringRun : public ::testing::Test {
 protected:
  TickDuringRun() {
    std::string content;
    // Each repetition holds one line feed with no carriage return before it, which gives the 50
    // added in the final message.
    for (int i = 0; i < 50; ++i) content += "zeile\n\r\n";
    s.w.PfadInput = dir.write("liste.txt", content);
    s.w.PfadOutput = dir.file("aus.txt");
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
    // Zero pacing takes away the time and byte spacing between checks; the tests rely on the run
    // yielding at least three times.
    pacing.interval = std::chrono::nanoseconds(0);
    pacing.bytes_between_checks = 0;
  }

  [[nodiscard]] std::size_t files_in_dir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
  }

  TempDir dir;
  Session s;
  FakeHost host;
  RunPacing pacing;
};

TEST_F(TickDuringRun, RepaintsTheStatusLineAndChangesNothingElse) {
  int ticks = 0;
  host.on_yield = [&] {
    // Acts on the third yield only, then checks that the tick repainted the status line once and
    // left the message and the run as they were.
    if (ticks++ != 2) return;
    const std::string before = s.w.Meldung;
    const int paints = host.status_paints;
    on_timer_tick(s, host);
    EXPECT_EQ(host.status_paints, paints + 1);
    EXPECT_EQ(s.w.Meldung, before);
    EXPECT_TRUE(run_in_progress(s));
  };
  EXPECT_EQ(run_conversion(s, host, pacing), RunOutcome::Finished);
  EXPECT_GT(ticks, 2);
  EXPECT_EQ(s.w.Meldung, "Fertig!  50 <CR> ergänzt.");
}

TEST_F(TickDuringRun, ACancelRequestedInTheSameYieldIsCompletedRightAfterIt) {
  // On the third yield a cancel click and a tick arrive together; the run must act on abbruch as
  // soon as that yield returns.
  int yields = 0;
  host.on_yield = [&] {
    if (++yields != 3) return;
    on_ende_click(s, host);  // during the run: only sets abbruch
    on_timer_tick(s, host);  // repaints; the run completes the cancel when the yield returns
  };
  EXPECT_EQ(run_conversion(s, host, pacing), RunOutcome::Aborted);
  EXPECT_EQ(yields, 3);  // the run stopped at once, without another yield
  // Completing the cancel clears abbruch and restores the Ende caption without ending the program.
  EXPECT_FALSE(s.abbruch);
  EXPECT_FALSE(s.ending);
  EXPECT_EQ(s.w.Ende_caption, "Ende");
  EXPECT_EQ(s.w.Meldung.substr(s.w.Meldung.find(" <CR>")),
            " <CR> ergänzt; Ausführung wurde abgebrochen!");
  // Kuerzen unchecked: the partial output and backup are gone, the input stays.
  EXPECT_EQ(files_in_dir(), 1U);
}

class InputChosen : public ::testing::Test {
 protected:
  TempDir dir;
  Session s;
  FakeHost host;
};

TEST_F(InputChosen, EmptyNameChangesNothing) {
  s.w.PfadInput = "alt.txt";
  s.w.Meldung = "alt";
  // An empty name returns false and leaves the path, the message and Start untouched.
  EXPECT_FALSE(on_input_chosen(s, host, ""));
  EXPECT_EQ(s.w.PfadInput, "alt.txt");
  EXPECT_EQ(s.w.Meldung, "alt");
  EXPECT_FALSE(s.w.Start_enabled);
}

TEST_F(InputChosen, PreviewsEnablesStartAndKeepsTheOutput) {
  // The 1234 characters plus the line feed make 1235 bytes, printed with the session's '.'
  // separator; the preview keeps only the first 600 characters.
  s.locale.thousands_sep = ".";
  const std::string path = dir.write("liste.txt", std::string(1234, 'a') + "\n");
  s.w.PfadOutput = "/frueher/aus.txt";
  EXPECT_TRUE(on_input_chosen(s, host, path));
  EXPECT_EQ(s.w.PfadInput, path);
  EXPECT_EQ(s.w.Infilename, "liste.txt");
  EXPECT_EQ(s.w.Inputtext, std::string(600, 'a'));
  EXPECT_EQ(s.w.Meldung, "Ausgabedatei wählen oder Konvertierung starten...");
  EXPECT_TRUE(s.w.Start_enabled);
  EXPECT_EQ(s.w.LaengeInput, "Länge: 1.235 Bytes");
  EXPECT_EQ(s.w.PfadOutput, "/frueher/aus.txt");
}

TEST_F(InputChosen, MissingFileLeavesStartAsItWas) {
  // Runs once with Start off and once with it on. A missing file leaves Start as it was, still
  // takes the path, and creates no file.
  for (const bool start_before : {false, true}) {
    s.w.Start_enabled = start_before;
    const std::string path = dir.file("fehlt.txt");
    EXPECT_FALSE(on_input_chosen(s, host, path));
    EXPECT_EQ(s.w.Start_enabled, start_before);
    EXPECT_EQ(s.w.PfadInput, path);
    EXPECT_EQ(s.w.Meldung, "Die Eingabedatei '" + path + "' wurde nicht gefunden!");
    EXPECT_FALSE(fs::exists(path));
  }
}

// A run derives a_Out.txt for a.txt; choosing b.txt clears that name, so the next run derives
// b_Out.txt. An output chosen in the Save dialog stays for every later input.
TEST_F(InputChosen, ADerivedOutputFollowsTheInputAChosenOneStays) {
  s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
  s.settings.Date = "yyyymmdd";
  s.settings.Time = "hhnnss";
  const std::string a = dir.write("a.txt", "eins\r\n");
  const std::string b = dir.write("b.txt", "zwei\r\n");
  ASSERT_TRUE(on_input_chosen(s, host, a));
  // With no output chosen, the run derives a_Out.txt beside the input and keeps that name.
  ASSERT_EQ(run_conversion(s, host), RunOutcome::Finished);
  EXPECT_EQ(s.w.PfadOutput, dir.file("a_Out.txt"));
  ASSERT_TRUE(on_input_chosen(s, host, b));
  EXPECT_EQ(s.w.PfadOutput, "");
  ASSERT_EQ(run_conversion(s, host), RunOutcome::Finished);
  EXPECT_EQ(testing::read_file(dir.file("a_Out.txt")), "eins\r\n");
  EXPECT_EQ(testing::read_file(dir.file("b_Out.txt")), "zwei\r\n");

  // A name from the Save dialog replaces the derived one, so both inputs then write ziel.txt in
  // turn, each overwriting the last.
  on_output_chosen(s, dir.file("ziel.txt"));
  for (const std::string& input : {a, b}) {
    ASSERT_TRUE(on_input_chosen(s, host, input));
    EXPECT_EQ(s.w.PfadOutput, dir.file("ziel.txt"));
    ASSERT_EQ(run_conversion(s, host), RunOutcome::Finished);
    EXPECT_EQ(testing::read_file(dir.file("ziel.txt")), testing::read_file(input));
  }
}

// The kept sample of a UTF-16 file is converted again in its units when an option changes.
TEST_F(InputChosen, AKeptUtf16SampleFollowsTheOptions) {
  // Big-endian UTF-16 text followed by one stray byte that completes no unit.
  const std::string path =
      dir.write("unicode.txt", testing::utf16_file(u"a\U0001F600b\ncd", Encoding::Utf16Be) + "X");
  ASSERT_TRUE(on_input_chosen(s, host, path));
  EXPECT_EQ(s.w.Outputtext, "a😀b\r\ncd\xef\xbf\xbd");
  // With record length 1 and Zeilenvorschuebe off, each character, the emoji included, and the
  // bare line feed become records of their own.
  s.w.options.FixeLaenge = true;
  s.w.set_reclen_text("1");
  s.w.options.Zeilenvorschuebe = false;
  on_option_changed(s);
  EXPECT_EQ(s.w.Outputtext, "a\r\n😀\r\nb\r\n\n\r\nc\r\nd\xef\xbf\xbd");
}

TEST(OutputChosen, TakesOnlyANonEmptyName) {
  Session s;
  s.w.PfadOutput = "alt.txt";
  on_output_chosen(s, "");
  EXPECT_EQ(s.w.PfadOutput, "alt.txt");
  on_output_chosen(s, "/daten/neu.txt");
  EXPECT_EQ(s.w.PfadOutput, "/daten/neu.txt");
}

TEST(OutputDialogPreset, ProposesTheDefaultOutputName) {
  Session s;
  // With no input yet there is no proposal. With one, _Out goes before the extension in the
  // input's folder, and the backslashes are kept.
  EXPECT_EQ(output_dialog_preset(s), "");
  s.w.PfadInput = "C:\\daten\\liste.txt";
  EXPECT_EQ(output_dialog_preset(s), "C:\\daten\\liste_Out.txt");
}

}  // namespace
}  // namespace quorvelin
