/*
 * Checks the .prb writer on hand-built runs: exact line text for two trials, the zero-projection
 * case, replacing an existing file through OutputFile, and stopping on an unwritable path.
 */
#include "projection/prb_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/projection_test_support.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using projection_test::BioTrial;
using projection_test::make_run;

// Two generalized trials over data years 1990..1992 (NY = 4), projected
// two years by hand.
std::unique_ptr<ProjectionRun> two_trials(int nproj) {
  auto run = make_run(ProjShape::kGeneralized,
                      {{812.5, 0.3125, 2.5, {1500, 1300, 1100, 900}, {0.2, 0.3, 0.3}},
                       {700, 0.35, 1.6, {1400, 1200, 1000, 850}, {0.2, 0.25, 0.3}}},
                      {});
  run->settings.NPROJ = nproj;
  // ID is extended past the data years so that ID(NY + NPROJ) exists; with ID(4) at 1993 and NPROJ
  // 2, ID(6) is 1995.
  for (int j = 1; j <= run->NY + nproj; ++j) run->ID(j) = run->FIRSTYR + j - 1;
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= nproj; ++k) {
      // Trial i loses 50 i a year, so trial 1 gives 850 and 800 after its 900, and trial 2 gives
      // 800 and 700 after its 850.
      run->BIO(i, run->NY + k) = 900.0 - 50 * k * i;
      // Both trials share F = 0.25 k in the year before projected biomass year k, so each F record
      // ends with 2.5E-01 and 5.0E-01.
      run->EFF(i, run->NY + k - 1) = 0.25 * k;
    }
  run->settings.BIOTITLE = "Albacore bootstrap";
  return run;
}

TEST(PrbFile, LayoutOfABioFileWithoutReferenceYieldAndExponent) {
  auto run = two_trials(2);
  std::ostringstream out;
  write_prb_file(*run, out);
  const auto lines = testing::split_lines(out.str());
  // Four header lines plus two records for each of the two trials.
  ASSERT_EQ(lines.size(), 4u + 2 * 2);
  // The 18-character title is padded with blanks to 110.
  EXPECT_EQ(lines[0], "Albacore bootstrap" + std::string(110 - 18, ' '));
  EXPECT_EQ(lines[1], "   2  G");
  EXPECT_EQ(lines[2], "1993");  // the first projection year, ID(NY)
  EXPECT_EQ(lines[3], "1995");  // the year after the last, ID(NY + NPROJ)
  // Bmsy and NPROJ + 2 biomasses; value k in columns 16k - 13 to 16k + 1.
  EXPECT_EQ(lines[4], "   8.12500000E+02  9.00000000E+02  8.50000000E+02  8.00000000E+02");
  // Fmsy and NPROJ Fs, no exponent.
  EXPECT_EQ(lines[5], "   3.12500000E-01  2.50000000E-01  5.00000000E-01");
  EXPECT_EQ(lines[6], "   7.00000000E+02  8.50000000E+02  8.00000000E+02  7.00000000E+02");
  EXPECT_EQ(lines[7], "   3.50000000E-01  2.50000000E-01  5.00000000E-01");
}

TEST(PrbFile, NoProjectionYears) {
  auto run = two_trials(0);
  run->settings.BIOTITLE = std::string(110, 'T');
  std::ostringstream out;
  write_prb_file(*run, out);
  const auto lines = testing::split_lines(out.str());
  // Without projection years the file still has its four header lines and both records per trial.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], std::string(110, 'T'));
  EXPECT_EQ(lines[2], "1993");
  EXPECT_EQ(lines[3], "1993");
  EXPECT_EQ(lines[4], "   8.12500000E+02  9.00000000E+02");
  EXPECT_EQ(lines[5], "   3.12500000E-01");
}

TEST(PrbFile, ReplacesAnOlderLongerFile) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  auto run = two_trials(1);
  run->settings.PRBFILE = (dir / "run.prb").string();
  // A 100000-byte older file shows that the shorter new content replaces it rather than overlaying
  // it.
  std::ofstream(dir / "run.prb") << std::string(100000, 'x');
  StringConsole console;
  OutputFile out;
  write_prb_file(*run, out, console);
  // Commit is the caller's step that puts the written file in place before it is read back.
  out.commit();
  std::ostringstream want;
  write_prb_file(*run, want);
  EXPECT_EQ(testing::read_file(dir / "run.prb"), want.str());
  EXPECT_EQ(console.output(), "");
}

TEST(PrbFile, UnwritableFileStopsNamingIt) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  auto run = two_trials(1);
  // A missing directory makes the open fail, so the stop message carries the system's reason.
  run->settings.PRBFILE = (dir / "missing" / "run.prb").string();
  StringConsole console;
  OutputFile out;
  EXPECT_THROW(write_prb_file(*run, out, console), ProgramStop);
  EXPECT_EQ(console.output(), "FATAL: Cannot write output file \"" + run->settings.PRBFILE +
                                  "\": No such file or directory.\n");
}

}  // namespace
}  // namespace dorek
