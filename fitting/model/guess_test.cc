#include "fitting/model/guess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fitting/model/derived.h"
#include "fitting/model/objective.h"
#include "fitting/model/work_ahead.h"
#include "testing/model_test_data.h"

namespace dorek {
namespace {

constexpr const char* kInfile = "/data/run.d7inp";

// A "FIT" run of the logistic model with one "CE" series of the given
// yearly catches and efforts (CPUE = catch / effort), every parameter
// estimated, all guesses given and well inside wide bounds, so that GUESS
// draws nothing unless a case asks for it.
std::unique_ptr<FitState> guess_state(const std::vector<double>& catches,
                                      const std::vector<double>& efforts) {
  auto s = std::make_unique<FitState>();
  s->RUNTYPE = RunType::kFit;
  s->MODELTYPE = ModelType::kLogistic;
  s->MODELSHAPE = ModelShape::kLogistic;
  s->MODCONTYPE = ModConType::kLogYld;
  s->CONDTYPE = CondType::kYield;
  s->OBJFNTYPE = ObjFnType::kSSE;
  s->NYR = static_cast<int>(catches.size());
  s->NQ = 1;
  s->NPARM = 4;
  s->NCESERIES = 1;
  s->QTYPE(1) = SeriesType::kCE;
  for (int j = 1; j <= s->NYR; ++j) {
    s->OBS(1, j) = catches[j - 1];
    s->EFFORT(1, j) = efforts[j - 1];
    s->CPUE(1, j) = catches[j - 1] / efforts[j - 1];
  }
  s->B1KGUES = 0.5, s->B1KMIN = 0.05, s->B1KMAX = 1.5;
  s->MSYGUES = 1000, s->MSYMIN = 100, s->MSYMAX = 10000;
  s->FMSYGUES = 0.5, s->FMSYMIN = 0.01, s->FMSYMAX = 0.99;
  s->QGUES(1) = 0.01, s->QMIN(1) = 1e-6, s->QMAX(1) = 1;
  for (int j = 1; j <= 4; ++j) s->EFLAG(j) = 1;
  // The parameter lines of a file with one comment line before the
  // version line (as the guide's first.d7inp has).
  for (int k = 1; k <= 4; ++k) s->LINES(k) = 10 + k;
  sum_catch(*s);
  StringConsole quiet;
  int flag = 0;
  check_index_corr(*s, quiet, flag);
  return s;
}

// Three years with an average catch of 1000 and CPUE falling from its
// largest value in year 1 (B1/K second guess 1.0).
std::unique_ptr<FitState> standard_state() {
  return guess_state({1200, 1000, 800}, {60000, 60000, 60000});
}

struct Guessed {
  StringConsole console;
  RandomState rng;
  RandomState before;  // the generator as GUESS got it, to replay its draws
};

void run_guess(FitState& s, Guessed& g, std::uint32_t seed = 4242) {
  ran_seed(g.rng, seed, g.rng.z2, g.rng.z3, g.rng.z4);
  g.before = g.rng;
  GUESS(s, g.rng, g.console, kInfile);
}

bool same_generator(const RandomState& a, const RandomState& b) {
  return a.z1 == b.z1 && a.z2 == b.z2 && a.z3 == b.z3 && a.z4 == b.z4 &&
         a.have_spare_normal == b.have_spare_normal;
}

TEST(GUESS, GivenGuessesInsideTheirBoundsDrawNothing) {
  auto s = standard_state();
  s->VERBOSE = 3;
  Guessed g;
  run_guess(*s, g);
  EXPECT_TRUE(same_generator(g.rng, g.before));
  EXPECT_EQ(g.console.output(), "");
  EXPECT_EQ(s->MSYGUES2, 850);         // 0.85 average catch
  EXPECT_EQ(s->FMSYGUES2, 0.35);       // 0.5 (0.2 + 0.5): 0.5 is far from 0.2
  EXPECT_DOUBLE_EQ(s->B1KGUES2, 1.0);  // 0.2 + 0.8 cfirst / cmax
  // Fmsy shared by the catch series over its mean effort: 0.35 * 3 / 180000.
  EXPECT_DOUBLE_EQ(s->QGUES2(1), 0.35 * 3 / 180000);
  EXPECT_EQ(s->MSYGUES, 1000);
  EXPECT_EQ(s->FMSYGUES, 0.5);
}

TEST(GUESS, InternalMsyGuessWithoutCaution) {
  // MSY guess 0, average catch 1000, bounds 500..5000.
  auto s = standard_state();
  s->VERBOSE = 1;
  s->MSYGUES = 0, s->MSYMIN = 500, s->MSYMAX = 5000;
  Guessed g;
  run_guess(*s, g);
  EXPECT_EQ(s->MSYGUES, 850);
  RandomState r = g.before;
  double second = (0.5 + ran_uniform(r)) * 850;
  if (second < 500) second = 500 + 0.2 * ran_uniform(r) * 4500;
  EXPECT_EQ(s->MSYGUES2, second);
  EXPECT_TRUE(same_generator(g.rng, r));
  EXPECT_EQ(g.console.output(), "");
}

TEST(GUESS, MsyCautionsAndThePause) {
  struct Case {
    double guess;
    int verbose;
    std::string expected;
  };
  const std::string low =
      " CAUTION: Guess for MSY seems too low.  Average nonzero catch is 1.00E+03.\n"
      "          Guess on line 12 of file '/data/run.d7inp' is 1.00E+02.\n";
  const std::string high =
      " CAUTION: Guess for MSY seems too high.  Average nonzero catch is 1.00E+03.\n"
      "          Guess on line 12 of file '/data/run.d7inp' is 9.00E+03.\n";
  const std::string pause = "Press a key to continue....\n";
  const Case cases[] = {
      {100, 1, low},          // 100 < 1000 / 5
      {9000, 1, high},        // 9000 > 8 * 1000
      {100, 3, low + pause},  // above level 2 a key press follows
      {9000, 3, high + pause},
      {100, 0, ""},  // level 0: no cautions
      {200, 1, ""},  // exactly a fifth: no caution
      {8000, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guess);
    auto s = standard_state();
    s->VERBOSE = c.verbose;
    s->MSYGUES = c.guess;
    s->MSYMIN = 50;
    Guessed g;
    run_guess(*s, g);
    EXPECT_EQ(g.console.output(), c.expected);
  }
}

TEST(GUESS, B1kAndFmsyCautions) {
  struct Case {
    double b1k, fmsy;
    std::string expected;
  };
  const Case cases[] = {
      {1.2, 0.5,
       " CAUTION: Guess for B1/K seems too high.  Normal range is 0 to 1.\n"
       "    Value on line 11 of file '/data/run.d7inp' is:   1.20\n\n"},
      {0.5, 0.009, " CAUTION: Guess for Fmsy seems too low\n"},
      {0.5, 1.01, " CAUTION: Guess for Fmsy seems too high\n"},
      {1.0, 1.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto s = standard_state();
    s->VERBOSE = 1;
    s->B1KGUES = c.b1k;
    s->FMSYGUES = c.fmsy;
    s->FMSYMIN = 0.001, s->FMSYMAX = 1.5;
    Guessed g;
    run_guess(*s, g);
    EXPECT_EQ(g.console.output(), c.expected);
  }
}

TEST(GUESS, DefaultMsyBoundsFromTheGuess) {
  auto s = standard_state();
  s->MSYGUES = 400, s->MSYMIN = 0, s->MSYMAX = 0;
  Guessed g;
  run_guess(*s, g);
  EXPECT_EQ(s->MSYMIN, 5);
  EXPECT_EQ(s->MSYMAX, 40000);
  // The second guess was capped against the old upper bound, to 0, and is
  // then moved inside the new bounds.
  RandomState r = g.before;
  EXPECT_EQ(s->MSYGUES2, 5 + 0.2 * ran_uniform(r) * 39995);
  EXPECT_TRUE(same_generator(g.rng, r));
}

TEST(GUESS, DefaultFmsyBounds) {
  auto s = standard_state();
  s->FMSYMIN = 0, s->FMSYMAX = 0;
  s->QMIN(1) = 0;  // the q guess, 0 from an Fmsy second guess of 0, stays 0
  Guessed g;
  run_guess(*s, g);
  EXPECT_EQ(s->FMSYMIN, 0.01);
  EXPECT_EQ(s->FMSYMAX, 0.99);
  RandomState r = g.before;
  EXPECT_EQ(s->FMSYGUES2, 0.01 + 0.2 * ran_uniform(r) * 0.98);
  EXPECT_EQ(s->QGUES2(1), 0);
  EXPECT_TRUE(same_generator(g.rng, r));
}

TEST(GUESS, FmsySecondGuessNearOrFarFromPoint2) {
  struct Case {
    double guess;
    bool scattered;  // (1 + 0.2 z) guess rather than (0.2 + guess) / 2
  };
  const Case cases[] = {
      {0.5, false},       {0.3, true},
      {0.0099, true},     {0.4000000015, true},  // |g - 0.2| within 0.2 taken in single precision
      {0.4000001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guess);
    auto s = standard_state();
    s->FMSYGUES = c.guess;
    s->FMSYMIN = 0.001;
    s->QMIN(1) = 1e-9;  // the q second guess stays inside: no correction draw
    Guessed g;
    run_guess(*s, g);
    RandomState r = g.before;
    const double expected =
        c.scattered ? (1 + 0.2 * ran_normal(r)) * c.guess : 0.5 * (0.2 + c.guess);
    EXPECT_EQ(s->FMSYGUES2, expected);
    EXPECT_TRUE(same_generator(g.rng, r));
  }
}

TEST(GUESS, B1kSecondGuessTooCloseToTheGuessIsPoint4) {
  // cfirst / cmax = 0.775: the computed second guess is 0.82, within 0.05 of
  // the guess 0.8.
  auto s = guess_state({775, 1000, 900}, {1, 1, 1});
  s->B1KGUES = 0.8;
  Guessed g;
  run_guess(*s, g);
  EXPECT_EQ(s->B1KGUES2, 0.4);
}

TEST(GUESS, QSecondGuessOfCatchSeries) {
  struct Case {
    std::vector<double> efforts;
    double expected;
  };
  // FMSYGUES2 = 0.35, three observed years, NCESERIES = 1.
  const Case cases[] = {
      {{10, 20, 30}, 0.35 * 3 / 60}, {{0.1, 0.2, 0.3}, 0.75},  // 1.75 capped
  };
  for (const Case& c : cases) {
    auto s = guess_state({100, 100, 100}, c.efforts);
    s->MSYGUES = 90, s->MSYMIN = 10;
    Guessed g;
    run_guess(*s, g);
    EXPECT_DOUBLE_EQ(s->QGUES2(1), c.expected);
  }
}

TEST(GUESS, QSecondGuessOfIndexAndBiomassSeries) {
  auto s = standard_state();
  s->NQ = 3;
  s->NPARM = 6;
  s->QTYPE(2) = SeriesType::kI1;
  s->QTYPE(3) = SeriesType::kB0;
  const double index[] = {2, 4, -1};  // the third year is missing
  for (int j = 1; j <= 3; ++j) {
    s->CPUE(2, j) = s->OBS(2, j) = index[j - 1];
    s->CPUE(3, j) = s->OBS(3, j) = 5000;
  }
  s->QGUES(2) = 1e-3, s->QMIN(2) = 1e-6, s->QMAX(2) = 100;
  s->QGUES(3) = 0, s->QMIN(3) = 1, s->QMAX(3) = 1;  // q of a biomass series
  s->EFLAG(5) = 1;
  s->EFLAG(6) = 0;
  int flag = 0;
  StringConsole quiet;
  check_index_corr(*s, quiet, flag);
  Guessed g;
  run_guess(*s, g);
  EXPECT_DOUBLE_EQ(s->QGUES2(2), 0.3 * 850 / (2 * 6.0));  // 0.3 MSYGUES2 / (NOBS S)
  EXPECT_EQ(s->QGUES(3), 1.0);
  EXPECT_EQ(s->QGUES2(3), 1.0);
}

TEST(GUESS, InternalGuessesTakeTheSecondGuessesAndRedrawThem) {
  auto s = standard_state();
  s->B1KGUES = 0, s->B1KMAX = 0.6;
  s->FMSYGUES = 0;
  s->FMSYGUES2 = 0;
  s->FMSYMIN = 0.001;
  s->QGUES(1) = -1;  // a negative q guess counts as none
  s->QMIN(1) = 1e-12;
  s->EFLAG(3) = 0;  // an Fmsy second guess of 0 would stop an estimated fit
  Guessed g;
  run_guess(*s, g);
  RandomState r = g.before;
  // Step by step: Fmsy second guess (1 + 0.2 z) 0 = 0, capped to 0.15 FMSYMIN.
  const double z = ran_normal(r);
  const double fmsy2 = std::max((1 + 0.2 * z) * 0.0, 0.15 * 0.001);
  EXPECT_EQ(s->FMSYGUES, fmsy2);
  const double b1k2 = 1.0 > 0.6 ? 0.85 * 0.6 : 1.0;  // computed 1.0, capped
  EXPECT_EQ(s->B1KGUES, b1k2);
  double b1k_second = 1.5 * ran_uniform(r);
  double fmsy_second = (0.5 + ran_uniform(r)) * fmsy2;
  const double q2 = fmsy2 * 3 / 180000;
  EXPECT_DOUBLE_EQ(s->QGUES(1), q2);
  double q_second = (0.5 + ran_uniform(r)) * q2;
  // Corrections in the order B1/K, MSY, Fmsy, q.
  if (b1k_second > 0.6) b1k_second = 0.6 - 0.2 * ran_uniform(r) * (0.6 - 0.05);
  if (b1k_second < 0.05) b1k_second = 0.05 + 0.2 * ran_uniform(r) * (0.6 - 0.05);
  if (fmsy_second < 0.001) fmsy_second = 0.001 + 0.2 * ran_uniform(r) * (0.99 - 0.001);
  if (q_second < 1e-12) q_second = 1e-12 + 0.3 * ran_uniform(r) * (1 - 1e-12);
  EXPECT_EQ(s->B1KGUES2, b1k_second);
  EXPECT_EQ(s->FMSYGUES2, fmsy_second);
  EXPECT_EQ(s->QGUES2(1), q_second);
  EXPECT_TRUE(same_generator(g.rng, r));
}

TEST(GUESS, SecondGuessAboveItsUpperBoundMovesJustInside) {
  auto s = standard_state();
  s->B1KGUES = 0;  // B1KGUES2 = 1.5 u afterwards
  s->B1KMIN = 0.05, s->B1KMAX = 0.1 + 1e-9;
  s->B1KGUES2 = 0;
  Guessed g;
  run_guess(*s, g, 1);
  EXPECT_GT(s->B1KGUES2, s->B1KMAX - 0.2 * (s->B1KMAX - s->B1KMIN));
  EXPECT_LE(s->B1KGUES2, s->B1KMAX);
}

TEST(GUESS, StartingGuessOnOrOutsideItsBoundsStops) {
  struct Case {
    std::string message;
    void (*set)(FitState&);
  };
  const std::string inside =
      "; an estimated parameter's guess must lie strictly between its "
      "bounds.\n";
  const std::string kMsyZeros =
      "; an MSY guess of 0 asks for a guess from the data, which is held below the upper bound "
      "as written, and an upper bound of 0 asks for 100 times the guess: the two cannot be "
      "combined. Write a guess above 0, or an upper bound above 0.\n";
  const Case cases[] = {
      {"FATAL: B1/K bounds do not include starting guess.\n"
       "NOTE:  Line 11 gives the guess 0.05 and the bounds 0.05 and 1.5" +
           inside,
       [](FitState& s) { s.B1KGUES = s.B1KMIN; }},
      {"FATAL: MSY bounds do not include starting guess.\n"
       "NOTE:  Line 12 gives the guess 10000 and the bounds 100 and 10000" +
           inside,
       [](FitState& s) { s.MSYGUES = s.MSYMAX; }},
      // Bounds written upper first.
      {"FATAL: MSY bounds do not include starting guess.\n"
       "NOTE:  Line 12 gives the guess 1000 and the bounds 10000 and 100; the bounds are "
       "written upper first: the lower bound comes first, then the upper.\n",
       [](FitState& s) { s.MSYMIN = 10000, s.MSYMAX = 100; }},
      // A lower bound of 0 becomes guess/80, which the note marks.
      {"FATAL: MSY bounds do not include starting guess.\n"
       "NOTE:  Line 12 gives the guess 1000 and the bounds 12.5 (written 0: the default) and 500" +
           inside,
       [](FitState& s) { s.MSYMIN = 0, s.MSYMAX = 500; }},
      // An MSY guess of 0 with an upper bound of 0: the guess from the data
      // is held below the upper bound as written (0.85 times 0), and the
      // default bounds are made from that guess, so each 0 needs the other
      // written. The note says so, and what to write.
      {"FATAL: MSY bounds do not include starting guess.\n"
       "NOTE:  Line 12 gives the guess 0 and the bounds 0 and 0" +
           kMsyZeros,
       [](FitState& s) { s.MSYGUES = 0, s.MSYMIN = 0, s.MSYMAX = 0; }},
      // With a lower bound written, the guess is 0.15 times it.
      {"FATAL: MSY bounds do not include starting guess.\n"
       "NOTE:  Line 12 gives the guess 15 (written 0: a guess from the data) and the bounds 100 "
       "and 1500 (written 0: the default)" +
           kMsyZeros,
       [](FitState& s) { s.MSYGUES = 0, s.MSYMAX = 0; }},
      {"FATAL: Fmsy bounds do not include starting guess.\n"
       "NOTE:  Line 13 gives the guess 1.2 and the bounds 0.01 and 0.99" +
           inside,
       [](FitState& s) { s.FMSYGUES = 1.2; }},
      // An Fmsy guess of 0: its second guess 0 (0.15 FMSYMIN) becomes it.
      {"FATAL: Fmsy bounds do not include starting guess.\n"
       "NOTE:  Line 13 gives the guess 0.0015 (written 0: a guess from the data) and the bounds "
       "0.01 and 0.99" +
           inside,
       [](FitState& s) { s.FMSYGUES = 0; }},
      {" FATAL: bounds on q(1) do not include starting guess.\n"
       "NOTE:  Line 14 gives the guess 2 and the bounds 1e-06 and 1" +
           inside,
       [](FitState& s) { s.QGUES(1) = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto s = standard_state();
    c.set(*s);
    Guessed g;
    EXPECT_THROW(run_guess(*s, g), ProgramStop);
    EXPECT_EQ(g.console.output(), c.message);
  }
  // A parameter that is not estimated is not checked.
  auto s = standard_state();
  s->B1KGUES = s->B1KMIN;
  s->EFLAG(1) = 0;
  Guessed g;
  EXPECT_NO_THROW(run_guess(*s, g));
}

TEST(GUESS, DebugLines) {
  auto s = standard_state();
  s->DEBUGFLAG1 = true;
  Guessed g;
  run_guess(*s, g);
  EXPECT_EQ(g.console.output(),
            " Internal MSY guess is:     8.500E+02\n"
            " Internal Fmsy guess is:   0.350\n"
            " Internal B1/K guess is:   1.000\n"
            "qgues  =  1.000E-02  \n"
            "qgues2 =  5.833E-06  \n");
}

TEST(GUESS, PositionSecondGuessOfGenfit) {
  auto s = standard_state();
  s->MODELTYPE = ModelType::kGenfit;
  s->MODELSHAPE = ModelShape::kGeneralized;
  s->PHIGUES = 0.5, s->PHIMIN = 0.2, s->PHIMAX = 0.8;
  Guessed g;
  run_guess(*s, g);
  RandomState r = g.before;
  double phi2;
  do phi2 = 1 + 0.5 * ran_normal(r) + 0.5;
  while (!(0.2 < phi2 && phi2 < 0.8));
  EXPECT_EQ(s->PHIGUES2, phi2);
  EXPECT_TRUE(same_generator(g.rng, r));
}

TEST(GUESS, NoPositiveCatchMeansNoMsyCaution) {
  // Under effort conditioning every catch may be missing.
  auto s = guess_state({40, 60, 60}, {10, 20, 30});
  for (int j = 1; j <= 3; ++j) s->OBS(1, j) = -1;
  sum_catch(*s);
  s->CONDTYPE = CondType::kEffort;
  s->VERBOSE = 1;
  Guessed g;
  run_guess(*s, g);
  EXPECT_EQ(g.console.output(), "");
  // 0.15 MSYMIN below the bound, then moved inside.
  EXPECT_GE(s->MSYGUES2, s->MSYMIN);
  EXPECT_TRUE(std::isfinite(s->QGUES2(1)));
}

// ---- MONTE ----

// Records every point it is asked for and returns a value of the caller's
// choice.
struct Recorder {
  std::vector<std::vector<double>> points;
  double (*value)(std::span<const double>) = [](std::span<const double>) { return 1.0; };
  double operator()(std::span<const double> x) {
    points.emplace_back(x.begin(), x.end());
    return value(x);
  }
};

struct MonteRun {
  std::unique_ptr<FitState> s = standard_state();
  StringConsole console;
  RandomState rng;
  SimplexState simplex;
  Recorder f;
  std::vector<double> x = {0.5, 1000, 0.5, 0.01};
  double fbest = 0;
  RandomState before;
  void run(int ntrials) {
    ran_seed(rng, 777, rng.z2, rng.z3, rng.z4);
    before = rng;
    FitContext ctx{*s, run_choice(*s), rng, console, simplex, ObjectiveRef(f)};
    MONTE(ctx, x, fbest, ntrials);
  }
};

TEST(MONTE, NoTrialsReturnsTheStartPoint) {
  MonteRun m;
  m.s->VERBOSE = 1;
  m.fbest = 7.5;
  m.run(0);
  EXPECT_EQ(m.x, (std::vector<double>{0.5, 1000, 0.5, 0.01}));
  EXPECT_EQ(m.fbest, 7.5);
  EXPECT_EQ(m.console.output(),
            " ---Start Monte Carlo search, trials: 0\n"
            " ---End Monte Carlo search. Improvement: 0.000000E+00 or  0.00%\n");
}

TEST(MONTE, TrialCounterLinesEvery20000ButTheLast) {
  MonteRun m;
  m.s->VERBOSE = 2;
  m.fbest = 0.5;  // nothing is better
  m.run(40000);
  EXPECT_EQ(m.console.output(),
            " ---Start Monte Carlo search, trials: 40000\n"
            " -  Trial  20000\n"
            " ---End Monte Carlo search. Improvement: 0.000000E+00 or  0.00%\n");
  EXPECT_EQ(m.f.points.size(), 40000u);
}

TEST(MONTE, OddTrialsUniformEvenTrialsAroundTheBest) {
  MonteRun m;
  m.s->EFLAG(1) = 0;  // B1/K and q held: only MSY and Fmsy drawn
  m.s->EFLAG(4) = 0;
  // Better the closer MSY is to 1200.
  m.f.value = [](std::span<const double> x) { return std::fabs(x[1] - 1200); };
  m.fbest = 200;  // the start point's value
  m.run(200);

  RandomState r = m.before;
  std::vector<double> xb = {0.5, 1000, 0.5, 0.01}, x = xb;
  double fbest = 200;
  const double lo[] = {0, 100, 0.01, 0}, hi[] = {0, 10000, 0.99, 0};
  ASSERT_EQ(m.f.points.size(), 200u);
  for (int k = 1; k <= 200; ++k) {
    for (int j = 1; j <= 2; ++j) {
      if (k % 2 == 1) {
        x[j] = lo[j] + ran_uniform(r) * (hi[j] - lo[j]);
      } else {
        do x[j] = (1 + ran_normal(r)) * xb[j];
        while (!(lo[j] < x[j] && x[j] < hi[j]));
      }
    }
    ASSERT_EQ(m.f.points[k - 1], x) << "trial " << k;
    const double f = std::fabs(x[1] - 1200);
    if (fbest > f) fbest = f, xb = x;
  }
  EXPECT_EQ(m.x, xb);
  EXPECT_EQ(m.fbest, fbest);
  EXPECT_LT(fbest, 200);
}

TEST(MONTE, ImprovementLines) {
  MonteRun m;
  m.s->VERBOSE = 2;
  m.s->EFLAG(1) = m.s->EFLAG(3) = m.s->EFLAG(4) = 0;
  m.f.value = [](std::span<const double> x) { return x[1] < 1e9 ? 2.5 : 9.0; };
  m.fbest = 5;
  m.run(2);
  const std::vector<double>& p = m.f.points[0];
  char msy[16];
  std::snprintf(msy, sizeof msy, "%9.3E", p[1]);
  EXPECT_EQ(m.console.output(),
            " ---Start Monte Carlo search, trials: 2\n"
            " -  Trial      1  B1/K:5.000E-01  Fmsy:5.000E-01  MSY:" +
                std::string(msy) +
                "  SSE: 2.50000E+00\n"
                " ---End Monte Carlo search. Improvement: 2.500000E+00 or 50.00%\n");
}

TEST(MONTE, EvenTrialOfAZeroBestDrawsUniformly) {
  MonteRun m;
  m.x = {0.5, 1000, 0.5, 0.0};  // q at 0 never scatters inside (1e-6, 1)
  m.fbest = 0;
  m.run(4);
  for (const auto& p : m.f.points) {
    EXPECT_GT(p[3], 1e-6);
    EXPECT_LT(p[3], 1);
  }
}

TEST(MONTE, EvenTrialOfAZeroBestInsideBoundsAroundZeroKeepsScattering) {
  // (1 + z) 0 = 0 lies strictly inside (-1, 1): one normal draw, value 0.
  MonteRun m;
  m.s->EFLAG(1) = m.s->EFLAG(2) = m.s->EFLAG(3) = 0;
  m.s->QMIN(1) = -1, m.s->QMAX(1) = 1;
  m.x = {0.5, 1000, 0.5, 0.0};
  m.fbest = 0;  // nothing is better: the best point stays the start point
  m.run(2);
  RandomState r = m.before;
  const double q1 = -1 + ran_uniform(r) * 2;
  const double q2 = (1 + ran_normal(r)) * 0.0;
  ASSERT_EQ(m.f.points.size(), 2u);
  EXPECT_EQ(m.f.points[0][3], q1);
  EXPECT_EQ(m.f.points[1][3], q2);
  EXPECT_TRUE(same_generator(m.rng, r));
}

// The search with its trials evaluated ahead, kBatchLanes at a time (the
// random stream rewound after an improvement), ends exactly as the
// sequential search: the same lines, best point, value, random stream,
// evaluations counted, and fit state of the last trial. Under effort
// conditioning with wide q bounds, some trials are cut short (|r - F| >
// 500); 20001 trials reach the trial counter line.
TEST(MONTE, BatchedTrialsEndExactlyAsTheSequentialSearch) {
  struct Case {
    const char* what;
    CondType cond;
    ObjFnType objfn;
    int ntrials;
  };
  const Case cases[] = {
      {"LOGEFT SSE", CondType::kEffort, ObjFnType::kSSE, 20001},
      {"LOGYLD MLE", CondType::kYield, ObjFnType::kMLE, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Run {
      std::unique_ptr<FitState> s;
      StringConsole console;
      RandomState rng;
      SimplexState simplex;
      std::vector<double> x;
      double fbest = 0;
      long evaluations = 0;
    };
    Run runs[2];
    for (int batched = 0; batched < 2; ++batched) {
      Run& r = runs[batched];
      r.s = testing_data::make_state(ModelType::kLogistic, c.cond, c.objfn, 20,
                                     {SeriesType::kCE, SeriesType::kI1});
      r.s->VERBOSE = 2;
      r.s->QMAX(1) = 50.0;
      testing_data::prepare(*r.s);
      ran_seed(r.rng, 4242, r.rng.z2, r.rng.z3, r.rng.z4);
      const FitChoice choice = run_choice(*r.s);
      Objective objective(*r.s, choice, r.console, "bad code");
      BatchObjective batch(*r.s, r.console, objective, &r.evaluations);
      r.x = testing_data::make_vector(*r.s, 0.5, 60.0, 0.6, 0.002);
      r.fbest = objective(r.x.data());
      BatchObjective* ahead = batched ? &batch : nullptr;
      FitContext ctx{*r.s, choice, r.rng, r.console, r.simplex, ObjectiveRef(batch), ahead};
      MONTE(ctx, r.x, r.fbest, c.ntrials);
    }
    const Run &a = runs[0], &b = runs[1];
    EXPECT_EQ(a.console.output(), b.console.output());
    EXPECT_NE(a.console.output().find("-  Trial"), std::string::npos);
    EXPECT_EQ(a.evaluations, c.ntrials);
    EXPECT_EQ(b.evaluations, c.ntrials);
    EXPECT_EQ(std::memcmp(a.x.data(), b.x.data(), sizeof(double) * a.x.size()), 0);
    EXPECT_EQ(std::memcmp(&a.fbest, &b.fbest, sizeof(double)), 0);
    EXPECT_TRUE(same_generator(a.rng, b.rng));
    EXPECT_EQ(std::memcmp(&a.s->BIOMASS, &b.s->BIOMASS, sizeof a.s->BIOMASS), 0);
    EXPECT_EQ(std::memcmp(&a.s->FMORT, &b.s->FMORT, sizeof a.s->FMORT), 0);
    EXPECT_EQ(std::memcmp(&a.s->EST, &b.s->EST, sizeof a.s->EST), 0);
    EXPECT_EQ(std::memcmp(&a.s->RESID, &b.s->RESID, sizeof a.s->RESID), 0);
    EXPECT_EQ(std::memcmp(&a.s->LOSS, &b.s->LOSS, sizeof a.s->LOSS), 0);
    EXPECT_EQ(std::memcmp(&a.s->K, &b.s->K, sizeof(double)), 0);
  }
}

TEST(MONTE, UnknownModelCodeStops) {
  MonteRun m;
  m.s->MODCONTYPE = ModConType::kNone;
  EXPECT_THROW(m.run(3), ProgramStop);
  EXPECT_EQ(m.console.output(), "Fatal: Bad value of MODCONTYPE in routine MONTE.\n");
  EXPECT_TRUE(m.f.points.empty());
}

}  // namespace
}  // namespace dorek
