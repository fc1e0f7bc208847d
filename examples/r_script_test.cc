// examples/stock-status.R under R on the shipped logistic bootstrap and
// its projection: the estimates it prints are the bootstrap's, the shares
// of trials above Bmsy and below Fmsy in each projected year are those
// counted here from the .prb file, and it draws its picture.
#include <gtest/gtest.h>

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

// By projected year, from the .prb file: the share of the trials whose
// biomass at the start of the year is above their Bmsy, and whose F
// during the year is below their Fmsy.
std::map<int, Shares> prb_shares(const fs::path& prb) {
  const std::vector<std::string> lines = split_lines(read_file(prb));
  std::map<int, Shares> shares;
  if (lines.size() < 4) return shares;
  const int trials = std::stoi(lines[1]);
  const int first = std::stoi(lines[2]);
  const int years = std::stoi(lines[3]) - first;
  EXPECT_EQ(lines.size(), 4u + 2u * static_cast<size_t>(trials));
  for (int t = 0; t < trials; ++t) {
    std::istringstream b(lines[4 + 2 * t]), f(lines[5 + 2 * t]);
    double bmsy = 0, fmsy = 0;
    b >> bmsy;
    f >> fmsy;
    for (int y = 0; y < years; ++y) {
      double biomass = 0, fmort = 0;
      b >> biomass;
      f >> fmort;
      shares[first + y].above_bmsy += biomass > bmsy ? 1.0 / trials : 0.0;
      shares[first + y].below_fmsy += fmort < fmsy ? 1.0 / trials : 0.0;
    }
  }
  return shares;
}

TEST(StockStatusScript, PrintsTheSharesOfThePrbFileAndDrawsThePicture) {
  DOREK_REQUIRE_RSCRIPT();
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  const fs::path examples = fs::path(DOREK_SOURCE_DIR) / "examples";
  for (const char* name : {"albacore-logistic-bot.d7inp", "albacore-logistic-proj.ctl"})
    fs::copy_file(examples / name, dir / name);
  const auto limit = std::chrono::minutes(5);
  ASSERT_EQ(testing::run_binary(testing::program_path("dorek7"), {"albacore-logistic-bot.d7inp"},
                                dir, std::nullopt, limit)
                .status,
            0);
  ASSERT_EQ(testing::run_binary(testing::program_path("dorekp"), {"albacore-logistic-proj.ctl"},
                                dir, std::nullopt, limit)
                .status,
            0);

  for (const char* picture : {"status.pdf", "status.png"}) {
    SCOPED_TRACE(picture);
    const testing::ProgramRun r = testing::run_binary(
        *testing::find_program("Rscript"),
        {"--vanilla", (examples / "stock-status.R").string(), "albacore-logistic-bot.rdatb",
         "albacore-logistic-proj.rdat", "albacore-logistic-proj.prb", picture},
        dir, std::nullopt, limit);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> out = split_lines(r.out);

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
    const std::pair<const char*, const char*> rows[] = {
        {"MSY", "MSY"}, {"Bmsy", "Bmsy"}, {"Fmsy", "Fmsy"}, {"B/Bmsy", "B./Bmsy"},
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

    // No trial of this catch scenario meets a catch its stock cannot give.
    bool capped = false;
    for (const std::string& line : out)
      capped = capped || line == "Trials whose F stopped at the cap of 8 Fmsy in some year: 0";
    EXPECT_TRUE(capped) << r.out;

    // The shares, year by year, as the .prb file gives them.
    const std::map<int, Shares> expected = prb_shares(dir / "albacore-logistic-proj.prb");
    ASSERT_EQ(expected.size(), 15u);
    size_t at = 0;
    while (at < out.size() && out[at].find("Share of the 500 trials") == std::string::npos) ++at;
    ASSERT_LT(at + 2 + expected.size(), out.size() + 1) << r.out;
    at += 2;  // the heading and the column names
    bool some_above = false, some_below = false;
    for (const auto& [year, share] : expected) {
      const std::vector<std::string> w = words(out[at++]);
      ASSERT_EQ(w.size(), 3u) << out[at - 1];
      EXPECT_EQ(std::stoi(w[0]), year);
      EXPECT_NEAR(std::stod(w[1]), share.above_bmsy, 5e-5) << year;
      EXPECT_NEAR(std::stod(w[2]), share.below_fmsy, 5e-5) << year;
      some_above = some_above || share.above_bmsy > 0.5;
      some_below = some_below || share.below_fmsy > 0.5;
    }
    // The projection rebuilds the stock: the shares are not all 0.
    EXPECT_TRUE(some_above);
    EXPECT_TRUE(some_below);

    // The picture: a PDF document or a PNG image of some size.
    const std::string image = read_file(dir / picture);
    EXPECT_GT(image.size(), 2000u);
    const std::string magic = std::string(picture).ends_with(".pdf") ? "%PDF-" : "\x89PNG";
    EXPECT_EQ(image.substr(0, magic.size()), magic);
  }
}

}  // namespace
}  // namespace dorek
