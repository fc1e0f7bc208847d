#include "converter/derived.h"

#include <gtest/gtest.h>

namespace dorek {
namespace {

// The bounds are simple expressions; a named tolerance covers the last bit
// of a division.
constexpr double kTol = 1e-15;

TEST(DerivedValues, B1KBounds) {
  struct Case {
    double guess, min, max;
  } cases[] = {
      {1.0, 0.1, 3.0},    {0.3, 0.05, 2.4},
      {0.05, 0.025, 0.4},  // the lower bound ties the guess: half the guess
      {3.0, 0.3, 6.0},     // the upper bound ties the guess: twice the guess
      {0.5, 0.05, 3.0},    // a tenth of the guess ties 0.05
      {0.02, 0.01, 0.16},  // 0.05 lies above the guess: half the guess
      {5.0, 0.5, 10.0},    // 3 lies below the guess: twice the guess
  };
  for (const Case& c : cases) {
    ConverterState st;
    st.B1KGUES = c.guess;
    st.KGUES = 1;
    derive_values(st);
    EXPECT_NEAR(st.B1KMIN, c.min, kTol) << c.guess;
    EXPECT_NEAR(st.B1KMAX, c.max, kTol) << c.guess;
  }
}

TEST(DerivedValues, FmsyGuessAndBounds) {
  struct Case {
    double msy, k, guess, min, max;
  } cases[] = {
      {100, 1000, 0.2, 0.01, 1.5},   // 10 x 0.2 is above 1.5
      {750, 1000, 1.5, 0.075, 3.0},  // the upper bound ties the guess: twice the guess
      {10, 1000, 0.02, 0.001, 0.2},  // 10 x the guess
      {1000, 1000, 2.0, 0.1, 4.0},   // guess above 1.5
  };
  for (const Case& c : cases) {
    ConverterState st;
    st.MSYGUES = c.msy;
    st.KGUES = c.k;
    derive_values(st);
    EXPECT_NEAR(st.FMSYGUES, c.guess, kTol) << c.msy;
    EXPECT_NEAR(st.FMSYMIN, c.min, kTol) << c.msy;
    EXPECT_NEAR(st.FMSYMAX, c.max, kTol) << c.msy;
  }
}

TEST(DerivedValues, QBoundsBySeriesType) {
  struct Case {
    const char* type;
    double guess, min, max;
  } cases[] = {
      {"CC", 0.5, 0.5 / 60, 3.0},  // at 0.5: six times the guess
      {"CE", 0.3, 0.005, 1.2},
      {"I1", 0.1, 0.1 / 60, 0.8},  // at 0.1: the smaller of 0.8 and 100 q
      {"I0", 0.001, 0.001 / 60, 0.1},
      {"CC", 2.0, 2.0 / 60, 12.0},
      {"B0", 0.001, 0.8, 1.2},  // biomass series: q near 1 whatever the guess
      {"B1", 5.0, 0.8, 1.2},
      {"B2", 0.3, 0.8, 1.2},
      {"BX", 0.3, 0.005, 1.2},  // begins with "B" but is no biomass type
      {"b1", 0.3, 0.005, 1.2},  // case counts
  };
  ConverterState st;
  st.KGUES = 1;
  st.NQ = static_cast<int>(std::size(cases));
  ASSERT_LE(st.NQ, kConverterMaxSeries);
  for (int i = 1; i <= st.NQ; ++i) {
    st.QTYPE(i) = cases[i - 1].type;
    st.QGUES(i) = cases[i - 1].guess;
  }
  derive_values(st);
  for (int i = 1; i <= st.NQ; ++i) {
    const Case& c = cases[i - 1];
    EXPECT_NEAR(st.QMIN(i), c.min, kTol) << c.type << " " << c.guess;
    EXPECT_NEAR(st.QMAX(i), c.max, kTol) << c.type << " " << c.guess;
  }
}

TEST(DerivedValues, RestartsReplaceTheValueRead) {
  struct Case {
    int nq, restarts;
  } cases[] = {{1, 8}, {4, 8}, {5, 10}, {12, 24}, {0, 8}};
  for (const Case& c : cases) {
    ConverterState st;
    st.NRNEED0 = 3;
    st.NQ = c.nq;
    st.KGUES = 1;
    derive_values(st);
    EXPECT_EQ(st.NRNEED0, c.restarts) << c.nq;
  }
}

}  // namespace
}  // namespace dorek
