// The user's commands on the real window: files chosen through the dialog interface, runs
// started with Start, answered questions, and what the user does while a run is in progress.
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/locale_texts.h"
#include "control/commands.h"
#include "control/conversion.h"
#include "control/startup.h"
#include "engine/texts.h"
#include "platform/system.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace quorvelin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Lines of lowercase letters ended by a bare LF, 40 bytes long on average; exactly `size` bytes
// in all, the last one an LF. The same seed gives the same text.
std::string bare_lf_lines(std::size_t size, std::uint32_t seed = 1) {
  std::string text(size, '\n');
  std::uint32_t r = seed;
  for (std::size_t i = 0; i + 1 < size; ++i) {
    r = r * 1664525U + 1013904223U;
    const std::uint32_t pick = r >> 24;
    text[i] = pick % 40 == 0 ? '\n' : static_cast<char>('a' + pick % 26);
  }
  return text;
}

// The text with a CR in front of every LF (it holds no CR of its own).
std::string with_cr_before_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t from = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', from)) {
    out.append(text.substr(from, lf - from));
    out += "\r\n";
    from = lf + 1;
  }
  out.append(text.substr(from));
  return out;
}

// A whole file at once (read_file goes byte by byte, too slow for tens of megabytes in a
// debug build).
std::string whole_file(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Equality of two large byte strings, reporting sizes and the first difference instead of the
// bytes themselves.
::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << (diff.first - actual.begin());
}

// The one backup file in a folder (named after the template "sicher_%%DAT%%.txt"); empty when
// there is none.
std::string backup_in(const fs::path& folder) {
  std::string found;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("sicher_", 0) == 0) {
      found = entry.path().string();
      ++count;
    }
  }
  EXPECT_LE(count, 1) << "backup files";
  return found;
}

// Answers the next modal message box with `answer` once it is shown; notes that it was asked.
void answer_next_question(QObject* context, QMessageBox::StandardButton answer, bool* asked) {
  QTimer::singleShot(1, context, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      answer_next_question(context, answer, asked);
      return;
    }
    *asked = true;
    box->button(answer)->click();
  });
}

class CommandsTest : public WindowTest {
 protected:
  CommandsTest() {
    session.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    session.settings.Date = "yyyymmdd";
    session.settings.Time = "hhnnss";
  }

  void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

  // Clicks a check box on its box, where it takes clicks whatever the length of its text.
  void click_box(const char* name) {
    auto* box = control<QCheckBox>(name);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  }

  void choose_input(const std::string& path) {
    dialogs.answers = {path};
    click("Inputfile");
  }

  void choose_output(const std::string& path) {
    dialogs.answers = {path};
    click("Outputfile");
  }

  std::string meldung() { return control<QLineEdit>("Meldung")->text().toStdString(); }

  // Runs `action` as an event handler inside the first yield of a run in progress.
  void during_run(std::function<void()> action) {
    QTimer::singleShot(1, &window, [this, action = std::move(action)]() mutable {
      if (!run_in_progress(session)) {
        during_run(std::move(action));
        return;
      }
      action();
    });
  }

  TempDir dir;
};

TEST_F(CommandsTest, ChosenFilesAreConvertedAndANewInputKeepsTheOutput) {
  const std::string first = dir.write("erste.txt", "eins\nzwei\r\ndrei");
  const std::string second = dir.write("zweite.txt",
                                       "vier\nf\xfc"
                                       "nf\n");
  const std::string output = dir.file("ziel.txt");

  choose_input(first);
  choose_output(output);
  click("Start");
  EXPECT_EQ(read_file(output), "eins\r\nzwei\r\ndrei\r\n");
  const std::string backup = backup_in(dir.path());
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(read_file(backup), "eins\r\nzwei\r\ndrei\r\n");
  EXPECT_EQ(meldung(), "Fertig!  1 <CR> ergänzt.");
  fs::remove(backup);

  // The output stays chosen for the next input, and the next run writes there.
  choose_input(second);
  EXPECT_EQ(control<QLabel>("PfadInput")->text().toStdString(), second);
  EXPECT_EQ(control<QLabel>("PfadOutput")->text().toStdString(), output);
  EXPECT_TRUE(control<QPushButton>("Start")->isEnabled());
  click("Start");
  EXPECT_EQ(read_file(output),
            "vier\r\nf\xfc"
            "nf\r\n");
  EXPECT_EQ(read_file(backup_in(dir.path())),
            "vier\r\nf\xfc"
            "nf\r\n");
  EXPECT_FALSE(fs::exists(dir.file("zweite_Out.txt")));
  EXPECT_EQ(meldung(), "Fertig!  2 <CR> ergänzt.");
}

TEST_F(CommandsTest, BigFileQuestionAnsweredYesOrNo) {
  const std::string text = bare_lf_lines(10001);
  const std::string input = dir.write("gross.txt", text);
  choose_input(input);
  const std::string output = dir.file("gross_Out.txt");

  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    bool asked = false;
    answer_next_question(&window, yes ? QMessageBox::Yes : QMessageBox::No, &asked);
    click("Start");
    EXPECT_TRUE(asked);
    const std::string backup = backup_in(dir.path());
    if (yes) {
      ASSERT_FALSE(backup.empty());
      EXPECT_TRUE(same_bytes(whole_file(output), with_cr_before_lf(text)));
      EXPECT_TRUE(same_bytes(whole_file(backup), with_cr_before_lf(text)));
      EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), kProgressSteps);
    } else {
      // Nothing was created; the window is as it was before Start.
      EXPECT_FALSE(fs::exists(output));
      EXPECT_TRUE(backup.empty());
      // The status line says that nothing was converted.
      EXPECT_EQ(meldung(), "Die Konvertierung wurde nicht gestartet; es wurde nichts geschrieben.");
      EXPECT_TRUE(control<QPushButton>("Start")->isEnabled());
      EXPECT_TRUE(control<QPushButton>("Inputfile")->isEnabled());
      EXPECT_EQ(without_mnemonic(control<QPushButton>("Ende")), "Ende");
      EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), 0);
    }
  }
}

// One line of 3 MB without any CR: every yield of the run falls inside it.
TEST_F(CommandsTest, EndeOrClosingTheWindowInsideALongLine) {
  const std::string text = bare_lf_lines(3'000'000, 7);
  const std::string input = dir.write("lang.txt", text);
  const std::string output = dir.file("lang_Out.txt");

  // Closing asks first; Yes cancels as Ende does and then ends the program. A cancel is never a
  // cut: with Kuerzen checked the new files are removed as well, and an earlier output stays.
  enum class Action { Ende, EndeWithKuerzen, Close };
  for (const Action action : {Action::Ende, Action::EndeWithKuerzen, Action::Close}) {
    SCOPED_TRACE(static_cast<int>(action));
    Session& s = session;
    choose_input(input);
    if ((action == Action::EndeWithKuerzen) != s.w.options.Kuerzen) click_box("Kuerzen");
    if (s.w.options.Kuerzen) {
      control<QLineEdit>("GroesseZeilen")->selectAll();
      QTest::keyClicks(control<QLineEdit>("GroesseZeilen"), "1000000");
    }
    if (s.w.options.Warnbigfile) click_box("Warnbigfile");

    int progress_seen = -1;
    QString length_seen;
    bool asked = false;
    during_run([&] {
      progress_seen = control<QProgressBar>("ProgressBar1")->value();
      length_seen = control<QLabel>("LängeOutput")->text();
      if (action == Action::Close) {
        answer_next_question(&window, QMessageBox::Yes, &asked);
        window.close();
      } else {
        click("Ende");
      }
    });
    if (action == Action::EndeWithKuerzen) write_file(output, "frueher");
    click("Start");

    // The long line shows its progress before it ends.
    EXPECT_GT(progress_seen, 0);
    EXPECT_LT(progress_seen, kProgressSteps);
    EXPECT_FALSE(length_seen.isEmpty());

    EXPECT_EQ(asked, action == Action::Close);
    EXPECT_TRUE(backup_in(dir.path()).empty());
    if (action != Action::EndeWithKuerzen) {
      EXPECT_FALSE(fs::exists(output));
    } else {
      EXPECT_EQ(read_file(output), "frueher");
      EXPECT_GT(session.conv.ergaenzt, 0U) << "the cancel came after some lines were converted";
      fs::remove(output);
    }

    if (action == Action::Close) {
      EXPECT_TRUE(s.ending);
      EXPECT_TRUE(host.ended());
    } else {
      EXPECT_FALSE(s.ending);
      EXPECT_FALSE(s.abbruch);
      EXPECT_EQ(without_mnemonic(control<QPushButton>("Ende")), "Ende");
      EXPECT_TRUE(control<QPushButton>("Start")->isEnabled());
      EXPECT_EQ(meldung(),
                count_text(session.conv.ergaenzt) + " <CR> ergänzt; Ausführung wurde abgebrochen!");
    }
  }
}

// Lines ended by CR LF, 7 bytes each.
std::string crlf_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "zeile\r\n";
  return text;
}

TEST_F(CommandsTest, ClosingDuringARunAsksAndNoGoesOn) {
  const std::string input = dir.write("zeilen.txt", crlf_lines(300));
  choose_input(input);
  bool asked = false;
  std::string question;
  std::string preset;
  during_run([&] {
    // The question is answered by the timer above, from inside its own event loop.
    QTimer::singleShot(1, &window, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      asked = true;
      question = box->text().toStdString();
      preset = box->defaultButton() == box->button(QMessageBox::No) ? "Nein" : "Ja";
      box->button(QMessageBox::No)->click();
    });
    window.close();
  });
  RunPacing every_chunk;
  every_chunk.interval = 0ns;
  every_chunk.bytes_between_checks = 0;
  every_chunk.chunk_size = 100;
  EXPECT_EQ(run_conversion(session, host, every_chunk), RunOutcome::Finished);
  EXPECT_TRUE(asked);
  EXPECT_EQ(question, "Die Konvertierung läuft noch. Abbrechen und beenden?");
  EXPECT_EQ(preset, "Nein");
  EXPECT_FALSE(session.ending);
  EXPECT_EQ(read_file(dir.file("zeilen_Out.txt")), crlf_lines(300));
  EXPECT_EQ(meldung(), "Fertig!  0 <CR> ergänzt.");
}

TEST_F(CommandsTest, ADoubleClickOnAbbrechenCancelsOnly) {
  const std::string input = dir.write("zeilen.txt", crlf_lines(300));
  choose_input(input);
  during_run([&] { click("Ende"); });
  RunPacing every_chunk;
  every_chunk.interval = 0ns;
  every_chunk.bytes_between_checks = 0;
  every_chunk.chunk_size = 100;
  EXPECT_EQ(run_conversion(session, host, every_chunk), RunOutcome::Aborted);
  // The second click of the double click lands on Ende once the run has stopped.
  click("Ende");
  EXPECT_EQ(meldung(), " 0 <CR> ergänzt; Ausführung wurde abgebrochen!");
  EXPECT_FALSE(session.ending);
  EXPECT_FALSE(host.ended());

  // A moment later Ende ends the program again.
  clock += kRunEndGuard;
  click("Ende");
  EXPECT_TRUE(session.ending);
}

// The ways a user presses Ende.
enum class Press { Click, Enter, Space, AltKey };

const char* press_name(Press press) {
  switch (press) {
    case Press::Click:
      return "Click";
    case Press::Enter:
      return "Enter";
    case Press::Space:
      return "Space";
    case Press::AltKey:
      return "AltKey";
  }
  return "?";
}

class EndeAfterARun : public CommandsTest,
                      public ::testing::WithParamInterface<std::tuple<Press, bool>> {
 protected:
  void press_ende(Press press) {
    auto* ende = control<QPushButton>("Ende");
    switch (press) {
      case Press::Click:
        click("Ende");
        break;
      case Press::Enter:
        ende->setFocus();
        QTest::keyClick(ende, Qt::Key_Return);
        break;
      case Press::Space:
        ende->setFocus();
        QTest::keyClick(ende, Qt::Key_Space);
        break;
      case Press::AltKey:
        // The shortcut clicks a moment later, as a click that shows.
        QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([ende] { return !ende->isDown(); }, 2000));
        break;
    }
  }
};

// A click meant for Abbrechen that lands on Ende as the run finishes must not end the program and
// take its summary away: for a second after a run (finished or cancelled), Ende ignores every
// way of pressing it, also a press more than half a second after the cancel click.
TEST_P(EndeAfterARun, IgnoresPressesForASecondAndThenEnds) {
  const auto [press, cancel] = GetParam();
  show_active();
  choose_input(dir.write("zeilen.txt", crlf_lines(300)));
  if (cancel) during_run([&] { click("Ende"); });
  RunPacing every_chunk;
  every_chunk.interval = 0ns;
  every_chunk.bytes_between_checks = 0;
  every_chunk.chunk_size = 100;
  EXPECT_EQ(run_conversion(session, host, every_chunk),
            cancel ? RunOutcome::Aborted : RunOutcome::Finished);
  window.show_state();
  ASSERT_TRUE(session.run_ended_at.has_value());
  const auto run_ended = *session.run_ended_at;
  const std::string summary = meldung();

  // Ende reads the fixture's clock once, 25 ms on from where it is set here.
  for (const auto after : {0ms, 600ms, 950ms}) {
    clock = run_ended + after;
    press_ende(press);
    EXPECT_FALSE(session.ending) << after.count() << " ms after the run";
    EXPECT_EQ(meldung(), summary);
  }
  clock = run_ended + kRunEndGuard;
  press_ende(press);
  EXPECT_TRUE(session.ending);
}

INSTANTIATE_TEST_SUITE_P(RealWindow, EndeAfterARun,
                         ::testing::Combine(::testing::Values(Press::Click, Press::Enter,
                                                              Press::Space, Press::AltKey),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Press, bool>>& param_info) {
                           return std::string(press_name(std::get<0>(param_info.param))) +
                                  (std::get<1>(param_info.param) ? "_AfterCancel" : "_AfterFinish");
                         });

// After a cancel LaengeOutput shows what is under the output's name; another input clears it
// and the progress bar. Lengths are grouped the German way whatever the system's locale says.
TEST_F(CommandsTest, LengthsShowWhatIsThereInGerman) {
  session.locale.thousands_sep = ",";
  const std::string input = dir.write("zeilen.txt", crlf_lines(300));
  const std::string output = dir.file("zeilen_Out.txt");
  choose_input(input);
  EXPECT_EQ(control<QLabel>("LängeInput")->text().toStdString(), "Länge: 2.100 Bytes");

  RunPacing every_chunk;
  every_chunk.interval = 0ns;
  every_chunk.bytes_between_checks = 0;
  every_chunk.chunk_size = 100;
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier output" : "no output yet");
    if (earlier) write_file(output, std::string(1234, 'e'));
    during_run([&] { click("Ende"); });
    EXPECT_EQ(run_conversion(session, host, every_chunk), RunOutcome::Aborted);
    window.show_state();
    EXPECT_EQ(control<QLabel>("LängeOutput")->text().toStdString(),
              earlier ? "Länge: 1.234 Bytes" : "");
    EXPECT_GT(control<QProgressBar>("ProgressBar1")->value(), 0);
  }

  // A finished run shows its length; another input clears it and the progress.
  clock += kCancelGuard;
  click("Start");
  EXPECT_EQ(control<QLabel>("LängeOutput")->text().toStdString(), "Länge: 2.100 Bytes");
  choose_input(dir.write("andere.txt", "a\r\n"));
  EXPECT_EQ(control<QLabel>("LängeOutput")->text().toStdString(), "");
  EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), 0);
}

// A cut at the line limit is the result asked for; a UTF-8 file is named so and split into
// records of characters.
TEST_F(CommandsTest, ACutAtTheLineLimitAndRecordsOfUtf8Characters) {
  const std::string input = dir.write("liste.txt", crlf_lines(10));
  choose_input(input);
  click_box("Kuerzen");
  QTest::keyClicks(control<QLineEdit>("GroesseZeilen"), "4");
  click("Start");
  EXPECT_EQ(meldung(), "Fertig!  0 <CR> ergänzt; nach 4 Zeilen gekürzt.");
  EXPECT_EQ(read_file(dir.file("liste_Out.txt")), crlf_lines(4));
  EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), kProgressSteps);
  click_box("Kuerzen");

  // Without a line end in the sample FixeLaenge is checked by the preview.
  const std::string utf8 = dir.write("umlaute.txt",
                                     "Gr\xC3\xBC\xC3\x9F"
                                     "e\xE2\x82\xAC"
                                     "xy");
  choose_input(utf8);
  EXPECT_EQ(control<QLabel>("Infilename")->text().toStdString(), "umlaute.txt (UTF-8)");
  ASSERT_TRUE(control<QCheckBox>("FixeLaenge")->isChecked());
  control<QLineEdit>("Reclen")->selectAll();
  QTest::keyClicks(control<QLineEdit>("Reclen"), "3");
  EXPECT_EQ(control<QPlainTextEdit>("Outputtext")->toPlainText().toStdString(), "Grü\nße€\nxy");
  clock += kCancelGuard;
  click("Start");
  EXPECT_EQ(read_file(dir.file("umlaute_Out.txt")),
            "Gr\xC3\xBC\r\n\xC3\x9F"
            "e\xE2\x82\xAC\r\nxy\r\n");
}

TEST_F(CommandsTest, AnOptionChangedInsideALineAppliesFromTheNextLineOn) {
  // A first line longer than the run reads at a time, so the run yields inside it; short
  // lines with bare LFs after it.
  const std::string first_line = bare_lf_lines(1'500'000, 3);
  std::string text = first_line + "\r\n";
  for (int i = 0; i < 50; ++i) text += "y\nz\r\n";
  const std::string input = dir.write("optionen.txt", text);
  const std::string output = dir.file("optionen_Out.txt");
  choose_input(input);
  click_box("Warnbigfile");
  ASSERT_TRUE(session.w.options.Zeilenvorschuebe);

  std::uintmax_t written_at_change = 0;
  during_run([&] {
    // During the run the output is written under a temporary name beside its own.
    written_at_change = fs::file_size(output + ".quorvelin-partial");
    click_box("Zeilenvorschuebe");
  });
  click("Start");

  EXPECT_FALSE(session.w.options.Zeilenvorschuebe);
  const std::string converted_first = with_cr_before_lf(first_line) + "\r\n";
  EXPECT_GT(written_at_change, 0U);
  EXPECT_LT(written_at_change, converted_first.size()) << "the change came inside the first line";
  std::string expected = converted_first;
  for (int i = 0; i < 50; ++i) expected += "y\nz\r\n";
  EXPECT_TRUE(same_bytes(whole_file(output), expected));
}

TEST_F(CommandsTest, ValueFieldsFollowTheirBoxesAlsoWhenThePreviewChecksOne) {
  show_active();
  click_box("Kuerzen");
  QTest::keyClicks(control<QLineEdit>("GroesseZeilen"), "250");
  click_box("Kuerzen");
  EXPECT_FALSE(session.w.options.Kuerzen);
  EXPECT_FALSE(control<QLineEdit>("GroesseZeilen")->isEnabled());
  EXPECT_EQ(control<QLineEdit>("GroesseZeilen")->text().toStdString(), "250");

  // A sample without CR and LF checks FixeLaenge as a click would: Reclen takes "128" over
  // what the user typed, is enabled and has the focus.
  click_box("FixeLaenge");
  control<QLineEdit>("Reclen")->selectAll();
  QTest::keyClicks(control<QLineEdit>("Reclen"), "64");
  click_box("FixeLaenge");
  ASSERT_FALSE(control<QLineEdit>("Reclen")->isEnabled());
  choose_input(dir.write("saetze.txt", std::string(700, 'r')));
  EXPECT_TRUE(control<QCheckBox>("FixeLaenge")->isChecked());
  EXPECT_TRUE(control<QLineEdit>("Reclen")->isEnabled());
  EXPECT_EQ(control<QLineEdit>("Reclen")->text().toStdString(), "128");
  EXPECT_EQ(focus_name(), "Reclen");
}

TEST_F(CommandsTest, TheConvertedPreviewFollowsTheOptions) {
  show_active();
  const std::string input = dir.write("fm.txt",
                                      "ab\vcd\x1d"
                                      "ef\n");
  choose_input(input);
  ASSERT_EQ(session.w.Outputtext,
            "ab\vcd\x1d"
            "ef\r\n");
  const std::string status = meldung();
  const ConvertState counters = session.conv;
  // The sample is kept: the input may go, nothing is read or created again.
  fs::remove(input);
  const std::vector<std::string> files = list_dir(dir.path());

  auto* reclen = control<QLineEdit>("Reclen");
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* converted;
  };
  const Step steps[] = {
      {"FileMakerCR clicked", [&] { click_box("FileMakerCR"); },
       "ab\r\ncd\x1d"
       "ef\r\n"},
      {"FileMakerWdh by Space",
       [&] {
         control<QCheckBox>("FileMakerWdh")->setFocus();
         QTest::keyClick(control<QCheckBox>("FileMakerWdh"), Qt::Key_Space);
       },
       "ab\r\ncd\r\n\x1d"
       "ef\r\n"},
      {"Zeilenvorschuebe off", [&] { click_box("Zeilenvorschuebe"); },
       "ab\r\ncd\r\n\x1d"
       "ef\n"},
      {"FixeLaenge on, 128", [&] { click_box("FixeLaenge"); },
       "ab\r\ncd\r\n\x1d"
       "ef\n"},
      {"Reclen typed",
       [&] {
         reclen->selectAll();
         QTest::keyClicks(reclen, "5");
       },
       "ab\r\ncd\r\n\r\n\x1d"
       "ef\n"},
      {"Reclen set by a tool", [&] { reclen->setText(QStringLiteral("3")); },
       "ab\r\n\r\ncd\r\n\x1d\r\n"
       "ef\n"},
      // With a line limit the view ends where a run's output would.
      {"Kuerzen checked, no maximum yet", [&] { click_box("Kuerzen"); },
       "ab\r\n\r\ncd\r\n\x1d\r\n"
       "ef\n"},
      {"GroesseZeilen typed", [&] { QTest::keyClicks(control<QLineEdit>("GroesseZeilen"), "3"); },
       "ab\r\n\r\ncd\r\n"},
      {"FixeLaenge off", [&] { click_box("FixeLaenge"); },
       "ab\r\ncd\r\n\x1d"
       "ef\n"},
      {"GroesseZeilen 1",
       [&] {
         control<QLineEdit>("GroesseZeilen")->selectAll();
         QTest::keyClicks(control<QLineEdit>("GroesseZeilen"), "1");
       },
       "ab\r\n"},
      {"Kuerzen off", [&] { click_box("Kuerzen"); },
       "ab\r\ncd\r\n\x1d"
       "ef\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(session.w.Outputtext, step.converted);
    EXPECT_EQ(control<QPlainTextEdit>("Outputtext")->toPlainText(),
              QString::fromStdString(step.converted).replace(QStringLiteral("\r\n"), "\n"));
    EXPECT_EQ(meldung(), status);
    EXPECT_EQ(session.conv.ergaenzt, counters.ergaenzt);
    EXPECT_EQ(session.conv.letztes, counters.letztes);
  }
  EXPECT_FALSE(session.w.options.Zeilenvorschuebe) << "no detection";
  EXPECT_EQ(list_dir(dir.path()), files);
}

TEST_F(CommandsTest, DuringARunTheConvertedPreviewStays) {
  choose_input(dir.write("zeilen.txt", "a\vb\r\nc\r\n"));
  const std::string shown = session.w.Outputtext;
  bool changed_during_run = false;
  QTimer::singleShot(0, &window, [&] {
    changed_during_run = run_in_progress(session);
    click_box("FileMakerCR");
  });
  RunPacing every_line;
  every_line.interval = 0ns;
  every_line.bytes_between_checks = 0;
  run_conversion(session, host, every_line);
  ASSERT_TRUE(changed_during_run);
  EXPECT_TRUE(session.w.options.FileMakerCR);
  EXPECT_EQ(session.w.Outputtext, shown);
}

// Drags the URLs over the window and drops them there, as a file manager does that offers to
// copy or move them (and moves when nothing else is asked). Returns whether the window took the
// drag. A drag the window takes is a copy at every step; one it refuses has the ignore action.
bool drag_and_drop(QWidget& window, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = window.rect().center();
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  enter.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(&window, &enter);
  QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  move.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(&window, &move);
  QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
  drop.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(&window, &drop);
  // After a refused enter the later events never reach the window.
  EXPECT_EQ(enter.dropAction(), enter.isAccepted() ? Qt::CopyAction : Qt::IgnoreAction);
  for (const QDropEvent* e : {static_cast<QDropEvent*>(&move), &drop}) {
    if (e->isAccepted()) {
      EXPECT_EQ(e->dropAction(), Qt::CopyAction);
    }
  }
  return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
}

QUrl local(const std::string& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

// The window state as a comparable whole.
auto all_of(const WindowState& w) {
  return std::tie(w.PfadInput, w.PfadOutput, w.Infilename, w.Outfilename, w.LaengeInput,
                  w.LaengeOutput, w.Inputtext, w.Outputtext, w.Meldung, w.options.Zeilenvorschuebe,
                  w.options.FixeLaenge, w.reclen_text(), w.Reclen_enabled, w.options.Kuerzen,
                  w.groesse_zeilen_text(), w.GroesseZeilen_enabled, w.options.FileMakerCR,
                  w.options.FileMakerWdh, w.options.Warnbigfile, w.Start_enabled,
                  w.Inputfile_enabled, w.Outputfile_enabled, w.Ende_caption, w.Ende_default,
                  w.ProgressBar1);
}

TEST_F(CommandsTest, ADroppedFileIsTakenAsTheOpenDialogsChoice) {
  for (QWidget* child : window.findChildren<QWidget*>()) {
    EXPECT_FALSE(child->acceptDrops())
        << child->objectName().toStdString() << ": drops anywhere on the window reach the window";
  }
  struct Case {
    const char* name;
    const char* content;  // nullptr: no such file
  };
  const Case cases[] = {
      {"lf.txt", "eins\nzwei\n"}, {"satz.txt", "ohne Zeilenende"}, {"fehlt.txt", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.content != nullptr ? dir.write(c.name, c.content) : dir.file(c.name);

    // The same program, the file chosen in its Open dialog.
    Session chosen;
    ScriptedDialogs chosen_dialogs;
    MainWindow chosen_window(chosen, chosen_dialogs);
    QtHost chosen_host(chosen_window, [this] { return clock += 25ms; });
    chosen_window.set_host(chosen_host);
    chosen_dialogs.answers = {path};
    QTest::mouseClick(chosen_window.findChild<QPushButton*>(QStringLiteral("Inputfile")),
                      Qt::LeftButton);

    Session& dropped = session;
    dropped.w = WindowState{};
    window.show_state();
    EXPECT_TRUE(drag_and_drop(window, {local(path)}));
    EXPECT_TRUE(all_of(dropped.w) == all_of(chosen.w)) << dropped.w.Meldung;
    EXPECT_EQ(control<QLineEdit>("Meldung")->text().toStdString(), chosen.w.Meldung);
  }
  EXPECT_EQ(dialogs.opens, 0);
}

TEST_F(CommandsTest, ADropWithSomethingElseThanLocalFilesOnlySaysSo) {
  const std::string first = dir.write("erste.txt", "a\r\n");
  const std::string second = dir.write("zweite.txt", "b\r\n");
  choose_input(first);
  const WindowState before = session.w;

  struct Case {
    const char* name;
    QList<QUrl> urls;
  };
  const Case cases[] = {
      {"a link", {QUrl(QStringLiteral("https://example.org/liste.txt"))}},
      {"a file and a link", {local(second), QUrl(QStringLiteral("ftp://example.org/x.txt"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(drag_and_drop(window, c.urls));
    EXPECT_EQ(meldung(), "Bitte nur Dateien oder Ordner dieses Computers auf das Fenster ziehen.");
    WindowState expected = before;
    expected.Meldung = session.w.Meldung;
    EXPECT_TRUE(all_of(session.w) == all_of(expected));
  }
}

TEST_F(CommandsTest, DropsAreRefusedDuringARun) {
  choose_input(dir.write("lauf.txt", "a\r\nb\r\nc\r\n"));
  const std::string other = dir.write("andere.txt", "x\ny\n");
  bool taken = true;
  std::string input_during_run;
  QTimer::singleShot(0, &window, [&] {
    taken = drag_and_drop(window, {local(other)});
    input_during_run = session.w.PfadInput;
  });
  RunPacing every_line;
  every_line.interval = 0ns;
  every_line.bytes_between_checks = 0;
  EXPECT_EQ(run_conversion(session, host, every_line), RunOutcome::Finished);
  EXPECT_FALSE(taken);
  EXPECT_EQ(input_during_run, dir.file("lauf.txt"));
  EXPECT_EQ(read_file(dir.file("lauf_Out.txt")), "a\r\nb\r\nc\r\n");

  // Afterwards the window takes drops again.
  EXPECT_TRUE(drag_and_drop(window, {local(other)}));
  EXPECT_EQ(session.w.PfadInput, other);
}

TEST(EndToEnd, AUserConvertsAFileWithBareLineFeeds) {
  TempDir dir;
  write_file(dir.path() / "quorvelin.ini",
             "'Sicherung neben die Ausgabe\r\nBackpfad=" + dir.file("sicher_%%DAT%%.txt") +
                 "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n");
  const std::string text = bare_lf_lines(50'000'000, 11);
  const std::string input = dir.write("export.txt", text);

  // The program as it starts without arguments, on the real clock.
  Session session;
  session.locale = platform::system_locale_texts();
  ScriptedDialogs dialogs;
  MainWindow window(session, dialogs);
  QtHost host(window);
  window.set_host(host);
  ASSERT_EQ(start_up(session, host, "", {dir.utf8_path()}), StartMode::Interactive);
  ASSERT_TRUE(window.isVisible());

  const auto button = [&](const char* name) {
    return window.findChild<QPushButton*>(QString::fromUtf8(name));
  };

  // While the run works, a timer every 10 ms notes the longest wait between its ticks.
  using Clock = std::chrono::steady_clock;
  QTimer heartbeat;
  heartbeat.setInterval(10);
  Clock::time_point last_beat;
  Clock::duration longest{};
  QObject::connect(&heartbeat, &QTimer::timeout, &window, [&] {
    const auto t = Clock::now();
    longest = std::max(longest, t - last_beat);
    last_beat = t;
  });

  bool asked = false;
  QTimer::singleShot(0, &window, [&] {
    dialogs.answers = {input};
    QTest::mouseClick(button("Inputfile"), Qt::LeftButton);
    EXPECT_TRUE(session.w.options.Zeilenvorschuebe);
    answer_next_question(&window, QMessageBox::Yes, &asked);
    last_beat = Clock::now();
    heartbeat.start();
    QTest::mouseClick(button("Start"), Qt::LeftButton);
    longest = std::max(longest, Clock::now() - last_beat);
    heartbeat.stop();
    QTest::mouseClick(button("Ende"), Qt::LeftButton);  // too soon after the run: ignored
    EXPECT_FALSE(session.ending);
    QTimer::singleShot(kRunEndGuard, &window, [&] {
      QTest::mouseClick(button("Ende"), Qt::LeftButton);  // ends the program
    });
  });
  QTimer::singleShot(120s, &window, [] {
    ADD_FAILURE() << "the program did not end";
    QCoreApplication::exit(3);
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(session.ending);

  EXPECT_TRUE(asked);
  const std::string expected = with_cr_before_lf(text);
  EXPECT_TRUE(same_bytes(whole_file(dir.file("export_Out.txt")), expected));
  const std::string backup = backup_in(dir.path());
  ASSERT_FALSE(backup.empty());
  EXPECT_TRUE(same_bytes(whole_file(backup), expected));
  const auto inserted = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(session.w.Meldung, "Fertig! " + count_text(inserted) + " <CR> ergänzt.");

  EXPECT_LT(longest, 500ms)
      << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()
      << " ms without a tick";
}

}  // namespace
}  // namespace quorvelin::testing
