/*
 * Tests plot_resid by rendering charts into a string stream and comparing each line with expected
 * text built column by column. chart splits the output into lines, and place builds a line with
 * texts at given 1-based columns, from which the label lines and rules are built. The cases cover
 * the frame alone, the choice of scale from the largest |residual|, bar lengths and arrows, the
 * year and residual prefix, and infinite, huge and NaN values.
 */
#include "shared_output/residual_chart.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace dorek {
namespace {

// getline drops each '\n', so an empty series gives exactly the four frame lines.
std::vector<std::string> chart(int first_year, std::vector<double> residuals) {
  std::ostringstream out;
  plot_resid(out, first_year, residuals);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line with each text starting at its (1-based) column, blanks between.
std::string place(std::initializer_list<std::pair<int, std::string>> items) {
  std::string line;
  for (const auto& [column, text] : items) {
    // Padding to column - 1 lets replace write at index column - 1; a text placed there overwrites
    // whatever an earlier, longer item left.
    if (line.size() < static_cast<size_t>(column - 1)) line.resize(column - 1, ' ');
    line.replace(column - 1, text.size(), text);
  }
  return line;
}

const std::string kLabels1 = place({{20, "-1"},
                                    {29, "-0.75"},
                                    {39, "-0.5"},
                                    {49, "-0.25"},
                                    {61, "0"},
                                    {70, "0.25"},
                                    {80, "0.5"},
                                    {90, "0.75"},
                                    {101, "1"}});
const std::string kLabels2 = place({{20, "-2"},
                                    {29, "-1.5"},
                                    {40, "-1"},
                                    {49, "-0.5"},
                                    {61, "0"},
                                    {70, "0.5"},
                                    {81, "1"},
                                    {90, "1.5"},
                                    {101, "2"}});
const std::string kLabels4 = place({{20, "-4"},
                                    {30, "-3"},
                                    {40, "-2"},
                                    {50, "-1"},
                                    {61, "0"},
                                    {71, "1"},
                                    {81, "2"},
                                    {91, "3"},
                                    {101, "4"}});

// Mirrors (t21,'|',8(4x,'.',4x,'|')): a '|' at column 21 and every 10 columns up to 101, with a
// '.' halfway between, at 26 to 96.
std::string tick_line() {
  std::string line(101, ' ');
  for (int c = 21; c <= 101; c += 10) line[c - 1] = '|';
  for (int c = 26; c <= 96; c += 10) line[c - 1] = '.';
  return line;
}

// 19 blanks then 84 dashes, as t20,84('-') writes.
const std::string kRule = std::string(19, ' ') + std::string(84, '-');  // columns 20-103

TEST(PlotResid, FrameWithoutValues) {
  const std::vector<std::string> expected = {
      kLabels1, tick_line(), place({{1, "Year"}, {8, "Residual"}, {20, std::string(84, '-')}}),
      kRule};
  EXPECT_EQ(chart(1990, {}), expected);
}

TEST(PlotResid, ScaleFollowsTheLargestResidual) {
  struct Case {
    double rmax;
    const std::string* labels;
  } cases[] = {
      {1.0, &kLabels1},  {-1.0, &kLabels1}, {1.0001, &kLabels2}, {2.0, &kLabels2},
      {-2.0, &kLabels2}, {2.5, &kLabels4},  {-30, &kLabels4},
  };
  // Each chart also holds 0.1 and -0.2, so only the probe's magnitude sets the scale: 1.0 stays on
  // +-1 because the test is strictly greater than 1, while 1.0001 already moves to +-2.
  for (const Case& c : cases) {
    const std::vector<std::string> lines = chart(2000, {0.1, c.rmax, -0.2});
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], *c.labels) << c.rmax;
  }
}

// The bar of each residual: b = nint(10 residual f) characters, f = 4, 2
// or 1, on the side of its sign; beyond 40 an arrow.
TEST(PlotResid, Bars) {
  struct Case {
    double residual;
    double rmax;      // another residual of the series, which sets the scale
    std::string bar;  // columns 16 to the end of the line
  } cases[] = {
      {0.5, 0.5, std::string(45, ' ') + "|" + std::string(20, '=')},  // b = 20
      {-0.0125, 0.5, std::string(44, ' ') + "=|"},                    // b = -1: column 60
      {0.0124, 0.5, std::string(45, ' ') + "|"},                      // b = 0
      {1.0, 1.0, std::string(45, ' ') + "|" + std::string(40, '=')},  // full width, no arrow
      {-1.0, 1.0, std::string(5, ' ') + std::string(40, '=') + "|"},
      {-2.0, 2.0, std::string(5, ' ') + std::string(40, '=') + "|"},
      {0.26, 2.0, std::string(45, ' ') + "|" + std::string(5, '=')},  // 5.2 -> 5
      {4.1, 4.1, std::string(45, ' ') + "|" + std::string(40, '=') + ">"},
      {-4.04, 4.1, std::string(5, ' ') + std::string(40, '=') + "|"},  // b = -40
      {-4.05, 4.1, std::string(4, ' ') + "<" + std::string(40, '=') + "|"},
      {-35.0, 4.1, std::string(4, ' ') + "<" + std::string(40, '=') + "|"},
      {0.25, 2.5, std::string(45, ' ') + "|" + std::string(3, '=')},  // 2.5 -> 3
      {-0.25, 2.5, std::string(42, ' ') + "===|"},                    // -2.5 -> -3
      {0.0, 0.5, std::string(45, ' ') + "|"},  // a year without an observation
  };
  // substr(15) starts at column 16, right after the 15-character prefix, so the zero line sits at
  // index 45. For -0.0125 with rmax 0.5, f = 4 and 10 * -0.0125 * 4 = -0.5 rounds away from zero
  // to -1, putting one '=' in column 60. For 0.25 with rmax 2.5, f = 1 and 2.5 rounds to 3.
  for (const Case& c : cases) {
    const std::vector<std::string> lines = chart(1987, {c.residual, c.rmax});
    ASSERT_EQ(lines.size(), 6u);
    const std::string& line = lines[3];
    ASSERT_GE(line.size(), 15u) << c.residual;
    // i4 then 3x: the year and three blanks.
    EXPECT_EQ(line.substr(0, 7), "1987   ") << c.residual;
    EXPECT_EQ(line.substr(15), c.bar) << c.residual;
  }
}

TEST(PlotResid, YearAndResidualColumns) {
  // f8.4 rounds -0.123456 to -0.1235; the zero residual must end the line at its '|', with no
  // trailing blanks.
  const std::vector<std::string> lines = chart(1999, {0.5, -0.123456, 0});
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3].substr(0, 15), "1999     0.5000");
  EXPECT_EQ(lines[4].substr(0, 15), "2000    -0.1235");
  EXPECT_EQ(lines[5], "2001     0.0000" + std::string(45, ' ') + "|");
  EXPECT_EQ(lines[6], kRule);
}

// A residual far beyond any integer or not a number: rounding and
// clipping in floating point give the arrow, or no bar.
TEST(PlotResid, ExtremeResiduals) {
  // Both 1e300 and inf push rmax above 2, selecting the +-4 scale; a NaN never passes the fabs
  // comparison, so it leaves rmax alone.
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::string> lines =
      chart(2010, {1e300, -1e300, inf, std::numeric_limits<double>::quiet_NaN()});
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], kLabels4);
  const std::string right = place({{1, "|"}, {2, std::string(40, '=')}, {42, ">"}});
  const std::string left = place({{1, "<"}, {2, std::string(40, '=')}, {42, "|"}});
  // The right arrow starts at the zero line, index 60; the left one starts at column 61 - 40 - 1 =
  // 20, index 19, while the NaN line shows only the zero line.
  EXPECT_EQ(lines[3].substr(60), right);
  EXPECT_EQ(lines[4].substr(19), left);
  EXPECT_EQ(lines[5].substr(60), right);
  EXPECT_EQ(lines[6].substr(15), std::string(45, ' ') + "|");
}

}  // namespace
}  // namespace dorek
