// A projection of a real bootstrap: dorek7 bootstraps the shipped logistic
// albacore example (with few trials), and its .bio file is read, projected
// under F = Fmsy and reduced to the statistics tables and the .prb file.
// Trial 1, the fit to the data as read, is checked against that fit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dorek7/fitting_main.h"
#include "projection/bio_file.h"
#include "projection/prb_file.h"
#include "projection/statistics_tables.h"
#include "projection/trial_projection.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

constexpr int kTrials = 12;
constexpr int kYears = 15;
// The .bio file holds nine significant digits; the fit's own values are
// full doubles.
constexpr double kFileTol = 1e-7;

// The example with its run line asking for kTrials trials, bootstrapped in
// a fresh folder; returns the fitting run.
std::unique_ptr<FittingRun> bootstrap(const fs::path& dir) {
  std::string input =
      testing::read_file(fs::path(DOREK_SOURCE_DIR) / "examples" / "albacore-logistic-bot.d7inp");
  const std::string run_line = "\nBOT 111 500 50\n";
  const size_t at = input.find(run_line);
  EXPECT_NE(at, std::string::npos);
  input.replace(at, run_line.size(), "\nBOT -1 " + std::to_string(kTrials) + " 80\n");
  std::ofstream(dir / "run.d7inp") << input;
  auto fit = std::make_unique<FittingRun>();
  StringConsole console;
  run_fitting({(dir / "run.d7inp").string()}, *fit, console);
  return fit;
}

// One logistic year at F from b, dB/dt = r B (1 - B/K) - F B, by
// fourth-order Runge-Kutta in many small steps.
double logistic_year(double b, double r, double k, double f) {
  const int steps = 20000;
  const double h = 1.0 / steps;
  auto db = [&](double x) { return r * x * (1 - x / k) - f * x; };
  for (int s = 0; s < steps; ++s) {
    const double k1 = db(b), k2 = db(b + h / 2 * k1), k3 = db(b + h / 2 * k2), k4 = db(b + h * k3);
    b += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
  }
  return b;
}

TEST(ProjectionOfBootstrap, TrialOneUnderFmsyFollowsTheFit) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  auto fit = bootstrap(dir);
  // Point estimates of the fit to the data as read.
  const double bmsy = fit->bootres(2, 1), fmsy = fit->bootres(3, 1);
  const double brel_next = fit->bootres(4, 1);    // B/Bmsy in the year after the last data year
  const double yield_next = fit->bootres(12, 1);  // that year's yield at Fmsy

  auto run = std::make_unique<ProjectionRun>();
  ProjectionState& s = run->settings;
  s.BIOFILE = (dir / "run.bio").string();
  s.BIOSHORT = "run.bio";
  s.PRBFILE = (dir / "run.prb").string();
  for (int k = 1; k <= kYears; ++k) set_projection_year(s, k, 1.0, "FMSY");
  s.NPROJ = kYears;
  StringConsole console;
  read_bio_file(*run, console);
  project_trials(*run, console);
  build_statistics_tables(*run, console);
  smooth_statistics_tables(*run, console);
  write_prb_file(*run, run->prb_file, console);
  run->prb_file.commit();
  // "..." before the yield table and each of the four others, and at the end.
  EXPECT_EQ(console.output(), "Working..." + std::string(6 * 3, '.') + "\n");

  ASSERT_EQ(run->NTRIAL, kTrials);
  ASSERT_EQ(s.SHAPE, ProjShape::kLogistic);
  const int ny = run->NY;
  ASSERT_EQ(run->ID(ny), 1990);  // data years 1967..1989
  EXPECT_NEAR(run->BBMSY(1), bmsy, kFileTol * bmsy);
  EXPECT_NEAR(run->BFMSY(1), fmsy, kFileTol * fmsy);
  EXPECT_NEAR(run->RBOUT(1, ny), brel_next, kFileTol * brel_next);

  // Trial 1 is fished at its own Fmsy in every year, and every trial at
  // trial 1's; the first year's yield is the fit's yield at Fmsy.
  for (int i = 1; i <= kTrials; ++i) EXPECT_EQ(run->EFF(i, ny), run->BFMSY(1));
  EXPECT_EQ(run->RFOUT(1, ny), 1);
  EXPECT_NEAR(run->YOUT(1, 1), yield_next, kFileTol * yield_next);

  // The trajectory of trial 1 is the fitted logistic model's under Fmsy,
  // and moves towards Bmsy year by year.
  double b = run->BIO(1, ny);
  double gap = std::fabs(b - run->BBMSY(1));
  for (int k = 1; k <= kYears; ++k) {
    b = logistic_year(b, 2 * fmsy, 2 * bmsy, fmsy);
    EXPECT_NEAR(run->BIO(1, ny + k), b, kFileTol * b) << "projection year " << k;
    EXPECT_NEAR(run->RBOUT(1, ny + k), b / bmsy, kFileTol) << "projection year " << k;
    const double next_gap = std::fabs(run->BIO(1, ny + k) - run->BBMSY(1));
    EXPECT_LT(next_gap, gap) << "projection year " << k;
    gap = next_gap;
  }

  // The .prb file: the header and trial 1's records as projected.
  const std::vector<std::string> lines = testing::split_lines(testing::read_file(dir / "run.prb"));
  ASSERT_EQ(lines.size(), 4u + 2 * kTrials);
  EXPECT_EQ(lines[1], "  12  L");
  EXPECT_EQ(lines[2], "1990");
  EXPECT_EQ(lines[3], "2005");
  std::istringstream record(lines[4]);
  std::vector<double> values;
  for (double v; record >> v;) values.push_back(v);
  ASSERT_EQ(values.size(), static_cast<size_t>(kYears + 2));
  for (int k = 0; k <= kYears; ++k)
    EXPECT_NEAR(values[k + 1], run->BIO(1, ny + k), 5e-9 * run->BIO(1, ny + k));
}

}  // namespace
}  // namespace dorek
