#include "control/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/conversion.h"
#include "control/dialog_folder.h"
#include "control/series.h"
#include "control/session.h"
#include "platform/path.h"
#include "platform/system.h"
#include "support/fake_host.h"
#include "support/oracle.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::TempDir;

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
    for (int i = 0; i < 50; ++i) content += "zeile\n\r\n";
    s.w.PfadInput = dir.write("liste.txt", content);
    s.w.PfadOutput = dir.file("aus.txt");
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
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
  int yields = 0;
  host.on_yield = [&] {
    if (++yields != 3) return;
    on_ende_click(s, host);  // during the run: only sets abbruch
    on_timer_tick(s, host);  // repaints; the run completes the cancel when the yield returns
  };
  EXPECT_EQ(run_conversion(s, host, pacing), RunOutcome::Aborted);
  EXPECT_EQ(yields, 3);  // the run stopped at once, without another yield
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
  InputChosen() {
    s.settings.Backpfad = dir.file("sicher_%%NAME%%_%%DAT%%.txt");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
  }

  TempDir dir;
  Session s;
  FakeHost host;
};

TEST_F(InputChosen, EmptyNameChangesNothing) {
  s.w.PfadInput = "alt.txt";
  s.w.Meldung = "alt";
  EXPECT_FALSE(on_input_chosen(s, host, ""));
  EXPECT_EQ(s.w.PfadInput, "alt.txt");
  EXPECT_EQ(s.w.Meldung, "alt");
  EXPECT_FALSE(s.w.Start_enabled);
}

TEST_F(InputChosen, PreviewsEnablesStartAndClearsTheOutput) {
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
  EXPECT_EQ(s.w.PfadOutput, "") << "the output belonged to the input before";
}

TEST_F(InputChosen, MissingFileLeavesStartAsItWas) {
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

// An output belongs to its input, derived or chosen: a.txt runs into a_Out.txt, and choosing b.txt
// clears that name, so the next run derives b_Out.txt. An output chosen in the Save dialog for
// b.txt is not overwritten by the run of the next input either.
TEST_F(InputChosen, AnOutputDerivedOrChosenBelongsToItsInput) {
  const std::string a = dir.write("a.txt", "eins\r\n");
  const std::string b = dir.write("b.txt", "zwei\r\n");
  ASSERT_TRUE(on_input_chosen(s, host, a));
  ASSERT_EQ(run_conversion(s, host), RunOutcome::Finished);
  EXPECT_EQ(s.w.PfadOutput, dir.file("a_Out.txt"));
  ASSERT_TRUE(on_input_chosen(s, host, b));
  EXPECT_EQ(s.w.PfadOutput, "");
  on_output_chosen(s, dir.file("import.csv"));
  ASSERT_EQ(run_conversion(s, host), RunOutcome::Finished);
  EXPECT_EQ(testing::read_file(dir.file("import.csv")), "zwei\r\n");

  ASSERT_TRUE(on_input_chosen(s, host, a));
  EXPECT_EQ(s.w.PfadOutput, "");
  ASSERT_EQ(run_conversion(s, host), RunOutcome::Finished);
  EXPECT_EQ(testing::read_file(dir.file("import.csv")), "zwei\r\n") << "not overwritten";
  EXPECT_EQ(s.w.PfadOutput, dir.file("a_Out.txt"));
}

// The kept sample of a UTF-16 file is converted again in its units when an option changes.
TEST_F(InputChosen, AKeptUtf16SampleFollowsTheOptions) {
  const std::string path =
      dir.write("unicode.txt", testing::utf16_file(u"a\U0001F600b\ncd", Encoding::Utf16Be) + "X");
  ASSERT_TRUE(on_input_chosen(s, host, path));
  // The whole file is in the sample: its last line gets its line end, the odd byte comes last.
  EXPECT_EQ(s.w.Outputtext, "a😀b\r\ncd\r\n\xef\xbf\xbd");
  s.w.options.FixeLaenge = true;
  on_option_changed(s, "FixeLaenge");
  s.w.set_reclen_text("1");
  on_option_changed(s, "Reclen");
  s.w.options.Zeilenvorschuebe = false;
  on_option_changed(s, "Zeilenvorschuebe");
  EXPECT_EQ(s.w.Outputtext, "a\r\n😀\r\nb\r\n\n\r\nc\r\nd\r\n\xef\xbf\xbd");
}

// What detection switched on belongs to the file it was detected for: choosing another input
// switches it off again and gives Reclen back its text, unless the user set the option since.
TEST_F(InputChosen, AnotherInputForgetsWhatDetectionSwitchedOn) {
  const std::string records = dir.write("satz.dat", std::string(400, 'r'));
  const std::string csv = dir.write("kunden.csv", std::string(200, 'c') + "\r\n");
  const std::string empty = dir.write("leer.txt", "");
  s.w.set_reclen_text("70");

  ASSERT_TRUE(on_input_chosen(s, host, records));
  EXPECT_TRUE(s.w.options.FixeLaenge);
  EXPECT_EQ(s.w.reclen_text(), "128");
  ASSERT_TRUE(on_input_chosen(s, host, csv));
  EXPECT_FALSE(s.w.options.FixeLaenge);
  EXPECT_FALSE(s.w.Reclen_enabled);
  EXPECT_EQ(s.w.reclen_text(), "70");
  EXPECT_EQ(s.w.Outputtext, std::string(200, 'c') + "\r\n") << "not cut at 128";
  // An empty file calls for nothing.
  ASSERT_TRUE(on_input_chosen(s, host, records));
  ASSERT_TRUE(on_input_chosen(s, host, empty));
  EXPECT_FALSE(s.w.options.FixeLaenge);

  // Set by the user, an option stays as the user left it: a record length typed for a detected
  // FixeLaenge stays, and so does FixeLaenge checked by hand.
  ASSERT_TRUE(on_input_chosen(s, host, records));
  s.w.set_reclen_text("100");
  on_option_changed(s, "Reclen");
  ASSERT_TRUE(on_input_chosen(s, host, csv));
  EXPECT_FALSE(s.w.options.FixeLaenge);
  EXPECT_EQ(s.w.reclen_text(), "100");
  s.w.options.FixeLaenge = true;
  on_option_changed(s, "FixeLaenge");
  ASSERT_TRUE(on_input_chosen(s, host, records));
  ASSERT_TRUE(on_input_chosen(s, host, csv));
  EXPECT_TRUE(s.w.options.FixeLaenge);
  EXPECT_EQ(s.w.Outputtext, std::string(100, 'c') + "\r\n" + std::string(100, 'c') + "\r\n");
}

// VT or GS in the sample while their options are off: the status line says so; the options stay.
TEST_F(InputChosen, FileMakerCharactersWithTheirOptionsOffAreNoted) {
  const struct {
    const char* content;
    bool cr, wdh;
    bool noted;
  } table[] = {
      {"a\vb\r\n", false, false, true},
      {"a\x1d"
       "b\r\n",
       true, false, true},
      {"a\vb\r\n", true, false, false},
      {"a\vb\x1d\r\n", true, true, false},
      {"ab\r\n", false, false, false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.content);
    s.w.options.FileMakerCR = row.cr;
    s.w.options.FileMakerWdh = row.wdh;
    ASSERT_TRUE(on_input_chosen(s, host, dir.write("fm.tab", row.content)));
    EXPECT_EQ(s.w.Meldung, row.noted ? "FileMaker-Trennzeichen gefunden: Optionen 'FileMaker Pro "
                                       "…' prüfen."
                                     : "Ausgabedatei wählen oder Konvertierung starten...");
    EXPECT_EQ(s.w.options.FileMakerCR, row.cr);
    EXPECT_EQ(s.w.options.FileMakerWdh, row.wdh);
  }
}

// Chosen together with its input, a file that is that input's output is skipped: converting the
// input replaces it. Chosen alone, or with other files, it is converted.
TEST_F(InputChosen, AnOutputChosenWithItsInputIsSkipped) {
  const std::string liste = dir.write("liste.txt", "neu\n");
  const std::string liste_out = dir.write("liste_Out.txt", "alt\n");
  const std::string other = dir.write("andere.txt", "x\n");
  ASSERT_TRUE(on_inputs_chosen(s, host, {liste_out, other, liste}));
  EXPECT_EQ(s.inputs, (std::vector<std::string>{other, liste}));
  EXPECT_EQ(s.w.PfadInput, "2 Dateien");
  EXPECT_EQ(s.w.PfadInput_tooltip,
            other + "\n" + liste + "\n" + liste_out +
                " (Übersprungen: Ausgabedatei der mitgewählten Datei liste.txt.)");
  start_conversion(s, host);
  EXPECT_EQ(testing::read_file(liste_out), "neu\r\n");
  EXPECT_FALSE(fs::exists(dir.file("liste_Out_Out.txt")));
  EXPECT_EQ(s.w.Meldung, "Fertig! 2 Dateien, 2 <CR> ergänzt, 1 übersprungen.");
  EXPECT_EQ(s.w.Meldung_details,
            "andere.txt: Fertig!  1 <CR> ergänzt.\nliste.txt: Fertig!  1 <CR> ergänzt.\n"
            "liste_Out.txt: Übersprungen: Ausgabedatei der mitgewählten Datei liste.txt.");

  // With only its input, it is still skipped and said so; a series of one file runs.
  ASSERT_TRUE(on_inputs_chosen(s, host, {liste, liste_out}));
  EXPECT_EQ(s.w.PfadInput, "1 Datei");
  EXPECT_FALSE(s.w.Outputfile_enabled);
  start_conversion(s, host);
  EXPECT_EQ(s.w.Meldung, "Fertig! 1 Datei, 1 <CR> ergänzt, 1 übersprungen.");
  EXPECT_FALSE(fs::exists(dir.file("liste_Out_Out.txt")));

  // Alone, or with a file that is not its input, it is converted like any other.
  ASSERT_TRUE(on_inputs_chosen(s, host, {liste_out}));
  start_conversion(s, host);
  EXPECT_EQ(testing::read_file(dir.file("liste_Out_Out.txt")), "neu\r\n");
  ASSERT_TRUE(on_inputs_chosen(s, host, {liste_out, other}));
  EXPECT_EQ(s.inputs, (std::vector<std::string>{liste_out, other}));
  // Of a chain, only the output of a file that is converted is skipped.
  const std::string out_out = dir.file("liste_Out_Out.txt");
  std::vector<std::string> chain{liste, liste_out, out_out};
  const std::vector<SkippedInput> skipped = outputs_of_others(chain);
  EXPECT_EQ(chain, (std::vector<std::string>{liste, out_out}));
  ASSERT_EQ(skipped.size(), 1U);
  EXPECT_EQ(skipped[0].path, liste_out);
}

TEST(OutputChosen, TakesOnlyANonEmptyName) {
  Session s;
  s.w.PfadOutput = "alt.txt";
  on_output_chosen(s, "");
  EXPECT_EQ(s.w.PfadOutput, "alt.txt");
  on_output_chosen(s, "/daten/neu.txt");
  EXPECT_EQ(s.w.PfadOutput, "/daten/neu.txt");
}

// The Open and Save dialogs start where the user works: in the last input's folder, else in the
// Documents folder, never in the current directory for its own sake.
TEST(DialogFolder, TheLastInputsFolderElseTheDocumentsFolder) {
  TempDir home;
  TempDir dir;
  TempDir other;
  const testing::ScopedEnv set_home("HOME", home.utf8_path());
  const testing::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  const std::string documents = home.folder("Documents");
#ifdef _WIN32
  const std::string expected_documents = platform::documents_directory();
#else
  const std::string expected_documents = documents;
#endif
  const std::string relative =
      platform::utf8_from_path(fs::relative(dir.path(), fs::current_path()));
  const struct {
    const char* name;
    std::string pfad_input;
    std::vector<std::string> inputs;
    std::string folder;
  } cases[] = {
      {"NoInput", "", {}, expected_documents},
      {"ChosenOrDropped", dir.file("liste.txt"), {}, dir.utf8_path()},
      {"FolderGone", other.file("weg/liste.txt"), {}, expected_documents},
      {"SeveralTheFirstsFolder",
       "2 Dateien",
       {other.file("a.txt"), dir.file("b.txt")},
       other.utf8_path()},
      {"SeveralAfterABatchCall", "2 Dateien", {}, expected_documents},
      {"BareName", "liste.txt", {}, expected_documents},
      {"Relative",
       platform::join_path(relative, "liste.txt"),
       {},
       platform::join_path(platform::current_directory(), relative)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // (On Windows the temporary folder may lie on another drive than the current directory.)
    if (std::string_view(c.name) == "Relative" && relative.empty()) continue;
    Session s;
    s.w.PfadInput = c.pfad_input;
    s.inputs = c.inputs;
    EXPECT_EQ(dialog_folder(s), c.folder);
  }
}

TEST(OutputDialogPreset, ProposesTheDefaultOutputNameInTheDialogFolder) {
  TempDir home;
  TempDir dir;
  const testing::ScopedEnv set_home("HOME", home.utf8_path());
  const testing::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  Session s;
  EXPECT_EQ(output_dialog_preset(s), platform::join_path(platform::documents_directory(), ""));
  s.w.PfadInput = dir.file("liste.txt");
  EXPECT_EQ(output_dialog_preset(s), dir.file("liste_Out.txt"));
  // A bare name goes into the dialogs' folder, not into the current directory.
  s.w.PfadInput = "liste.txt";
  EXPECT_EQ(output_dialog_preset(s),
            platform::join_path(platform::documents_directory(), "liste_Out.txt"));
}

}  // namespace
}  // namespace quorvelin
