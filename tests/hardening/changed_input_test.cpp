// An input changed while the run reads it, in the ways that keep its length and its time of
// change as they were: the run must not call the mixed result finished.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "engine/run.h"
#include "platform/path.h"
#include "support/run_recorder.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using platform::path_from_utf8;
using testing::read_file;
using testing::TempDir;

TEST(ChangedInput, SameLengthAndTimeOrAnotherFileUnderItsNameFailsTheRun) {
  const std::string half(64 * 1024, 'x');
  const std::string bytes = half + "\n" + half + "\n";
  const std::string other = std::string(half.size(), 'y') + "\n" + half + "\n";
  const struct {
    const char* name;
    std::function<void(const TempDir&, const std::string&)> change;
    const char* not_on_windows = nullptr;  // why the case is left out on Windows
  } table[] = {
      // As `touch -r` after an edit: the same length, the time of change set back.
      {"rewritten, time set back",
       [&](const TempDir&, const std::string& input) {
         const auto time = fs::last_write_time(path_from_utf8(input));
         testing::write_file(input, other);
         fs::last_write_time(path_from_utf8(input), time);
       }},
      // As editors save: a new file renamed over the old one, here with the same bytes and time.
      {"replaced by another file of the same bytes",
       [&](const TempDir& dir, const std::string& input) {
         const std::string copy = dir.write("in.neu", bytes);
         fs::last_write_time(path_from_utf8(copy), fs::last_write_time(path_from_utf8(input)));
         fs::rename(path_from_utf8(copy), path_from_utf8(input));
       },
       "Windows lets nobody replace a file that another program reads"},
      {"removed", [](const TempDir&, const std::string& input) { fs::remove(input); },
       "Wine keeps a file that is deleted while a program reads it under its name until it is "
       "closed"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
#ifdef _WIN32
    if (row.not_on_windows != nullptr) {
      std::cout << "Left out \"" << row.name << "\": " << row.not_on_windows << "\n";
      continue;
    }
#endif
    TempDir dir;
    RunRequest r;
    r.input = dir.write("in.txt", bytes);
    r.output = dir.write("out.txt", "frueher");
    r.backup = dir.file("sicher.txt");
    r.ask_big_file = false;
    r.pacing = testing::every_line(4096);
    testing::Recorder observer;
    bool changed = false;
    observer.on_tick = [&] {
      if (!changed) row.change(dir, r.input);
      changed = true;
      return TickAnswer{};
    };
    ConversionRun run(r, observer);
    EXPECT_EQ(run.run(), RunOutcome::Failed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(observer.last_message(), "Fehler: Die Eingabedatei '" + r.input +
                                           "' wurde während der Konvertierung verändert.");
    EXPECT_EQ(read_file(r.output), "frueher");
    EXPECT_FALSE(testing::exists(r.backup));
    EXPECT_FALSE(testing::exists(r.output + ".quorvelin-partial"));
    EXPECT_FALSE(testing::exists(r.backup + ".quorvelin-partial"));
  }
}

// Reading the input, also by another program at the same time, changes nothing.
TEST(ChangedInput, ReadByAnotherAtTheSameTimeIsNoChange) {
  TempDir dir;
  RunRequest r;
  r.input = dir.write("in.txt", std::string(64 * 1024, 'x') + "\n" + std::string(100, 'y'));
  r.output = dir.file("out.txt");
  r.backup = dir.file("sicher.txt");
  r.ask_big_file = false;
  r.pacing = testing::every_line(4096);
  testing::Recorder observer;
  observer.on_tick = [&] {
    (void)read_file(r.input);
    return TickAnswer{};
  };
  ConversionRun run(r, observer);
  EXPECT_EQ(run.run(), RunOutcome::Finished) << observer.last_message();
}

}  // namespace
}  // namespace quorvelin
