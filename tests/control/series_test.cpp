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
  Series() { host.advance_per_yield = 250ms; }

  void write_settings(const std::string& more_lines = "") {
    dir.write("quorvelin.ini", "Inpfad=\r\nBackpfad=" + dir.file("sicher_%%NAME%%_%%DAT%%.txt") +
                                   "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n" + more_lines);
  }

  StartMode start(const std::vector<std::string>& paths) {
    start_time = host.clock;
    return start_up(s, host, paths, {dir.utf8_path()}, every_line());
  }

  static RunPacing every_line() {
    RunPacing p;
    p.interval = 0ns;
    p.bytes_between_checks = 0;
    return p;
  }

  [[nodiscard]] std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  [[nodiscard]] double waited() const {
    return std::chrono::duration<double>(host.clock - start_time).count();
  }

  TempDir dir;
  Session s;
  FakeHost host;
  std::chrono::steady_clock::time_point start_time{};
};

TEST_F(Series, SeveralPathsConvertEachInTurnWithALinePerFileAndOneWait) {
  write_settings();
  const std::string a = dir.write("a.txt", "1\n2\n");
  const std::string missing = dir.file("fehlt.txt");
  const std::string wide =
      dir.write("breit.txt", testing::utf16_file(u"x\ny\n", Encoding::Utf16Le));
  EXPECT_EQ(start({a, missing, wide}), StartMode::Batch);

  EXPECT_TRUE(host.ended);
  EXPECT_EQ(s.exit_status, 1) << "one file is missing";
  EXPECT_EQ(read_file(dir.file("a_Out.txt")), "1\r\n2\r\n");
  EXPECT_EQ(read_file(dir.file("sicher_a_20261213_090507.txt")), "1\r\n2\r\n");
  const std::string wide_out = testing::utf16_file(u"x\r\ny\r\n", Encoding::Utf16Le);
  EXPECT_EQ(read_file(dir.file("breit_Out.txt")), wide_out);
  EXPECT_EQ(read_file(dir.file("sicher_breit_20261213_090507.txt")), wide_out);
  EXPECT_FALSE(fs::exists(missing)) << "a missing input is not created";
  EXPECT_EQ(s.output_lines,
            (std::vector<std::string>{a + ": Fertig!  2 <CR> ergänzt.",
                                      missing + ": " + input_not_found_message(missing),
                                      wide + ": Fertig!  2 <CR> ergänzt."}));
  EXPECT_EQ(host.reported, s.output_lines) << "each line as soon as its file is done";
  EXPECT_EQ(s.w.Meldung,
            "Fertig! 2 von 3 Dateien, 4 <CR> ergänzt; 1 nicht umgewandelt, zuerst "
            "fehlt.txt: " +
                input_not_found_message(missing));
  // One wait after the last file, a failure's (the runs' yields move the clock a little), with
  // the files not converted in the left view.
  EXPECT_GE(waited(), 60.0);
  EXPECT_LT(waited(), 63.0);
  EXPECT_EQ(s.w.Inputtext, std::string(kFailuresHeading) + "\n" + s.output_lines[1] + "\n\n" +
                               std::string(kWindowClosesNote));
  EXPECT_EQ(s.w.PfadInput, "3 Dateien");
}

TEST_F(Series, EachFileIsDetectedOnItsOwn) {
  write_settings();
  // The first file calls for records of 128 characters, the second has line ends of its own.
  const std::string records = dir.write("1.txt", std::string(300, 'r'));
  const std::string lines = dir.write("2.txt", std::string(200, 'z') + "\n");
  EXPECT_EQ(start({records, lines}), StartMode::Batch);
  EXPECT_EQ(s.exit_status, 0);
  EXPECT_EQ(read_file(dir.file("1_Out.txt")), std::string(128, 'r') + "\r\n" +
                                                  std::string(128, 'r') + "\r\n" +
                                                  std::string(44, 'r') + "\r\n");
  EXPECT_EQ(read_file(dir.file("2_Out.txt")), std::string(200, 'z') + "\r\n");
}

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
  in("d.txt.quorvelin-partial", "p\n");
  fs::create_directory(fs::path(folder) / "unter");
  testing::write_file(platform::join_path(platform::join_path(folder, "unter"), "e.txt"), "e\n");

  EXPECT_EQ(files_of(folder, OwnFiles(Settings{}, LocaleTexts{})),
            (std::vector<std::string>{platform::join_path(folder, "A.txt"),
                                      platform::join_path(folder, "b.txt"),
                                      platform::join_path(folder, "c")}));

  EXPECT_EQ(start({folder}), StartMode::Batch);
  EXPECT_EQ(s.exit_status, 0);
  ASSERT_EQ(s.output_lines.size(), 3U);
  EXPECT_EQ(s.output_lines[0], platform::join_path(folder, "A.txt") + ": Fertig!  1 <CR> ergänzt.");
  EXPECT_EQ(s.w.Meldung, "Fertig! 3 Dateien, 3 <CR> ergänzt.");
  EXPECT_EQ(read_file(platform::join_path(folder, "c_Out")), "c\r\n");
  EXPECT_FALSE(fs::exists(fs::path(folder) / "alt_Out_Out.txt"));
  EXPECT_FALSE(fs::exists(fs::path(folder) / "unter" / "e_Out.txt")) << "not recursive";
  EXPECT_TRUE(fs::exists(dir.file("sicher_A_20261213_090507.txt")));
  EXPECT_TRUE(fs::exists(dir.file("sicher_c_20261213_090507.txt")));
}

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

TEST_F(Series, TheBigFileQuestionComesOnceAndANoConvertsNone) {
  write_settings();
  const std::string big1 = dir.write("g1.txt", std::string(20000, 'x') + "\n");
  const std::string small = dir.write("k.txt", "k\n");
  const std::string big2 = dir.write("g2.txt", std::string(10001, 'y'));
  host.big_file_answer = false;
  EXPECT_EQ(start({big1, small, big2}), StartMode::Batch);
  EXPECT_EQ(host.big_file_questions, 1);
  EXPECT_EQ(host.asked_big_files, (std::vector<std::pair<std::size_t, std::size_t>>{{2, 3}}));
  EXPECT_EQ(s.exit_status, 1);
  EXPECT_EQ(files(), (std::set<std::string>{"quorvelin.ini", "g1.txt", "k.txt", "g2.txt"}));
  ASSERT_EQ(s.output_lines.size(), 3U);
  EXPECT_EQ(s.output_lines[1],
            small +
                ": Nicht umgewandelt: Die Frage nach grossen Dateien wurde mit Nein "
                "beantwortet.");
  EXPECT_GE(waited(), 3.0) << "the wait follows all the same";

  // Yes converts them all, without asking again.
  Session yes;
  FakeHost host2;
  host2.advance_per_yield = 250ms;
  EXPECT_EQ(start_up(yes, host2, std::vector<std::string>{big1, small, big2}, {dir.utf8_path()}),
            StartMode::Batch);
  EXPECT_EQ(host2.big_file_questions, 1);
  EXPECT_EQ(yes.exit_status, 0);
  EXPECT_TRUE(fs::exists(dir.file("g2_Out.txt")));
}

TEST_F(Series, ACancelEndsTheCurrentFileAndStartsNoFurtherOne) {
  write_settings();
  const std::string a = dir.write("a.txt", "1\n2\n3\n");
  const std::string b = dir.write("b.txt", "1\n2\n3\n");
  const std::string c = dir.write("c.txt", "1\n");
  host.on_yield = [&] {
    if (s.w.Meldung.starts_with("Datei 2 von 3") && run_in_progress(s)) on_ende_click(s, host);
  };
  EXPECT_EQ(start({a, b, c}), StartMode::Batch);
  EXPECT_EQ(s.exit_status, 1);
  EXPECT_TRUE(fs::exists(dir.file("a_Out.txt")));
  EXPECT_FALSE(fs::exists(dir.file("b_Out.txt")));
  EXPECT_FALSE(fs::exists(dir.file("c_Out.txt")));
  ASSERT_EQ(s.output_lines.size(), 3U);
  EXPECT_EQ(s.output_lines[2], c + ": Nicht begonnen: Ausführung wurde abgebrochen.");
  const std::string head =
      "Fertig! 1 von 3 Dateien, 3 <CR> ergänzt; 1 nicht begonnen; 1 nicht umgewandelt, "
      "zuerst b.txt: ";
  const std::string tail = " <CR> ergänzt; Ausführung wurde abgebrochen!";
  EXPECT_EQ(s.w.Meldung.substr(0, head.size()), head) << s.w.Meldung;
  EXPECT_EQ(s.w.Meldung.substr(s.w.Meldung.size() - tail.size()), tail) << s.w.Meldung;
}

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

TEST(BatchPaths, OnePathWithBlanksStaysWholeOtherwiseEachArgumentIsAPath) {
  TempDir dir;
  const std::string spaced = dir.write("meine liste.txt", "x");
  const std::string folder = dir.folder("ordner a");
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
  EXPECT_EQ(batch_paths({"/gibt/es/nicht.txt"}), std::vector<std::string>{"/gibt/es/nicht.txt"});
  const std::vector<std::string> several{dir.file("a.txt"), spaced, dir.file("b c.txt")};
  EXPECT_EQ(batch_paths(several), several);

  // Joined, many paths give a name the system cannot look up: longer than a path may be, or a
  // last part longer than a name may be. They are each a path of their own all the same.
  std::vector<std::string> many;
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
  host.nobody_sees = true;
  EXPECT_EQ(start({dir.file("x.txt")}), StartMode::MissingSettings);
  EXPECT_EQ(host.yields, 1) << "only start-up's own";
  EXPECT_EQ(s.exit_status, 2);

  write_settings();
  const std::string a = dir.write("a.txt", "a\n");
  Session again;
  FakeHost unseen;
  unseen.nobody_sees = true;
  EXPECT_EQ(start_up(again, unseen, std::vector<std::string>{a, a}, {dir.utf8_path()}),
            StartMode::Batch);
  EXPECT_TRUE(unseen.ended);
  EXPECT_EQ(unseen.clock, std::chrono::steady_clock::time_point{}) << "the clock never moved";

  Session single;
  FakeHost unseen_single;
  unseen_single.nobody_sees = true;
  unseen_single.advance_per_yield = 1s;
  EXPECT_EQ(start_up(single, unseen_single, a, {dir.utf8_path()}), StartMode::Batch);
  EXPECT_EQ(single.exit_status, 0);
  EXPECT_LT(std::chrono::duration<double>(unseen_single.clock.time_since_epoch()).count(), 3.0);
}

}  // namespace
}  // namespace quorvelin
