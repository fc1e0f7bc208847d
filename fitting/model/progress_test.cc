/*
 * Checks the exact text screen_progress writes for each verbosity level, model, objective and run
 * type. Every case writes restart 12, 345 evaluations, MSY 200, Fmsy 0.25 and objective 1.23456789
 * marked '*'. The cases vary only B1/K, the number of series and the state fields. A second test
 * checks a blank mark, restart 0 and the rounding of each field.
 */
#include "fitting/model/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fit_records.h"

namespace dorek {
namespace {

// expected is the whole console output, empty where nothing may be written.
struct Case {
  const char* name;
  RunType run;
  ModelType model;
  ObjFnType objfn;
  int verbose;
  int nq;
  double b1k;
  std::string expected;
};

TEST(screen_progress, FormsByVerbosityModelAndRunType) {
  constexpr RunType kFit = RunType::kFit, kBot = RunType::kBot;
  constexpr ModelType kLogistic = ModelType::kLogistic, kFox = ModelType::kFox,
                      kGenfit = ModelType::kGenfit;
  constexpr ObjFnType kSSE = ObjFnType::kSSE, kLAV = ObjFnType::kLAV, kMLE = ObjFnType::kMLE,
                      kMAP = ObjFnType::kMAP;
  // The form of levels 1 and 2: B1/K in f6.4 and the objective in es15.8 with all eight decimals.
  const std::string one_line =
      "R:12    It: 345  B1/K:0.9000    Fmsy:2.50E-01   MSY:2.00E+02   SSE: 1.23456789E+00*\n";
  // The form of level 3: B1/K in es8.2 and the objective in es14.7, so 1.23456789 rounds to
  // 1.2345679. The q line ends with the two blanks of the last 2x, and a line of three blanks
  // follows.
  const std::string two_lines =
      "R:12    It: 345   B1/K:9.00E-01   Fmsy:2.50E-01   MSY:2.00E+02   SSE: 1.2345679E+00*\n"
      "   q(i): 2.000E-03  5.000E-04  \n"
      "   \n";
  const Case cases[] = {
      {"level 0", kFit, kLogistic, kSSE, 0, 2, 0.9, ""},
      {"level 1", kFit, kLogistic, kSSE, 1, 2, 0.9, one_line},
      {"level 2", kFit, kLogistic, kSSE, 2, 2, 0.9, one_line},
      {"level 3", kFit, kLogistic, kSSE, 3, 2, 0.9, two_lines},
      {"B1/K of 10 takes the wide field", kFit, kLogistic, kSSE, 1, 2, 10,
       "R:12    It: 345  B1/K:1.00E+01 Fmsy:2.50E-01   MSY:2.00E+02   SSE: 1.23456789E+00*\n"},
      {"MLE is labelled NLL", kFit, kLogistic, kMLE, 1, 2, 0.9,
       "R:12    It: 345  B1/K:0.9000    Fmsy:2.50E-01   MSY:2.00E+02   NLL: 1.23456789E+00*\n"},
      {"MAP", kFit, kFox, kMAP, 1, 2, 0.9,
       "R:12    It: 345  B1/K:0.9000    Fmsy:2.50E-01   MSY:2.00E+02   MAP: 1.23456789E+00*\n"},
      {"GENFIT shows phi", kFit, kGenfit, kLAV, 2, 2, 0.9,
       "R:12    It: 345   phi:0.5000    Fmsy:2.50E-01   MSY:2.00E+02   LAV: 1.23456789E+00*\n"},
      {"GENFIT two lines", kFit, kGenfit, kSSE, 3, 2, 0.9,
       "R:12    It: 345   phi:0.5000    Fmsy:2.50E-01   MSY:2.00E+02   SSE: 1.2345679E+00*\n"
       "   q(i): 2.000E-03  5.000E-04  \n"
       "   \n"},
      {"bootstrap of a logistic model: one level lower", kBot, kLogistic, kSSE, 3, 2, 0.9,
       one_line},
      {"bootstrap at level 1: nothing", kBot, kLogistic, kSSE, 1, 2, 0.9, ""},
      {"bootstrap of GENFIT keeps its level", kBot, kGenfit, kSSE, 3, 2, 0.9,
       "R:12    It: 345   phi:0.5000    Fmsy:2.50E-01   MSY:2.00E+02   SSE: 1.2345679E+00*\n"
       "   q(i): 2.000E-03  5.000E-04  \n"
       "   \n"},
      {"twelve series: q(11) and q(12) on a line of their own", kFit, kLogistic, kSSE, 3, 12, 0.9,
       "R:12    It: 345   B1/K:9.00E-01   Fmsy:2.50E-01   MSY:2.00E+02   SSE: 1.2345679E+00*\n"
       "   q(i): 2.000E-03  5.000E-04  5.000E-04  5.000E-04  5.000E-04  5.000E-04  5.000E-04  "
       "5.000E-04  5.000E-04  5.000E-04  \n"
       "5.000E-04  1.200E+01  \n"
       "   \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitState s;
    s.RUNTYPE = c.run;
    s.MODELTYPE = c.model;
    s.OBJFNTYPE = c.objfn;
    s.VERBOSE = c.verbose;
    s.NQ = c.nq;
    // Every q is 5e-4 except q(1), at 2e-3, so the first printed value shows where the list
    // starts; with twelve series, q(12) = 12 marks the last.
    SeriesArray<double> q(5e-4);
    q(1) = 2e-3;
    if (c.nq == 12) q(12) = 12;
    StringConsole console;
    screen_progress(s, run_choice(s), console, 12, 345, testing::estimates(c.b1k, 200, 0.25, q),
                    1.23456789, '*');
    EXPECT_EQ(console.output(), c.expected);
  }
}

// nrest 0 prints as R:0, padded to column 9 by t9, and 2307 fills the i4 field. 1.4991876 rounds
// to 1.4992, 1.2550732 to 1.26E+00 and 4999.9997 to 5.00E+03, and the blank mark leaves a trailing
// space.
TEST(screen_progress, BlankMarkAndRestartZero) {
  FitState s;
  s.RUNTYPE = RunType::kFit;
  s.MODELTYPE = ModelType::kLogistic;
  s.OBJFNTYPE = ObjFnType::kSSE;
  s.VERBOSE = 1;
  s.NQ = 1;
  SeriesArray<double> q(0.01);
  StringConsole console;
  screen_progress(s, run_choice(s), console, 0, 2307,
                  testing::estimates(1.4991876, 4999.9997, 1.2550732, q), 32.324017, ' ');
  EXPECT_EQ(
      console.output(),
      "R:0     It:2307  B1/K:1.4992    Fmsy:1.26E+00   MSY:5.00E+03   SSE: 3.23240170E+01 \n");
}

}  // namespace
}  // namespace dorek
