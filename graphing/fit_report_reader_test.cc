#include "graphing/fit_report_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "testing/report_fixtures.h"

namespace dorek {
namespace {

using namespace testing;

GraphState read_fit(const std::string& text) {
  GraphState g;
  std::istringstream in(text);
  readafile(g, in);
  return g;
}

// Reads into an existing state, as the program reads one report after
// another.
void read_fit_into(GraphState& g, const std::string& text) {
  std::istringstream in(text);
  readafile(g, in);
}

constexpr float kMissing = kMissingValue;

struct TrajectoryPoint {
  int i;
  float year, relf, relb;  // relf is not read for i = NYR+1
};
struct SeriesCell {
  int j, i;
  float cpue, cpuehat;
};
struct FitFixture {
  const char* file;
  const char* title;
  int nyr, nq;
  const char* stitle[2];
  TrajectoryPoint points[3];
  SeriesCell cells[6];
};

// The fixtures are excerpts of real dorek7 runs of the inputs beside them;
// the expected values are copied from their lines.
const FitFixture kFitFixtures[] = {
    // A fit run: a CC series with a missing CPUE (1969) and an I1 index with
    // a missing value (1970).
    {"cc-index.fit",
     "Albacore 1967-1972, CPUE and an index",
     6,
     2,
     {"Series 1: Taiwanese longline CPUE", "Series 2: Acoustic index"},
     {{1, 1967, 1.629f, 2.000f}, {6, 1972, 5.287f, 1.350f}, {7, 1973, 0, 1.175f}},
     {{1, 1, 61.89f, 67.26f},
      {1, 3, kMissing, 57.80f},
      {1, 6, 38.27f, 43.41f},
      {2, 1, 4.490f, 4.725f},
      {2, 4, kMissing, 3.722f},
      {2, 6, 3.300f, 3.050f}}},
    // A bootstrap run: a CE series with a missing effort (1970) and a B0
    // series.
    {"ce-b0-bot.bot",
     "Albacore 1967-1972, effort and biomass, bootstrap",
     6,
     2,
     {"Series 1: Longline effort", "Series 2: Survey biomass"},
     {{1, 1967, 0.6208f, 2.000f}, {4, 1970, 1.215f, 1.535f}, {7, 1973, 0, 1.133f}},
     {{1, 1, 0.6189f, 0.7049f},
      {1, 4, kMissing, 0.5369f},
      {1, 6, 0.3827f, 0.4426f},
      {2, 1, 221.0f, 237.9f},
      {2, 4, 185.9f, 182.5f},
      {2, 6, 160.1f, 155.5f}}},
    // A fit to effort with a missing catch (1970): "*" in the trajectory's
    // yield column and in both the CPUE and yield columns of the CE table.
    {"ce-eft.fit",
     "Albacore 1967-1972, fit to effort, a catch missing",
     6,
     2,
     {"Series 1: Longline effort", "Series 2: Spawner index"},
     {{1, 1967, 1.774f, 2.000f}, {4, 1970, 3.475f, 1.648f}, {7, 1973, 0, 1.225f}},
     {{1, 1, 0.6189f, 0.6745f},
      {1, 4, kMissing, 0.5459f},
      {1, 5, 0.5690f, 0.5061f},
      {2, 1, 221.0f, 234.4f},
      {2, 4, 185.9f, 186.3f},
      {2, 6, 160.1f, 150.4f}}},
};

// Each fixture as written, and after a byte-order mark, which is no part
// of the title line.
TEST(Readafile, FixturesOfRealRunsGiveTheirState) {
  for (const FitFixture& f : kFitFixtures)
    for (const std::string lead : {"", "\xEF\xBB\xBF"}) {
      SCOPED_TRACE(f.file + std::string(lead.empty() ? "" : " after a byte-order mark"));
      GraphState g;
      g.projection_years = 5;  // left by an earlier projection report
      read_fit_into(g, lead + read_file(testdata_path(f.file)));
      ASSERT_EQ(g.file_status, 0);
      EXPECT_EQ(g.run_title, f.title);
      EXPECT_EQ(g.NYR, f.nyr);
      EXPECT_EQ(g.NQ, f.nq);
      EXPECT_EQ(g.projection_years, 0);
      EXPECT_EQ(g.YEAR.size(), f.nyr + 1);
      EXPECT_EQ(g.RELF.size(), f.nyr);
      EXPECT_EQ(g.PLOTOBS.size(), f.nyr);
      EXPECT_EQ(g.CPUE.rows(), f.nyr);
      EXPECT_EQ(g.CPUE.cols(), f.nq);
      EXPECT_FALSE(g.RELBC10.allocated());
      for (int j = 1; j <= f.nq; ++j) EXPECT_EQ(g.STITLE(j), f.stitle[j - 1]);
      for (const TrajectoryPoint& p : f.points) {
        EXPECT_EQ(g.YEAR(p.i), p.year) << p.i;
        EXPECT_EQ(g.RELB(p.i), p.relb) << p.i;
        if (p.i <= f.nyr) {
          EXPECT_EQ(g.RELF(p.i), p.relf) << p.i;
        }
      }
      for (const SeriesCell& c : f.cells) {
        EXPECT_EQ(g.CPUE(c.i, c.j), c.cpue) << c.j << "," << c.i;
        EXPECT_EQ(g.CPUEHAT(c.i, c.j), c.cpuehat) << c.j << "," << c.i;
      }
    }
}

// Line numbers (from 0) of the parts of cc-index.fit.
struct Landmarks {
  size_t sizes, trajectory, heading1, table1, heading2, table2;
};
Landmarks landmarks(const std::vector<std::string>& lines) {
  Landmarks m{};
  m.sizes = find_line(lines, "Number of years analyzed:");
  m.trajectory = find_line(lines, "Obs  or ID  ") + 2;
  m.heading1 = find_line(lines, "RESULTS FOR ");
  m.table1 = m.heading1 + 7;
  m.heading2 = find_line(lines, "RESULTS FOR ", m.heading1 + 1);
  m.table2 = m.heading2 + 7;
  return m;
}

struct FailureCase {
  const char* what;
  // Edits the lines of cc-index.fit.
  void (*edit)(std::vector<std::string>& lines, const Landmarks& m);
  bool arrays_allocated;  // the report's arrays were allocated before the failure
  // A report cut short, once its counts are read: where its read ended
  // and what was expected there ("The report ends after line N, " before
  // it); none for a file that is no report or holds a damaged field.
  const char* end = nullptr;
  // A count beyond what vistel draws: the refusal that names it.
  std::string (*refusal)(const Landmarks& m) = nullptr;
};

const FailureCase kFailures[] = {
    // An empty file.
    {"empty", [](std::vector<std::string>& l, const Landmarks&) { l.clear(); }, false},
    // Only the title line.
    {"title only", [](std::vector<std::string>& l, const Landmarks&) { l.resize(1); }, false},
    // No size line: a file that is no fitting report.
    {"no size line",
     [](std::vector<std::string>& l, const Landmarks& m) { l[m.sizes] = "Number of yrs"; }, false},
    // The series-count line is missing at the end of the file.
    {"ends after the year count",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.sizes + 1); }, false},
    // A year count that is no integer.
    {"year count no integer",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.sizes], 46, "    6.5 ");
     },
     false},
    // Year counts below 1 and above 300, series counts below 1 and above 10
    // are refused before anything is allocated.
    {"no years",
     [](std::vector<std::string>& l, const Landmarks& m) { put_columns(l[m.sizes], 46, "     0"); },
     false},
    {"negative years",
     [](std::vector<std::string>& l, const Landmarks& m) { put_columns(l[m.sizes], 46, "    -6"); },
     false},
    {"301 years",
     [](std::vector<std::string>& l, const Landmarks& m) { put_columns(l[m.sizes], 46, "   301"); },
     false, nullptr,
     [](const Landmarks& m) {
       return "the report holds 301 years (line " + std::to_string(m.sizes + 1) +
              "); vistel draws at most 300";
     }},
    {"a huge year count",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.sizes], 46, "99999999");
     },
     false, nullptr,
     [](const Landmarks& m) {
       return "the report holds 99999999 years (line " + std::to_string(m.sizes + 1) +
              "); vistel draws at most 300";
     }},
    {"no series",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.sizes + 1], 46, "     0");
     },
     false},
    {"negative series",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.sizes + 1], 46, "    -1");
     },
     false},
    {"eleven series",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.sizes + 1], 46, "    11");
     },
     false, nullptr,
     [](const Landmarks& m) {
       return "the report holds 11 data series (line " + std::to_string(m.sizes + 2) +
              "); vistel draws at most 10";
     }},
    // No trajectory header: the arrays are allocated but not filled.
    {"no trajectory header",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.trajectory - 2); }, true,
     "before the population trajectory table (its heading line \"Obs  or ID\" expected)"},
    // The file ends inside the trajectory, right after the last data year,
    // before the first series heading, inside a table and before the second
    // heading.
    {"ends in the trajectory",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.trajectory + 3); }, true,
     "in the population trajectory table (row 4 of 7 expected)"},
    {"ends after the last data year",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.trajectory + 6); }, true,
     "in the population trajectory table (row 7 of 7 expected)"},
    {"ends before the first heading",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.heading1); }, true,
     "before the results for data series 1 of 2 (a line \"RESULTS FOR DATA SERIES\" expected)"},
    {"ends at the table header",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.heading1 + 4); }, true,
     "in the heading of the results for data series 1"},
    {"ends inside a CC table",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.table1 + 5); }, true,
     "in the table of data series 1 (row 6 of 6 expected)"},
    {"ends before the second heading",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.heading2); }, true,
     "before the results for data series 2 of 2 (a line \"RESULTS FOR DATA SERIES\" expected)"},
    {"ends inside an index table",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.table2 + 5); }, true,
     "in the table of data series 2 (row 6 of 6 expected)"},
    // A damaged field: a year, an F/Fmsy and a series value that are no
    // numbers, and trajectory values beyond a 4-byte real or not finite.
    {"year no number",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.trajectory + 2], 7, "19x9");
     },
     true},
    {"F/Fmsy no number",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.trajectory], 88, "1.62x9E+0");
     },
     true},
    {"B/Bmsy beyond a 4-byte real",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.trajectory + 1], 101, "1.906E+99");
     },
     true},
    {"B/Bmsy after the last year infinite",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.trajectory + 6], 101, " Infinity");
     },
     true},
    {"F/Fmsy not a number",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.trajectory + 3], 88, "      NaN");
     },
     true},
    {"CPUE no number",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.table1 + 1], 16, "7.898#+01");
     },
     true},
    {"index estimate no number",
     [](std::vector<std::string>& l,
        const Landmarks& m) { put_columns(l[m.table2], 63, "4.725E+0x"); },
     true},
};

TEST(Readafile, EveryFailureGivesStatusFourAndKeepsWhatWasRead) {
  const std::vector<std::string> good = fixture_lines("cc-index.fit");
  const Landmarks m = landmarks(good);
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = good;
    c.edit(lines, m);
    GraphState g;
    g.NYR = 77;  // left by an earlier file
    g.NQ = -1;
    g.projection_years = 4;
    read_fit_into(g, join_lines(lines));
    EXPECT_EQ(g.file_status, 4);
    EXPECT_EQ(g.read_end, c.end == nullptr ? std::string()
                                           : "The report ends after line " +
                                                 std::to_string(lines.size()) + ", " + c.end + ".");
    EXPECT_EQ(g.read_refusal, c.refusal == nullptr ? std::string() : c.refusal(m));
    EXPECT_EQ(g.projection_years, 4);
    EXPECT_EQ(g.YEAR.allocated(), c.arrays_allocated);
    if (c.arrays_allocated) {
      EXPECT_EQ(g.NYR, 6);
      EXPECT_EQ(g.NQ, 2);
      EXPECT_EQ(g.CPUE.rows(), 6);
    } else {
      EXPECT_EQ(g.NYR, 77);
      EXPECT_EQ(g.NQ, -1);
    }
  }
}

TEST(Readafile, EmptyFileChangesNothing) {
  GraphState g;
  g.run_title = "previous";
  g.YEAR.allocate(3);
  g.RELB.allocate(3);
  read_fit_into(g, "");
  EXPECT_EQ(g.file_status, 4);
  EXPECT_EQ(g.run_title, "previous");
  EXPECT_EQ(g.YEAR.size(), 3);  // the previous file's arrays are neither released nor replaced
}

TEST(Readafile, FailureInsideTheSecondTableKeepsTheRowsReadSoFar) {
  std::vector<std::string> lines = fixture_lines("cc-index.fit");
  const Landmarks m = landmarks(lines);
  lines.resize(m.table2 + 2);
  const GraphState g = read_fit(join_lines(lines));
  EXPECT_EQ(g.file_status, 4);
  EXPECT_EQ(g.RELB(7), 1.175f);
  EXPECT_EQ(g.CPUE(6, 1), 38.27f);
  EXPECT_EQ(g.CPUE(2, 2), 4.370f);
  EXPECT_EQ(g.STITLE(2), "Series 2: Acoustic index");
}

// Column 40 of a catch-and-effort row is the first column of the estimated
// F (f7.4), written once F reaches 10; column 12 of a trajectory row is the
// first column of the total F (f9.3), written once it reaches 10000. Neither
// belongs to the field beside it.
TEST(Readafile, FieldsDoNotTakeTheDigitsOfTheirNeighbours) {
  std::vector<std::string> lines = fixture_lines("cc-index.fit");
  const Landmarks m = landmarks(lines);
  put_columns(lines[m.trajectory], 12, "12345.678");  // total F of 1967
  put_columns(lines[m.table1], 40, "12.3456");        // F of 1967 in the CC table
  put_columns(lines[m.table1 + 1], 40, "*******");    // an F too wide for f7.4
  const GraphState g = read_fit(join_lines(lines));
  ASSERT_EQ(g.file_status, 0);
  EXPECT_EQ(g.YEAR(1), 1967.0f);
  EXPECT_EQ(g.RELF(1), 1.629f);
  EXPECT_EQ(g.CPUEHAT(1, 1), 67.26f);
  EXPECT_EQ(g.CPUEHAT(2, 1), 63.07f);
}

struct RowCase {
  const char* what;
  int column;
  const char* text;  // written over the row from column on
  float cpue, cpuehat;
};

// Rows of a CC table in the CPUE layout (the 1967 row of cc-index.fit:
// observed 6.189E+01 in columns 14 to 24, estimate 6.726E+01 in 27 to 37).
const RowCase kCpueRows[] = {
    {"a * anywhere in columns 14 to 26 marks the CPUE missing", 26, "*", kMissing, 67.26f},
    {"a * in column 14 as well", 14, "*", kMissing, 67.26f},
    {"a * in column 55 (yield missing) alone has no effect", 55, "*", 61.89f, 67.26f},
    {"a * in column 27 has no effect", 27, "*", 61.89f, 67.26f},
    {"a * in columns 28 to 39 marks the estimate missing", 39, "*", 61.89f, kMissing},
    {"an estimate below 0 is missing", 27, " -6.726E+01", 61.89f, kMissing},
    {"an estimate of 0 stays", 27, "  0.000E+00", 61.89f, 0.0f},
    {"an observed CPUE of 0 stays", 14, "  0.000E+00", 0.0f, 67.26f},
    {"a negative observed CPUE is stored as read", 14, " -6.189E+01", -61.89f, 67.26f},
    {"an observed CPUE beyond a 4-byte real is missing", 14, "  6.189E+91", kMissing, 67.26f},
    {"an estimate that is no finite number is missing", 27, "        NaN", 61.89f, kMissing},
    {"blank fields read as 0", 14, "                           ", 0.0f, 0.0f},
};

// Rows of an index table (the 1967 row of series 2: observed 4.490E+00 in
// columns 49 to 59, estimate 4.725E+00 in 62 to 72).
const RowCase kIndexRows[] = {
    {"a * anywhere in columns 48 to 60 marks the value missing", 60, "*", kMissing, 4.725f},
    {"a * in column 47 has no effect", 47, "*", 4.490f, 4.725f},
    {"a * in column 61 has no effect", 61, "*", 4.490f, 4.725f},
    {"an observed 0 is not missing", 49, "0.000E+00", 0.0f, 4.725f},
    {"a negative estimate is stored unchanged", 61, " -4.725E+00", 4.490f, -4.725f},
    {"an observed value beyond a 4-byte real is missing", 49, "4.490E+40", kMissing, 4.725f},
    {"an estimate beyond a 4-byte real is missing", 62, "4.725E+40", 4.490f, kMissing},
    {"a number without a point takes 5 decimals", 49, "      44900", 0.449f, 4.725f},
};

TEST(Readafile, RowsOfTheCpueLayoutAndOfIndexTables) {
  const std::vector<std::string> good = fixture_lines("cc-index.fit");
  const Landmarks m = landmarks(good);
  for (const RowCase& c : kCpueRows) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = good;
    put_columns(lines[m.table1], c.column, c.text);
    const GraphState g = read_fit(join_lines(lines));
    ASSERT_EQ(g.file_status, 0);
    EXPECT_EQ(g.CPUE(1, 1), c.cpue);
    EXPECT_EQ(g.CPUEHAT(1, 1), c.cpuehat);
  }
  for (const RowCase& c : kIndexRows) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = good;
    put_columns(lines[m.table2], c.column, c.text);
    const GraphState g = read_fit(join_lines(lines));
    ASSERT_EQ(g.file_status, 0);
    EXPECT_EQ(g.CPUE(1, 2), c.cpue);
    EXPECT_EQ(g.CPUEHAT(1, 2), c.cpuehat);
  }
}

// A catch-and-effort table whose header word is not "CPUE" gives observed
// effort in columns 14 to 25, estimated effort in 26 to 38 and the catch in
// 48 to 60, from which both CPUE values are computed in 4-byte reals.
TEST(Readafile, EffortLayoutComputesCpueFromCatchAndEffort) {
  std::vector<std::string> lines = fixture_lines("cc-index.fit");
  const Landmarks m = landmarks(lines);
  put_columns(lines[m.table1 - 2], 21, "cpue");  // any other word, lower case included
  auto row = [](const char* effort, const char* effort_hat, const char* catch_obs) {
    std::string r = "  1    1967";
    put_columns(r, 14, effort);
    put_columns(r, 26, effort_hat);
    put_columns(r, 48, catch_obs);
    return r;
  };
  lines[m.table1] = row("  2.500E+01", "  3.000E+01", "  1.590E+01");
  lines[m.table1 + 1] = row("      *     ", "  4.000E+01", "  2.570E+01");  // effort missing
  lines[m.table1 + 2] = row("  0.000E+00", "  0.000E+00", "  2.850E+01");   // zero effort
  lines[m.table1 + 3] = row("        400", "        800", "        200");   // implied decimals
  const GraphState g = read_fit(join_lines(lines));
  ASSERT_EQ(g.file_status, 0);
  EXPECT_EQ(g.EFF(1, 1), 25.0f);
  EXPECT_EQ(g.EHAT(1, 1), 30.0f);
  EXPECT_EQ(g.CAT(1, 1), 15.9f);
  EXPECT_EQ(g.CPUE(1, 1), 15.9f / 25.0f);
  EXPECT_EQ(g.CPUEHAT(1, 1), 15.9f / 30.0f);
  EXPECT_EQ(g.EFF(2, 1), kMissing);
  EXPECT_EQ(g.CPUE(2, 1), kMissing);
  EXPECT_EQ(g.CPUEHAT(2, 1), 25.7f / 40.0f);
  EXPECT_EQ(g.CPUE(3, 1), kMissing);  // a quotient that is not finite is missing
  EXPECT_EQ(g.CPUEHAT(3, 1), kMissing);
  EXPECT_EQ(g.CPUE(4, 1), 0.002f / 0.004f);
  EXPECT_EQ(g.CPUEHAT(4, 1), 0.002f / 0.008f);
}

// Series headings: the number as two characters ("Series10" has no blank),
// the title without its leading blanks; titles of a longer earlier report
// stay beyond NQ.
TEST(Readafile, SeriesTitlesAndTheTitlesOfAnEarlierReport) {
  std::vector<std::string> lines = fixture_lines("cc-index.fit");
  const Landmarks m = landmarks(lines);
  put_columns(lines[m.heading2], 26, "10");
  put_columns(lines[m.heading2], 77,
              "      Acoustic   index, leading blanks     ");  // to column 119
  GraphState g;
  for (int j = 1; j <= 5; ++j) g.STITLE(j) = "old " + std::to_string(j);
  read_fit_into(g, join_lines(lines));
  ASSERT_EQ(g.file_status, 0);
  EXPECT_EQ(g.STITLE(1), "Series 1: Taiwanese longline CPUE");
  EXPECT_EQ(g.STITLE(2), "Series10: Acoustic   index, leading blanks");
  EXPECT_EQ(g.series_number_text, "10");
  EXPECT_EQ(g.STITLE(3), "old 3");
  EXPECT_EQ(g.STITLE(5), "old 5");
}

// A report read after another releases the first one's arrays and sizes
// the new ones by its own counts.
TEST(Readafile, ASecondReportReplacesTheArraysOfTheFirst) {
  GraphState g;
  g.RELBC10.allocate(4);  // a projection report's set
  g.RELB.allocate(4);
  read_fit_into(g, read_file(testdata_path("cc-index.fit")));
  ASSERT_EQ(g.file_status, 0);
  EXPECT_FALSE(g.RELBC10.allocated());
  std::vector<std::string> lines = fixture_lines("cc-index.fit");
  const Landmarks m = landmarks(lines);
  put_columns(lines[m.sizes + 1], 46, "     1");  // read only the first series
  read_fit_into(g, join_lines(lines));
  ASSERT_EQ(g.file_status, 0);
  EXPECT_EQ(g.NQ, 1);
  EXPECT_EQ(g.CPUE.cols(), 1);
}

}  // namespace
}  // namespace dorek
