#include "fitting/control/parameter_slots.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace dorek {
namespace {

// Every slot of a run with two series gives the fields of its own
// parameter, the same ones through a const fit state, and its name.
TEST(ParameterSlots, EachRowHoldsTheFieldsOfItsParameter) {
  auto s = std::make_unique<FitState>();
  s->NQ = 2;
  struct Expected {
    int k;
    double *guess, *second_guess, *lower, *upper;
    PriorSpec* prior;
    std::string name;
  };
  FitState& f = *s;
  const Expected rows[] = {
      {kB1KSlot, &f.B1KGUES, &f.B1KGUES2, &f.B1KMIN, &f.B1KMAX, &f.PRIOR_B1K, "B1/K"},
      {kMSYSlot, &f.MSYGUES, &f.MSYGUES2, &f.MSYMIN, &f.MSYMAX, &f.PRIOR_MSY, "MSY"},
      {kFmsySlot, &f.FMSYGUES, &f.FMSYGUES2, &f.FMSYMIN, &f.FMSYMAX, &f.PRIOR_FMSY, "Fmsy"},
      {q_slot(1), &f.QGUES(1), &f.QGUES2(1), &f.QMIN(1), &f.QMAX(1), &f.PRIOR_Q(1), "q(1)"},
      {q_slot(2), &f.QGUES(2), &f.QGUES2(2), &f.QMIN(2), &f.QMAX(2), &f.PRIOR_Q(2), "q(2)"},
      // The position's fields are those of Bmsy/K, on which its prior is.
      {position_slot(2), &f.PHIGUES, &f.PHIGUES2, &f.PHIMIN, &f.PHIMAX, &f.PRIOR_POS, "Bmsy/K"},
  };
  EXPECT_EQ(q_slot(1), 4);
  EXPECT_EQ(position_slot(2), 6);
  for (const Expected& e : rows) {
    SCOPED_TRACE(e.name);
    const ParameterRow<FitState> p = parameter_row(f, e.k);
    EXPECT_EQ(&p.guess, e.guess);
    EXPECT_EQ(&p.second_guess, e.second_guess);
    EXPECT_EQ(&p.lower, e.lower);
    EXPECT_EQ(&p.upper, e.upper);
    EXPECT_EQ(&p.prior, e.prior);
    EXPECT_EQ(&p.flag, &f.EFLAG(e.k));
    EXPECT_EQ(&p.line, &f.LINES(e.k));
    const FitState& c = f;
    const ParameterRow<const FitState> q = parameter_row(c, e.k);
    EXPECT_EQ(&q.guess, e.guess);
    EXPECT_EQ(&q.upper, e.upper);
    EXPECT_EQ(&q.prior, e.prior);
    EXPECT_EQ(parameter_name(f, e.k), e.name);
  }
}

}  // namespace
}  // namespace dorek
