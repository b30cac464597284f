// Inputs beyond 4 GiB, as sparse files: lengths, the big-file question, progress and the
// length texts must use the whole 64-bit length. Only the first lines are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/options.h"
#include "control/commands.h"
#include "control/conversion.h"
#include "control/session.h"
#include "engine/run_files.h"
#include "engine/texts.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace quorvelin {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::read_file;
using testing::TempDir;

constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
// 4 GiB + 5: taken modulo 2^32 this would look like a file of 5 bytes.
constexpr std::uint64_t kLength = k4GiB + 5;
constexpr std::string_view kHead = "kopf\r\nzwei\nmitte\r\ndrei\r\n";

class LargeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    input = dir.write("gross.txt", kHead);
    std::error_code ec;
    fs::resize_file(input, kLength, ec);
    if (ec) GTEST_SKIP() << "no sparse file of 4 GiB here: " << ec.message();
    s.locale.thousands_sep = ".";
    s.settings.Backpfad = dir.file("sicher_%%DAT%%.txt");
    s.settings.Date = "yyyymmdd";
    s.settings.Time = "hhnnss";
    s.w.PfadInput = input;
    s.w.PfadOutput = dir.file("aus.txt");
  }

  [[nodiscard]] std::string head_of_input() const {
    std::ifstream in(input, std::ios::binary);
    std::string bytes(kHead.size(), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }

  TempDir dir;
  Session s;
  FakeHost host;
  std::string input;
};

TEST_F(LargeFile, PreviewShowsTheFullLength) {
  EXPECT_TRUE(on_input_chosen(s, host, input));
  EXPECT_EQ(s.w.LaengeInput, "Länge: 4.294.967.301 Bytes");
  EXPECT_TRUE(s.w.Start_enabled);
  EXPECT_EQ(fs::file_size(input), kLength);
}

TEST_F(LargeFile, BigFileQuestionIsAsked) {
  host.big_file_answer = false;
  EXPECT_EQ(run_conversion(s, host), RunOutcome::Declined);
  EXPECT_EQ(host.big_file_questions, 1);
  EXPECT_EQ(s.w.LaengeInput, "Länge: 4.294.967.301 Bytes");
}

// Cut after three lines: progress and lengths on the way and at the end.
TEST_F(LargeFile, ProgressAndLengthsOfATruncatedRun) {
  s.w.options.Warnbigfile = false;
  s.w.options.Kuerzen = true;
  s.w.set_groesse_zeilen_text("3");
  std::vector<float> progress;
  std::vector<std::string> lengths;
  host.on_yield = [&] {
    progress.push_back(s.w.ProgressBar1);
    lengths.push_back(s.w.LaengeOutput);
  };
  EXPECT_EQ(run_conversion(s, host, RunPacing{std::chrono::nanoseconds(0), 0, 4096}),
            RunOutcome::Cut);

  // Lines "kopf" and "zwei<LF>mitte" (a CR goes before its LF): B = 6, 6 + 12 = 18; the third
  // output line ends with that LF, so "drei" is cut and B becomes L.
  ASSERT_EQ(progress.size(), 2U);
  EXPECT_FLOAT_EQ(progress[0], static_cast<float>(6.0 * (100.0 / static_cast<double>(kLength))));
  EXPECT_FLOAT_EQ(progress[1], static_cast<float>(18.0 * (100.0 / static_cast<double>(kLength))));
  // The bytes written.
  EXPECT_EQ(lengths[0], "Länge: 6 Bytes");
  EXPECT_EQ(lengths[1], "Länge: 19 Bytes");
  EXPECT_EQ(s.w.LaengeOutput, "Länge: 19 Bytes");
  EXPECT_EQ(s.w.LaengeInput, "Länge: 4.294.967.301 Bytes");
  EXPECT_EQ(s.w.ProgressBar1, 100.0F);
  EXPECT_EQ(read_file(s.w.PfadOutput), "kopf\r\nzwei\r\nmitte\r\n");
  EXPECT_EQ(fs::file_size(input), kLength);
  EXPECT_EQ(head_of_input(), kHead);
  EXPECT_EQ(s.w.Ende_caption, "Ende");
}

TEST(LargeNumbers, LengthTextsAndCountsBeyond32Bits) {
  EXPECT_EQ(length_text(k4GiB - 1), "Länge: 4.294.967.295 Bytes");
  EXPECT_EQ(length_text(k4GiB), "Länge: 4.294.967.296 Bytes");
  EXPECT_EQ(count_text(k4GiB + 1), " 4294967297");
  // A line limit beyond 32 bits keeps its value.
  EXPECT_EQ(numeric_value("4294967297"), 4294967297.0);
  EXPECT_EQ(positive_whole_number("4294967297"), 4294967297U);
}

}  // namespace
}  // namespace quorvelin
