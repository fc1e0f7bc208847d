// Reports of real dorek7 runs read back: the shipped examples (every model
// type, fit and bootstrap runs, a missing CPUE) and the inputs of testdata/
// (ten series of every type with missing values, a fit to effort with a
// missing catch, runs whose F of the last data year is 0) run through the
// dorek7 binary in a fresh folder, and what the graphing program reads
// from each report is compared with that run's own numbers: the .prn
// table of a fit run (five significant digits, "NA" where a value is
// missing), the .bio trajectories of a bootstrap run's initial fit and the
// observed values of its input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "graphing/read_file.h"
#include "testing/program_run.h"
#include "testing/report_fixtures.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using namespace testing;

struct Replacement {
  const char* from;
  const char* to;
};

struct RealRun {
  const char* name;    // test name
  const char* input;   // examples/... or graphing/testdata/...
  const char* report;  // the report's name
  int nyr, nq;
  // Input lines replaced before the run: a negative verbosity (no question
  // before an overwrite; 10 writes the .prn table), fewer bootstrap trials
  // and shorter searches, so that each run takes about a second.
  Replacement replace[4];
};

const RealRun kRuns[] = {
    {"LogisticFit",
     "examples/albacore-logistic.d7inp",
     "albacore-logistic.fit",
     23,
     1,
     {{"\nFIT 112\n", "\nFIT -10\n"}}},
    {"GenfitMap",
     "examples/albacore-genfit-map.d7inp",
     "albacore-genfit-map.fit",
     23,
     1,
     {{"\nFIT 1\n", "\nFIT -10\n"}, {"\n1 20000\n", "\n0 0\n"}, {"\n5.0 8 48\n", "\n5.0 3 16\n"}}},
    // The hake CPUE of 1964 is missing.
    {"GenfitMissingCpue",
     "examples/hake-genfit.d7inp",
     "hake-genfit.fit",
     25,
     1,
     {{"\nFIT 1\n", "\nFIT -10\n"}, {"\n2 10000\n", "\n0 0\n"}, {"\n3.0 8 48\n", "\n3.0 3 16\n"}}},
    {"Gengrid",
     "examples/hake-gengrid.d7inp",
     "hake-gengrid.fit",
     25,
     1,
     {{"\nFIT 1\n", "\nFIT -10\n"},
      {"\n1 10000\n", "\n0 0\n"},
      {"\n3.0 8 48\n", "\n3.0 3 48\n"},
      {"\npos    20     80     5     8.0", "\npos    30     70     10    8.0"}}},
    {"FoxBootstrap",
     "examples/albacore-fox-bot.d7inp",
     "albacore-fox-bot.bot",
     23,
     1,
     {{"\nBOT 111 500 50\n", "\nBOT -10 3 80\n"}, {"\n1 20000\n", "\n0 0\n"}}},
    {"LogisticBootstrap",
     "examples/albacore-logistic-bot.d7inp",
     "albacore-logistic-bot.bot",
     23,
     1,
     {{"\nBOT 111 500 50\n", "\nBOT -10 3 80\n"}, {"\n1 20000\n", "\n0 0\n"}}},
    // Ten series of every type, missing values in CC, CE, I0 and I1.
    {"TenSeries",
     "graphing/testdata/albacore-ten-series.d7inp",
     "albacore-ten-series.fit",
     23,
     10,
     {}},
    {"FitToEffortMissingCatch", "graphing/testdata/ce-eft.d7inp", "ce-eft.fit", 6, 2, {}},
    {"EffortAndBiomassBootstrap", "graphing/testdata/ce-b0-bot.d7inp", "ce-b0-bot.bot", 6, 2, {}},
    // F of the last data year is 0, and the report says that Fmsy/F is not
    // defined: a fit that did not converge, a fit and a bootstrap of a
    // fishery closed in the last year.
    {"NoConvergence", "graphing/testdata/no-convergence.d7inp", "no-convergence.fit", 5, 1, {}},
    {"ClosedLastYear",
     "graphing/testdata/closed-last-year.d7inp",
     "closed-last-year.fit",
     6,
     1,
     {}},
    {"ClosedLastYearBootstrap",
     "graphing/testdata/closed-last-year-bot.d7inp",
     "closed-last-year-bot.bot",
     6,
     1,
     {}},
};

// The report prints four significant digits ("d.ddd" in es11.3 and es12.3)
// of the same value that the .prn and .bio files hold with more.
void expect_report_value(float read, double exact, const std::string& what) {
  EXPECT_NEAR(read, exact, 5.01e-4 * std::fabs(exact) + 1e-30) << what;
}

// The words of every line of a whitespace-separated table.
std::vector<std::vector<std::string>> table_words(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : split_lines(read_file(path))) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    rows.push_back(words);
  }
  return rows;
}

// A fit run: the .prn table has a header line, one row a data year with
// the observed and estimated CPUE of every series, F/Fmsy and B/Bmsy, and
// a row for the year after the last data year.
void compare_with_prn(const GraphState& g, const std::string& prn) {
  const std::vector<std::vector<std::string>> rows = table_words(prn);
  ASSERT_EQ(rows.size(), static_cast<size_t>(g.NYR + 2));
  const std::vector<std::string>& head = rows[0];
  ASSERT_EQ(head.size(), static_cast<size_t>(3 + 2 * g.NQ));
  EXPECT_EQ(head.back(), "b.bmsy");
  for (int i = 1; i <= g.NYR + 1; ++i) {
    const std::vector<std::string>& r = rows[static_cast<size_t>(i)];
    ASSERT_EQ(r.size(), head.size());
    EXPECT_EQ(g.YEAR(i), std::stof(r[0]));
    expect_report_value(g.RELB(i), std::stod(r.back()), "B/Bmsy " + r[0]);
    if (i > g.NYR) break;
    expect_report_value(g.RELF(i), std::stod(r[r.size() - 2]), "F/Fmsy " + r[0]);
    for (int j = 1; j <= g.NQ; ++j) {
      const std::string& obs = r[static_cast<size_t>(j)];
      const std::string& est = r[static_cast<size_t>(g.NQ + j)];
      const std::string where = " series " + std::to_string(j) + " year " + r[0];
      if (obs == "NA")
        EXPECT_EQ(g.CPUE(i, j), kMissingValue) << where;
      else
        expect_report_value(g.CPUE(i, j), std::stod(obs), "observed" + where);
      ASSERT_NE(est, "NA") << where;
      expect_report_value(g.CPUEHAT(i, j), std::stod(est), "estimated" + where);
    }
  }
}

// A bootstrap run: line 3 of the .bio file holds the first data year, line
// 5 Bmsy and the biomass at the start of every year of the initial fit,
// line 6 Fmsy and its F of every data year.
void compare_with_bio(const GraphState& g, const std::string& bio) {
  const std::vector<std::vector<std::string>> rows = table_words(bio);
  ASSERT_GE(rows.size(), 6u);
  const int first_year = std::stoi(rows[2][0]);
  ASSERT_EQ(rows[4].size(), static_cast<size_t>(g.NYR + 2));
  ASSERT_EQ(rows[5].size(), static_cast<size_t>(g.NYR + 1));
  const double bmsy = std::stod(rows[4][0]), fmsy = std::stod(rows[5][0]);
  for (int i = 1; i <= g.NYR + 1; ++i) {
    EXPECT_EQ(g.YEAR(i), static_cast<float>(first_year + i - 1));
    expect_report_value(g.RELB(i), std::stod(rows[4][static_cast<size_t>(i)]) / bmsy, "B/Bmsy");
    if (i <= g.NYR)
      expect_report_value(g.RELF(i), std::stod(rows[5][static_cast<size_t>(i)]) / fmsy, "F/Fmsy");
  }
}

// The observed values of each series as its input gives them: a CC row
// holds the CPUE and the catch, a CE row the effort and the catch (the
// CPUE is their quotient), an index row its value; a negative value is
// missing. Lines of the input are read after "DATA": a title line, a type
// line and one line a year for each series.
void compare_with_input(const GraphState& g, const std::string& input) {
  std::vector<std::string> lines;
  for (const std::string& line : split_lines(read_file(input)))
    if (line.find_first_not_of(' ') != std::string::npos && line[0] != '#') lines.push_back(line);
  size_t at = find_line(lines, "DATA") + 1;
  for (int j = 1; j <= g.NQ; ++j) {
    const std::string type = lines.at(at + 1).substr(0, 2);
    at += 2;
    for (int i = 1; i <= g.NYR; ++i, ++at) {
      std::istringstream row(lines.at(at));
      double year = 0, a = 0, b = 0;
      row >> year >> a >> b;
      const std::string where = "series " + std::to_string(j) + " row " + std::to_string(i);
      double expected = a;
      if (type == "CE") expected = (a < 0 || b < 0) ? -1 : b / a;
      if (type == "CC" && b < 0) expected = -1;
      if (expected < 0)
        EXPECT_EQ(g.CPUE(i, j), kMissingValue) << where;
      else
        expect_report_value(g.CPUE(i, j), expected, where);
      EXPECT_GE(g.CPUEHAT(i, j), 0.0f) << where;
    }
  }
}

class RealReport : public ::testing::TestWithParam<RealRun> {};

TEST_P(RealReport, ReadsBackTheRunsOwnNumbers) {
  const RealRun& run = GetParam();
  const ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  std::string input = read_file(std::string(DOREK_SOURCE_DIR) + "/" + run.input);
  for (const Replacement& r : run.replace) {
    if (r.from == nullptr) break;
    const size_t at = input.find(r.from);
    ASSERT_NE(at, std::string::npos) << r.from;
    input.replace(at, std::string_view(r.from).size(), r.to);
  }
  const fs::path input_path = dir / fs::path(run.input).filename();
  write_file(input_path, input);
  const ProgramRun ran = run_binary(program_path("dorek7"), {input_path.string()}, dir);
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;

  std::string infile = (dir / run.report).string(), stem;
  GraphState g;
  const ReadFileOutcome out = READFILE(g, infile, stem, DiskReportFiles());
  ASSERT_EQ(g.file_status, 0) << out.file_name_box;
  EXPECT_EQ(g.NYR, run.nyr);
  EXPECT_EQ(g.NQ, run.nq);
  EXPECT_EQ(out.file_name_box, run.report);
  for (int j = 1; j <= g.NQ; ++j) EXPECT_TRUE(out.menus.series(j).enabled);

  const fs::path base = dir / fs::path(run.report).stem();
  if (fs::path(run.report).extension() == ".fit") {
    compare_with_prn(g, base.string() + ".prn");
  } else {
    compare_with_bio(g, base.string() + ".bio");
    compare_with_input(g, input_path.string());
  }
}

INSTANTIATE_TEST_SUITE_P(Dorek7, RealReport, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RealRun>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace dorek
