#include "shared_output/scatter_plot.h"
#include "testing/test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace dorek {
namespace {

// Label values are single-precision running sums; they agree with the
// decimal value to a few units in the last place.
constexpr float kLabelTolerance = 1e-6f;

using dorek::testing::split_lines;

// A plot matrix built column by column, as SCATPL reads it.
struct Matrix {
  int npts;
  std::vector<float> v;
  Matrix(std::vector<std::vector<float>> columns) : npts(static_cast<int>(columns[0].size())) {
    for (const auto& c : columns) v.insert(v.end(), c.begin(), c.end());
  }
  int nvar() const { return static_cast<int>(v.size()) / npts; }
};

struct Drawn {
  int ifault;
  std::vector<std::string> lines;
};

Drawn draw(const Matrix& m, std::vector<int> iycol, int nrows, int ncols, std::array<float, 2> ylim,
           std::array<float, 2> xlim, int mode = 1, std::string_view markch = "abcde") {
  std::ostringstream out;
  const int ifault = SCATPL(
      {.PTS = m.v, .NPTS = m.npts, .NVAR = m.nvar(), .IYCOL = iycol,
       .NYSER = static_cast<int>(iycol.size())},
      {.NROWS = nrows, .NCOLS = ncols, .YLIM = ylim, .XLIM = xlim, .MODE = mode, .MARKCH = markch},
      out);
  return {ifault, split_lines(out.str())};
}

TEST(ScatplScale, WorkedAxes) {
  struct Case {
    float lo, hi;
    int n, k;
    float start, step;
    int nlab;
    float last_label;
    int ndec;
  } cases[] = {
      {0, 2.0f, 32, 5, 0, 0.4f, 7, 2.4f, 1},
      {0, 1.5f, 32, 5, 0, 0.25f, 7, 1.5f, 2},
      {0.5f, 1.2f, 32, 5, 0.48f, 0.12f, 7, 1.2f, 2},
      {-3, 4, 32, 5, -3, 1.2f, 7, 4.2f, 1},
      {1960, 2010, 104, 10, 1960, 5, 11, 2010, 0},
      {1950, 2010, 104, 10, 1950, 6, 11, 2010, 0},
      {1991, 2017, 104, 10, 1989, 3, 11, 2019, 0},
      {0, 0, 32, 5, 0, 0.2f, 7, 1.2f, 1},  // widened to 0 ... 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << " to " << c.hi);
    float lo = c.lo;
    float hi = c.hi;
    const ScatplScale s = scatpl_scale(lo, hi, c.n, c.k);
    EXPECT_LE(s.IERR, 0);
    EXPECT_NEAR(s.START, c.start, kLabelTolerance * std::fabs(c.last_label));
    EXPECT_NEAR(s.STEP, c.step, kLabelTolerance * c.step);
    EXPECT_EQ(s.NLAB, c.nlab);
    std::array<float, kScatplMaxLabels> vals{};
    const ScatplAxisValues a = scatpl_axis_values(s.START, s.STEP, s.NLAB, 6, s.DEC, vals);
    EXPECT_EQ(a.IERR, 0);
    EXPECT_EQ(a.NDEC, c.ndec);
    EXPECT_EQ(a.IPOW, 0);
    EXPECT_EQ(a.OFFSET, 0);
    EXPECT_NEAR(vals[0], c.start, kLabelTolerance * std::fabs(c.last_label));
    EXPECT_NEAR(vals[c.nlab - 1], c.last_label, kLabelTolerance * std::fabs(c.last_label));
  }
}

TEST(ScatplScale, EqualRangeIsWidenedWithAWarning) {
  struct Case {
    float lo, hi, wide_lo, wide_hi;
  } cases[] = {
      {0, 0, 0, 1},     // zero: 0 to 1
      {5, 5, 0, 5},     // positive: from 0
      {-3, -3, -3, 0},  // negative: up to 0
  };
  for (const Case& c : cases) {
    float lo = c.lo;
    float hi = c.hi;
    EXPECT_EQ(scatpl_scale(lo, hi, 32, 5).IERR, -1);
    EXPECT_EQ(lo, c.wide_lo);
    EXPECT_EQ(hi, c.wide_hi);
  }
}

TEST(ScatplScale, ArgumentErrors) {
  struct Case {
    float lo, hi;
    int n, k, ierr;
  } cases[] = {
      {2, 1, 32, 5, 1},
      {0, 1, 1, 1, 2 + 4},
      {0, 1, 10001, 5, 2},
      {0, 1, 32, 0, 4},
      {0, 1, 32, 32, 4},
      {1, 0, 1, 5, 1 + 2 + 4},
      {0, std::numeric_limits<float>::infinity(), 32, 5, 8},
      {std::numeric_limits<float>::quiet_NaN(), 1, 32, 5, 8},
      {-3e38f, 3e38f, 32, 5, 8},  // the width overflows single precision
  };
  for (const Case& c : cases) {
    float lo = c.lo;
    float hi = c.hi;
    EXPECT_EQ(scatpl_scale(lo, hi, c.n, c.k).IERR, c.ierr) << c.lo << " " << c.hi << " " << c.n;
  }
}

// Every axis must hold its range: LO no further left than one position
// before position 1 (the bottom row still takes it) and HI before
// position N plus half a position. Includes narrow ranges between 1800 and
// 2100, where the start is pulled down to a whole year and no step of the
// basic table spans the range.
TEST(ScatplScale, AxisCoversItsRangeOnEveryGridSize) {
  const float starts[] = {-87390.1f, -6434.53f, -2.84802f, 0,        0.003f,  1.7f,
                          1838.44f,  1854.77f,  1968.54f,  2061.17f, 2826587, 1.5e7f};
  const float widths[] = {1e-3f, 0.01f, 0.05f, 0.3f, 1, 7, 26, 50, 333, 1e4f};
  const int grids[][2] = {{6, 5},  {7, 5},    {11, 10},  {12, 10}, {32, 5},
                          {60, 5}, {104, 10}, {105, 10}, {121, 10}};
  for (const auto& g : grids) {
    for (float lo0 : starts) {
      for (float w : widths) {
        float lo = lo0;
        float hi = lo0 + w;
        if (!(hi - lo > 5e-6f * std::fabs(hi))) continue;  // degenerate: tested above
        const int n = g[0];
        const int k = g[1];
        const ScatplScale s = scatpl_scale(lo, hi, n, k);
        SCOPED_TRACE(::testing::Message() << n << "/" << k << " " << lo << " to " << hi);
        ASSERT_EQ(s.IERR, 0);
        const float r = static_cast<float>(n) / static_cast<float>(k);
        EXPECT_LE(s.START - s.STEP / static_cast<float>(k), lo);
        EXPECT_LT(hi, s.START + (r - 0.5f / static_cast<float>(k)) * s.STEP);
      }
    }
  }
}

TEST(ScatplAxisValues, LargeNumbersTakeAPowerOfTen) {
  float lo = 0;
  float hi = 123456789;
  const ScatplScale s = scatpl_scale(lo, hi, 32, 5);
  std::array<float, kScatplMaxLabels> vals{};
  const ScatplAxisValues a = scatpl_axis_values(s.START, s.STEP, s.NLAB, 6, s.DEC, vals);
  EXPECT_EQ(a.IERR, 0);
  EXPECT_EQ(a.NDEC, 1);
  EXPECT_EQ(a.IPOW, 8);
  EXPECT_EQ(a.OFFSET, 0);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(vals[i], 0.2f * i, kLabelTolerance) << i;
}

TEST(ScatplAxisValues, ManyDigitsTakeAPowerAndAnOffset) {
  float lo = 2826587;
  float hi = 2826856;
  const ScatplScale s = scatpl_scale(lo, hi, 121, 10);
  EXPECT_EQ(s.START, 2826575);
  EXPECT_EQ(s.STEP, 25);
  EXPECT_EQ(s.NLAB, 13);
  std::array<float, kScatplMaxLabels> vals{};
  const ScatplAxisValues a = scatpl_axis_values(s.START, s.STEP, s.NLAB, 6, s.DEC, vals);
  EXPECT_EQ(a.IERR, 0);
  EXPECT_EQ(a.NDEC, 5);
  EXPECT_EQ(a.IPOW, 5);
  EXPECT_EQ(a.OFFSET, 20);
  // Axis value (label + 20) 10^5.
  for (int i = 0; i < 13; ++i) {
    EXPECT_NEAR((vals[i] + a.OFFSET) * 1e5, 2826575.0 + 25.0 * i, 0.5) << i;
  }
}

TEST(ScatplAxisValues, ArgumentErrors) {
  std::array<float, kScatplMaxLabels> vals{};
  std::array<float, 3> few{};
  struct Case {
    float v0, step;
    int nlab, w, dec;
    std::span<float> out;
    int ierr;
  } cases[] = {
      {0, 1, 1, 6, 0, vals, 1},
      {0, 0, 7, 6, 0, vals, 2},
      {0, -1, 7, 6, 0, vals, 2},
      {0, 1, 7, 1, 0, vals, 4},
      {0, 1, 7, 21, 0, vals, 4},
      {0, 1, 7, 6, 0, few, 8},
      {0, 1, 7, 6, 21, vals, 16},
      {0, std::numeric_limits<float>::infinity(), 7, 6, 0, vals, 2},
      {std::numeric_limits<float>::quiet_NaN(), 1, 7, 6, 0, vals, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scatpl_axis_values(c.v0, c.step, c.nlab, c.w, c.dec, c.out).IERR, c.ierr)
        << c.v0 << " " << c.step << " " << c.nlab << " " << c.w << " " << c.dec;
  }
}

// The smallest grid, every line written out: 6 rows of 0.2 from 0 to 1,
// 11 columns of 1 from 0 to 10.
TEST(Scatpl, SmallPlotColumnByColumn) {
  const Matrix m({{0, 5, 10, 2}, {0, 0.45f, 1.0f, 0.85f}, {0.05f, 0.45f, 1.0f, -5}});
  const Drawn d = draw(m, {2, 3}, 6, 11, {0, 1}, {0, 10});
  const std::vector<std::string> expected = {
      "       1. -:          2",  // row 5: both series at x = 10
      "           :  a        ",  // row 4: 0.85 at x = 2
      "           :           ",
      "           :     2     ",  // row 2: both at x = 5
      "           :           ",
      "       0. -:2          ",  // row 0: 0 and 0.05 at x = 0
      "           :...........", "            :         :         ", "            0.       10.  ",
  };
  EXPECT_EQ(d.lines, expected);
  EXPECT_EQ(d.ifault, -1);  // the point at -5 is below the grid
}

TEST(Scatpl, LabelledRowsAndColumns) {
  const Matrix m({{1985}, {0.75f}});
  const Drawn d = draw(m, {2}, 32, 104, {0, 1.5f}, {1960, 2010});
  ASSERT_EQ(d.lines.size(), 35u);  // 32 rows, axis, ticks, labels
  EXPECT_EQ(d.ifault, 0);
  const std::string labels[] = {"     1.50 -:", "     1.25 -:", "     1.00 -:", "     0.75 -:",
                                "     0.50 -:", "     0.25 -:", "     0.00 -:"};
  for (int r = 0; r < 32; ++r) {
    const std::string& line = d.lines[r];
    ASSERT_EQ(line.size(), 12u + 104u) << r;
    EXPECT_EQ(line[11], ':') << r;
    if (r % 5 == 1) {  // printed rows 2, 7, ..., 32
      EXPECT_EQ(line.substr(0, 12), labels[r / 5]) << r;
    } else {
      EXPECT_EQ(line.substr(0, 12), std::string(11, ' ') + ":") << r;
    }
  }
  // 0.75 / 0.05 = 15: row value 15 is printed row 17; 1985 is column
  // 1 + (1985 - 1960) / 0.5 = 51, printed in column 63.
  EXPECT_EQ(d.lines[16][62], 'a');
  EXPECT_EQ(d.lines[32], std::string(11, ' ') + ":" + std::string(104, '.'));
  std::string ticks = "   ";
  for (int k = 0; k < 11; ++k) ticks += "         :";
  ticks += "         ";
  EXPECT_EQ(d.lines[33], ticks);
  std::string xlabels = "      ";
  for (int year = 1960; year <= 2010; year += 5) xlabels += "   " + std::to_string(year) + ".  ";
  EXPECT_EQ(d.lines[34], xlabels);
}

TEST(Scatpl, NotesOfLargeNumbersAndOffsets) {
  // Y from 0 to 123456789: labels in tenths of 10^8, a note above the grid.
  const Matrix big({{0, 1}, {0, 123456789.f}});
  const Drawn y = draw(big, {2}, 32, 104, {0, 0}, {0, 0});
  ASSERT_GT(y.lines.size(), 3u);
  EXPECT_EQ(y.lines[0], " times 10**  8");
  EXPECT_EQ(y.lines[2].substr(0, 12), "      1.2 -:");
  EXPECT_EQ(y.lines[32].substr(0, 12), "      0.0 -:");
  EXPECT_EQ(y.lines[33].substr(0, 12), std::string(11, ' ') + ":");  // the axis line follows

  // X from 2826587 to 2826856: labels with five decimals, power and
  // offset notes below the label line.
  const Matrix wide({{2826587, 2826856}, {0, 1}});
  const Drawn x = draw(wide, {2}, 32, 121, {0, 1}, {0, 0});
  ASSERT_EQ(x.lines.size(), 32u + 5u);
  EXPECT_EQ(x.lines[34].substr(0, 26), "       8.26575   8.26600  ");
  EXPECT_EQ(x.lines[35], "               times 10**  5");
  EXPECT_EQ(x.lines[36], "               offset       20.");
  EXPECT_EQ(x.ifault, 0);
}

TEST(Scatpl, DataRangeWhenLimitsAreNotIncreasing) {
  // All Y zero: the range widens to 0 ... 1 with labels 0.0 ... 1.2.
  const Matrix m({{1, 2, 3}, {0, 0, 0}});
  const Drawn d = draw(m, {2}, 32, 104, {1, 1}, {0, 0});
  ASSERT_EQ(d.lines.size(), 35u);
  EXPECT_EQ(d.lines[1].substr(0, 12), "      1.2 -:");
  EXPECT_EQ(d.lines[31].substr(0, 12), "      0.0 -:");
  EXPECT_EQ(d.ifault, 0);
}

TEST(Scatpl, GridSizeIsClipped) {
  const Matrix m({{0, 10}, {0, 1}});
  struct Case {
    int nrows, ncols, rows, cols;
  } cases[] = {{3, 200, 6, 121}, {5, 10, 6, 11}, {100, 5, 65, 11}, {65, 121, 65, 121}};
  for (const Case& c : cases) {
    const Drawn d = draw(m, {2}, c.nrows, c.ncols, {0, 1}, {0, 10});
    ASSERT_GT(d.lines.size(), static_cast<size_t>(c.rows)) << c.nrows;
    EXPECT_EQ(d.lines[c.rows], std::string(11, ' ') + ":" + std::string(c.cols, '.')) << c.nrows;
  }
}

// Marks with MODE other than 1: "'" for a point in the upper half of its
// cell, "," in the lower half; in the bottom row y from -1.5 (excluded) to
// 0.5 (excluded) all belong to row 0.
TEST(Scatpl, HalfCellMarks) {
  struct Case {
    float y;    // in rows of the grid (dy = 0.2)
    int row;    // printed row, 1 = top (value 5)
    char mark;  // expected character
  } cases[] = {
      {2.25f, 4, '\''}, {1.75f, 4, ','},  {0.25f, 6, '\''}, {-0.75f, 6, '\''},
      {-1.0f, 6, ','},  {-1.25f, 6, ','}, {4.9f, 1, ','},
  };
  for (int mode : {0, 2}) {
    for (const Case& c : cases) {
      const Matrix m({{5}, {c.y * 0.2f}});
      const Drawn d = draw(m, {2}, 6, 11, {0, 1}, {0, 10}, mode);
      ASSERT_GE(d.lines.size(), 6u);
      EXPECT_EQ(d.lines[c.row - 1][12 + 5], c.mark) << c.y << " mode " << mode;
      EXPECT_EQ(d.ifault, 0);
    }
  }
  // Below -1.5 rows the point is off the grid.
  const Drawn off = draw(Matrix({{5}, {-1.6f * 0.2f}}), {2}, 6, 11, {0, 1}, {0, 10}, 2);
  EXPECT_EQ(off.ifault, -1);
}

TEST(Scatpl, OverplotCounts) {
  struct Case {
    int mode, points;
    char mark;
  } cases[] = {
      {1, 1, 'a'}, {1, 2, '2'}, {1, 3, '3'},  {1, 9, '9'}, {1, 12, '9'}, {0, 1, '\''},
      {0, 2, ';'}, {0, 3, '3'}, {0, 10, '9'}, {2, 2, '2'}, {2, 3, '3'},
  };
  for (const Case& c : cases) {
    // c.points points of series 1 in the one cell (x = 5, y = 0.45).
    const Matrix m({std::vector<float>(c.points, 5), std::vector<float>(c.points, 0.45f)});
    const Drawn d = draw(m, {2}, 6, 11, {0, 1}, {0, 10}, c.mode);
    ASSERT_GE(d.lines.size(), 4u);
    EXPECT_EQ(d.lines[3][12 + 5], c.mark) << "mode " << c.mode << ", " << c.points << " points";
  }
  // Two series, one cell: the count, not the second symbol.
  const Drawn two = draw(Matrix({{5}, {0.45f}, {0.45f}}), {2, 3}, 6, 11, {0, 1}, {0, 10});
  EXPECT_EQ(two.lines[3][17], '2');
}

TEST(Scatpl, PointsOffTheGridAreCounted) {
  // Columns 0 and 12 of an 11-column grid (x = -1, 11) are not drawn, for
  // each of the two series.
  const Matrix m({{-1, 0, 11}, {0.45f, 0.45f, 0.45f}, {0.45f, 0.45f, 0.45f}});
  const Drawn d = draw(m, {2, 3}, 6, 11, {0, 1}, {0, 10});
  EXPECT_EQ(d.ifault, -4);
  EXPECT_EQ(d.lines[3], std::string(11, ' ') + ":2          ");
}

// A point hidden far outside the grid (a missing value placed at -1e6
// times the largest value) must simply not be drawn: its row and column
// numbers are far beyond any integer, and so are infinities and NaNs.
TEST(Scatpl, HiddenPointsDrawNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Matrix plain({{2, 5}, {0.45f, 0.85f}});
  const Drawn reference = draw(plain, {2}, 32, 104, {0, 1}, {0, 10});
  const Matrix hidden({{2, 5, 3, 4, 6, 7, 8, 1e30f, -1e30f, nan, inf},
                       {0.45f, 0.85f, -1e30f, 1e30f, -inf, inf, nan, 0.5f, 0.5f, 0.5f, 0.5f}});
  const Drawn d = draw(hidden, {2}, 32, 104, {0, 1}, {0, 10});
  EXPECT_EQ(d.lines, reference.lines);
  EXPECT_EQ(d.ifault, -9);
}

TEST(Scatpl, FailureCodes) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> pts = {1, 2, 3, 4, 5, 6};  // 3 points, 2 columns
  struct Case {
    const char* what;
    int npts, nvar, ixcol;
    std::vector<int> iycol;
    int nyser;
    int ifault;
  } cases[] = {
      {"no points", 0, 2, 1, {2}, 1, 1},
      {"one column", 3, 1, 1, {1}, 1, 2},
      {"X column outside", 3, 2, 3, {2}, 1, 4},
      {"X column 0", 3, 2, 0, {2}, 1, 4},
      {"no series", 3, 2, 1, {2}, 0, 8},
      {"six series", 3, 2, 1, {2, 2, 2, 2, 2, 2}, 6, 8},
      {"all at once", 0, 1, 2, {}, 0, 1 + 2 + 4 + 8},
      {"Y column outside", 3, 2, 1, {2, 3}, 2, 16},
      {"Y column 0", 3, 2, 1, {0}, 1, 16},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(SCATPL({.PTS = pts,
                      .NPTS = c.npts,
                      .NVAR = c.nvar,
                      .IXCOL = c.ixcol,
                      .IYCOL = c.iycol,
                      .NYSER = c.nyser},
                     {.NROWS = 32, .NCOLS = 104, .YLIM = {0, 1}, .XLIM = {0, 1}, .MARKCH = "abcde"},
                     out),
              c.ifault)
        << c.what;
    EXPECT_EQ(out.str(), "") << c.what;
  }

  struct Scaled {
    const char* what;
    std::vector<float> x, y;
    std::array<float, 2> ylim, xlim;
    int ifault;
  } scaled[] = {
      {"X not finite", {0, inf}, {0, 1}, {0, 1}, {0, 0}, 32},
      {"X limits not finite", {0, 1}, {0, 1}, {0, 1}, {0, inf}, 32},
      {"Y not a number", {0, 1}, {nan, 1}, {0, 0}, {0, 1}, 64},
      {"Y labels below 1e-20", {0, 1}, {0, 1}, {0, 1e-25f}, {0, 1}, 64},
  };
  for (const Scaled& c : scaled) {
    std::ostringstream out;
    const Matrix m({c.x, c.y});
    const std::vector<int> iycol = {2};
    EXPECT_EQ(SCATPL({.PTS = m.v, .NPTS = m.npts, .NVAR = 2, .IYCOL = iycol, .NYSER = 1},
                     {.NROWS = 32, .NCOLS = 104, .YLIM = c.ylim, .XLIM = c.xlim, .MARKCH = "abcde"},
                     out),
              c.ifault)
        << c.what;
    EXPECT_EQ(out.str(), "") << c.what;
  }
}

TEST(Scatpl, XLabelFailureAfterTheGrid) {
  // X labels would need more than 20 decimals: the grid and the axis line
  // are written, the tick and label lines are not.
  const Matrix m({{5e-26f}, {0.45f}});
  const Drawn d = draw(m, {2}, 6, 11, {0, 1}, {0, 1e-25f});
  EXPECT_EQ(d.ifault, 32);
  ASSERT_EQ(d.lines.size(), 7u);
  EXPECT_EQ(d.lines[3], std::string(11, ' ') + ":     a     ");
  EXPECT_EQ(d.lines[6], std::string(11, ' ') + ":" + std::string(11, '.'));
}

TEST(Scatpl, ShortSymbolListDrawsBlank) {
  // Series 2 has no symbol of its own: its point counts but shows nothing.
  const Drawn d = draw(Matrix({{5}, {0.45f}, {0.85f}}), {2, 3}, 6, 11, {0, 1}, {0, 10}, 1, "a");
  EXPECT_EQ(d.ifault, 0);
  EXPECT_EQ(d.lines[3][17], 'a');
  EXPECT_EQ(d.lines[1], std::string(11, ' ') + ":" + std::string(11, ' '));
}

}  // namespace
}  // namespace dorek
