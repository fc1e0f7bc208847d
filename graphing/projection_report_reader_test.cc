#include "graphing/projection_report_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/report_fixtures.h"

namespace dorek {
namespace {

using namespace testing;

void read_prj_into(GraphState& g, const std::string& text) {
  std::istringstream in(text);
  readpfile(g, in);
}

GraphState read_prj(const std::vector<std::string>& lines) {
  GraphState g;
  read_prj_into(g, join_lines(lines));
  return g;
}

// The hand-made reports hold a trajectory of 1967 to 1973 (six data years
// and the year after them) and then the projected years. Row j (from 1) of
// the B/Bmsy table has the estimate 2 - j/8 with the limits 0.25 below and
// 0.5 above it, row j of the F/Fmsy table 0.25 + j/16 with the limits
// 0.125 below and above it.
void expect_fixture_values(const GraphState& g, int rows) {
  ASSERT_EQ(g.YEAR.size(), rows);
  ASSERT_EQ(g.RELF.size(), rows - 1);
  for (int j = 1; j <= rows; ++j) {
    const float b = 2.0f - 0.125f * j;
    EXPECT_EQ(g.YEAR(j), 1966.0f + j);
    EXPECT_EQ(g.RELB(j), b) << j;
    EXPECT_EQ(g.RELBC10(j), b - 0.25f) << j;
    EXPECT_EQ(g.RELBC90(j), b + 0.5f) << j;
  }
  for (int j = 1; j < rows; ++j) {
    const float f = 0.25f + 0.0625f * j;
    EXPECT_EQ(g.RELF(j), f) << j;
    EXPECT_EQ(g.RELFC10(j), f - 0.125f) << j;
    EXPECT_EQ(g.RELFC90(j), f + 0.125f) << j;
  }
}

TEST(Readpfile, ReportsWithAndWithoutProjectedYears) {
  struct Case {
    const char* file;
    const char* title;
    int projection_years, rows;
  };
  const Case kCases[] = {
      {"projection-three-years.prj", "Albacore projection at constant catch, three years", 3, 10},
      // "Note: No projections were specified.": one row a year of the
      // trajectory file.
      {"projection-none.prj", "Albacore projection at constant catch, no projection", 0, 7},
  };
  // Each report as written, and after a byte-order mark.
  for (const Case& c : kCases)
    for (const std::string lead : {"", "\xEF\xBB\xBF"}) {
      SCOPED_TRACE(c.file + std::string(lead.empty() ? "" : " after a byte-order mark"));
      GraphState g;
      g.STITLE(1) = "Series 1: kept";
      g.CPUE.allocate(4, 1);  // a fitting report's set
      g.RELB.allocate(5);
      read_prj_into(g, lead + read_file(testdata_path(c.file)));
      ASSERT_EQ(g.file_status, 0);
      EXPECT_EQ(g.run_title, c.title);
      EXPECT_EQ(g.NQ, -1);
      EXPECT_EQ(g.projection_years, c.projection_years);
      EXPECT_EQ(g.NYR, c.rows - 1);
      expect_fixture_values(g, c.rows);
      EXPECT_FALSE(g.CPUE.allocated());
      EXPECT_EQ(g.STITLE(1), "Series 1: kept");
    }
}

// Line numbers (from 0) of the parts of projection-three-years.prj.
struct Landmarks {
  size_t count, bheader, brows, fheader, frows;
};
Landmarks landmarks(const std::vector<std::string>& lines) {
  Landmarks m{};
  m.count = find_line(lines, "Number of years of projections:");
  m.bheader = find_line(lines, "Year      es");
  m.brows = m.bheader + 2;
  m.fheader = find_line(lines, "Year      es", m.bheader + 1);
  m.frows = m.fheader + 2;
  return m;
}

struct FailureCase {
  const char* what;
  void (*edit)(std::vector<std::string>& lines, const Landmarks& m);
  bool header_read;  // the title was taken and NQ set to -1
  bool arrays_allocated;
  // A report cut short, once its line of projected years is read: where
  // its read ended and what was expected there ("The report ends after
  // line N, " before it); none otherwise.
  const char* end = nullptr;
};

const FailureCase kFailures[] = {
    {"empty", [](std::vector<std::string>& l, const Landmarks&) { l.clear(); }, false, false},
    {"three lines", [](std::vector<std::string>& l, const Landmarks&) { l.resize(3); }, false,
     false},
    {"no projection count",
     [](std::vector<std::string>& l, const Landmarks& m) { l[m.count][0] = 'n'; }, true, false},
    // The count is the first value from column 40 on.
    {"count no integer",
     [](std::vector<std::string>& l, const Landmarks& m) { put_columns(l[m.count], 97, " 3.5"); },
     true, false},
    {"count missing",
     [](std::vector<std::string>& l, const Landmarks& m) { put_columns(l[m.count], 97, "    "); },
     true, false},
    {"count too large for an integer",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.count], 40, "99999999999");
     },
     true, false},
    // Projected years are bounded by the rows counted: 0 to NYR+1.
    {"negative count",
     [](std::vector<std::string>& l, const Landmarks& m) { put_columns(l[m.count], 97, "  -1"); },
     true, false},
    {"count above the rows",
     [](std::vector<std::string>& l, const Landmarks& m) { put_columns(l[m.count], 97, "  11"); },
     true, false},
    {"no table header",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.bheader); }, true, false,
     "before the table of B/Bmsy (its heading line \"Year      estimate\" expected)"},
    // The header followed by a blank line: no row at all.
    {"no B/Bmsy rows", [](std::vector<std::string>& l, const Landmarks& m) { l[m.brows] = ""; },
     true, false},
    // The B/Bmsy table runs into the end of the file without a blank line,
    // even with every row complete.
    {"table not ended",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.brows + 10); }, true, false,
     "in the table of B/Bmsy (a blank line after its rows expected)"},
    // More rows than 301 (NYR above 300) are refused before anything is
    // allocated.
    {"302 rows",
     [](std::vector<std::string>& l, const Landmarks& m) {
       l.insert(l.begin() + static_cast<long>(m.brows), 292, l[m.brows]);
     },
     true, false},
    // Second pass failures leave the arrays allocated.
    {"no F/Fmsy header",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.fheader); }, true, true,
     "before the table of F/Fmsy (its heading line \"Year      estimate\" expected)"},
    {"ends at the F/Fmsy header",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.fheader + 1); }, true, true,
     "in the heading of the table of F/Fmsy"},
    {"too few F/Fmsy rows",
     [](std::vector<std::string>& l, const Landmarks& m) { l.resize(m.frows + 8); }, true, true,
     "in the table of F/Fmsy (row 9 of 9 expected)"},
    {"B/Bmsy estimate no number",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.brows + 2], 10, "1.6x5E+00");
     },
     true, true},
    {"lower limit beyond a 4-byte real",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.brows], 47, "1.625E+45");
     },
     true, true},
    {"year no number",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.brows + 4], 1, "19?1");
     },
     true, true},
    {"F/Fmsy upper limit not a number",
     [](std::vector<std::string>& l, const Landmarks& m) {
       put_columns(l[m.frows + 3], 59, "        NaN");
     },
     true, true},
};

TEST(Readpfile, EveryFailureGivesStatusFourAndKeepsWhatWasRead) {
  const std::vector<std::string> good = fixture_lines("projection-three-years.prj");
  const Landmarks m = landmarks(good);
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = good;
    c.edit(lines, m);
    GraphState g;
    g.run_title = "previous";
    g.NQ = 3;
    g.NYR = 77;
    g.YEAR.allocate(78);  // a fitting report's set
    g.RELB.allocate(78);
    read_prj_into(g, join_lines(lines));
    EXPECT_EQ(g.file_status, 4);
    EXPECT_EQ(g.read_end, c.end == nullptr ? std::string()
                                           : "The report ends after line " +
                                                 std::to_string(lines.size()) + ", " + c.end + ".");
    EXPECT_EQ(g.run_title,
              c.header_read ? "Albacore projection at constant catch, three years" : "previous");
    EXPECT_EQ(g.NQ, c.header_read ? -1 : 3);
    EXPECT_EQ(g.RELBC10.allocated(), c.arrays_allocated);
    if (c.arrays_allocated) {
      EXPECT_EQ(g.NYR, 9);
      EXPECT_EQ(g.projection_years, 3);
      EXPECT_EQ(g.RELBC10.size(), 10);
    } else {
      EXPECT_EQ(g.NYR, 77);
      EXPECT_EQ(g.YEAR.size(), 78);  // the earlier arrays stay until a read allocates
    }
  }
}

TEST(Readpfile, FailureInTheFTableKeepsTheRowsReadSoFar) {
  std::vector<std::string> lines = fixture_lines("projection-three-years.prj");
  const Landmarks m = landmarks(lines);
  lines.resize(m.frows + 2);
  const GraphState g = read_prj(lines);
  EXPECT_EQ(g.file_status, 4);
  EXPECT_EQ(g.RELB(10), 0.75f);
  EXPECT_EQ(g.RELF(2), 0.375f);
}

// Lines the reader passes over or takes as they stand.
TEST(Readpfile, AnchorsRowsAndTheLinesBetweenThem) {
  const std::vector<std::string> good = fixture_lines("projection-three-years.prj");
  const Landmarks m = landmarks(good);
  {
    // The count is taken from column 40 on: text in columns 13 to 39 does
    // not matter, and only the first "Number of ye" line after line 4
    // counts (not a title line 3 that begins so, nor a later one).
    std::vector<std::string> lines = good;
    lines[2] = "Number of years of projections: 7 in the title";
    put_columns(lines[m.count], 13, "  anything 77, 88 here  ");
    lines.insert(
        lines.begin() + static_cast<long>(m.count) + 1,
        "Number of years of projections:                                                    5");
    const GraphState g = read_prj(lines);
    ASSERT_EQ(g.file_status, 0);
    EXPECT_EQ(g.projection_years, 3);
    EXPECT_EQ(g.run_title, "Number of years of projections: 7 in the title");
  }
  {
    // The line after each header is skipped whatever it holds; a row whose
    // text starts in column 13 or later ends the B/Bmsy table.
    std::vector<std::string> lines = good;
    lines[m.bheader + 1] = "1900     9.999E+00";
    lines[m.fheader + 1] = "1900     9.999E+00";
    lines[m.brows + 8] = std::string(12, ' ') + "x";
    const GraphState g = read_prj(lines);
    ASSERT_EQ(g.file_status, 0);
    EXPECT_EQ(g.NYR, 7);
    EXPECT_EQ(g.YEAR(1), 1967.0f);
    EXPECT_EQ(g.RELF(1), 0.3125f);
    // The F/Fmsy table has more rows than NYR: the first NYR are read.
    EXPECT_EQ(g.RELF(7), 0.6875f);
  }
  {
    // 301 rows are the most: NYR 300 with up to 301 projected years.
    std::vector<std::string> lines = good;
    lines.insert(lines.begin() + static_cast<long>(m.brows), 291, good[m.brows]);
    lines.insert(lines.begin() + static_cast<long>(m.frows) + 291, 291, good[m.frows]);
    put_columns(lines[m.count], 97, " 301");
    const GraphState g = read_prj(lines);
    ASSERT_EQ(g.file_status, 0);
    EXPECT_EQ(g.NYR, 300);
    EXPECT_EQ(g.projection_years, 301);
  }
}

}  // namespace
}  // namespace dorek
