// Every example input runs through dorek7 and leaves a report that the
// graphing program can read: its anchor lines and fixed columns are read
// here the way that reader reads them, and the numbers found there are
// compared with the run's own fit state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "dorek7/fitting_main.h"
#include "numerics/fortran_format.h"
#include "testing/fit_input.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

struct Example {
  const char* input;
  const char* report;
  // Input line replaced before the run ("" for none), e.g. fewer trials.
  const char* from;
  const char* to;
};

const Example kExamples[] = {
    {"albacore-logistic.d7inp", "albacore-logistic.fit", "", ""},
    {"albacore-genfit-map.d7inp", "albacore-genfit-map.fit", "", ""},
    {"hake-genfit.d7inp", "hake-genfit.fit", "", ""},
    {"hake-gengrid.d7inp", "hake-gengrid.fit", "", ""},
};

// Finds the next line from `at` on whose first 12 characters are anchor.
size_t find_anchor(const std::vector<std::string>& lines, size_t at, std::string_view anchor) {
  for (; at < lines.size(); ++at)
    if (std::string_view(lines[at]).substr(0, 12) == anchor) return at;
  return lines.size();
}

// Report values are written with four significant digits.
void expect_close(double read, double expected, const std::string& row) {
  EXPECT_NEAR(read, expected, 1e-3 * std::fabs(expected)) << row;
}

class ExampleReport : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleReport, ReadsBackByAnchorsAndColumns) {
  const Example& e = GetParam();
  // A folder of this test process: two test runs at once never share it.
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  std::string input = testing::read_file(testing::example_path(e.input));
  if (*e.from) {
    ASSERT_NE(input.find(e.from), std::string::npos) << e.from;
    input.replace(input.find(e.from), std::string_view(e.from).size(), e.to);
  }
  testing::write_file(dir / e.input, input);

  auto run = std::make_unique<FittingRun>();
  StringConsole console;
  run_fitting({(dir / e.input).string()}, *run, console);
  const FitState& s = run->fit;
  const std::vector<std::string> lines = testing::split_lines(testing::read_file(dir / e.report));
  ASSERT_GT(lines.size(), 2u) << console.output();

  // Line 1: the run title in columns 1 to 110.
  EXPECT_EQ(std::string_view(lines[0]).substr(0, s.TITLE.size()), s.TITLE);

  // Sizes from columns 46 to 53 of the size line and the line after it.
  size_t at = find_anchor(lines, 1, "Number of ye");
  ASSERT_LT(at + 1, lines.size());
  int nyr = -1, nq = -1;
  fortran_read("(t46,i8)", lines[at], nyr);
  fortran_read("(t46,i8)", lines[at + 1], nq);
  EXPECT_EQ(nyr, s.NYR);
  EXPECT_EQ(nq, s.NQ);

  // Trajectory: after its header and one blank line, NYR rows and the row of
  // the year after the last data year.
  at = find_anchor(lines, at, "Obs  or ID  ");
  ASSERT_LT(at + 2 + s.NYR, lines.size());
  at += 2;
  const double fmsy = run->outcome.est.fmsy;
  for (int y = 1; y <= s.NYR + 1; ++y, ++at) {
    float year = 0, relf = 0, relb = 0;
    if (y <= s.NYR)
      fortran_read("(t6,g7.0,t87,2(g13.6))", lines[at], year, relf, relb);
    else
      fortran_read("(t6,g7.0,t100,g13.6)", lines[at], year, relb);
    EXPECT_EQ(year, static_cast<float>(s.YEAR(y))) << lines[at];
    if (y <= s.NYR) {
      EXPECT_NEAR(relf, s.FMORT(0, y) / fmsy, 1e-3 * s.FMORT(0, y) / fmsy) << lines[at];
    }
    EXPECT_NEAR(relb, s.BIOMASS(y) / s.BMSY, 1e-3 * s.BIOMASS(y) / s.BMSY) << lines[at];
  }

  // One section a series: its number and title, the series code in column
  // 11 of the "Data type " line, "CPUE" or "fort" in columns 21 to 24 of the
  // second header line, then NYR rows.
  for (int j = 1; j <= s.NQ; ++j) {
    at = find_anchor(lines, at, "RESULTS FOR ");
    ASSERT_LT(at + 5, lines.size()) << "series " << j;
    std::string number, title;
    fortran_read("(t26,a2,t77,a43)", lines[at], number, title);
    EXPECT_EQ(std::stoi(number), j);
    EXPECT_EQ(std::string(trim(title)), s.QTITLE(j));
    const std::string& type_line = lines[at + 2];
    EXPECT_EQ(type_line.substr(0, 10), "Data type ");
    EXPECT_EQ(type_line.substr(10, 2), keyword(s.QTYPE(j)));
    const std::string flag = lines[at + 5].substr(20, 4);
    EXPECT_TRUE(flag == "CPUE" || flag == "fort") << lines[at + 5];
    at += 7;
    ASSERT_LE(at + s.NYR, lines.size());
    for (int y = 1; y <= s.NYR; ++y) {
      const std::string& row = lines[at + y - 1];
      std::string obs_text, est_text;
      float est = 0;
      if (type_line[10] == 'C' && flag == "CPUE") {
        fortran_read("(t14,a13,1x,a13)", row, obs_text, est_text);
        if (est_text.find('*') == std::string::npos) fortran_read("(g13.5)", est_text, est);
      } else if (type_line[10] == 'C') {
        float effhat = 0, catch_obs = 0;
        fortran_read("(t14,a12,g13.5,t48,g13.5)", row, obs_text, effhat, catch_obs);
        expect_close(catch_obs, s.OBS(j, y), row);
        est = static_cast<float>(s.CPUEHAT(j, y));  // not in this layout
      } else {
        fortran_read("(t48,a13,t62,g13.5)", row, obs_text, est);
      }
      if (obs_text.find('*') != std::string::npos) {
        EXPECT_LT(s.CPUE(j, y), 0.0) << row;  // a missing observation
      } else {
        float obs = 0;
        fortran_read("(g13.5)", obs_text, obs);
        const double expected =
            type_line[10] == 'C' && flag != "CPUE" ? s.EFFORT(j, y) : s.CPUE(j, y);
        expect_close(obs, expected, row);
      }
      expect_close(est, s.CPUEHAT(j, y), row);
    }
    at += s.NYR;
  }
}

std::string example_name(const ::testing::TestParamInfo<Example>& info) {
  std::string name = fs::path(info.param.input).stem().string();
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleReport, ::testing::ValuesIn(kExamples), example_name);

}  // namespace
}  // namespace dorek
