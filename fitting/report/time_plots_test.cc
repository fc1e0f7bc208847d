#include "fitting/report/time_plots.h"
#include "testing/test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace dorek {
namespace {

using dorek::testing::split_lines;

constexpr int kGridRows = 32;
constexpr int kGridCols = 104;

// A fit state with the series and trajectories the plots read: NQ series
// of years first..last, observed index 0.6 + 0.004 j and estimated
// 0.625 + 0.004 j in data year j, F/Fmsy 0.85 and B/Bmsy 0.55 in every
// year unless a test changes them.
std::unique_ptr<FitState> fixture(int first, int last, int nq) {
  auto fs = std::make_unique<FitState>();
  fs->TITLE = "Test stock, base case";
  fs->NQ = nq;
  fs->NYR = last - first + 1;
  for (int j = 1; j <= fs->NYR + 1; ++j) fs->YEAR(j) = first + j - 1;
  for (int i = 1; i <= nq; ++i) {
    fs->QTITLE(i) = "Survey " + std::to_string(i);
    for (int j = 1; j <= fs->NYR; ++j) {
      fs->CPUE(i, j) = 0.6 + 0.004 * j;
      fs->CPUEHAT(i, j) = 0.625 + 0.004 * j;
    }
  }
  fs->BMSY = 1000;
  for (int j = 1; j <= fs->NYR; ++j) fs->FMORT(0, j) = 0.17;  // F/Fmsy 0.85 with Fmsy 0.2
  for (int j = 1; j <= fs->NYR + 1; ++j) fs->BIOMASS(j) = 550;
  fs->IPAGE = 4;
  return fs;
}
constexpr double kFmsy = 0.2;

// One drawn plot: the grid rows (top first) and the lines below them.
struct Plot {
  std::vector<std::string> grid;
  std::string axis, ticks, labels;
  // Characters of grid column c (1-based) from the bottom row (value 0) up.
  std::string column(int c) const {
    std::string s;
    for (int r = kGridRows - 1; r >= 0; --r) s += grid[r][11 + c];
    return s;
  }
};

// The plot that follows the title line at index title (no notes above the
// grid in these plots).
Plot plot_after(const std::vector<std::string>& lines, size_t title) {
  Plot p;
  EXPECT_GE(lines.size(), title + kGridRows + 4);
  for (int r = 0; r < kGridRows; ++r) p.grid.push_back(lines[title + 1 + r]);
  p.axis = lines[title + 1 + kGridRows];
  p.ticks = lines[title + 2 + kGridRows];
  p.labels = lines[title + 3 + kGridRows];
  return p;
}

// Column of a year on an axis of 104 columns from START by STEP.
int year_column(int year, float start, float step) {
  return static_cast<int>(std::trunc(1.5f + (static_cast<float>(year) - start) / (step / 10)));
}

// Expected characters of one column from the bottom: '.' for blank, else
// the mark at row value v.
std::string marks(std::initializer_list<std::pair<int, char>> at) {
  std::string s(kGridRows, ' ');
  for (const auto& [v, c] : at) s[v] = c;
  return s;
}

std::string page_line(const std::string& title, int page) {
  std::string line = "\f" + title;
  line.resize(113, ' ');
  std::string number = std::to_string(page);
  return line + "Page" + std::string(3 - number.size(), ' ') + number;
}

std::string cpue_title(int i, const std::string& title) {
  std::string t = title;
  t.resize(40, ' ');
  return std::string(16, ' ') + "Observed (O) and Estimated (*) CPUE for Data Series #" +
         (i < 10 ? " " : "") + std::to_string(i) + " -- " + t;
}

const std::string kRatioTitle =
    std::string(35, ' ') + "Time Plot of Estimated F/Fmsy and B/Bmsy (dashed line = 1.0)";

std::vector<size_t> indexes_of(const std::vector<std::string>& lines, const std::string& text) {
  std::vector<size_t> at;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] == text) at.push_back(k);
  }
  return at;
}

// Three series: series 1 and 2 share a page, series 3 and the ratio plot
// the next one.
TEST(TimePlots, PagingWithAnOddNumberOfSeries) {
  auto fs = fixture(1963, 2009, 3);
  std::ostringstream out;
  plot_cpue_fit(*fs, out);
  plot_ratio_series(*fs, 1, out, kFmsy);
  EXPECT_EQ(fs->IPAGE, 6);
  const std::vector<std::string> lines = split_lines(out.str());
  const size_t plot = 1 + kGridRows + 3;  // title line, grid, axis, ticks, labels

  size_t k = 0;
  ASSERT_EQ(lines.size(), 4 * plot + 2 + 3 + 2 + 3);  // four plots, their headings
  EXPECT_EQ(lines[k++], page_line(fs->TITLE, 5));
  EXPECT_EQ(lines[k++], "");
  EXPECT_EQ(lines[k], cpue_title(1, "Survey 1"));
  k += plot;
  for (int e = 0; e < 3; ++e) EXPECT_EQ(lines[k++], "");
  EXPECT_EQ(lines[k], cpue_title(2, "Survey 2"));
  k += plot;
  EXPECT_EQ(lines[k++], page_line(fs->TITLE, 6));
  EXPECT_EQ(lines[k++], "");
  EXPECT_EQ(lines[k], cpue_title(3, "Survey 3"));
  k += plot;
  for (int e = 0; e < 3; ++e) EXPECT_EQ(lines[k++], "");
  EXPECT_EQ(lines[k], kRatioTitle);
  k += plot;
  EXPECT_EQ(k, lines.size());
}

TEST(TimePlots, PagingWithAnEvenNumberOfSeries) {
  auto fs = fixture(1963, 2009, 2);
  fs->IPAGE = 99;
  fs->TITLE = std::string(120, 'T');  // cut to its 110 characters
  std::ostringstream out;
  plot_cpue_fit(*fs, out);
  plot_ratio_series(*fs, 1, out, kFmsy);
  EXPECT_EQ(fs->IPAGE, 101);
  const std::vector<std::string> lines = split_lines(out.str());
  const std::vector<size_t> ratio = indexes_of(lines, kRatioTitle);
  ASSERT_EQ(ratio.size(), 1u);
  EXPECT_EQ(lines[ratio[0] - 2], page_line(std::string(110, 'T'), 101));
  EXPECT_EQ(lines[ratio[0] - 1], "");
  EXPECT_EQ(lines[0], page_line(std::string(110, 'T'), 100));
  EXPECT_EQ(indexes_of(lines, cpue_title(2, "Survey 2")).size(), 1u);
}

TEST(TimePlots, RatioPlotSwitchedOff) {
  auto fs = fixture(1963, 2009, 2);
  std::ostringstream out;
  plot_ratio_series(*fs, 0, out, kFmsy);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(fs->IPAGE, 4);
}

// Data 1963 to 2009: the axis runs from 1960 to 2010 (the year after the
// data, already a decade end) in steps of 5, so year y is grid column
// 2 (y - 1960) + 1. The Y axis runs from 0 to 1.5 in steps of 0.25, a row
// per 0.05: F/Fmsy 0.85 is row 17, B/Bmsy 0.55 row 11, the line at 1.0
// row 20.
TEST(TimePlots, RatioSeriesByYear) {
  auto fs = fixture(1963, 2009, 1);
  const int j1970 = 1970 - 1963 + 1;
  const int j1980 = 1980 - 1963 + 1;
  const int j1990 = 1990 - 1963 + 1;
  fs->BIOMASS(j1970) = 1200;  // 1.2, the largest ratio: the axis top is 1.5
  fs->FMORT(0, j1980) = 0.2;  // F/Fmsy 1.0, on the dashed line
  fs->FMORT(0, j1990) = 0.2;  // both on the dashed line
  fs->BIOMASS(j1990) = 1000;
  fs->BIOMASS(fs->NYR + 1) = 600;  // 2010: B/Bmsy 0.6 only
  std::ostringstream out;
  plot_ratio_series(*fs, 1, out, kFmsy);
  const std::vector<std::string> lines = split_lines(out.str());
  const std::vector<size_t> title = indexes_of(lines, kRatioTitle);
  ASSERT_EQ(title.size(), 1u);
  const Plot p = plot_after(lines, title[0]);
  EXPECT_EQ(title[0] + 1 + kGridRows + 3, lines.size());  // no failure line

  EXPECT_EQ(p.grid[1].substr(0, 12), "     1.50 -:");
  EXPECT_EQ(p.grid[31].substr(0, 12), "     0.00 -:");
  std::string xlabels = "      ";
  for (int year = 1960; year <= 2010; year += 5) xlabels += "   " + std::to_string(year) + ".  ";
  EXPECT_EQ(p.labels, xlabels);

  for (int year = 1960; year <= 2010; ++year) {
    const int c = 2 * (year - 1960) + 1;
    std::string expected;
    if (year < 1963) {
      expected = marks({{20, '-'}});  // lead-in: only the line at 1.0
    } else if (year == 2010) {
      expected = marks({{12, 'B'}, {20, '-'}});  // no F for the year after the data
    } else if (year == 1970) {
      expected = marks({{17, 'F'}, {24, 'B'}, {20, '-'}});
    } else if (year == 1980) {
      expected = marks({{11, 'B'}, {20, '2'}});
    } else if (year == 1990) {
      expected = marks({{20, '3'}});
    } else {
      expected = marks({{17, 'F'}, {11, 'B'}, {20, '-'}});
    }
    EXPECT_EQ(p.column(c), expected) << year;
    EXPECT_EQ(p.column(c + 1), std::string(kGridRows, ' ')) << year;  // half years stay empty
  }
}

// Data 1963 to 1997: the axis runs from 1960 to 2000; 1998 carries only
// B/Bmsy, 1999 and 2000 (completing the decade) only the dashed line.
TEST(TimePlots, DecadeEndRows) {
  auto fs = fixture(1963, 1997, 2);
  std::ostringstream out;
  plot_ratio_series(*fs, 1, out, kFmsy);
  const std::vector<std::string> lines = split_lines(out.str());
  const std::vector<size_t> title = indexes_of(lines, kRatioTitle);
  ASSERT_EQ(title.size(), 1u);
  const Plot p = plot_after(lines, title[0]);
  // The axis from 1960 to 2000 is labelled every 4 years.
  std::string xlabels = "      ";
  for (int year = 1960; year <= 2000; year += 4) xlabels += "   " + std::to_string(year) + ".  ";
  EXPECT_EQ(p.labels, xlabels);
  // Largest ratio 0.85: axis 0 to 1.0 (labels to 1.2), a row per 0.04:
  // F/Fmsy row 21, B/Bmsy row 14, the line row 25.
  EXPECT_EQ(p.grid[1].substr(0, 12), "      1.2 -:");
  for (int year = 1960; year <= 2000; ++year) {
    std::string expected = marks({{21, 'F'}, {14, 'B'}, {25, '-'}});
    if (year < 1963 || year > 1998) expected = marks({{25, '-'}});
    if (year == 1998) expected = marks({{14, 'B'}, {25, '-'}});
    EXPECT_EQ(p.column(year_column(year, 1960, 4)), expected) << year;
  }
}

// One series with values from 0.604 to 0.788 (observed) and 0.629 to
// 0.813 (estimated): top 1.0, bottom 0.5 (every value is above it), labels
// 0.5 to 1.1 in steps of 0.1, a row per 0.02.
TEST(TimePlots, ObservedAndEstimatedIndex) {
  auto fs = fixture(1963, 2009, 1);
  const int j1975 = 1975 - 1963 + 1;
  fs->CPUE(1, j1975) = -1;  // missing observation
  std::ostringstream out;
  plot_cpue_fit(*fs, out);
  const std::vector<std::string> lines = split_lines(out.str());
  ASSERT_EQ(lines.size(), 2u + 1u + kGridRows + 3u);
  const Plot p = plot_after(lines, 2);
  EXPECT_EQ(p.grid[1].substr(0, 12), "      1.1 -:");
  EXPECT_EQ(p.grid[31].substr(0, 12), "      0.5 -:");

  for (int year = 1960; year <= 2010; ++year) {
    const int c = 2 * (year - 1960) + 1;
    const int j = year - 1963 + 1;
    std::string expected = marks({});
    if (year >= 1963 && year <= 2009) {
      // Row of value x: trunc(0.5 + (x - 0.5) / 0.02).
      const int vo = static_cast<int>(std::trunc(0.5 + (fs->CPUE(1, j) - 0.5) / 0.02));
      const int ve = static_cast<int>(std::trunc(0.5 + (fs->CPUEHAT(1, j) - 0.5) / 0.02));
      expected = year == 1975 ? marks({{ve, '*'}}) : marks({{vo, 'O'}, {ve, '*'}});
      if (year != 1975 && vo == ve) expected = marks({{vo, '2'}});
    }
    EXPECT_EQ(p.column(c), expected) << year;
  }
}

TEST(TimePlots, OnlyNinetyYearsAreDrawn) {
  // 1963 to 2082: the axis reaches 2090, but rows end at 1960 + 89 = 2049.
  auto fs = fixture(1963, 2082, 1);
  std::ostringstream out;
  plot_ratio_series(*fs, 1, out, kFmsy);
  const std::vector<std::string> lines = split_lines(out.str());
  const std::vector<size_t> title = indexes_of(lines, kRatioTitle);
  ASSERT_EQ(title.size(), 1u);
  const Plot p = plot_after(lines, title[0]);
  // 1950 to 2105 in steps of 15: 1.5 years a column.
  EXPECT_EQ(p.labels.substr(0, 16), "         1950.  ");
  const int last = year_column(2049, 1950, 15);
  EXPECT_EQ(p.column(last), marks({{21, 'F'}, {14, 'B'}, {25, '-'}}));
  for (int c = last + 1; c <= kGridCols; ++c) {
    EXPECT_EQ(p.column(c), std::string(kGridRows, ' ')) << c;
  }
}

// An estimate that overflows single precision leaves the plot without a
// finite axis: the failure line, and the next series is still drawn.
TEST(TimePlots, PlottingFailureIsReported) {
  auto fs = fixture(1963, 2009, 3);
  fs->CPUEHAT(2, 10) = 1e39;
  std::ostringstream out;
  plot_cpue_fit(*fs, out);
  const std::vector<std::string> lines = split_lines(out.str());
  const std::vector<size_t> t2 = indexes_of(lines, cpue_title(2, "Survey 2"));
  ASSERT_EQ(t2.size(), 1u);
  EXPECT_EQ(lines[t2[0] + 1], "Plotting failure in SCATPL -- code is     64");
  EXPECT_EQ(lines[t2[0] + 2], page_line(fs->TITLE, 6));
  EXPECT_EQ(lines[t2[0] + 4], cpue_title(3, "Survey 3"));
  EXPECT_EQ(lines.size(), t2[0] + 5 + kGridRows + 3);

  // B/Bmsy beyond single precision (Bmsy 0): the same line after the title.
  auto fr = fixture(1963, 2009, 1);
  fr->BMSY = 0;
  fr->BIOMASS(3) = 1e10;
  std::ostringstream rout;
  plot_ratio_series(*fr, 1, rout, kFmsy);
  const std::vector<std::string> rl = split_lines(rout.str());
  ASSERT_EQ(rl.size(), 5u);
  EXPECT_EQ(rl[3], kRatioTitle);
  EXPECT_EQ(rl[4], "Plotting failure in SCATPL -- code is     64");
}

// Missing values and years without F go to -1e6 times the largest value:
// with large index values that overflows single precision to -infinity,
// far beyond any integer row number, and still nothing is drawn there.
TEST(TimePlots, HiddenValuesOfLargeIndices) {
  auto fs = fixture(1963, 2009, 1);
  for (int j = 1; j <= fs->NYR; ++j) {
    fs->CPUE(1, j) = 6e33 + 5e31 * j;
    fs->CPUEHAT(1, j) = 6.2e33 + 5e31 * j;
  }
  fs->CPUE(1, 5) = -1;
  std::ostringstream out;
  plot_cpue_fit(*fs, out);
  const std::vector<std::string> lines = split_lines(out.str());
  // Labels 0.5 to 1.1 times 10**34, the note above the grid.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], " times 10** 34");
  std::vector<std::string> body(lines.begin() + 3, lines.end());
  const Plot p = plot_after(body, 0);
  int drawn = 0;
  for (int c = 1; c <= kGridCols; ++c) {
    for (char ch : p.column(c)) drawn += ch == 'O' ? 1 : ch == '*' ? 1 : ch == '2' ? 2 : 0;
  }
  EXPECT_EQ(drawn, 2 * 47 - 1);
  EXPECT_EQ(p.column(2 * (1967 - 1960) + 1).find('O'), std::string::npos);
}

}  // namespace
}  // namespace dorek
