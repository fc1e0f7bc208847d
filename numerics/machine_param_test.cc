/*
 * Checks each fixed constant against std::numeric_limits, the <cfloat> macros and std::log, so a
 * changed literal or an arithmetic with other IEEE parameters fails here. Exact equality is used
 * where the literal must be that very float or double; EXPECT_NEAR is used only where the literal
 * is a rounded multiple of ln 2.
 */
#include "numerics/machine_param.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace dorek {
namespace {

TEST(MachineParam, IntegerConstantsDescribeIeeeArithmetic) {
  using D = std::numeric_limits<double>;
  using F = std::numeric_limits<float>;
  using I = std::numeric_limits<int>;
  // The array is indexed by selector minus one, so its order must follow the selector table: entry
  // 0 belongs to selector 1, the integer radix.
  const int expected[] = {I::radix,        I::digits,       I::max(),        D::radix,
                          F::digits,       F::min_exponent, F::max_exponent, D::digits,
                          D::min_exponent, D::max_exponent};
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(int_machine_param(i), expected[i - 1]) << i;
  EXPECT_EQ(int_machine_param(3), 2147483647);
}

TEST(MachineParam, FloatingConstants) {
  EXPECT_EQ(sgl_machine_param(1), FLT_EPSILON);
  EXPECT_EQ(sgl_machine_param(2), FLT_MIN);
  EXPECT_EQ(sgl_machine_param(3), FLT_MAX);
  EXPECT_EQ(dbl_machine_param(1), DBL_EPSILON);
  EXPECT_EQ(dbl_machine_param(1), 2.220446049250313e-16);
  EXPECT_EQ(dbl_machine_param(2), DBL_MIN);
  EXPECT_EQ(dbl_machine_param(2), 2.2250738585072014e-308);
  EXPECT_EQ(dbl_machine_param(3), DBL_MAX);
  EXPECT_EQ(dbl_machine_param(3), 1.7976931348623157e+308);
}

TEST(MachineParam, ExponentialLimits) {
  // 1024 ln 2 and -1022 ln 2, to the rounding of the tabulated values.
  const double ln2 = std::log(2.0);
  EXPECT_EQ(exp_arg_limit(0), 709.782712893384);
  EXPECT_NEAR(exp_arg_limit(0), 1024 * ln2, 1e-12);
  EXPECT_EQ(exp_arg_limit(1), -708.3964185322641);
  // A negative selector, like any nonzero one, gives the lower limit.
  EXPECT_EQ(exp_arg_limit(-3), exp_arg_limit(1));
  EXPECT_NEAR(exp_arg_limit(1), -1022 * ln2, 1e-12);
  // The tabulated limit is rounded, so its exponential may fall a hair below DBL_MIN; the factor
  // allows for that.
  EXPECT_GE(std::exp(exp_arg_limit(1)), DBL_MIN * (1 - 1e-12));
  EXPECT_EQ(sgl_exp_arg_limit(0), 88.72284f);
  EXPECT_NEAR(sgl_exp_arg_limit(0), 128 * ln2, 1e-5);
  EXPECT_EQ(sgl_exp_arg_limit(1), -87.33655f);
  EXPECT_NEAR(sgl_exp_arg_limit(1), -126 * ln2, 1e-5);
}

TEST(MachineParam, LogEps) {
  EXPECT_EQ(sgl_log_eps(), -15.942385f);
  // FLT_EPSILON is a float, so this compares against the float overload of std::log.
  EXPECT_EQ(sgl_log_eps(), std::log(FLT_EPSILON));
  EXPECT_EQ(dbl_log_eps(), -36.04365338911715);
  EXPECT_NEAR(dbl_log_eps(), std::log(DBL_EPSILON), 1e-14);
}

}  // namespace
}  // namespace dorek
