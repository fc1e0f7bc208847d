#include "fitting/model/generalized_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "fitting/model/logistic_model.h"
#include "fitting/model/objective.h"
#include "testing/model_test_data.h"

namespace dorek {
namespace {

using testing_data::make_state;
using testing_data::make_vector;

double rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// Logistic closed form of one year, as K' / (1 + c e^(-a t)) with
// K' = K (1 - F/r), c = K'/B - 1, a = r - F.
double logistic_next(double B, double K, double r, double F) {
  const double a = r - F;
  const double Kp = K * a / r;
  return Kp / (1.0 + (Kp / B - 1.0) * std::exp(-a));
}

// The largest relative distance of the generalized model with n = 2 (one
// CE series, effort conditioning) from the logistic closed form over 20
// years, with nstep sub-steps a year.
double distance_from_logistic(int nstep, ModelType model) {
  auto s = make_state(model, CondType::kEffort, ObjFnType::kSSE, 20, {SeriesType::kCE});
  s->NSTEP = nstep;
  testing_data::prepare(*s);
  const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011, 2.0);
  ModelWork w;
  StringConsole console;
  PRODG1(*s, run_choice(*s), w, console, v.data());
  const double K = 2.0 * 130.0 / 0.26, r = 0.52;
  double B = 0.75 * K;
  double worst = 0.0;
  for (int y = 1; y <= s->NYR; ++y) {
    B = logistic_next(B, K, r, 0.0011 * s->EFFORT(1, y));
    worst = std::max(worst, rel(s->BIOMASS(y + 1), B));
  }
  return worst;
}

TEST(PRODG1, ExponentTwoApproachesTheLogisticWithMoreSubSteps) {
  for (ModelType model : {ModelType::kGenfit, ModelType::kGengrid}) {
    const double d10 = distance_from_logistic(10, model);
    const double d25 = distance_from_logistic(25, model);
    const double d50 = distance_from_logistic(50, model);
    const double d100 = distance_from_logistic(100, model);
    // The production term is an Euler step: first order in 1/NSTEP.
    EXPECT_LT(d25, d10);
    EXPECT_LT(d50, d25);
    EXPECT_LT(d100, d50);
    EXPECT_LT(d100, 0.6 * d50);
    EXPECT_LT(d100, 2e-4);
  }
}

TEST(PRODG1, FoxApproachesTheGompertzSolution) {
  // Fox: dB/dt = Fmsy B ln(K/B) - F B, so u = ln(B/K) follows
  // u(t) = -F/Fmsy + (u0 + F/Fmsy) e^(-Fmsy t).
  auto s = make_state(ModelType::kFox, CondType::kEffort, ObjFnType::kSSE, 20, {SeriesType::kCE});
  s->NSTEP = 100;
  testing_data::prepare(*s);
  const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011);
  ModelWork w;
  StringConsole console;
  PRODG1(*s, run_choice(*s), w, console, v.data());
  const double K = 2.7182818284590455 * 130.0 / 0.26, fmsy = 0.26;
  EXPECT_EQ(s->K, K);
  double u = std::log(0.75);
  for (int y = 1; y <= s->NYR; ++y) {
    const double F = 0.0011 * s->EFFORT(1, y);
    u = -F / fmsy + (u + F / fmsy) * std::exp(-fmsy);
    EXPECT_LT(rel(s->BIOMASS(y + 1), K * std::exp(u)), 5e-4) << y;
  }
}

// The production is not defined at n = 1: an exponent within 0.001 of 1
// is integrated as 0.999 or 1.001. Where the K of both is the same (Bmsy/K
// 1/e), the trajectory is that of the moved exponent, bit for bit.
TEST(PRODG1, ExponentNearOneIsMovedAwayFromIt) {
  struct Case {
    double n, nudged;
  };
  const Case cases[] = {{1.0, 1.001}, {1.0005, 1.001}, {0.9995, 0.999}, {1.001, 1.001}, {1.2, 1.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(nudged_exponent(c.n), c.nudged);
    if (exp2pos(c.n) != exp2pos(c.nudged)) continue;
    auto trajectory = [](double n) {
      auto s =
          make_state(ModelType::kGenfit, CondType::kEffort, ObjFnType::kSSE, 5, {SeriesType::kCE});
      testing_data::prepare(*s);
      const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011, n);
      ModelWork w;
      StringConsole console;
      const double f = PRODG1(*s, run_choice(*s), w, console, v.data());
      EXPECT_TRUE(std::isfinite(f));
      return s->BIOMASS;
    };
    const auto moved = trajectory(c.nudged), b = trajectory(c.n);
    EXPECT_EQ(std::memcmp(&b, &moved, sizeof b), 0);
  }
}

TEST(PRODG1, BiomassAboveKDeclinesUncappedAndNeverReturnsAboveK) {
  // Unfished in year 1 and from year 10 on, fished in between.
  auto s =
      make_state(ModelType::kGenfit, CondType::kEffort, ObjFnType::kSSE, 30, {SeriesType::kCE});
  s->EFFORT(1, 1) = 0.0;
  for (int y = 10; y <= 30; ++y) s->EFFORT(1, y) = 0.0;
  s->NSTEP = 4;
  testing_data::prepare(*s);
  const auto v = make_vector(*s, 1.5, 130.0, 0.26, 0.0011, 3.0);
  ModelWork w;
  StringConsole console;
  PRODG1(*s, run_choice(*s), w, console, v.data());
  const double K = s->K;
  EXPECT_LT(s->BIOMASS(2), s->BIOMASS(1));
  EXPECT_GT(s->BIOMASS(2), K);
  bool below = false;
  for (int y = 1; y <= 31; ++y) {
    if (below) {
      EXPECT_LE(s->BIOMASS(y), K) << y;
    }
    below = below || s->BIOMASS(y) <= K;
  }
  EXPECT_TRUE(below);
  EXPECT_GT(s->BIOMASS(31), 0.99 * K);  // recovered towards K
}

TEST(PRODG1, NegativePredictorIsHeldAtTheFloor) {
  // Two sub-steps with E = F/2 = 1.5: the predictor b + production/2 - 1.5 b
  // is negative, so it is held at the floor f; then J = (b + f)/2 and the
  // corrector f + E b - E J = f + E (b - f)/2.
  auto s =
      make_state(ModelType::kGengrid, CondType::kEffort, ObjFnType::kSSE, 6, {SeriesType::kCE});
  s->NSTEP = 2;
  s->EFFORT(1, 2) = 768.0;  // F = 3 with q = 2^-8
  for (int y = 3; y <= 6; ++y) s->EFFORT(1, y) = 0.0;
  testing_data::prepare(*s);
  const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.00390625);
  ModelWork w;
  StringConsole console;
  PRODG1(*s, run_choice(*s), w, console, v.data());
  const double f = s->K / 1000000.0, E = 1.5;
  double b = s->BIOMASS(2);
  double sum_J = 0.0;
  for (int i = 0; i < 2; ++i) {
    sum_J += (b + f) / 2.0;
    b = f + E * (b - f) / 2.0;
  }
  EXPECT_DOUBLE_EQ(s->BIOMASS(3), b);
  EXPECT_DOUBLE_EQ(s->BAVG(2), sum_J / 2.0);
  EXPECT_DOUBLE_EQ(s->EST(0, 2), E * sum_J);
  // Unfished afterwards, the stock recovers.
  for (int y = 3; y <= 6; ++y) EXPECT_GT(s->BIOMASS(y + 1), s->BIOMASS(y)) << y;
}

TEST(PRODG2, ExponentTwoFindsTheLogisticF) {
  auto gen = make_state(ModelType::kGenfit, CondType::kYield, ObjFnType::kSSE, 20,
                        {SeriesType::kCE, SeriesType::kI1});
  auto log = make_state(ModelType::kLogistic, CondType::kYield, ObjFnType::kSSE, 20,
                        {SeriesType::kCE, SeriesType::kI1});
  gen->NSTEP = 100;
  testing_data::prepare(*gen);
  testing_data::prepare(*log);
  const auto vg = make_vector(*gen, 0.75, 130.0, 0.26, 0.0011, 2.0);
  const auto vl = make_vector(*log, 0.75, 130.0, 0.26, 0.0011);
  ModelWork wg, wl;
  StringConsole console;
  PRODG2(*gen, run_choice(*gen), wg, console, vg.data());
  PRODL2(*log, run_choice(*log), wl, console, vl.data());
  for (int y = 1; y <= 20; ++y) {
    ASSERT_EQ(wg.HITMAXF(y), 0) << y;
    EXPECT_LT(rel(gen->FMORT(0, y), log->FMORT(0, y)), 5e-3) << y;
    EXPECT_LT(rel(gen->BIOMASS(y + 1), log->BIOMASS(y + 1)), 5e-3) << y;
    // The model catch is the integrated one, within EPS3 of the observed.
    EXPECT_LT(2.0 * std::fabs(gen->EST(0, y) - gen->OBS(0, y)) / (gen->EST(0, y) + gen->OBS(0, y)),
              gen->EPS3);
    EXPECT_EQ(gen->EST(1, y), gen->OBS(1, y));
  }
  EXPECT_EQ(console.output(), "");
}

TEST(PRODG2, ZeroCatchIsOneIntegrationWithoutFishing) {
  auto s = make_state(ModelType::kGenfit, CondType::kYield, ObjFnType::kSSE, 6, {SeriesType::kCE});
  s->OBS(0, 2) = s->OBS(1, 2) = s->EFFORT(1, 2) = s->CPUE(1, 2) = 0.0;
  testing_data::prepare(*s);
  const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011, 2.0);
  ModelWork w;
  StringConsole console;
  PRODG2(*s, run_choice(*s), w, console, v.data());
  EXPECT_EQ(s->FMORT(0, 2), 0.0);
  EXPECT_EQ(s->EST(0, 2), 0.0);
  EXPECT_EQ(w.HITMAXF(2), 0);
  EXPECT_GT(s->BIOMASS(3), s->BIOMASS(2));
  EXPECT_DOUBLE_EQ(s->SURPLUS(2), s->BIOMASS(3) - s->BIOMASS(2));
}

TEST(PRODG2, UnreachableCatchCollapsesTheStock) {
  auto s = make_state(ModelType::kGenfit, CondType::kYield, ObjFnType::kSSE, 8, {SeriesType::kCE});
  s->OBS(1, 4) *= 40.0;
  s->OBS(0, 4) = s->OBS(1, 4);
  s->MAXF = 3.0;
  testing_data::prepare(*s);
  const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011, 2.0);
  ModelWork w;
  StringConsole console;
  PRODG2(*s, run_choice(*s), w, console, v.data());
  EXPECT_EQ(w.HITMAXF(3), 0);
  EXPECT_EQ(w.HITMAXF(4), 1);
  EXPECT_EQ(s->FMORT(0, 4), 3.0);
  EXPECT_EQ(s->BIOMASS(5), 0.0);
  double misfit = 0.0;
  for (int y = 4; y <= 8; ++y) {
    const double r = std::log((s->OBS(0, y) + 1e-50) / (s->EST(0, y) + 1e-50));
    misfit += 1000.0 * r * r;
    if (y == 4) continue;
    EXPECT_EQ(w.HITMAXF(y), 1) << y;
    EXPECT_EQ(s->FMORT(0, y), 3.0) << y;
    EXPECT_EQ(s->BAVG(y), 0.0) << y;
    EXPECT_EQ(s->EST(0, y), 0.0) << y;
    EXPECT_EQ(s->BIOMASS(y + 1), 0.0) << y;
    EXPECT_EQ(s->SURPLUS(y), s->OBS(0, y)) << y;
  }
  // After the collapse the model catch is 0: the 1e-50 keeps the misfit
  // finite but very large.
  const double collapsed = std::log((s->OBS(0, 6) + 1e-50) / 1e-50);
  EXPECT_GT(s->LOSS(-1), 1000.0 * collapsed * collapsed);
  EXPECT_LT(rel(s->LOSS(-1), misfit), 1e-12);
}

}  // namespace
}  // namespace dorek

namespace dorek {
namespace {

TEST(PRODG2, SearchWithoutConvergenceCollapsesTheYear) {
  struct Case {
    RunType run;
    int verbose;
    int note_lines, iter_lines;
  };
  const Case cases[] = {
      {RunType::kFit, 4, 1, 6},  // note at 745, trace lines 745..750
      {RunType::kFit, 3, 0, 6},  // trace lines from verbosity 3 on
      {RunType::kBot, 4, 1, 0},  // never in a bootstrap run
      {RunType::kFit, 2, 0, 0},
  };
  for (const Case& c : cases) {
    auto s =
        make_state(ModelType::kGenfit, CondType::kYield, ObjFnType::kSSE, 5, {SeriesType::kCE});
    s->NYR = 2;
    s->EPS3 = 0.0;
    s->RUNTYPE = c.run;
    s->VERBOSE = c.verbose;
    testing_data::prepare(*s);
    const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011, 2.0);
    ModelWork w;
    StringConsole console;
    PRODG2(*s, run_choice(*s), w, console, v.data());
    EXPECT_EQ(w.HITMAXF(1), 1);
    EXPECT_EQ(s->BIOMASS(2), 0.0);
    EXPECT_EQ(s->FMORT(0, 2), s->MAXF);  // the next year follows the collapse
    const std::string& out = console.output();
    int notes = 0, iters = 0;
    for (size_t p = 0; (p = out.find("Note: 745 iterations in PRODG2.\n", p)) != std::string::npos;
         ++p) {
      ++notes;
    }
    for (size_t p = 0; (p = out.find("   Iter: 7", p)) != std::string::npos; ++p) ++iters;
    EXPECT_EQ(notes, c.note_lines) << c.verbose;
    EXPECT_EQ(iters, c.iter_lines) << c.verbose;
    if (iters > 0) {
      // 3x,'Iter:',i4,3x,'Y:',es12.6,3x,'Yhat:',es13.6,3x,"F: ",f8.4
      const size_t start = out.find("   Iter: 745");
      const std::string line = out.substr(start, out.find('\n', start) - start);
      EXPECT_EQ(line.size(), 64u) << line;
      EXPECT_EQ(line.substr(12, 5), "   Y:") << line;
      EXPECT_EQ(line.substr(29, 8), "   Yhat:") << line;
      EXPECT_EQ(line.substr(50, 6), "   F: ") << line;
    }
  }
}

}  // namespace
}  // namespace dorek
