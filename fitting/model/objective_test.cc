/*
 * Tests the objective routines against losses recomputed by hand from the fitted trajectory.
 * PREPARE_OBJFN must run before any evaluation, either directly or through testing_data::prepare,
 * because it sets each observation's flag and variance in the fit state. A model routine or
 * GETLOSS then fills RESID and the LOSS components, and their sum must equal the returned
 * objective. Fatal consistency errors end in a ProgramStop, which stop_message catches to return
 * the console text. The small states come from make_state, small_set or priors_only.
 */
#include "fitting/model/objective.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fitting/model/generalized_model.h"
#include "fitting/model/logistic_model.h"
#include "fitting/model/priors.h"
#include "testing/model_test_data.h"

namespace dorek {
namespace {

using testing_data::make_state;
using testing_data::make_vector;

// The tolerance is relative because the tests add the same terms in a different order from the
// code, so rounding can differ in the last bits.
constexpr double kSum = 1e-12;  // relative, sums of the same terms in another order
// The normalizing constant 0.5 ln(2 pi) of a normal density, used where a zero residual still
// costs this amount.
constexpr double kHalfLog2Pi = 0.9189385332046727;

// Runs f and returns the console output of the stop it must end in.
template <class F>
std::string stop_message(StringConsole& console, F f) {
  // The stop must carry status 1. If f returns normally the test fails, but the console text is
  // still returned so the comparison shows what was written.
  try {
    f();
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.status(), 1);
    return console.output();
  }
  ADD_FAILURE() << "no stop";
  return console.output();
}

// The effective CV is CV/EMPH. With SSE or LAV, OBSVAR is 1/EMPH, so weight 2 gives 0.5. With MLE
// or MAP it is ln(1 + (CV/EMPH)^2), so CV 0.3 at weight 2 gives ln(1 + 0.15^2). A cell is flagged
// only when its series has a usable value under the conditioning.
TEST(PREPARE_OBJFN, FlagsAndVariances) {
  struct Case {
    const char* what;
    SeriesType type;
    CondType cond;
    ObjFnType objfn;
    double effort, obs, cv, emph;
    int flag;
    double var;  // OBSVAR
  };
  // After PREPARE_OBJFN, unflagged cells are expected to read this value in OBSVAR, OBSSD and
  // OBSLOGSD.
  const double unused = -1e100;
  const Case cases[] = {
      {"CC under YLD, CPUE missing", SeriesType::kCC, CondType::kYield, ObjFnType::kSSE, -1.0, 5.0,
       1.0, 1.0, 0, unused},
      {"CC under EFT, flagged by its catch", SeriesType::kCC, CondType::kEffort, ObjFnType::kSSE,
       -1.0, 5.0, 1.0, 1.0, 1, 1.0},
      {"CE under EFT, catch missing", SeriesType::kCE, CondType::kEffort, ObjFnType::kSSE, 3.0,
       -1.0, 1.0, 1.0, 0, unused},
      {"CE under YLD, no effort and no catch", SeriesType::kCE, CondType::kYield, ObjFnType::kSSE,
       0.0, 0.0, 1.0, 1.0, 0, unused},
      {"CE under YLD, catch without effort", SeriesType::kCE, CondType::kYield, ObjFnType::kLAV,
       0.0, 4.0, 1.0, 1.0, 1, 1.0},
      {"CE under YLD, weight 2", SeriesType::kCE, CondType::kYield, ObjFnType::kSSE, 3.0, 4.0, 1.0,
       2.0, 1, 0.5},
      {"index present, MLE with CV 0.2", SeriesType::kI1, CondType::kYield, ObjFnType::kMLE, 1.0,
       0.4, 0.2, 1.0, 1, std::log(1.04)},
      {"biomass index, MAP, CV 0.3 weight 2", SeriesType::kB0, CondType::kEffort, ObjFnType::kMAP,
       1.0, 0.4, 0.3, 2.0, 1, std::log(1.0 + 0.15 * 0.15)},
      {"index missing", SeriesType::kI2, CondType::kEffort, ObjFnType::kMLE, 0.0, -1.0, 0.2, 1.0, 0,
       unused},
  };
  for (const Case& c : cases) {
    auto s = std::make_unique<FitState>();
    s->NYR = 1;
    s->NQ = 1;
    s->QTYPE(1) = c.type;
    s->CONDTYPE = c.cond;
    s->OBJFNTYPE = c.objfn;
    s->EFFORT(1, 1) = c.effort;
    s->OBS(1, 1) = c.obs;
    s->CV(1, 1) = c.cv;
    s->EMPH(1) = c.emph;
    StringConsole console;
    PREPARE_OBJFN(*s, console);
    EXPECT_EQ(s->OBSFLAG(1, 1), c.flag) << c.what;
    EXPECT_DOUBLE_EQ(s->OBSVAR(1, 1), c.var) << c.what;
    if (c.flag == 0) {
      EXPECT_EQ(s->OBSSD(1, 1), unused) << c.what;
      EXPECT_EQ(s->OBSLOGSD(1, 1), unused) << c.what;
    } else {
      // A flagged cell keeps its standard deviation and its log, which is ln(sqrt(var)) = 0.5
      // ln(var).
      EXPECT_DOUBLE_EQ(s->OBSSD(1, 1), std::sqrt(c.var)) << c.what;
      EXPECT_DOUBLE_EQ(s->OBSLOGSD(1, 1), 0.5 * std::log(c.var)) << c.what;
    }
  }
}

// An objective type of none cannot be prepared, so the run stops with this exact message.
TEST(PREPARE_OBJFN, UnknownObjectiveStops) {
  auto s =
      make_state(ModelType::kLogistic, CondType::kEffort, ObjFnType::kNone, 5, {SeriesType::kCE});
  StringConsole console;
  EXPECT_EQ(stop_message(console, [&] { PREPARE_OBJFN(*s, console); }),
            "Unknown objective function in PREPARE_OBJFN\n");
}

// One small data set: a CE series, an I0 index with one missing year and a
// B2 biomass series, effort conditioning, CVs that differ by year.
std::unique_ptr<FitState> small_set(ObjFnType objfn) {
  auto s = make_state(ModelType::kLogistic, CondType::kEffort, objfn, 8,
                      {SeriesType::kCE, SeriesType::kI0, SeriesType::kB2});
  // An OBS value of 0 or less marks year 3 of the index as missing.
  s->OBS(2, 3) = -1.0;
  for (int y = 1; y <= 8; ++y) {
    // CE CVs run from 0.11 in year 1 to 0.18 in year 8, so MLE terms differ by year.
    s->CV(1, y) = 0.1 + 0.01 * y;
    s->CV(2, y) = 0.3;
    s->CV(3, y) = 0.25;
  }
  // Halves the index weight: SSE and LAV terms are scaled by 0.5, and MLE or MAP doubles its
  // effective CV to 0.6.
  s->EMPH(2) = 0.5;
  s->PRIOR_B1K = {2, {0.0, 0.5, 1.0, 0.0}, PriorDist::kTriangular};
  s->PRIOR_MSY = {2, {120.0, 0.5, 0, 0}, PriorDist::kNormal};
  s->PRIOR_FMSY = {2, {0.2, 0.6, 0, 0}, PriorDist::kLognormal};
  s->PRIOR_Q(1) = {2, {1e-4, 1e-2, 0, 0}, PriorDist::kUniform};
  // A beta prior with shapes 2 and 3, rescaled to the support (0, 0.01).
  s->PRIOR_Q(2) = {4, {2.0, 3.0, 0.0, 0.01}, PriorDist::kBeta};
  return s;
}

TEST(GETLOSS, EveryObjectiveTypeOnOneDataSet) {
  for (ObjFnType type : {ObjFnType::kSSE, ObjFnType::kLAV, ObjFnType::kMLE, ObjFnType::kMAP}) {
    auto s = small_set(type);
    testing_data::prepare(*s);
    const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011);
    ModelWork w;
    StringConsole console;
    const double objective = PRODL1(*s, run_choice(*s), w, console, v.data());

    // The same objective from the trajectory, term by term.
    const double q1 = v[3], q2 = v[4];
    double expected = 0.0;
    double series[4] = {0, 0, 0, 0};
    for (int y = 1; y <= 8; ++y) {
      // Predictions are q1 times effort times average biomass for CE, q2 times start-of-year
      // biomass for I0, and start-of-next-year biomass for B2. Element 0 is padding for 1-based
      // series numbers.
      const double model[4] = {0, q1 * s->EFFORT(1, y) * s->BAVG(y), q2 * s->BIOMASS(y),
                               s->BIOMASS(y + 1)};
      const double weight[4] = {0, 1.0, 0.5, 1.0};
      for (int j = 1; j <= 3; ++j) {
        // A missing observation contributes nothing and leaves a residual of 0.
        if (s->OBS(j, y) <= 0.0) {
          EXPECT_EQ(s->RESID(j, y), 0.0);
          continue;
        }
        const double r = std::log(s->OBS(j, y) / model[j]);
        EXPECT_NEAR(s->RESID(j, y), r, 1e-12) << j << " " << y;
        double t = 0.0;
        if (type == ObjFnType::kSSE) t = weight[j] * r * r;
        if (type == ObjFnType::kLAV) t = weight[j] * std::fabs(r);
        if (type == ObjFnType::kMLE || type == ObjFnType::kMAP) {
          // Negative log density of r under N(0, sigma^2),
          // sigma^2 = ln(1 + (CV/weight)^2).
          const double cv = s->CV(j, y) / weight[j];
          // For example, the index with CV 0.3 at weight 0.5 gives cv 0.6 and var ln(1.36).
          const double var = std::log(1.0 + cv * cv);
          t = r * r / (2.0 * var) + 0.5 * std::log(2.0 * M_PI * var);
        }
        series[j] += t;
        expected += t;
      }
    }
    if (type == ObjFnType::kMAP) {
      // B1/K triangular (0, 0.5, 1) at 0.75: ln((1 - 0.75)/0.5).
      const double b1k = std::log(0.5);
      // MSY normal (120, CV 0.5).
      const double msy = -(10.0 * 10.0) / (2.0 * 60.0 * 60.0);
      // Fmsy lognormal with mode 0.2, sd of the log 0.6.
      const double lf = std::log(0.26), m = std::log(0.2) + 0.36;
      // m = ln(mode) + sd^2 = ln 0.2 + 0.36. Since 2 sd^2 = 0.72, the term is -((ln x - m)^2/0.72
      // + ln x).
      const double fmsy = -((lf - m) * (lf - m) / 0.72 + lf);
      // q(1) uniform, q(2) beta(2, 3) on (0, 0.01); q(3) is not estimated.
      const double y2 = 0.0011 / 0.01;
      // Exponents are shape minus 1: 1 for y and 2 for 1 - y.
      const double q2prior = std::log(y2) + 2.0 * std::log(1.0 - y2);
      // With NQ = 3 the prior slots follow the series: B1/K is 4, MSY 5, Fmsy 6, q(1..3) 7 to 9,
      // and the position 10. Each holds minus the log density.
      EXPECT_DOUBLE_EQ(s->LOSS(4), -b1k);
      EXPECT_DOUBLE_EQ(s->LOSS(5), -msy);
      EXPECT_NEAR(s->LOSS(6), -fmsy, 1e-12);
      // A uniform prior costs 0 inside its support.
      EXPECT_EQ(s->LOSS(7), 0.0);
      EXPECT_NEAR(s->LOSS(8), -q2prior, 1e-12);
      EXPECT_EQ(s->LOSS(9), 0.0);
      EXPECT_EQ(s->LOSS(10), 0.0);  // no position prior for the logistic model
      // MAP adds the negative log priors to the data terms.
      expected -= b1k + msy + fmsy + q2prior;
    }
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(s->LOSS(j), series[j], kSum * std::fabs(expected)) << j;
    EXPECT_NEAR(objective, expected, kSum * std::fabs(expected)) << keyword(type);
    double components = 0.0;
    // The components run from -1 (unmatched yield) and 0 (B1/K penalty) through every series and
    // prior slot, and they must add up to the objective.
    for (int k = -1; k <= 10; ++k) components += s->LOSS(k);
    EXPECT_NEAR(components, objective, kSum * std::fabs(objective));
  }
}

// Under SSE, GETLOSS reads EMPH at each call rather than the OBSVAR stored by PREPARE_OBJFN, so
// changing the weight after preparation doubles the term.
TEST(GETLOSS, SseWeightIsTheCurrentOne) {
  auto s = small_set(ObjFnType::kSSE);
  testing_data::prepare(*s);
  const auto v = make_vector(*s);
  ModelWork w;
  StringConsole console;
  PRODL1(*s, run_choice(*s), w, console, v.data());
  const double once = s->LOSS(1);
  s->EMPH(1) = 2.0;
  PRODL1(*s, run_choice(*s), w, console, v.data());
  EXPECT_DOUBLE_EQ(s->LOSS(1), 2.0 * once);
  EXPECT_EQ(s->OBSVAR(1, 1), 1.0);  // the weight when PREPARE_OBJFN ran
}

// The biomass is set by hand and GETLOSS is called directly. The observation equals the biomass,
// so r = 0, but MLE still adds 0.5 ln(2 pi) + ln(sigma) with sigma^2 = ln(1.04).
TEST(GETLOSS, MleResidualZeroStillCounts) {
  auto s = std::make_unique<FitState>();
  s->NYR = 1;
  s->NQ = 1;
  s->NPARM = 4;
  s->QTYPE(1) = SeriesType::kB0;
  s->CONDTYPE = CondType::kEffort;
  s->OBJFNTYPE = ObjFnType::kMLE;
  s->EMPH(1) = 1.0;
  s->CV(1, 1) = 0.2;
  s->OBS(1, 1) = 500.0;
  s->BIOMASS(1) = 500.0;
  StringConsole console;
  PREPARE_OBJFN(*s, console);
  ModelWork w;
  const double v[4] = {0.5, 100, 0.2, 1.0};
  EXPECT_DOUBLE_EQ(GETLOSS(*s, run_choice(*s), w, console, v),
                   kHalfLog2Pi + std::log(std::sqrt(std::log(1.04))));
}

// The penalty applies only when B1/K is strictly above 1, is estimated and has a positive B1WT.
// For example, SSE gives 10 * ln(1.2)^2, about 0.332. MAP adds no penalty here because the prior
// takes its place.
TEST(GETLOSS, PenaltyOnB1KAboveOne) {
  struct Case {
    ObjFnType type;
    double b1k;
    int eflag;
    double b1wt;
    double loss0;
  };
  const double l = std::log(1.2);
  const double s2 = std::log(1.0 + 0.1 * 0.1);  // ln(1 + (1/B1WT)^2)
  const Case cases[] = {
      {ObjFnType::kSSE, 1.2, 1, 10.0, 10.0 * l * l},
      {ObjFnType::kLAV, 1.2, 1, 10.0, 10.0 * l},
      {ObjFnType::kMLE, 1.2, 1, 10.0, l * l / (2.0 * s2 * s2)},
      {ObjFnType::kMAP, 1.2, 1, 10.0, 0.0},
      {ObjFnType::kSSE, 1.0, 1, 10.0, 0.0},  // exactly 1: no penalty
      {ObjFnType::kSSE, 1.2, 0, 10.0, 0.0},  // not estimated
      {ObjFnType::kSSE, 1.2, 1, 0.0, 0.0},   // no weight
  };
  for (const Case& c : cases) {
    auto s = std::make_unique<FitState>();
    s->NQ = 1;
    s->OBJFNTYPE = c.type;
    s->EFLAG(1) = c.eflag;
    s->B1WT = c.b1wt;
    s->PRIOR_B1K = {2, {0.5, 0.5, 0, 0}, PriorDist::kNormal};
    ModelWork w;
    StringConsole console;
    const double v[4] = {c.b1k, 100.0, 0.2, 0.001};
    const double objective = GETLOSS(*s, run_choice(*s), w, console, v);
    EXPECT_DOUBLE_EQ(s->LOSS(0), c.loss0) << keyword(c.type) << c.b1k;
    // With no years and no MAP priors, LOSS(0) is the whole objective.
    if (c.type != ObjFnType::kMAP) {
      EXPECT_EQ(objective, s->LOSS(0));
    }
  }
}

// Under yield conditioning, a year whose F was capped (HITMAXF = 1) adds a term on ln(OBS/EST) =
// ln 2. SSE and MLE use 1000 ln(2)^2, about 480.5, and LAV uses 1000 ln 2. The term goes to
// LOSS(-1).
TEST(GETLOSS, UnmatchedYield) {
  struct Case {
    ObjFnType type;
    CondType cond;
    double loss;
  };
  const double l2 = std::log(2.0);
  const Case cases[] = {
      {ObjFnType::kSSE, CondType::kYield, 1000.0 * l2 * l2},
      {ObjFnType::kLAV, CondType::kYield, 1000.0 * l2},
      {ObjFnType::kMLE, CondType::kYield, 1000.0 * l2 * l2},
      {ObjFnType::kSSE, CondType::kEffort, 0.0},  // only under yield conditioning
  };
  for (const Case& c : cases) {
    auto s = std::make_unique<FitState>();
    s->NYR = 2;
    s->NQ = 1;
    s->QTYPE(1) = SeriesType::kCE;
    s->CONDTYPE = c.cond;
    s->OBJFNTYPE = c.type;
    s->OBS(0, 2) = 100.0;
    s->EST(0, 2) = 50.0;  // the model took half the catch
    ModelWork w;
    w.HITMAXF(2) = 1;
    StringConsole console;
    const double v[4] = {0.5, 100.0, 0.2, 0.001};
    EXPECT_DOUBLE_EQ(GETLOSS(*s, run_choice(*s), w, console, v), c.loss) << keyword(c.type);
    EXPECT_DOUBLE_EQ(s->LOSS(-1), c.loss);
  }
}

TEST(GETLOSS, ConsistencyStops) {
  // B1/K 1.2 lets the third block reach the B1/K penalty.
  const double v[4] = {1.2, 100.0, 0.2, 0.001};
  {
    // QTYPE is left at its default, so scoring the single year stops.
    auto s = std::make_unique<FitState>();
    s->NYR = 1;
    s->NQ = 1;
    s->OBJFNTYPE = ObjFnType::kSSE;
    ModelWork w;
    StringConsole console;
    EXPECT_EQ(stop_message(console, [&] { GETLOSS(*s, run_choice(*s), w, console, v); }),
              "Fatal: Bad QTYPE in subroutine GETLOSS.\n");
  }
  {
    // OBJFNTYPE is left at its default, so the unmatched-yield term of year 1 finds no objective
    // type.
    auto s = std::make_unique<FitState>();
    s->NYR = 1;
    s->NQ = 1;
    s->QTYPE(1) = SeriesType::kCE;
    s->CONDTYPE = CondType::kYield;
    s->OBS(0, 1) = 10.0;
    ModelWork w;
    w.HITMAXF(1) = 1;
    StringConsole console;
    EXPECT_EQ(stop_message(console, [&] { GETLOSS(*s, run_choice(*s), w, console, v); }),
              "FATAL: unknown objfntype in DOREKLOSS around line 144.\n");
  }
  {
    // The B1/K penalty is reached with OBJFNTYPE at its default, and no years are scored first.
    auto s = std::make_unique<FitState>();
    s->NQ = 1;
    s->EFLAG(1) = 1;
    s->B1WT = 1.0;
    ModelWork w;
    StringConsole console;
    EXPECT_EQ(stop_message(console, [&] { GETLOSS(*s, run_choice(*s), w, console, v); }),
              "FATAL: Unknown SSE TYPE in subroutine getloss.\n");
  }
}

// A "MAP" state of nq series with every parameter estimated except the
// q of the last series, normal priors everywhere and the position prior
// normal (0.5, CV 0.2) on Bmsy/K. No years: only the priors count.
std::unique_ptr<FitState> priors_only(ModelType model, int nq) {
  auto s = std::make_unique<FitState>();
  s->MODELTYPE = model;
  s->OBJFNTYPE = ObjFnType::kMAP;
  s->NQ = nq;
  // A "GENFIT" fit estimates the exponent as its extra, last element.
  s->NPARM = nq + (model == ModelType::kGenfit ? 4 : 3);
  for (int i = 1; i <= s->NPARM; ++i) s->EFLAG(i) = 1;
  s->EFLAG(3 + nq) = 0;
  s->PRIOR_B1K = s->PRIOR_MSY = s->PRIOR_FMSY = {2, {1.0, 1.0, 0, 0}, PriorDist::kNormal};
  for (int j = 1; j <= nq; ++j) s->PRIOR_Q(j) = {2, {1.0, 1.0, 0, 0}, PriorDist::kNormal};
  // The normal prior on the position has sd = 0.2 * 0.5 = 0.1, the value position_prior uses.
  s->PRIOR_POS = {2, {0.5, 0.2, 0, 0}, PriorDist::kNormal};
  return s;
}

double position_prior(double phi) { return -(phi - 0.5) * (phi - 0.5) / (2.0 * 0.1 * 0.1); }

TEST(GETLOSS, PositionPriorOfGenfitLandsInTheLastComponent) {
  auto s = priors_only(ModelType::kGenfit, 12);
  std::vector<double> v(16, 1.0);
  v[15] = 3.0;  // n: Bmsy/K = (1/3)^(1/2)
  ModelWork w;
  StringConsole console;
  GETLOSS(*s, run_choice(*s), w, console, v.data());
  // Slots are 1..NQ for the series, NQ+1 to NQ+3 for B1/K, MSY and Fmsy, and NQ+3+j for q(j). The
  // position is at 2NQ+4, so with NQ = 12 q(12) is 27 and the position is 28.
  EXPECT_DOUBLE_EQ(s->LOSS(28), -position_prior(std::sqrt(1.0 / 3.0)));
  EXPECT_EQ(s->LOSS(27), 0.0);  // q(12) is not estimated
  // Once the exponent is no longer estimated, its position prior drops out.
  s->EFLAG(16) = 0;
  GETLOSS(*s, run_choice(*s), w, console, v.data());
  EXPECT_EQ(s->LOSS(28), 0.0);
}

TEST(GETLOSS, GengridPositionPriorUsesTheGridExponent) {
  auto s = priors_only(ModelType::kGengrid, 2);
  FitChoice grid = run_choice(*s);
  // With no exponent in the vector, the position comes from choice.exponent: n = 3 gives phi =
  // (1/3)^(1/2).
  grid.exponent = 3.0;
  // A "GENGRID" vector holds NQ + 3 elements and no exponent.
  const std::vector<double> v = {0.5, 100.0, 0.2, 0.001, 0.002};
  ModelWork w;
  StringConsole console;
  const double objective = GETLOSS(*s, grid, w, console, v.data());
  EXPECT_DOUBLE_EQ(s->LOSS(8), -position_prior(std::sqrt(1.0 / 3.0)));
  double sum = 0.0;
  // With NQ = 2 the components run from -1 to 8, with the position at 2 * 2 + 4.
  for (int k = -1; k <= 8; ++k) sum += s->LOSS(k);
  EXPECT_DOUBLE_EQ(objective, sum);
}

TEST(Objective, ChoosesTheRoutineOnce) {
  struct Case {
    ModConType code;
    ModelRoutine routine;
  };
  // Fox and generalized fits share PRODG1 and PRODG2, and a code of none selects no routine.
  const Case cases[] = {
      {ModConType::kLogEft, PRODL1}, {ModConType::kLogYld, PRODL2}, {ModConType::kGenEft, PRODG1},
      {ModConType::kFoxEft, PRODG1}, {ModConType::kGenYld, PRODG2}, {ModConType::kFoxYld, PRODG2},
      {ModConType::kNone, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(select_model_routine(c.code), c.routine);
}

TEST(Objective, EvaluatesTheModelOfItsChoice) {
  for (ModelType model : {ModelType::kLogistic, ModelType::kFox, ModelType::kGenfit}) {
    for (CondType cond : {CondType::kEffort, CondType::kYield}) {
      auto s = make_state(model, cond, ObjFnType::kSSE, 10, {SeriesType::kCE, SeriesType::kI1});
      testing_data::prepare(*s);
      const auto v = make_vector(*s);
      StringConsole console;
      const FitChoice choice = run_choice(*s);
      // The message is used only when the code selects no routine.
      Objective objective(*s, choice, console, "unused");
      const double value = objective(v.data());
      ModelWork w;
      EXPECT_EQ(value, select_model_routine(choice.MODCONTYPE)(*s, choice, w, console, v.data()));
      // The objective keeps its own working values, which hold the last unpacked vector.
      EXPECT_EQ(objective.work().MSY_MOD, v[1]);
      // The settings are the objective's own: those of the fit state do
      // not enter (a model shape of none would be a fatal stop).
      s->MODELTYPE = ModelType::kNone;
      s->MODELSHAPE = ModelShape::kNone;
      s->MODCONTYPE = ModConType::kNone;
      s->NPARM = 0;
      EXPECT_EQ(objective(v.data()), value);
    }
  }
}

// Construction with a code that selects no routine stops, printing the caller's message followed
// by a newline.
TEST(Objective, BadCodeStopsWithTheCallersMessage) {
  auto s =
      make_state(ModelType::kLogistic, CondType::kEffort, ObjFnType::kSSE, 5, {SeriesType::kCE});
  s->MODCONTYPE = ModConType::kNone;
  StringConsole console;
  EXPECT_EQ(stop_message(console,
                         [&] {
                           Objective(*s, run_choice(*s), console,
                                     "Fatal: bad MODCONTYPE in subroutine INIT_Y");
                         }),
            "Fatal: bad MODCONTYPE in subroutine INIT_Y\n");
}

}  // namespace
}  // namespace dorek
