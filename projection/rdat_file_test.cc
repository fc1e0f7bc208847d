#include "projection/rdat_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/fit_input.h"
#include "testing/outside_programs.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Data years 1990 to 1993 (NY = 5 with 1994) and the projection years
// given. Table values show where they came from: statistic r of column j
// of table t is 100 t + j + r / 10, the yield statistic r of projection
// year k 1000 + 10 k + r, trial 1's yield 500 + k.
std::unique_ptr<ProjectionRun> labelled_run(
    std::initializer_list<std::pair<double, const char*>> years, bool yldest) {
  auto run = std::make_unique<ProjectionRun>();
  ProjectionState& s = run->settings;
  for (const auto& [value, type] : years) set_projection_year(s, ++s.NPROJ, value, type);
  s.YLDEST = yldest;
  s.BIOTITLE = "Stock \"A\" \\ 1, bootstrap";
  s.CITYPE = IntervalType::kPercentile;
  s.DO_SMOOTH = true;
  s.CVMSY = 0.15;
  s.ISEED = 4711;
  s.BIOFILE = "C:\\runs\\a.bio";
  s.PRJFILE = "runs/p q.prj";
  s.CTLFILE = "runs/p q.ctl";
  run->NY = 5;
  const int n = run->NY + s.NPROJ;
  StatTable* tables[] = {&run->RBOUT, &run->RFOUT, &run->BOUT, &run->FOUT};
  for (int t = 0; t < 4; ++t)
    for (int j = 1; j <= n; ++j) {
      run->ID(j) = 1989 + j;
      for (int r = 1; r <= 9; ++r) (*tables[t])(r, j) = 100 * (t + 1) + j + r / 10.0;
    }
  for (int k = 1; k <= s.NPROJ; ++k) {
    run->YIELD(1, k) = 500 + k;
    for (int r = 1; r <= 9; ++r) run->YOUT(r, k) = 1000 + 10 * k + r;
  }
  return run;
}

// R reads the file with dget and writes back: the object names, the info
// items one a line, the column names, the row count and every column (NA,
// NaN, Inf or nine significant digits; texts as they stand).
const char kScript[] = R"(
args <- commandArgs(TRUE)
x <- dget(readLines(args[1])[1])
out <- file(args[2], "w")
cat(paste(names(x), collapse = ","), "\n", file = out, sep = "")
for (n in names(x$info)) cat(n, "=", as.character(x$info[[n]]), "\n", file = out, sep = "")
d <- x$t.series
cat(class(d), "\n", paste(names(d), collapse = ","), "\n", nrow(d), "\n", file = out, sep = "")
fmt <- function(v) {
  if (is.character(v)) return(ifelse(is.na(v), "NA", v))
  ifelse(is.na(v) & !is.nan(v), "NA", sprintf("%.9g", v))
}
for (n in names(d)) cat(n, ":", paste(fmt(d[[n]]), collapse = " "), "\n", file = out, sep = "")
close(out)
)";

struct ReadBack {
  std::vector<std::string> lines;
  std::map<std::string, std::vector<std::string>> columns;
};

ReadBack read_with_r(const ProjectionRun& run, const testing::ScopedTempDir& dir) {
  const std::string name = dir.file("p q.rdat");
  std::ostringstream text;
  StringConsole console;
  KelvoState st(text, console);
  st.clock = [] { return LocalDateTime{2024, 2, 5, 9, 3, 7}; };
  write_rdat_file(run, st);
  EXPECT_EQ(console.output(), "");
  testing::write_file(name, text.str());
  bool ok = false;
  ReadBack r;
  r.lines = testing::split_lines(testing::run_rscript(kScript, name + "\n", ok));
  EXPECT_TRUE(ok) << text.str();
  for (const std::string& line : r.lines) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.find('=') != std::string::npos) continue;
    std::istringstream values(line.substr(colon + 1));
    auto& column = r.columns[line.substr(0, colon)];
    for (std::string v; values >> v;) column.push_back(v);
  }
  return r;
}

// A value as R read it against the one written (es15.7: eight digits).
void expect_value(const std::string& got, double want, const std::string& what) {
  if (std::isnan(want)) {
    EXPECT_EQ(got, "NaN") << what;
  } else if (std::isinf(want)) {
    EXPECT_EQ(got, want > 0 ? "Inf" : "-Inf") << what;
  } else {
    EXPECT_NEAR(std::stod(got), want, 1e-7 * std::fabs(want)) << what << " " << got;
  }
}

const std::vector<std::string> kColumnNames = {
    "year",      "brel", "brel.lc80", "brel.uc80", "Frel",       "Frel.lc80",
    "Frel.uc80", "b",    "b.lc80",    "b.uc80",    "F",          "F.lc80",
    "F.uc80",    "y",    "y.lc80",    "y.uc80",    "proj.value", "proj.type"};

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ",") + x;
  return s;
}

TEST(RdatFile, ReadByRWithEveryColumn) {
  DOREK_REQUIRE_RSCRIPT();
  const testing::ScopedTempDir dir;
  auto run = labelled_run({{50, "YABS"}, {0.5, "MSY"}, {1, "FMSY"}}, true);
  run->RBOUT(4, 2) = kInf;
  run->BOUT(5, 3) = -kInf;
  run->FOUT(1, 1) = kNaN;
  const ReadBack r = read_with_r(*run, dir);
  ASSERT_GE(r.lines.size(), 19u);
  EXPECT_EQ(r.lines[0], "info,t.series");
  const std::vector<std::string> info = {"date=Monday, 05 Feb 2024 at 09:03:07",
                                         "program=DOREKP",
                                         "version=5.01",
                                         "title=Stock \"A\" \\ 1, bootstrap",
                                         "ci.type=PC",
                                         "ci.smooth=1",
                                         "cv.msy=0.15",
                                         "seed=4711",
                                         "data.first.yr=1990",
                                         "data.last.yr=1993",
                                         "proj.first.yr=1994",
                                         "proj.last.yr=1996",
                                         "bio.file=C:/runs/a.bio",
                                         "prj.file=runs/p q.prj",
                                         "input.file=runs/p q.ctl"};
  EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 1, r.lines.begin() + 16), info);
  EXPECT_EQ(r.lines[16], "data.frame");
  EXPECT_EQ(r.lines[17], joined(kColumnNames));
  EXPECT_EQ(r.lines[18], "8");  // 1990 to 1997

  const int n = 8, ny = 5;
  ASSERT_EQ(r.columns.size(), kColumnNames.size());
  for (const auto& [name, values] : r.columns) ASSERT_EQ(values.size(), 8u) << name;
  for (int j = 1; j <= n; ++j) EXPECT_EQ(r.columns.at("year")[j - 1], std::to_string(1989 + j));
  struct Trajectory {
    const char* prefix;
    const StatTable& table;
    bool f;  // no value in the last row
  } trajectories[] = {{"brel", run->RBOUT, false},
                      {"Frel", run->RFOUT, true},
                      {"b", run->BOUT, false},
                      {"F", run->FOUT, true}};
  for (const Trajectory& t : trajectories) {
    const std::pair<std::string, int> columns[] = {
        {t.prefix, 1}, {std::string(t.prefix) + ".lc80", 4}, {std::string(t.prefix) + ".uc80", 5}};
    for (const auto& [name, row] : columns)
      for (int j = 1; j <= n; ++j) {
        const std::string& got = r.columns.at(name)[j - 1];
        if (t.f && j == n) {
          EXPECT_EQ(got, "NA") << name;
        } else {
          expect_value(got, t.table(row, j), name + " row " + std::to_string(j));
        }
      }
  }
  // Projection years 1994 to 1996 are rows 5 to 7.
  const std::pair<std::string, int> yields[] = {{"y", 1}, {"y.lc80", 4}, {"y.uc80", 5}};
  const char* types[] = {"YABS", "MSY", "FMSY"};
  const double values[] = {50, 0.5, 1};
  for (int j = 1; j <= n; ++j) {
    const bool projected = j >= ny && j < n;
    const int k = j - ny + 1;
    for (const auto& [name, row] : yields) {
      if (projected) {
        expect_value(r.columns.at(name)[j - 1], run->YOUT(row, k), name);
      } else {
        EXPECT_EQ(r.columns.at(name)[j - 1], "NA") << name << " row " << j;
      }
    }
    EXPECT_EQ(r.columns.at("proj.type")[j - 1], projected ? types[k - 1] : "NA") << j;
    if (projected) {
      expect_value(r.columns.at("proj.value")[j - 1], values[k - 1], "proj.value");
    } else {
      EXPECT_EQ(r.columns.at("proj.value")[j - 1], "NA") << j;
    }
  }
}

// Without a yield table the three yield columns hold trial 1's yields;
// without projection years every projection column is NA and the F
// columns only in the last row.
TEST(RdatFile, YieldsOfTrialOneAndNoProjection) {
  DOREK_REQUIRE_RSCRIPT();
  const testing::ScopedTempDir dir;
  {
    auto run = labelled_run({{50, "YABS"}, {60, "YREL"}}, false);
    const ReadBack r = read_with_r(*run, dir);
    for (const char* name : {"y", "y.lc80", "y.uc80"}) {
      EXPECT_EQ(r.columns.at(name),
                (std::vector<std::string>{"NA", "NA", "NA", "NA", "501", "502", "NA"}))
          << name;
    }
    EXPECT_EQ(r.columns.at("proj.type"),
              (std::vector<std::string>{"NA", "NA", "NA", "NA", "YABS", "YREL", "NA"}));
  }
  {
    auto run = labelled_run({}, false);
    const ReadBack r = read_with_r(*run, dir);
    ASSERT_GE(r.lines.size(), 19u);
    EXPECT_EQ(r.lines[11], "proj.first.yr=1994");
    EXPECT_EQ(r.lines[12], "proj.last.yr=1993");
    EXPECT_EQ(r.lines[18], "5");
    for (const char* name : {"y", "y.lc80", "y.uc80", "proj.value", "proj.type"})
      EXPECT_EQ(r.columns.at(name), std::vector<std::string>(5, "NA")) << name;
    EXPECT_EQ(r.columns.at("F").back(), "NA");
    EXPECT_EQ(r.columns.at("Frel")[3], "204.1");
    EXPECT_EQ(r.columns.at("b").back(), "305.1");
  }
}

// Which program wrote an R file, by the program item of its info list: a
// projection's and dorek7's (a fit's .rdat, a bootstrap's .rdatb), as the
// stored examples hold them; anything else is neither, also a file that
// holds such a line without the Kelvo heading above it.
TEST(RFileWriter, ToldByTheProgramItemOfTheInfoList) {
  const testing::ScopedTempDir tmp;
  const std::string stored = testing::example_path("expected/").string();
  const std::string fits = testing::read_file(stored + "albacore-logistic/albacore-logistic.rdat");
  testing::write_file(tmp.file("no heading.rdat"),
                      fits.substr(fits.find('\n') + 1));  // the heading's first line cut
  testing::write_file(tmp.file("other.rdat"), "earlier R file\n");
  testing::write_file(tmp.file("empty.rdat"), "");
  const struct {
    std::string path;
    RFileWriter writer;
  } cases[] = {
      {stored + "albacore-fox-bot/albacore-fox-proj.rdat", RFileWriter::kProjection},
      {stored + "albacore-logistic/albacore-logistic.rdat", RFileWriter::kFitting},
      {stored + "albacore-fox-bot/albacore-fox-bot.rdatb", RFileWriter::kFitting},
      {tmp.file("no heading.rdat"), RFileWriter::kOther},
      {tmp.file("other.rdat"), RFileWriter::kOther},
      {tmp.file("empty.rdat"), RFileWriter::kOther},
      {tmp.file("missing.rdat"), RFileWriter::kOther},
      {tmp.path().string(), RFileWriter::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(r_file_writer(c.path), c.writer) << c.path;
}

}  // namespace
}  // namespace dorek
