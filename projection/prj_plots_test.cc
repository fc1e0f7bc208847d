#include "projection/prj_plots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "projection/prj_report.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

// A run of years first .. first + ny + nproj - 1 whose tables hold the
// same estimate and 80 % limits in every column.
struct Band {
  double estimate, lower, upper;
};
std::unique_ptr<ProjectionRun> banded_run(int first, int ny, int nproj, Band b, Band f) {
  auto run = std::make_unique<ProjectionRun>();
  ProjectionState& s = run->settings;
  s.NPROJ = nproj;
  s.BIOTITLE = "Test stock";
  s.PRJTITLE = "Test projection";
  s.RUNDATE = run_date_text({2024, 2, 5, 9, 3, 7});
  run->NY = ny;
  for (int j = 1; j <= ny + nproj; ++j) {
    run->ID(j) = first + j - 1;
    run->RBOUT(1, j) = b.estimate;
    run->RBOUT(4, j) = b.lower;
    run->RBOUT(5, j) = b.upper;
    if (j < ny + nproj) {
      run->RFOUT(1, j) = f.estimate;
      run->RFOUT(4, j) = f.lower;
      run->RFOUT(5, j) = f.upper;
    }
  }
  return run;
}

struct Pages {
  bool drawn = false;
  std::string text, console;
  std::vector<std::string> lines;
};

Pages plot(const ProjectionRun& run, const std::string& input = "") {
  Pages p;
  std::ostringstream out;
  StringConsole console(input);
  p.drawn = write_prj_plots(run, out, console);
  p.text = out.str();
  p.console = console.output();
  p.lines = testing::split_lines(p.text);
  return p;
}

// The grid rows of the plot that begins after line `from`: lines whose
// column 12 is the axis ":", up to the X axis; only the grid's own
// columns (13 on).
std::vector<std::string> grid(const std::vector<std::string>& lines, size_t from) {
  std::vector<std::string> rows;
  for (size_t i = from; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() > 12 && line[11] == ':' && line[12] == '.') break;  // the X axis
    if (line.size() > 12 && line[11] == ':') rows.push_back(line.substr(12));
  }
  return rows;
}

long count(const std::vector<std::string>& rows, char c) {
  long n = 0;
  for (const std::string& r : rows) n += std::count(r.begin(), r.end(), c);
  return n;
}

size_t line_index(const std::vector<std::string>& lines, const std::string& start,
                  size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].starts_with(start)) return i;
  return lines.size();
}

TEST(PrjPlots, XRange) {
  struct Case {
    int first, ny, nproj;
    float x0, x1;
  } cases[] = {
      {1987, 21, 10, 1980, 2021},  // last plotted year 2017: to the decade end, plus 1
      {1987, 24, 10, 1980, 2021},  // last year 2020 is a decade end: no pad
      {1990, 6, 0, 1990, 2001},    // last year 1995
      {1, 6, 3, 0, 10},            // years from 1: last year 9, to 9 + 1
      {41, 6, 4, 40, 51},          // last year 50: still 50 + 1
  };
  for (const Case& c : cases) {
    auto run = banded_run(c.first, c.ny, c.nproj, {1, 1, 1}, {1, 1, 1});
    const std::array<float, 2> x = prj_plot_x_range(*run);
    EXPECT_EQ(x[0], c.x0) << c.first << " " << c.ny << " " << c.nproj;
    EXPECT_EQ(x[1], c.x1) << c.first << " " << c.ny << " " << c.nproj;
  }
}

TEST(PrjPlots, AxisTops) {
  struct Case {
    float estimate, upper, top;
    bool omitted;
  } brel[] = {
      {1.3f, 2.9f, 3.0f, false},  // 1.3 + 2 > 2.9: 0.5 trunc(6.8)
      {1.3f, 3.5f, 1.5f, true},   // the estimate's top, 0.5 trunc(3.6)
      {1.0f, 3.0f, 1.5f, true},   // 1 + 2 is not above 3
      {1.0f, 2.0f, 2.5f, false},  // a multiple of 0.5 goes up one step
      {0, 0, 0.5f, false},
  };
  for (const Case& c : brel) {
    bool omitted = !c.omitted;
    EXPECT_EQ(brel_plot_top(c.estimate, c.upper, omitted), c.top) << c.estimate << " " << c.upper;
    EXPECT_EQ(omitted, c.omitted) << c.estimate << " " << c.upper;
  }
  EXPECT_EQ(frel_plot_top(2.0f), 3.0f);
  EXPECT_EQ(frel_plot_top(0.4f), 1.0f);
  EXPECT_EQ(frel_plot_top(1.99f), 2.0f);
}

// First data year 1987 (positions from 1980), data to 1991, the year after
// 1992, three projection years to 1995 and the reference line to 2000.
TEST(PrjPlots, PagesSymbolsAndNotes) {
  struct Case {
    const char* what;
    IntervalType ci;
    int ndrop, nproj;
    double b_upper;
    long b_points, f_points, references;
    bool omitted;
    std::vector<std::string> b_notes, f_notes;
  } cases[] = {
      {"BC, all years",
       IntervalType::kBiasCorrected,
       0,
       3,
       2.5,
       9,
       8,
       21,
       false,
       {"",
        "         NOTE: Estimates beginning in 1993 depend on the user projection data listed "
        "on page 1."},
       {"",
        "         NOTE: Estimates beginning in 1992 depend on the user projection data listed "
        "on page 1."}},
      {"PC, two years dropped, upper limits omitted",
       IntervalType::kPercentile,
       2,
       3,
       3.6,
       7,
       6,
       21,
       true,
       {"", "         NOTE: At least one upper confidence limit was omitted from the plot.", "",
        "         NOTE: The first 2 years are omitted per user request.", "",
        "         NOTE: Estimates beginning in 1993 depend on the user projection data listed "
        "on page 1."},
       {"", "         NOTE: The first 2 years are omitted per user request.", "",
        "         NOTE: Estimates beginning in 1992 depend on the user projection data listed "
        "on page 1."}},
      // No projection: the last plotted year is 1992; the F plot still
      // names the first year after the data.
      {"no projection",
       IntervalType::kBiasCorrected,
       0,
       0,
       2.5,
       6,
       5,
       21,
       false,
       {},
       {"",
        "         NOTE: Estimates beginning in 1992 depend on the user projection data listed "
        "on page 1."}},
  };
  for (const Case& c : cases) {
    auto run = banded_run(1987, 6, c.nproj, {1.5, 0.5, c.b_upper}, {0.5, 0.25, 0.75});
    run->settings.CITYPE = c.ci;
    run->settings.NDROP = c.ndrop;
    const Pages p = plot(*run);
    ASSERT_TRUE(p.drawn) << c.what;
    EXPECT_EQ(p.console, "") << c.what;
    const bool pc = c.ci == IntervalType::kPercentile;

    const size_t page6 = line_index(p.lines, "\fResults from DOREKP.EXE, version 5.01", 1);
    ASSERT_LT(page6, p.lines.size()) << c.what;
    EXPECT_EQ(p.lines[0], "\fResults from DOREKP.EXE, version 5.01" + std::string(58, ' ') +
                              "05 Feb 2024 at 09:03.07");
    EXPECT_EQ(p.lines[1], "Test stock" + std::string(103, ' ') + "Page 5");
    EXPECT_EQ(p.lines[page6 + 1], "Test stock" + std::string(103, ' ') + "Page 6");
    // Two empty lines, the title and the note from column 20, an empty line.
    auto title = [](const std::string& text) {
      return std::vector<std::string>{"", "", std::string(19, ' ') + text,
                                      std::string(19, ' ') + "(Dashed reference line is 1.0)", ""};
    };
    const std::vector<std::string> b_title =
        title(pc ? "Time Plot of B/Bmsy (#) with 80% Percentile Confidence Interval (^v)"
                 : "Time Plot of B/Bmsy (#) with Bias-Corrected (BC) 80% Confidence Interval (^v)");
    const std::vector<std::string> f_title =
        title(pc ? "Time Plot of F/Fmsy (#) with 80% Percentile Confidence Interval (^v)"
                 : "Time Plot of F/Fmsy (#) with 80% Bias-Corrected (BC) Confidence Interval (^v)");
    EXPECT_EQ(std::vector<std::string>(p.lines.begin() + 3, p.lines.begin() + 8), b_title)
        << c.what;
    EXPECT_EQ(std::vector<std::string>(p.lines.begin() + page6 + 3, p.lines.begin() + page6 + 8),
              f_title)
        << c.what;

    // One symbol a plotted year and series; the reference line from 1980
    // to 2000. Omitted upper limits lie above the axis.
    const std::vector<std::string> bgrid = grid(p.lines, 8);
    EXPECT_EQ(count(bgrid, '#'), c.b_points) << c.what;
    EXPECT_EQ(count(bgrid, '^'), c.b_points) << c.what;
    EXPECT_EQ(count(bgrid, 'v'), c.omitted ? 0 : c.b_points) << c.what;
    EXPECT_EQ(count(bgrid, '-'), c.references) << c.what;
    const std::vector<std::string> fgrid = grid(p.lines, page6 + 8);
    EXPECT_EQ(count(fgrid, '#'), c.f_points) << c.what;
    EXPECT_EQ(count(fgrid, '^'), c.f_points) << c.what;
    EXPECT_EQ(count(fgrid, 'v'), c.f_points) << c.what;
    EXPECT_EQ(count(fgrid, '-'), c.references) << c.what;

    // The notes follow the X-axis labels, two lines after the axis.
    auto notes = [&](size_t from, size_t to) {
      size_t axis = from;
      while (!(p.lines[axis].size() > 12 && p.lines[axis][11] == ':' && p.lines[axis][12] == '.'))
        ++axis;
      return std::vector<std::string>(p.lines.begin() + axis + 3, p.lines.begin() + to);
    };
    EXPECT_EQ(notes(8, page6), c.b_notes) << c.what;
    EXPECT_EQ(notes(page6 + 8, p.lines.size()), c.f_notes) << c.what;
  }
}

TEST(PrjPlots, FailedPlots) {
  const std::regex b_line(" IFAULT = [1-9][0-9]*\n");
  const std::regex f_line(" IFAULT = [1-9][0-9]*\\.  Hit <Enter> --->\n");
  // A B/Bmsy estimate and upper limit beyond single precision make an
  // axis that cannot be scaled: the page and its notes, then the run is
  // to stop without the F/Fmsy page.
  {
    auto run = banded_run(1987, 6, 3, {1.5, 0.5, 2.5}, {0.5, 0.25, 0.75});
    run->RBOUT(1, 4) = run->RBOUT(5, 4) = 1e39;
    const Pages p = plot(*run);
    EXPECT_FALSE(p.drawn);
    EXPECT_TRUE(std::regex_match(p.console, b_line)) << p.console;
    EXPECT_NE(p.text.find("Page 5"), std::string::npos);
    EXPECT_EQ(p.text.find("Page 6"), std::string::npos);
    EXPECT_TRUE(p.text.ends_with("depend on the user projection data listed on page 1.\n"));
  }
  // The same in the F/Fmsy plot: one line of input is awaited and the run
  // goes on; the end of input goes on as well.
  for (const char* input : {"go on\nnext\n", ""}) {
    auto run = banded_run(1987, 6, 3, {1.5, 0.5, 2.5}, {0.5, 0.25, 0.75});
    run->RFOUT(5, 2) = 1e39;
    std::ostringstream out;
    StringConsole console(input);
    EXPECT_TRUE(write_prj_plots(*run, out, console));
    EXPECT_TRUE(std::regex_match(console.output(), f_line)) << console.output();
    EXPECT_NE(out.str().find("Page 6"), std::string::npos);
    EXPECT_TRUE(
        out.str().ends_with("NOTE: Estimates beginning in 1992 depend on the user "
                            "projection data listed on page 1.\n"));
    std::string rest;
    EXPECT_EQ(console.read_line(rest), *input != '\0');
    if (*input != '\0') {
      EXPECT_EQ(rest, "next");
    }
  }
}

}  // namespace
}  // namespace dorek
