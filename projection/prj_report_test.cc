/*
 * Tests the report's layout by building a run from a small .bio text through the real reading,
 * projection and statistics steps, then writing it with a fixed clock. The skeleton step collapses
 * each run of consecutive table rows into a "<n rows>" marker, so most tests compare whole pages
 * line by line without the numbers. Lines are built by hand with at, which places each text at its
 * column. Other tests check single fields of the control block, every row of every table column by
 * column, the asterisks for values too wide for their fields, and the date text.
 */
#include "projection/prj_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "projection/bio_file.h"
#include "projection/statistics_tables.h"
#include "projection/trial_projection.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

// A small .bio file: three logistic trials, data years 1987 to 1991 (NY = 6
// with 1992), the catch of 1991 (20) as reference yield.
const char kBio[] =
    "Albacore test stock\n"
    "   3  L\n"
    "1987\n"
    "1992   2.000E+01\n"
    "  1.00000000E+02  1.80000000E+02  1.70000000E+02  1.60000000E+02  1.50000000E+02  "
    "1.40000000E+02  1.30000000E+02\n"
    "  2.00000000E-01  1.00000000E-01  1.20000000E-01  1.40000000E-01  1.60000000E-01  "
    "1.80000000E-01\n"
    "  1.10000000E+02  1.90000000E+02  1.75000000E+02  1.65000000E+02  1.52000000E+02  "
    "1.45000000E+02  1.35000000E+02\n"
    "  1.90000000E-01  1.10000000E-01  1.30000000E-01  1.40000000E-01  1.50000000E-01  "
    "1.70000000E-01\n"
    "  9.00000000E+01  1.70000000E+02  1.60000000E+02  1.58000000E+02  1.45000000E+02  "
    "1.36000000E+02  1.22000000E+02\n"
    "  2.10000000E-01  9.00000000E-02  1.10000000E-01  1.50000000E-01  1.70000000E-01  "
    "1.90000000E-01\n";

// A fixed time, so that RUNDATE and every page header can be checked exactly.
const LocalDateTime kDate{2024, 2, 5, 9, 3, 7};

// The run of the fixture through its tables, with the projection years
// of `years` and the settings the report shows.
std::unique_ptr<ProjectionRun> fixture_run(
    std::initializer_list<std::pair<double, const char*>> years) {
  auto run = std::make_unique<ProjectionRun>();
  ProjectionState& s = run->settings;
  s.CTLSHORT = "run.ctl";
  s.BIOSHORT = "trial.bio";
  s.PRJSHORT = "run.prj";
  s.PRJTITLE = "Test projection";
  // Each pair adds one projection year, numbered from 1 as NPROJ grows. USE_YREL is set from the
  // types before the bio file is read and the trials are projected.
  for (const auto& [value, type] : years) set_projection_year(s, ++s.NPROJ, value, type);
  for (int k = 1; k <= s.NPROJ; ++k) s.USE_YREL = s.USE_YREL || s.ptype(k) == ProjType::kYrel;
  std::istringstream bio(kBio);
  // The console output of the steps that build the tables is not checked; only the report's own
  // console output is checked, in report_lines.
  StringConsole console;
  read_bio_stream(bio, *run, console);
  project_trials(*run, console);
  build_statistics_tables(*run, console);
  return run;
}

// Also checks that writing the report puts nothing on the console and that the text ends in a
// newline, so the last line is whole.
std::vector<std::string> report_lines(ProjectionRun& run) {
  std::ostringstream out;
  StringConsole console;
  write_prj_report(run, kDate, out, console);
  EXPECT_EQ(console.output(), "");
  EXPECT_TRUE(out.str().ends_with("\n"));
  return testing::split_lines(out.str());
}

// A line laid out by hand: each text from its column (counted from 1).
std::string at(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string line;
  for (const auto& [column, text] : fields) {
    // A column below 1 counts as column 1.
    const size_t start = static_cast<size_t>(std::max(column, 1) - 1);
    if (line.size() < start) line.append(start - line.size(), ' ');
    // Each text is placed at its column, padding with blanks as needed. A later field at a smaller
    // column cuts off everything after its start, so fields must be given from left to right.
    line = line.substr(0, start) + text;
  }
  return line;
}

bool is_row(const std::string& line) {
  // A row is exactly 119 characters with a digit in column 4, the last digit of the year. The
  // 119-hyphen rule has the same length but is excluded because of its "-".
  return line.size() == 119 && std::isdigit(static_cast<unsigned char>(line[3]));
}

// The report with every run of table rows shown as "<n rows>".
std::string rows_mark(int rows) {
  std::string mark = "<";
  mark += std::to_string(rows);
  mark += " rows>";
  return mark;
}

std::vector<std::string> skeleton(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  int rows = 0;
  for (const std::string& line : lines) {
    if (is_row(line)) {
      ++rows;
      continue;
    }
    // A non-row line closes the current run of rows. The check after the loop flushes a run that
    // ends the text.
    if (rows > 0) out.push_back(rows_mark(rows));
    rows = 0;
    out.push_back(line);
  }
  if (rows > 0) out.push_back(rows_mark(rows));
  return out;
}

// Pages after the first begin with a form feed, which counts as column 1.
std::vector<std::string> page_header(int page) {
  const std::string date = "05 Feb 2024 at 09:03.07";
  // The form feed moves the version one column to the right, while t97 is an absolute tab, so the
  // date stays in column 97 on every page.
  return {page == 1
              ? at({{1, "Results from DOREKP.EXE, version"}, {34, "5.01"}, {97, date}})
              : at({{1, "\f"}, {2, "Results from DOREKP.EXE, version"}, {35, "5.01"}, {97, date}}),
          at({{1, "Albacore test stock"}, {114, "Page " + std::to_string(page)}}),
          fixed_length("Test projection", 110)};
}

// The fourth, empty line comes from the final "/" of the header's format.
const std::vector<std::string> kTableHeader = {at({{103, "Inter-"}}),
                                               at({{14, "Point"},
                                                   {23, "Estimated"},
                                                   {36, "Relative"},
                                                   {47, "Approx 80%"},
                                                   {60, "Approx 80%"},
                                                   {73, "Approx 50%"},
                                                   {86, "Approx 50%"},
                                                   {101, "quartile"},
                                                   {112, "Relative"}}),
                                               at({{1, "Year"},
                                                   {11, "estimate"},
                                                   {28, "bias"},
                                                   {40, "bias"},
                                                   {49, "lower CL"},
                                                   {62, "upper CL"},
                                                   {75, "lower CL"},
                                                   {88, "upper CL"},
                                                   {104, "range"},
                                                   {112, "IQ range"}}),
                                               ""};

const std::vector<std::string> kNotes = {
    "", "NOTE: Confidence intervals are approximate.",
    "At least 500 to 1000 trials are recommended when estimating confidence intervals."};

// Line by line, so that a failure names the first line that differs.
void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(got.size(), want.size());
}

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

TEST(PrjReport, PagesInOrder) {
  // One projection year of each of the five types, so that each of them gets its own description
  // line.
  auto run = fixture_run({{50, "YABS"}, {0.5, "MSY"}, {1.25, "YREL"}, {0.8, "FREL"}, {1, "FMSY"}});
  const std::string rule(119, '-');
  std::vector<std::string> want = page_header(1);
  append(want, {"", "", "USER CONTROL INFORMATION (FROM INPUT FILE)", std::string(101, '-'),
                at({{1, "Control (CTL) file read:"}, {94, "run.ctl"}}),
                at({{1, "Biomass (BIO) file read:"}, {92, "trial.bio"}}),
                at({{1, "Output file (this file):"}, {94, "run.prj"}}),
                at({{1, "Production-model type:"}, {93, "Logistic"}}),
                at({{1, "Number of years of projections:"}, {100, "5"}}),
                at({{1, "Type of confidence intervals:"},
                    {32, "Bias-corrected percentile"},
                    {78, "CV of MSY:"},
                    {95, "0.0000"}}),
                at({{1, "Confidence interval smoothing:"}, {98, "OFF"}}), "",
                at({{1, "Year"}, {15, "Input data"}, {35, "User data type"}}),
                at({{1, "----"}, {15, "-----------"}, {35, "--------------"}}),
                // The year of each projection year, the value in es10.3 (15-24),
                // what it stands for from column 36; YREL and FREL name the last
                // data year.
                at({{1, "1992"}, {16, "5.000E+01"}, {36, "Yield"}}),
                at({{1, "1993"}, {16, "5.000E-01"}, {36, "Yield/MSY"}}),
                at({{1, "1994"}, {16, "1.250E+00"}, {36, "Y/Y(1991)"}}),
                at({{1, "1995"}, {16, "8.000E-01"}, {36, "F/F(1991)"}}),
                at({{1, "1996"}, {16, "1.000E+00"}, {36, "F/Fmsy"}}), "", "",
                "TRAJECTORY OF RELATIVE BIOMASS B/Bmsy (BOOTSTRAPPED)", rule});
  append(want, kTableHeader);
  // The F/Fmsy table below has 10 rows, one fewer.
  want.push_back("<11 rows>");  // 1987 to 1997
  append(want, kNotes);
  append(want, page_header(2));
  append(want, {"", "TRAJECTORY OF RELATIVE FISHING MORTALITY RATE F/Fmsy (BOOTSTRAPPED)", rule});
  append(want, kTableHeader);
  // One yields row per projection year, directly after the rule with no column header.
  append(want, {"<10 rows>", "", "", "TABLE OF PROJECTED YIELDS", rule, "<5 rows>"});
  append(want, kNotes);
  append(want, page_header(3));
  append(want, {"", "TRAJECTORY OF ABSOLUTE BIOMASS (BOOTSTRAPPED)", rule});
  append(want, kTableHeader);
  want.push_back("<11 rows>");
  append(want, kNotes);
  append(want, page_header(4));
  append(want, {"", "TRAJECTORY OF ABSOLUTE FISHING MORTALITY RATE (BOOTSTRAPPED)", rule});
  append(want, kTableHeader);
  want.push_back("<10 rows>");
  append(want, kNotes);

  expect_lines(skeleton(report_lines(*run)), want);
  // Writing the report leaves the date text in RUNDATE, where the plot pages read it.
  EXPECT_EQ(run->settings.RUNDATE, "05 Feb 2024 at 09:03.07");
}

TEST(PrjReport, NoProjectionYears) {
  auto run = fixture_run({});
  const std::vector<std::string> s = skeleton(report_lines(*run));
  auto find = [&](const std::string& line) {
    auto it = std::find(s.begin(), s.end(), line);
    return it == s.end() ? -1 : static_cast<int>(it - s.begin());
  };
  EXPECT_EQ(s[11], at({{1, "Number of years of projections:"}, {100, "0"}}));
  EXPECT_EQ(s[12], at({{1, "Type of confidence intervals:"},
                       {32, "Bias-corrected percentile"},
                       {78, "CV of MSY:"},
                       {95, "0.0000"}}));
  // The empty line comes from the leading "/" of the note's format. The two after the note come
  // from the two newlines written before the first table.
  EXPECT_EQ(s[14], "");
  EXPECT_EQ(s[15], "Note: No projections were specified.");
  EXPECT_EQ(s[16], "");
  EXPECT_EQ(s[17], "");
  EXPECT_EQ(s[18], "TRAJECTORY OF RELATIVE BIOMASS B/Bmsy (BOOTSTRAPPED)");
  // B tables to the year after the last data year, F tables one fewer.
  const int f = find("TRAJECTORY OF RELATIVE FISHING MORTALITY RATE F/Fmsy (BOOTSTRAPPED)");
  ASSERT_GT(f, 0);
  // Eight lines back from the F/Fmsy title: the empty line, three header lines and three note
  // lines, then the B/Bmsy rows, 1987 to 1992.
  EXPECT_EQ(s[f - 8], "<6 rows>");
  // One line for the rule and four for the column header, then the F/Fmsy rows, 1987 to 1991.
  EXPECT_EQ(s[f + 6], "<5 rows>");
  EXPECT_EQ(s[f + 7], "");
  EXPECT_EQ(s[f + 8], "Note: no yield(s) were estimated in the projection.");
  EXPECT_EQ(s[f + 9], "");
  // The two empty lines around it come from the "/" at each end of its format, and the closing
  // notes bring their own leading empty line.
  EXPECT_EQ(s[f + 10], kNotes[0]);
  EXPECT_EQ(s[f + 11], kNotes[1]);
  EXPECT_EQ(find("TABLE OF PROJECTED YIELDS"), -1);
  // Relative and absolute B each have 6 rows, and both F tables have 5.
  EXPECT_EQ(std::count(s.begin(), s.end(), "<6 rows>"), 2);
  EXPECT_EQ(std::count(s.begin(), s.end(), "<5 rows>"), 2);
}

TEST(PrjReport, ControlBlockFields) {
  const std::string long_name(64, 'c');
  struct Case {
    const char* what;
    ProjShape shape;
    IntervalType ci;
    bool smooth;
    double cv;
    std::string ctlshort;
    std::string model_line, interval_line, smooth_line, ctl_line;
  } cases[] = {
      {"Fox, plain percentiles, smoothing", ProjShape::kFox, IntervalType::kPercentile, true, 0.25,
       "a.ctl", at({{1, "Production-model type:"}, {98, "Fox"}}),
       at({{1, "Type of confidence intervals:"},
           {33, "Percentile (uncorrected)"},
           {78, "CV of MSY:"},
           {95, "0.2500"}}),
       at({{1, "Confidence interval smoothing:"}, {99, "ON"}}),
       at({{1, "Control (CTL) file read:"}, {96, "a.ctl"}})},
      // A short name of 64 characters fills columns 37 to 100.
      {"generalized, a name of 64 characters", ProjShape::kGeneralized,
       IntervalType::kBiasCorrected, false, 1, long_name,
       at({{1, "Production-model type:"}, {90, "Generalized"}}),
       at({{1, "Type of confidence intervals:"},
           {32, "Bias-corrected percentile"},
           {78, "CV of MSY:"},
           {95, "1.0000"}}),
       at({{1, "Confidence interval smoothing:"}, {98, "OFF"}}),
       at({{1, "Control (CTL) file read:"}, {37, long_name}})},
  };
  for (const Case& c : cases) {
    // The settings are changed after the tables are built; the report reads them only when it is
    // written, so the new values show.
    auto run = fixture_run({});
    ProjectionState& s = run->settings;
    s.SHAPE = c.shape;
    s.CITYPE = c.ci;
    s.DO_SMOOTH = c.smooth;
    s.CVMSY = c.cv;
    s.CTLSHORT = c.ctlshort;
    const std::vector<std::string> lines = report_lines(*run);
    // The raw lines are indexed here; before the first table they are the same as the skeleton's
    // lines.
    EXPECT_EQ(lines[7], c.ctl_line) << c.what;
    EXPECT_EQ(lines[10], c.model_line) << c.what;
    EXPECT_EQ(lines[12], c.interval_line) << c.what;
    EXPECT_EQ(lines[13], c.smooth_line) << c.what;
  }
}

// Every row of the four trajectory tables, column by column against the
// run's tables: the year (1-4), seven es11.3 fields right-aligned in their
// columns, the relative bias (f8.2, 35-42) with "%" in 43, the relative
// interquartile range (f7.3, 113-119), blanks between them.
TEST(PrjReport, TableRowsColumnByColumn) {
  // Three projection years, so the B tables have 9 rows, the F tables 8 and the yields table 3.
  auto run = fixture_run({{50, "YABS"}, {1, "FMSY"}, {1, "FMSY"}});
  const std::vector<std::string> lines = report_lines(*run);
  struct Field {
    int first, last, row;
  };
  // Each field's columns and the table row it shows. Rows 3 and 9 use fixed-point formats and are
  // checked on their own below.
  const Field es_fields[] = {{8, 18, 1},  {21, 31, 2}, {46, 56, 4}, {59, 69, 5},
                             {72, 82, 6}, {85, 95, 7}, {98, 108, 8}};
  const std::pair<int, int> blanks[] = {{5, 7},   {19, 20}, {32, 34}, {44, 45},  {57, 58},
                                        {70, 71}, {83, 84}, {96, 97}, {109, 112}};
  auto field = [](const std::string& line, int first, int last) {
    return line.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
  };
  auto check_rows = [&](const std::string& title, const auto& table, int ncols, auto year_of) {
    auto it = std::find(lines.begin(), lines.end(), title);
    ASSERT_NE(it, lines.end()) << title;
    // A trajectory title is followed by the rule and four header lines before its rows, while the
    // yields title has only the rule.
    const size_t first =
        static_cast<size_t>(it - lines.begin()) + (title.starts_with("TABLE") ? 2 : 6);
    for (int j = 1; j <= ncols; ++j) {
      const std::string& line = lines[first + static_cast<size_t>(j - 1)];
      const std::string what = title + " column " + std::to_string(j);
      ASSERT_EQ(line.size(), 119u) << what;
      EXPECT_EQ(field(line, 1, 4), std::to_string(year_of(j))) << what;
      for (const auto& [a, b] : blanks)
        EXPECT_EQ(field(line, a, b), std::string(b - a + 1, ' ')) << what;
      for (const Field& f : es_fields) {
        const std::string text = field(line, f.first, f.last);
        // The last character of each es11.3 field is an exponent digit, which shows that the value
        // is right-aligned and fills its columns.
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text.back()))) << what << " " << text;
        const double want = table(f.row, j);
        // es11.3 keeps four significant digits, so rounding moves the value by at most about 5e-4
        // of its size.
        EXPECT_NEAR(std::stod(text), want, 5e-4 * std::fabs(want)) << what << " row " << f.row;
      }
      EXPECT_NEAR(std::stod(field(line, 35, 42)), table(3, j), 0.005) << what;
      EXPECT_EQ(line[42], '%') << what;
      EXPECT_NEAR(std::stod(field(line, 113, 119)), table(9, j), 0.0005) << what;
    }
    // The line after the last expected row must not be a row, so the table has exactly ncols rows.
    const std::string& after = lines[first + static_cast<size_t>(ncols)];
    EXPECT_FALSE(is_row(after)) << title;
  };
  const int nb = run->NY + run->settings.NPROJ;
  auto year = [&](int j) { return run->ID(j); };
  check_rows("TRAJECTORY OF RELATIVE BIOMASS B/Bmsy (BOOTSTRAPPED)", run->RBOUT, nb, year);
  check_rows("TRAJECTORY OF RELATIVE FISHING MORTALITY RATE F/Fmsy (BOOTSTRAPPED)", run->RFOUT,
             nb - 1, year);
  check_rows("TRAJECTORY OF ABSOLUTE BIOMASS (BOOTSTRAPPED)", run->BOUT, nb, year);
  check_rows("TRAJECTORY OF ABSOLUTE FISHING MORTALITY RATE (BOOTSTRAPPED)", run->FOUT, nb - 1,
             year);
  check_rows("TABLE OF PROJECTED YIELDS", run->YOUT, run->settings.NPROJ,
             [&](int k) { return run->ID(run->NY + k - 1); });
}

TEST(PrjReport, TooWideValuesAreAsterisks) {
  auto run = fixture_run({});
  run->RBOUT(3, 1) = 123456.0;  // f8.2 needs nine characters
  run->RBOUT(9, 1) = -1234.5;   // f7.3 needs nine
  const std::vector<std::string> lines = report_lines(*run);
  auto it = std::find(lines.begin(), lines.end(), kTableHeader[2]);
  ASSERT_NE(it, lines.end());
  // The B/Bmsy table comes first, so two lines after its third header line (after the empty fourth
  // line) comes its first row.
  const std::string& row = *(it + 2);
  // Columns 35 to 43 hold nine asterisks from f8.2's field, then the literal "%", which is written
  // unchanged.
  EXPECT_EQ(row.substr(34, 9), "********%");
  EXPECT_EQ(row.substr(112), "*******");
}

TEST(PrjReport, RunDate) {
  // Every numeric field except the year is padded with zeros to two digits.
  EXPECT_EQ(run_date_text({2026, 12, 31, 23, 59, 58}), "31 Dec 2026 at 23:59.58");
  EXPECT_EQ(run_date_text({1999, 1, 1, 0, 0, 0}), "01 Jan 1999 at 00:00.00");
}

}  // namespace
}  // namespace dorek
