#include "converter/readinp_five.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "base/console.h"
#include "testing/version5_testing.h"

namespace dorek {
namespace {

using testing::make_version5;

// Reads text into a fresh state; the console text and the exit status of
// a stop are kept (status -1: no stop).
struct Read {
  std::unique_ptr<ConverterState> st = std::make_unique<ConverterState>();
  StringConsole console;
  int status = -1;
};

std::unique_ptr<Read> read(const std::string& text) {
  auto r = std::make_unique<Read>();
  std::istringstream in(text);
  try {
    readinp_five(in, *r->st, r->console);
  } catch (const ProgramStop& stop) {
    r->status = stop.status();
  }
  return r;
}

TEST(ReadinpFive, EveryReadOfAGeneralizedGridFile) {
  auto r = read(make_version5({{"RUN", "BOT"},
                               {"TITLE", "'Grid, two series'"},
                               {"MODEL", "GENGRID yld map 10 90 10 8.0"},
                               {"VERBOSE", "2"},
                               {"BOOT", "500 80"},
                               {"SEARCH", "2 30000"},
                               {"EPS1", "1.5e-8"},
                               {"EPS2", "2.5d-8 7"},
                               {"EPS3", "1e-4 48"},
                               {"MAXF", "3.0"},
                               {"B1WT", "2.5"},
                               {"NQ", "2"},
                               {"EMPH", "1.0 0.5"},
                               {"Q", "0.25 0.002"},
                               {"FLAGS", "0 1 1 1 0"},
                               {"SEED", "-77"},
                               {"NYR", "3"},
                               {"SERIES",
                                "'Fleet A'\nCE\n1990 10 30\n1991 12 35\n1992 14 -1\n"
                                "Survey\nI1\n2000 1.5\n2001 -9\n2002 1.25"}}));
  ASSERT_EQ(r->status, -1) << r->console.output();
  const ConverterState& st = *r->st;
  EXPECT_EQ(r->console.output(), "");
  EXPECT_EQ(st.RUNTYPE, "BOT");
  EXPECT_EQ(st.TITLE, "Grid, two series");
  EXPECT_EQ(st.MODELTYPE, "GENGRID");
  EXPECT_EQ(st.CONDTYPE, "YLD");  // upper-cased
  EXPECT_EQ(st.OBJFNTYPE, "MAP");
  EXPECT_EQ(st.POSMIN, 10);
  EXPECT_EQ(st.POSMAX, 90);
  EXPECT_EQ(st.POSSTEP, 10);
  EXPECT_EQ(st.POSGUES, 0);
  EXPECT_EQ(st.MINMAXFACTOR, 8.0);
  EXPECT_EQ(st.VERBOSE, 2);
  EXPECT_EQ(st.NBOOT, 500);
  EXPECT_EQ(st.IPCTL, 80);
  EXPECT_EQ(st.ISEARCH, 2);
  EXPECT_EQ(st.NSEARCH, 30000);
  EXPECT_EQ(st.EPS1, 1.5e-8);
  EXPECT_EQ(st.EPS2, 2.5e-8);
  EXPECT_EQ(st.NRNEED0, 7);
  EXPECT_EQ(st.EPS3, 1e-4);
  EXPECT_EQ(st.NSTEP, 48);
  EXPECT_EQ(st.MAXF, 3.0);
  EXPECT_EQ(st.B1WT, 2.5);
  EXPECT_EQ(st.NQ, 2);
  EXPECT_EQ(st.EMPH(1), 1.0);
  EXPECT_EQ(st.EMPH(2), 0.5);
  EXPECT_EQ(st.B1KGUES, 0.8);
  EXPECT_EQ(st.MSYGUES, 20);
  EXPECT_EQ(st.KGUES, 250);
  EXPECT_EQ(st.QGUES(1), 0.25);
  EXPECT_EQ(st.QGUES(2), 0.002);
  const int flags[] = {0, 1, 1, 1, 0, 0};  // the sixth is not read
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(st.EFLAG(i), flags[i - 1]) << i;
  EXPECT_EQ(st.MSYMIN, 5);
  EXPECT_EQ(st.MSYMAX, 100);
  EXPECT_EQ(st.KMIN, 50);
  EXPECT_EQ(st.KMAX, 1000);
  EXPECT_EQ(st.USRSEED, -77);  // taken as written
  EXPECT_EQ(st.NYR, 3);
  EXPECT_EQ(st.QTITLE(1), "Fleet A");
  EXPECT_EQ(st.QTYPE(1), "CE");
  EXPECT_EQ(st.QTITLE(2), "Survey");
  EXPECT_EQ(st.QTYPE(2), "I1");
  // One YEAR array for all series: the last series' years.
  EXPECT_EQ(st.YEAR(1), 2000);
  EXPECT_EQ(st.YEAR(3), 2002);
  EXPECT_EQ(st.YEAR(4), 0);
  EXPECT_EQ(st.DATA1(1, 1), 10);
  EXPECT_EQ(st.DATA2(1, 1), 30);
  EXPECT_EQ(st.DATA2(1, 3), -1);  // missing-value codes copied
  EXPECT_EQ(st.DATA1(2, 2), -9);
  EXPECT_EQ(st.DATA1(2, 3), 1.25);
  EXPECT_EQ(st.DATA2(2, 1), kConverterNoData);  // an index series has no second value
  EXPECT_EQ(st.DATA1(3, 1), kConverterNoData);
}

TEST(ReadinpFive, TextReadsAndTheirWidths) {
  struct Case {
    const char* name;
    testing::V5Lines changes;
    std::string runtype, title, model;
  } cases[] = {
      {"lower-case run type stays", {{"RUN", "bot"}}, "bot", "Test stock", "LOGISTIC"},
      {"longer run word: first three letters",
       {{"RUN", "BOTTOM 5"}},
       "BOT",
       "Test stock",
       "LOGISTIC"},
      {"quoted run type: leading blanks go", {{"RUN", "'  FIT'"}}, "FIT", "Test stock", "LOGISTIC"},
      {"unquoted title keeps its first word", {{"TITLE", "Test stock"}}, "FIT", "Test", "LOGISTIC"},
      {"quoted title: 110 characters",
       {{"TITLE", "'" + std::string(130, 't') + "'"}},
       "FIT",
       std::string(110, 't'),
       "LOGISTIC"},
      {"quoted title keeps leading blanks",
       {{"TITLE", "\"  a, b/c\""}},
       "FIT",
       "  a, b/c",
       "LOGISTIC"},
      {"model word cut to eight",
       {{"MODEL", "LOGISTICAL yld sse"}},
       "FIT",
       "Test stock",
       "LOGISTIC"},
      {"CRLF line ends",
       {{"RUN", "FIT\r"}, {"TITLE", "'Test stock'\r"}},
       "FIT",
       "Test stock",
       "LOGISTIC"},
  };
  for (const Case& c : cases) {
    auto r = read(make_version5(c.changes));
    ASSERT_EQ(r->status, -1) << c.name << "\n" << r->console.output();
    EXPECT_EQ(r->st->RUNTYPE, c.runtype) << c.name;
    EXPECT_EQ(r->st->TITLE, c.title) << c.name;
    EXPECT_EQ(r->st->MODELTYPE, c.model) << c.name;
  }
}

TEST(ReadinpFive, ModelLineValues) {
  struct Case {
    const char* line;
    std::string cond, obj;
    int posmin, posmax, posstep, posgues;
    double factor;
  } cases[] = {
      {"LOGISTIC Yield sse 1 2 3", "YIE", "SSE", 0, 0, 0, 0, 0},  // extra values ignored
      {"FOX eft lav", "EFT", "LAV", 37, 37, 0, 0, 8.0},           // FOX: 37 % and factor 8
      {"GENFIT YLD MLE 20 80 45 6.5", "YLD", "MLE", 20, 80, 0, 45, 6.5},
      {"GENGRID,YLD,SSE,20,80,5,8", "YLD", "SSE", 20, 80, 5, 0, 8.0},
  };
  for (const Case& c : cases) {
    auto r = read(make_version5({{"MODEL", c.line}, {"EPS3", "1e-4 48"}}));
    ASSERT_EQ(r->status, -1) << c.line << "\n" << r->console.output();
    const ConverterState& st = *r->st;
    EXPECT_EQ(st.CONDTYPE, c.cond) << c.line;
    EXPECT_EQ(st.OBJFNTYPE, c.obj) << c.line;
    EXPECT_EQ(st.POSMIN, c.posmin) << c.line;
    EXPECT_EQ(st.POSMAX, c.posmax) << c.line;
    EXPECT_EQ(st.POSSTEP, c.posstep) << c.line;
    EXPECT_EQ(st.POSGUES, c.posgues) << c.line;
    EXPECT_EQ(st.MINMAXFACTOR, c.factor) << c.line;
  }
}

TEST(ReadinpFive, BootstrapLinePercentile) {
  struct Case {
    const char* line;
    int nboot, ipctl;
  } cases[] = {
      {"500", 500, 50},                          // none given
      {"500 80", 500, 80},   {"500 7", 500, 7},  // no range test
      {"500 x", 500, 50},                        // not an integer
      {"500 80.5", 500, 50}, {"500, 95 trials", 500, 95},
  };
  for (const Case& c : cases) {
    auto r = read(make_version5({{"BOOT", c.line}}));
    ASSERT_EQ(r->status, -1) << c.line << "\n" << r->console.output();
    EXPECT_EQ(r->st->NBOOT, c.nboot) << c.line;
    EXPECT_EQ(r->st->IPCTL, c.ipctl) << c.line;
  }
}

// A list read goes on to the next lines while it lacks values, passing
// over blank lines; the next read starts on the line after the last one
// used.
TEST(ReadinpFive, ListReadsSpanLines) {
  auto r = read(make_version5({{"NQ", "3"},
                               {"EMPH", "1.0\n\n0.5\n0.25 ignored"},
                               {"Q", "0.1 0.2\n0.3"},
                               {"FLAGS", "1 0\n1\n1 1 1"},
                               {"MSYBOUNDS", "5\n100"},
                               {"SERIES",
                                "A\nI1\n1990\n1\n1991 2 7\n1992 3\n1993 4\n1994 5\n"
                                "B\nB0\n1990 1\n1991 2\n1992 3\n1993 4\n1994 5\n"
                                "C\nCC\n1990 1\n9\n1991 2 9\n1992 3 9\n1993 4 9\n1994 5 9"}}));
  ASSERT_EQ(r->status, -1) << r->console.output();
  const ConverterState& st = *r->st;
  EXPECT_EQ(st.EMPH(1), 1.0);
  EXPECT_EQ(st.EMPH(2), 0.5);
  EXPECT_EQ(st.EMPH(3), 0.25);
  EXPECT_EQ(st.B1KGUES, 0.8);  // the read after the weights starts on a new line
  EXPECT_EQ(st.QGUES(3), 0.3);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(st.EFLAG(i), i == 2 ? 0 : 1) << i;
  EXPECT_EQ(st.MSYMAX, 100);
  EXPECT_EQ(st.KMIN, 50);
  EXPECT_EQ(st.DATA1(1, 1), 1);  // year and value on two lines
  EXPECT_EQ(st.DATA1(1, 2), 2);  // a third value on an index row is ignored
  EXPECT_EQ(st.DATA1(3, 1), 1);
  EXPECT_EQ(st.DATA2(3, 1), 9);
  EXPECT_EQ(st.YEAR(5), 1994);
}

TEST(ReadinpFive, StepsByModelType) {
  // A logistic file ignores a second value on line 9; the other models read
  // their steps from it, or from the next line when it holds one value, so
  // that every later read starts a line further on.
  auto logistic = read(make_version5({{"EPS3", "1e-4 48"}}));
  ASSERT_EQ(logistic->status, -1) << logistic->console.output();
  EXPECT_EQ(logistic->st->NSTEP, 0);
  EXPECT_EQ(logistic->st->MAXF, 5.0);

  auto fox = read(make_version5({{"MODEL", "FOX YLD SSE"}, {"EPS3", "1e-4\n36"}}));
  ASSERT_EQ(fox->status, -1) << fox->console.output();
  EXPECT_EQ(fox->st->NSTEP, 36);
  EXPECT_EQ(fox->st->MAXF, 5.0);

  // Shifted by one: the maximum F is taken as the steps, and line 13's
  // series weight 1.0 as the number of series.
  auto shifted = read(make_version5({{"MODEL", "FOX YLD SSE"}, {"EPS3", "1e-4"}, {"MAXF", "5"}}));
  EXPECT_EQ(shifted->st->NSTEP, 5);
  EXPECT_EQ(shifted->st->MAXF, 0.5);
  EXPECT_EQ(shifted->status, 1);
  EXPECT_EQ(shifted->console.output(),
            "FATAL input error: cannot read the number of series on line 13 of input file.\n");
}

TEST(ReadinpFive, NoSeriesOrNoYears) {
  // No series: a read of no values still passes over its line.
  auto none = read(
      make_version5({{"NQ", "0"}, {"EMPH", "-"}, {"Q", "-"}, {"FLAGS", "1 1 1"}, {"SERIES", ""}}));
  ASSERT_EQ(none->status, -1) << none->console.output();
  EXPECT_EQ(none->st->B1KGUES, 0.8);
  EXPECT_EQ(none->st->MSYMIN, 5);
  EXPECT_EQ(none->st->NYR, 5);

  // No years: a title and a type a series, whatever the type.
  auto empty = read(make_version5({{"NYR", "0"}, {"SERIES", "'Index'\nxx"}}));
  ASSERT_EQ(empty->status, -1) << empty->console.output();
  EXPECT_EQ(empty->st->QTYPE(1), "xx");
}

}  // namespace
}  // namespace dorek
