#include "fitting/control/prior_terms.h"

#include <gtest/gtest.h>

#include <string>

namespace dorek {
namespace {

PriorSpec prior(PriorDist dist, double a, double b, double c = 0, double d = 0) {
  PriorSpec p;
  p.dist = dist;
  p.parms[0] = a, p.parms[1] = b, p.parms[2] = c, p.parms[3] = d;
  return p;
}

// The position's prior counts in a "GENFIT" fit only with the exponent
// estimated, in every "GENGRID" fit, and never for the other types; it
// narrows the bounds in a "GENFIT" run only (a grid's position is not
// estimated), and only in a "MAP" run.
TEST(PriorTerms, PositionPriorInUse) {
  struct Case {
    ModelType type;
    int exponent_flag;
    bool in_use;
    bool narrows;
  };
  const Case cases[] = {
      {ModelType::kGenfit, 1, true, true},     {ModelType::kGenfit, 0, false, false},
      {ModelType::kGengrid, 0, true, false},   {ModelType::kGengrid, 1, true, false},
      {ModelType::kLogistic, 1, false, false}, {ModelType::kFox, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(keyword(c.type)) + std::to_string(c.exponent_flag));
    FitState s;
    s.MODELTYPE = c.type;
    s.NQ = 2;
    s.EFLAG(6) = c.exponent_flag;
    EXPECT_EQ(position_prior_in_use(s), c.in_use);
    EXPECT_EQ(prior_in_use(s, c.type, position_slot(2)), c.in_use);
    s.OBJFNTYPE = ObjFnType::kMLE;
    EXPECT_FALSE(run_uses_prior(s, position_slot(2)));
    EXPECT_FALSE(prior_narrows_bounds(s, position_slot(2)));
    s.OBJFNTYPE = ObjFnType::kMAP;
    EXPECT_EQ(run_uses_prior(s, position_slot(2)), c.in_use);
    EXPECT_EQ(prior_narrows_bounds(s, position_slot(2)), c.narrows);
  }
}

// The logistic start fit of a "GENFIT" run holds no position prior, its
// generalized fit does.
TEST(PriorTerms, PositionPriorOfTheFitsModelType) {
  FitState s;
  s.MODELTYPE = ModelType::kGenfit;
  s.NQ = 1;
  s.EFLAG(5) = 1;
  EXPECT_FALSE(prior_in_use(s, ModelType::kLogistic, position_slot(1)));
  EXPECT_TRUE(prior_in_use(s, ModelType::kGenfit, position_slot(1)));
}

// The prior of a parameter of the vector counts when it is estimated; a
// "MAP" run uses it and narrows its bounds, other objectives have none.
TEST(PriorTerms, VectorPriorsOfEstimatedParameters) {
  FitState s;
  s.MODELTYPE = ModelType::kLogistic;
  s.NQ = 2;
  s.EFLAG(1) = 1, s.EFLAG(2) = 0, s.EFLAG(3) = 1, s.EFLAG(4) = 0, s.EFLAG(5) = 1;
  const bool expected[] = {true, false, true, false, true};
  for (ObjFnType t : {ObjFnType::kSSE, ObjFnType::kLAV, ObjFnType::kMLE, ObjFnType::kMAP}) {
    s.OBJFNTYPE = t;
    const bool map = t == ObjFnType::kMAP;
    EXPECT_EQ(objective_has_priors(t), map);
    for (int k = 1; k <= 5; ++k) {
      SCOPED_TRACE(std::string(keyword(t)) + std::to_string(k));
      EXPECT_EQ(vector_prior_in_use(s, k), expected[k - 1]);
      EXPECT_EQ(prior_in_use(s, s.MODELTYPE, k), expected[k - 1]);
      EXPECT_EQ(run_uses_prior(s, k), map && expected[k - 1]);
      EXPECT_EQ(prior_narrows_bounds(s, k), map && expected[k - 1]);
    }
  }
}

// Slots name the LOSS elements of every prior (the records and bounds of
// the slots: parameter_slots_test.cc).
TEST(PriorTerms, SlotsNameLossTerms) {
  // The series' components are LOSS(1..2); the priors follow: B1/K 3,
  // MSY 4, Fmsy 5, q(1) 6, q(2) 7, the position 8 (2 NQ + 4).
  EXPECT_EQ(prior_loss_index(2, kB1KSlot), 3);
  EXPECT_EQ(prior_loss_index(2, q_slot(2)), 7);
  EXPECT_EQ(prior_loss_index(2, position_slot(2)), 8);
}

// The support against the bounds, on either side; ends are open, so a
// support that ends at a bound misses it. Unbounded priors always meet.
TEST(PriorTerms, SupportPlace) {
  struct Case {
    const char* what;
    PriorSpec prior;
    double lower, upper;
    SupportPlace place;
  };
  const Case cases[] = {
      {"inside", prior(PriorDist::kUniform, 0.5, 1), 0.1, 2, SupportPlace::kMeets},
      {"around", prior(PriorDist::kUniform, 0, 5), 0.1, 2, SupportPlace::kMeets},
      {"above", prior(PriorDist::kUniform, 3, 5), 0.1, 2, SupportPlace::kAbove},
      {"below", prior(PriorDist::kUniform, 0.01, 0.05), 0.1, 2, SupportPlace::kBelow},
      // A ratio of negative ends to the bounds narrows nothing.
      {"below, negative", prior(PriorDist::kUniform, -1, -0.5), 0.1, 1.5, SupportPlace::kBelow},
      {"below, to 0", prior(PriorDist::kTriangular, -9, -3, 0), 1e-6, 1e-2, SupportPlace::kBelow},
      {"touching the lower bound", prior(PriorDist::kUniform, 0.5, 1), 1, 2, SupportPlace::kBelow},
      {"touching the upper bound", prior(PriorDist::kBeta, 2, 2, 2, 3), 1, 2, SupportPlace::kAbove},
      {"normal", prior(PriorDist::kNormal, -5, 0.1), 1, 2, SupportPlace::kMeets},
      {"lognormal", prior(PriorDist::kLognormal, 50, 0.1), 1, 2, SupportPlace::kMeets},
  };
  for (const Case& c : cases)
    EXPECT_EQ(support_place(c.prior, c.lower, c.upper), c.place) << c.what;
}

TEST(PriorTerms, OutsideBoundsMessageAndNote) {
  EXPECT_EQ(prior_outside_bounds_message("B1/K"),
            "FATAL: The prior of B1/K lies outside its bounds: no value is both within the bounds "
            "and inside the prior. Check input file!");
  EXPECT_EQ(prior_outside_bounds_note("Line 10 gives B1/K", prior(PriorDist::kUniform, -1, -0.5),
                                      0.1, 1.5),
            "NOTE:  Line 10 gives B1/K the bounds 0.1 and 1.5; its uniform prior's support, -1 to "
            "-0.5, lies wholly below them.");
  EXPECT_EQ(prior_outside_bounds_note("MSY has", prior(PriorDist::kBeta, 2, 2, 2000, 3000), 5, 100),
            "NOTE:  MSY has the bounds 5 and 100; its beta prior's support, 2000 to 3000, lies "
            "wholly above them.");
  EXPECT_EQ(prior_outside_bounds_note("MSY has", prior(PriorDist::kUniform, 5, 50), 5, 100), "");
}

}  // namespace
}  // namespace dorek
