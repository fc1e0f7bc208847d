/*
 * Tests the .prn layout column by column, using the Columns builder on the shared fit state. It
 * also tests write_prn_file's switch and run-type check on a real file in a temporary directory of
 * each test's own. The file test compares the written file byte for byte with write_prn_table's
 * output to a string.
 */
#include "fitting/report/prn_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/report_test_fixture.h"

namespace dorek {
namespace {

using testing::Columns;
using testing::make_fit_state;
using testing::split_lines;

constexpr double kFmsy = 0.2;

// The table for the test's F_msy, one string per line.
std::vector<std::string> table(const FitState& s) {
  std::ostringstream out;
  write_prn_table(out, s, kFmsy);
  return split_lines(out.str());
}

TEST(PrnTable, TwoSeriesWithMissingValues) {
  auto s = make_fit_state();
  s->CPUE(1, 2) = -1;  // missing
  s->CPUE(2, 3) = 0;   // not positive: also "NA"
  const auto lines = table(*s);
  // A header, five data years and the year after.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], Columns()
                          .at(2, "year")
                          .ending(17, "cpue01.obs")
                          .ending(29, "cpue02.obs")
                          .ending(41, "cpue01.est")
                          .ending(53, "cpue02.est")
                          .ending(65, "f.fmsy")
                          .ending(77, "b.bmsy")
                          .str());
  // F/Fmsy = 0.1/0.2, B/Bmsy = 5000/5000.
  EXPECT_EQ(lines[1], Columns()
                          .ending(5, "1991")
                          .ending(17, "5.0000E+00")
                          .ending(29, "2.0000E+03")
                          .ending(41, "4.0000E+00")
                          .ending(53, "2.5000E+03")
                          .ending(65, "5.0000E-01")
                          .ending(77, "1.0000E+00")
                          .str());
  // Only the year, both observed columns and the first estimate are compared here.
  EXPECT_EQ(lines[2].substr(0, 41), Columns()
                                        .ending(5, "1992")
                                        .ending(17, "NA")
                                        .ending(29, "2.0000E+03")
                                        .ending(41, "2.0000E+00")
                                        .str());
  EXPECT_EQ(lines[3].substr(0, 29),
            Columns().ending(5, "1993").ending(17, "1.6667E+00").ending(29, "NA").str());
  // The year after the last: B/Bmsy = 4000/5000 only.
  Columns last;
  last.ending(5, "1996");
  // The five "NA" fields stand for the two observed columns, the two estimated columns and F/Fmsy.
  for (size_t end : {17, 29, 41, 53, 65}) last.ending(end, "NA");
  last.ending(77, "8.0000E-01");
  EXPECT_EQ(lines[6], last.str());
}

TEST(PrnTable, OneAndTwelveSeries) {
  auto s = make_fit_state();
  s->NQ = 1;
  auto lines = table(*s);
  EXPECT_EQ(lines[0], " year  cpue01.obs  cpue01.est      f.fmsy      b.bmsy");

  s->NQ = 12;
  lines = table(*s);
  // The twelfth observed label starts after the 5-column year and eleven 12-column fields; the
  // twelfth estimate starts after 23 such fields.
  EXPECT_EQ(lines[0].substr(5 + 12 * 11, 12), "  cpue12.obs");
  EXPECT_EQ(lines[0].substr(5 + 12 * 23, 12), "  cpue12.est");
  Columns last;
  last.ending(5, "1996");
  // With 12 series the last row has 2 × 12 + 1 = 25 "NA" fields.
  for (size_t k = 1; k <= 25; ++k) last.ending(5 + 12 * k, "NA");
  last.ending(5 + 12 * 26, "8.0000E-01");
  EXPECT_EQ(lines.back(), last.str());
}

class PrnFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs and tests from sharing a directory, and
    // remove_all clears whatever an earlier run left.
    dir_ = std::filesystem::temp_directory_path() /
           ("dorek_prn_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    files_.PRNFILE = (dir_ / "test.prn").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  RunFileNames files_;
};

TEST_F(PrnFile, WrittenOnlyWhenSwitchedOnInAFitRun) {
  const struct {
    bool on;
    RunType run;
    bool written;
  } cases[] = {
      {true, RunType::kFit, true},
      {false, RunType::kFit, false},
      {true, RunType::kBot, false},
  };
  for (const auto& c : cases) {
    // Removed before each case, so the existence check reflects only this call.
    std::filesystem::remove(files_.PRNFILE);
    auto s = make_fit_state();
    s->DO_SFILE = c.on;
    s->RUNTYPE = c.run;
    StringConsole console;
    OutputFile out;
    write_prn_file(*s, files_, kFmsy, out, console);
    // After finish the file is complete but has not yet taken its name; the existence check after
    // commit shows whether it did, and with nothing opened no file appears.
    EXPECT_EQ(out.is_complete(), c.written);  // finished, not yet in place
    out.commit();
    EXPECT_EQ(std::filesystem::exists(files_.PRNFILE), c.written);
    if (c.written) {
      std::ifstream in(files_.PRNFILE);
      std::stringstream text;
      text << in.rdbuf();
      std::ostringstream expected;
      // The expected contents come from the same state through write_prn_table.
      write_prn_table(expected, *s, kFmsy);
      EXPECT_EQ(text.str(), expected.str());
    }
  }
}

}  // namespace
}  // namespace dorek
