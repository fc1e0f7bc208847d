// examples/stock-status.R under R on the shipped logistic bootstrap and
// its projection, and on a projection of a catch that many trials cannot
// give: the estimates it prints are the bootstrap's, the shares of trials
// above Bmsy and below Fmsy in each projected year and the trials whose F
// stopped at the cap are those counted here from the .prb file, and it
// draws its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/outside_programs.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

using testing::read_file;
using testing::split_lines;

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> v;
  for (std::string w; in >> w;) v.push_back(w);
  return v;
}

struct Shares {
  double above_bmsy = 0;
  double below_fmsy = 0;
};

// What the test counts from a .prb file: by projected year, the share of
// the trials whose biomass at the start of the year is above their Bmsy,
// and whose F during the year is below their Fmsy; and the trials whose F
// reached the cap of 8 Fmsy in some year.
struct PrbCounts {
  std::map<int, Shares> shares;
  int capped = 0;
};

// The file holds nine significant digits: F and Fmsy are each within
// 5e-9 of their value, so F/Fmsy at the cap reads within about 1e-8 of 8.
// Every F/Fmsy of the file that is not at the cap must lie clearly below
// it, so that the count does not hang on the tolerance.
constexpr double kCapReadsAt = 8 * (1 - 2e-8);
constexpr double kClearlyBelowCap = 7.99;

PrbCounts prb_counts(const fs::path& prb) {
  const std::vector<std::string> lines = split_lines(read_file(prb));
  PrbCounts counts;
  if (lines.size() < 4) return counts;
  const int trials = std::stoi(lines[1]);
  const int first = std::stoi(lines[2]);
  const int years = std::stoi(lines[3]) - first;
  EXPECT_EQ(lines.size(), 4u + 2u * static_cast<size_t>(trials));
  for (int t = 0; t < trials; ++t) {
    std::istringstream b(lines[4 + 2 * t]), f(lines[5 + 2 * t]);
    double bmsy = 0, fmsy = 0;
    b >> bmsy;
    f >> fmsy;
    bool capped = false;
    for (int y = 0; y < years; ++y) {
      double biomass = 0, fmort = 0;
      b >> biomass;
      f >> fmort;
      counts.shares[first + y].above_bmsy += biomass > bmsy ? 1.0 / trials : 0.0;
      counts.shares[first + y].below_fmsy += fmort < fmsy ? 1.0 / trials : 0.0;
      const double ratio = fmort / fmsy;
      if (ratio >= kCapReadsAt) {
        EXPECT_LE(ratio, 8 * (1 + 2e-8)) << "trial " << t + 1 << " year " << first + y;
        capped = true;
      } else {
        EXPECT_LT(ratio, kClearlyBelowCap) << "trial " << t + 1 << " year " << first + y;
      }
    }
    counts.capped += capped ? 1 : 0;
  }
  return counts;
}

// The projections the script is run on: the shipped control file (40 % of
// the 1989 catch, a catch every trial can give: the stock rebuilds) and
// the same at 80 %, where many trials' F stops at the cap.
struct Scenario {
  const char* name;   // the control file, written from the shipped one
  const char* yield;  // its projection line
  bool rebuilds;      // some year has more than half the trials above Bmsy, below Fmsy
  bool some_capped;   // some trial's F stops at the cap
  const char* pictures[2];
};

const Scenario kScenarios[] = {
    {"albacore-logistic-proj", "x 15 0.4 YREL", true, false, {"status.pdf", "status.png"}},
    {"albacore-logistic-proj80", "x 15 0.8 YREL", false, true, {"status80.pdf", nullptr}},
};

TEST(StockStatusScript, PrintsTheSharesOfThePrbFileAndDrawsThePicture) {
  DOREK_REQUIRE_RSCRIPT();
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  const fs::path examples = fs::path(DOREK_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "albacore-logistic-bot.d7inp", dir / "albacore-logistic-bot.d7inp");
  const auto limit = std::chrono::minutes(5);
  ASSERT_EQ(testing::run_binary(testing::program_path("dorek7"), {"albacore-logistic-bot.d7inp"},
                                dir, std::nullopt, limit)
                .status,
            0);

  // The estimates: those of the bootstrap table in the report, to the
  // four digits both print.
  const std::vector<std::string> bot = split_lines(read_file(dir / "albacore-logistic-bot.bot"));
  std::map<std::string, double> report;
  bool in_table = false;
  for (const std::string& line : bot) {
    in_table = in_table || line.rfind("ESTIMATES FROM BOOTSTRAP ANALYSIS", 0) == 0;
    const std::vector<std::string> w = words(line);
    if (!in_table || w.size() != 8 || report.count(w[0])) continue;
    char* end = nullptr;
    const double value = std::strtod(w[1].c_str(), &end);
    if (*end == '\0') report[w[0]] = value;
  }

  const std::string shipped = read_file(examples / "albacore-logistic-proj.ctl");
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    const std::string ctl = std::string(scenario.name) + ".ctl";
    std::string control = shipped;
    const size_t line = control.find("\nx 15 0.4 YREL\n");
    ASSERT_NE(line, std::string::npos);
    control.replace(line + 1, 13, scenario.yield);
    testing::write_file(dir / ctl, control);
    ASSERT_EQ(testing::run_binary(testing::program_path("dorekp"), {ctl}, dir, std::nullopt, limit)
                  .status,
              0);
    const PrbCounts expected = prb_counts(dir / (std::string(scenario.name) + ".prb"));
    ASSERT_EQ(expected.shares.size(), 15u);
    EXPECT_EQ(expected.capped > 0, scenario.some_capped) << expected.capped;

    for (const char* picture : scenario.pictures) {
      if (picture == nullptr) break;
      SCOPED_TRACE(picture);
      const testing::ProgramRun r = testing::run_binary(
          *testing::find_program("Rscript"),
          {"--vanilla", (examples / "stock-status.R").string(), "albacore-logistic-bot.rdatb",
           std::string(scenario.name) + ".rdat", std::string(scenario.name) + ".prb", picture},
          dir, std::nullopt, limit);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const std::vector<std::string> out = split_lines(r.out);

      const std::pair<const char*, const char*> rows[] = {{"MSY", "MSY"},
                                                          {"Bmsy", "Bmsy"},
                                                          {"Fmsy", "Fmsy"},
                                                          {"B/Bmsy", "B./Bmsy"},
                                                          {"F/Fmsy", "F./Fmsy"}};
      for (const auto& [printed, label] : rows) {
        bool found = false;
        for (const std::string& line : out) {
          const std::vector<std::string> w = words(line);
          if (w.empty() || w[0] != printed) continue;
          found = true;
          ASSERT_TRUE(report.count(label)) << label;
          const double value = std::stod(w[w[1] == "next" || w[1] == "last" ? 2 : 1]);
          EXPECT_NEAR(value, report[label], 1e-3 * std::fabs(report[label])) << line;
        }
        EXPECT_TRUE(found) << printed;
      }

      // The trials whose F stopped at the cap, as the .prb file gives them.
      const std::string capped = "Trials whose F stopped at the cap of 8 Fmsy in some year: " +
                                 std::to_string(expected.capped);
      EXPECT_TRUE(std::find(out.begin(), out.end(), capped) != out.end()) << capped << "\n"
                                                                          << r.out;

      // The shares, year by year, as the .prb file gives them.
      size_t at = 0;
      while (at < out.size() && out[at].find("Share of the 500 trials") == std::string::npos) ++at;
      ASSERT_LT(at + 2 + expected.shares.size(), out.size() + 1) << r.out;
      at += 2;  // the heading and the column names
      bool some_above = false, some_below = false;
      for (const auto& [year, share] : expected.shares) {
        const std::vector<std::string> w = words(out[at++]);
        ASSERT_EQ(w.size(), 3u) << out[at - 1];
        EXPECT_EQ(std::stoi(w[0]), year);
        EXPECT_NEAR(std::stod(w[1]), share.above_bmsy, 5e-5) << year;
        EXPECT_NEAR(std::stod(w[2]), share.below_fmsy, 5e-5) << year;
        some_above = some_above || share.above_bmsy > 0.5;
        some_below = some_below || share.below_fmsy > 0.5;
      }
      // A projection that rebuilds the stock: the shares are not all 0.
      if (scenario.rebuilds) {
        EXPECT_TRUE(some_above);
        EXPECT_TRUE(some_below);
      }

      // The picture: a PDF document or a PNG image of some size.
      const std::string image = read_file(dir / picture);
      EXPECT_GT(image.size(), 2000u);
      const std::string magic = std::string(picture).ends_with(".pdf") ? "%PDF-" : "\x89PNG";
      EXPECT_EQ(image.substr(0, magic.size()), magic);
    }
  }
}

}  // namespace
}  // namespace dorek
