/*
 * Checks that to_parameter_vector lays out the estimates in the header's order, with and without
 * the exponent element. It also checks that from_parameter_vector restores them and touches the
 * exponent only when the vector carries it.
 */
#include "fitting/control/fit_results.h"

#include <gtest/gtest.h>

#include <vector>

namespace dorek {
namespace {

// Each q(i) is 1e-3 * i, so the test can rebuild the expected vector with the same formula. The
// exponent is set even for cases without its element.
FitEstimates sample(int nq) {
  FitEstimates e;
  e.b1k = 0.8125;
  e.msy = 130.5;
  e.fmsy = 0.2625;
  for (int i = 1; i <= nq; ++i) e.q(i) = 1e-3 * i;
  e.exponent = 1.5;
  return e;
}

TEST(FitResults, ParameterVectorOrder) {
  struct Case {
    const char* what;
    int nq;
    bool with_exponent;  // a "GENFIT" vector of NQ + 4 elements
  };
  const Case cases[] = {
      {"one series", 1, false},
      {"twelve series", 12, false},
      {"generalized fit: the exponent last", 3, true},
      {"generalized fit, twelve series: sixteen elements", 12, true},
  };
  for (const Case& c : cases) {
    const FitEstimates e = sample(c.nq);
    // The vector is pre-filled with -1, so any element the function leaves unwritten shows up as a
    // mismatch. For example, nq = 12 with the exponent gives 16 elements.
    std::vector<double> x(static_cast<size_t>(c.nq + (c.with_exponent ? 4 : 3)), -1.0);
    to_parameter_vector(e, c.nq, x);
    std::vector<double> expected = {0.8125, 130.5, 0.2625};
    for (int i = 1; i <= c.nq; ++i) expected.push_back(1e-3 * i);
    if (c.with_exponent) expected.push_back(1.5);
    EXPECT_EQ(x, expected) << c.what;

    // And back; without the exponent element the exponent is left alone.
    FitEstimates back;
    // 7.0 differs from the sample's 1.5, so a vector of nq + 3 elements must leave it at 7.0,
    // while nq + 4 elements overwrite it with 1.5.
    back.exponent = 7.0;
    from_parameter_vector(x, c.nq, back);
    EXPECT_EQ(back.b1k, e.b1k) << c.what;
    EXPECT_EQ(back.msy, e.msy) << c.what;
    EXPECT_EQ(back.fmsy, e.fmsy) << c.what;
    for (int i = 1; i <= c.nq; ++i) EXPECT_EQ(back.q(i), e.q(i)) << c.what;
    EXPECT_EQ(back.exponent, c.with_exponent ? 1.5 : 7.0) << c.what;
  }
}

}  // namespace
}  // namespace dorek
