/*
 * Tests the penalty and K that unload_check_parms derives from a parameter vector. Each case
 * changes one element or bound of an admissible logistic vector and expects the exact penalty sum.
 * The working values must hold the vector even when it draws a penalty. Other tests check K for
 * each model shape, show that a penalized "GENFIT" vector makes PRODL1 return at once, and check
 * that a model shape of none ends in a stop.
 */
#include "fitting/model/parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "fitting/model/logistic_model.h"
#include "testing/model_test_data.h"

namespace dorek {
namespace {

using testing_data::make_state;
using testing_data::make_vector;

// Logistic, one CE and one I1 series; bounds B1/K (0.01, 2), MSY (1, 1e5),
// Fmsy (0.01, 1.5), q (1e-7, 10); every parameter estimated.
std::unique_ptr<FitState> two_series() {
  return make_state(ModelType::kLogistic, CondType::kEffort, ObjFnType::kSSE, 10,
                    {SeriesType::kCE, SeriesType::kI1});
}

TEST(UnloadCheckParms, Penalties) {
  struct Case {
    const char* what;
    std::function<void(FitState&, std::vector<double>&)> change;
    double penalty;
  };
  // Every comparison with NaN is false, so neither the element nor the bound tests fire. K is then
  // NaN, K <= MSY is false, and the penalty is 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"admissible", [](FitState&, std::vector<double>&) {}, 0.0},
      {"estimated MSY above its upper bound", [](FitState&, auto& v) { v[1] = 2e5; }, 2e29},
      {"B1/K at its upper bound", [](FitState&, auto& v) { v[0] = 2.0; }, 8e29},
      {"B1/K at its upper bound, not estimated",
       [](FitState& s, auto& v) {
         s.EFLAG(1) = 0;
         v[0] = 2.0;
       },
       0.0},
      {"Fmsy at its lower bound", [](FitState&, auto& v) { v[2] = 0.01; }, 1e29},
      {"both q outside their bounds",
       [](FitState&, auto& v) {
         v[3] = 20.0;
         v[4] = 1e-8;
       },
       2e27},
      {"q not estimated and zero",
       [](FitState& s, auto& v) {
         s.EFLAG(5) = 0;
         v[4] = 0.0;
       },
       1e30},
      {"q estimated and negative", [](FitState&, auto& v) { v[4] = -1.0; }, 1e30 + 1e27},
      // K = 2 MSY/Fmsy = 0.8 MSY although Fmsy is inside its bounds.
      {"logistic with Fmsy 2.5",
       [](FitState& s, auto& v) {
         s.FMSYMAX = 3.0;
         v[2] = 2.5;
       },
       8e29},
      // Element, bound and K <= MSY, in the order they are added.
      {"negative Fmsy", [](FitState&, auto& v) { v[2] = -0.1; }, (1e30 + 1e29) + 8e29},
      {"MSY not a number", [nan](FitState&, auto& v) { v[1] = nan; }, 0.0},
  };
  for (const Case& c : cases) {
    auto s = two_series();
    std::vector<double> v = make_vector(*s);
    c.change(*s, v);
    ModelWork w;
    StringConsole console;
    EXPECT_EQ(unload_check_parms(*s, run_choice(*s), w, console, v.data()), c.penalty) << c.what;
    // The working values are copied before any penalty is known, so they hold the vector
    // regardless.
    EXPECT_EQ(w.B1K_MOD, v[0]) << c.what;
    EXPECT_EQ(w.Q_MOD(2), v[4]) << c.what;
  }
}

TEST(UnloadCheckParms, CarryingCapacityByShape) {
  struct Case {
    ModelType model;
    double n;
    double K;  // MSY 100, Fmsy 0.25
  };
  // Logistic K = 2 MSY/Fmsy = 800. Fox K is e times MSY/Fmsy, about 1087.3. Generalized K =
  // MSY/(Fmsy phi), about 692.8 for n = 3.
  const Case cases[] = {
      {ModelType::kLogistic, 2.0, 2.0 * 100.0 / 0.25},
      {ModelType::kFox, 1.001, 2.7182818284590455 * 100.0 / 0.25},
      // phi = (1/3)^(1/2) for n = 3.
      {ModelType::kGenfit, 3.0, 100.0 / (0.25 * std::sqrt(1.0 / 3.0))},
      // phi = 1/2 for n = 2: the logistic K.
      {ModelType::kGenfit, 2.0, 800.0},
  };
  for (const Case& c : cases) {
    auto s = make_state(c.model, CondType::kEffort, ObjFnType::kSSE, 10, {SeriesType::kCE});
    ModelWork w;
    StringConsole console;
    const auto v = make_vector(*s, 0.5, 100.0, 0.25, 0.001, c.n);
    EXPECT_EQ(unload_check_parms(*s, run_choice(*s), w, console, v.data()), 0.0);
    EXPECT_NEAR(s->K, c.K, 1e-12 * c.K) << static_cast<int>(c.model);
  }
}

TEST(UnloadCheckParms, GenfitExponentIsTheVectorsOwn) {
  auto s =
      make_state(ModelType::kGenfit, CondType::kEffort, ObjFnType::kSSE, 10, {SeriesType::kCE});
  ModelWork w;
  StringConsole console;
  // This exponent draws only the 4e29 of the "GENFIT" exponent bound.
  auto v = make_vector(*s, 0.5, 100.0, 0.25, 0.001, 25.0);  // above PWRMAX 20
  EXPECT_EQ(unload_check_parms(*s, run_choice(*s), w, console, v.data()), 4e29);
  EXPECT_EQ(w.PHI_MOD, exp2pos(25.0));  // the working values describe it, penalty and all
  // The model routine returns the penalty and computes nothing.
  s->BIOMASS(1) = -7.0;
  EXPECT_EQ(PRODL1(*s, run_choice(*s), w, console, v.data()), 4e29);
  EXPECT_EQ(s->BIOMASS(1), -7.0);
}

TEST(UnloadCheckParms, BadModelShapeStops) {
  auto s = two_series();
  s->MODELSHAPE = ModelShape::kNone;
  ModelWork w;
  StringConsole console;
  const auto v = make_vector(*s);
  try {
    unload_check_parms(*s, run_choice(*s), w, console, v.data());
    FAIL() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.status(), 1);
  }
  // The message places the keyword of the none shape between its words.
  EXPECT_EQ(console.output(), "Bad modelshape   in unload_check_parms.\n");
}

}  // namespace
}  // namespace dorek
