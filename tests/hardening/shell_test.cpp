// What a caller from the shell expects: a signal it ignored (nohup) stays ignored, a file size
// limit or a closed pipe is a failure with a message and not a silent death, a file name cannot
// forge another file's result line, a settings file saved as UTF-16 is read and a binary one is
// refused with its name, and the bench driver never deletes its input. Signals go to child
// processes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/utf8.h"
#include "control/session.h"
#include "control/startup.h"
#include "engine/run.h"
#include "platform/path.h"
#include "support/fake_host.h"
#include "support/run_recorder.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

TEST(PrintableText, EscapesWhatCouldBreakALineAndReplacesWhatIsNoUtf8) {
  const struct {
    std::string text;
    std::string shown;
  } table[] = {
      {"Müller & Söhne €.txt", "Müller & Söhne €.txt"},
      {"C:\\daten\\liste.txt", "C:\\daten\\liste.txt"},
      {"a\nb.txt: Fertig!", "a\\nb.txt: Fertig!"},
      {"\r\t\x1b[2J\x7f", "\\r\\t\\x1b[2J\\x7f"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"next\xC2\x85line\xE2\x80\xA8sep\xE2\x80\xA9", "next\\u0085line\\u2028sep\\u2029"},
      // Windows-1252 (ü, €) and a broken-off sequence: not UTF-8.
      {"M\xFCller \x80.txt", "M\xEF\xBF\xBDller \xEF\xBF\xBD.txt"},
      {"ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(printable_text(row.text), row.shown) << row.text;
  }
}

// Settings files as Windows' editors save them: UTF-16 with the byte order mark, read as
// UTF-8 would be; a file with a NUL byte and no such mark is refused with its name at start-up.
TEST(SettingsFile, InUtf16IsReadAndOneWithANulByteIsRefusedWithItsName) {
  const auto utf16 = [](const std::string& ascii_and_umlaut, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    const std::u16string text = [&] {
      std::u16string t;
      for (std::size_t i = 0; i < ascii_and_umlaut.size(); ++i) {
        if (ascii_and_umlaut.compare(i, 2, "ä") == 0) {
          t += u'ä';
          ++i;
        } else {
          t += static_cast<char16_t>(ascii_and_umlaut[i]);
        }
      }
      return t;
    }();
    for (const char16_t c : text) {
      const char high = static_cast<char>(c >> 8);
      const char low = static_cast<char>(c & 0xFF);
      out += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return out;
  };
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "UTF-16 BE" : "UTF-16 LE");
    TempDir dir;
    const std::string input = dir.write("liste.txt", "eins\n");
    const std::string backups = dir.folder("Sicherungsordner");
    dir.write("quorvelin.ini",
              utf16("Backpfad=" + platform::join_path(backups, "Kopie_%%DAT%%_ä.txt") +
                        "\r\nDate=yyyymmdd\r\nTime=hhnnss\r\n",
                    big_endian));
    Session s;
    testing::FakeHost host;
    host.nobody_sees = true;
    start_up(s, host, std::vector<std::string>{input}, {dir.utf8_path()},
             testing::every_line(4096));
    EXPECT_EQ(s.exit_status, 0) << s.w.Meldung;
    EXPECT_EQ(read_file(platform::join_path(backups, "Kopie_20261213_090507_ä.txt")), "eins\r\n");
  }

  TempDir dir;
  const std::string input = dir.write("liste.txt", "eins\n");
  const std::string settings =
      dir.write("quorvelin.ini", std::string_view("Backpfad=x_%%DAT%%\r\nDate=\0yyyy\r\n", 32));
  Session s;
  testing::FakeHost host;
  host.nobody_sees = true;
  EXPECT_EQ(start_up(s, host, std::vector<std::string>{input}, {dir.utf8_path()},
                     testing::every_line(4096)),
            StartMode::MissingSettings);
  EXPECT_EQ(s.exit_status, 2);
  EXPECT_EQ(s.w.Meldung, "Achtung: Die Einstellungsdatei '" + settings +
                             "' kann nicht gelesen werden: Die Datei enthält ein Nullbyte und ist "
                             "keine Textdatei (UTF-16 wird mit Byte-Order-Mark gelesen).");
  EXPECT_FALSE(testing::exists(dir.file("liste_Out.txt")));
}

#ifndef _WIN32
// Runs body in a child process: its exit status, or minus the signal that ended it.
int in_child(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool ignored(int signal) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler == SIG_IGN;
}

// Started with nohup (or under a script that ignores the signal), the batch run goes on when the
// terminal hangs up, and the signal is still ignored afterwards.
TEST(Signals, OneTheCallerIgnoredStaysIgnoredDuringTheRun) {
  TempDir dir;
  const std::string input = dir.write("liste.txt", "eins\nzwei\rdrei\r");
  dir.write("quorvelin.ini", "Backpfad=" + dir.file("s_%%DAT%%.txt") + "\r\n");
  for (const int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    const int status = in_child([&] {
      ::signal(signal_number, SIG_IGN);
      Session s;
      testing::FakeHost host;
      host.nobody_sees = true;
      bool sent = false;
      bool ignored_during_run = false;
      host.on_yield = [&] {
        if (sent || !run_in_progress(s)) return;
        sent = true;
        ignored_during_run = ignored(signal_number);
        ::raise(signal_number);
      };
      start_up(s, host, std::vector<std::string>{input}, {dir.utf8_path()},
               testing::every_line(4096));
      if (!sent || !ignored_during_run) return 3;
      if (!ignored(signal_number)) return 4;
      return s.exit_status == 0 && s.end_request == 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "3: not ignored during the run, 4: not ignored after it, 1: the run "
                            "did not finish";
    EXPECT_EQ(read_file(dir.file("liste_Out.txt")), "eins\r\nzwei\r\ndrei\r\n");
    fs::remove(dir.file("liste_Out.txt"));
  }
}

// Over a file size limit (ulimit -f) the write fails with a message and the temporary files go,
// instead of SIGXFSZ ending the program with them left behind; a SIGPIPE does not end a run.
TEST(Signals, AFileSizeLimitIsAWriteFailureAndSigpipeNoDeath) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "zeile " + std::to_string(i) + "\n";
  RunRequest r;
  r.input = dir.write("liste.txt", bytes);
  r.output = dir.write("aus.txt", "frueher");
  r.backup = dir.file("sicher.txt");
  r.ask_big_file = false;
  const std::string message_file = dir.file("meldung");
  const int limited = in_child([&] {
    struct rlimit small {};
    getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 64 * 1024;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 5;
    testing::Recorder observer;
    const RunOutcome outcome = ConversionRun(r, observer).run();
    testing::write_file(message_file, observer.last_message());
    if (ignored(SIGXFSZ)) return 4;  // the system's handling is back after the run
    return outcome == RunOutcome::Failed ? 0 : 1;
  });
  ASSERT_EQ(limited, 0) << "-" << SIGXFSZ << ": ended by the signal";
  EXPECT_EQ(read_file(message_file), "Fehler: Die Ausgabedatei '" + r.output +
                                         "' kann nicht geschrieben werden: " +
                                         std::error_code(EFBIG, std::generic_category()).message());
  EXPECT_EQ(read_file(r.output), "frueher");
  EXPECT_EQ(testing::list_dir(dir.path()),
            (std::vector<std::string>{"aus.txt 7", "liste.txt " + std::to_string(bytes.size()),
                                      "meldung " + std::to_string(read_file(message_file).size())}))
      << "no temporary file stays";

  const int piped = in_child([&] {
    testing::Recorder observer;
    observer.on_tick = [] {
      ::raise(SIGPIPE);
      return TickAnswer{};
    };
    r.pacing = testing::every_line(4096);
    const RunOutcome outcome = ConversionRun(r, observer).run();
    if (ignored(SIGPIPE)) return 4;
    return outcome == RunOutcome::Finished ? 0 : 1;
  });
  EXPECT_EQ(piped, 0) << "-" << SIGPIPE << ": ended by the signal";
}

// File names with a line end, a terminal's escape or bytes of another code page: every result
// line of a batch call stays one line and shows the name escaped, and the files are converted
// under their real names.
TEST(Names, ABatchCallShowsEveryNameOnOneLine) {
  TempDir dir;
  const std::string folder = dir.folder("eingang");
  const std::vector<std::string> names = {"a\nb.txt: Fertig!  0 <CR> ergänzt.\nc.txt",
                                          "\x1b[2Jd.txt", "M\xFCller.txt"};
  for (const std::string& name : names) {
    testing::write_file(platform::join_path(folder, name), "eins\n");
  }
  dir.write("quorvelin.ini", "Backpfad=" + dir.file("s_%%NAME%%_%%DAT%%.txt") + "\r\n");
  Session s;
  testing::FakeHost host;
  host.nobody_sees = true;
  start_up(s, host, std::vector<std::string>{folder}, {dir.utf8_path()}, testing::every_line(4096));
  EXPECT_EQ(s.exit_status, 0) << s.w.Meldung;
  const std::string shown_folder = printable_text(folder);
  // In name order: ESC, a, M.
  EXPECT_EQ(host.reported,
            (std::vector<std::string>{
                shown_folder + "/\\x1b[2Jd.txt: Fertig!  1 <CR> ergänzt.",
                shown_folder + "/a\\nb.txt: Fertig!  0 <CR> ergänzt.\\nc.txt: Fertig!  1 <CR> "
                               "ergänzt.",
                shown_folder + "/M\xEF\xBF\xBDller.txt: Fertig!  1 <CR> ergänzt.",
            }));
  for (const std::string& line : host.reported) {
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_TRUE(valid_utf8(line));
  }
  EXPECT_EQ(read_file(platform::join_path(folder, "a\nb.txt: Fertig!  0 <CR> ergänzt.\nc_Out.txt")),
            "eins\r\n");
  EXPECT_EQ(read_file(platform::join_path(folder, "\x1b[2Jd_Out.txt")), "eins\r\n");
  EXPECT_EQ(read_file(platform::join_path(folder, "M\xFCller_Out.txt")), "eins\r\n");
  EXPECT_EQ(std::count(s.w.Meldung_details.begin(), s.w.Meldung_details.end(), '\n'), 2)
      << "a line for each file: " << s.w.Meldung_details;
}

#ifdef QUORVELIN_BENCH_DRIVER
// The bench driver removes the backup named before its run; named as the input or the output in
// any spelling, it must refuse instead.
TEST(BenchDriver, RefusesABackupOrOutputThatIsTheInput) {
  TempDir dir;
  const std::string input = dir.write("in.txt", "eins\n");
  dir.folder("unter");
  fs::create_hard_link(input, dir.file("hart.txt"));
  const auto driver = [](const std::string& in, const std::string& out, const std::string& backup) {
    return in_child([&] {
      execl(QUORVELIN_BENCH_DRIVER, QUORVELIN_BENCH_DRIVER, in.c_str(), out.c_str(), backup.c_str(),
            static_cast<char*>(nullptr));
      return 127;
    });
  };
  const struct {
    const char* name;
    std::string output;
    std::string backup;
  } table[] = {
      {"backup: the input through ./", dir.file("aus.txt"), dir.file("./in.txt")},
      {"backup: the input through ../", dir.file("aus.txt"), dir.file("unter/../in.txt")},
      {"backup: a hard link to the input", dir.file("aus.txt"), dir.file("hart.txt")},
      {"output: the input", dir.file("unter/../in.txt"), dir.file("sicher.txt")},
      {"backup: the output", dir.write("aus.txt", "frueher"), dir.file("./aus.txt")},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(driver(input, row.output, row.backup), 2);
    EXPECT_EQ(read_file(input), "eins\n");
    EXPECT_FALSE(testing::exists(dir.file("sicher.txt")));
  }
  EXPECT_EQ(read_file(dir.file("aus.txt")), "frueher");
  EXPECT_EQ(driver(input, dir.file("aus.txt"), dir.file("sicher.txt")), 0);
  EXPECT_EQ(read_file(dir.file("sicher.txt")), "eins\r\n");
}
#endif
#else
TEST(Signals, OneTheCallerIgnoredStaysIgnoredDuringTheRun) {
  GTEST_SKIP() << "POSIX signals; a console that ignores Ctrl+C keeps ignoring it on Windows";
}
TEST(Signals, AFileSizeLimitIsAWriteFailureAndSigpipeNoDeath) {
  GTEST_SKIP() << "POSIX file size limits and SIGPIPE";
}
TEST(Names, ABatchCallShowsEveryNameOnOneLine) {
  GTEST_SKIP() << "names with line ends and bytes that are not UTF-8 exist on POSIX systems only";
}
#endif

}  // namespace
}  // namespace quorvelin
