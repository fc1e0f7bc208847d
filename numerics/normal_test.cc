#include "numerics/normal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace dorek {
namespace {

// Independent reference: Phi(x) = erfc(-x / sqrt 2) / 2.
double reference_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
// Lower tail area Phi(-z) for z >= 0, without cancellation.
double reference_tail(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }
// Reference quantile by bisection on the reference distribution function.
double reference_quantile(double p) {
  double lo = -40, hi = 40;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (reference_cdf(mid) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Accuracy of the approximations against the reference.
constexpr double kCdfAbsTol = 1e-11;          // whole range
constexpr double kCdfTailRelTol = 1e-10;      // lower tail area, x < -1.28
constexpr double kQuantileCentralTol = 1e-8;  // |p - 0.5| <= 0.42
constexpr double kQuantileTailTol = 2e-6;     // 1e-4 <= p < 0.08 and mirrored
constexpr double kBranchTol = 1e-14;          // well below the gap between branches

TEST(NormalCdf, AgainstErfcOnAGrid) {
  for (int i = -12700; i <= 12700; ++i) {
    const double x = i / 1000.0;
    ASSERT_NEAR(normal_cdf(x), reference_cdf(x), kCdfAbsTol) << x;
    if (x < -1.28) {
      const double want = reference_tail(-x);
      ASSERT_NEAR(normal_cdf(x), want, kCdfTailRelTol * want) << x;
    }
  }
}

TEST(NormalCdf, NamedValues) {
  EXPECT_EQ(normal_cdf(0.0), 0.5);
  EXPECT_EQ(normal_cdf(12.8), 1.0);
  EXPECT_EQ(normal_cdf(-12.8), 0.0);
  EXPECT_EQ(normal_cdf(12.7), 1.0);
  // -12.7 is still computed, not cut off.
  EXPECT_NEAR(normal_cdf(-12.7), 2.956e-37, 0.001e-37);
  EXPECT_NEAR(normal_cdf(1.96), 0.9750021, 1e-7);
  EXPECT_NEAR(normal_cdf(-1.96), 0.0249979, 1e-7);
}

TEST(NormalCdf, SeriesUpToAndIncluding128ContinuedFractionBeyond) {
  // The two approximations, evaluated separately, differ by 1.4e-12 here.
  const double above = std::nextafter(1.28, 2.0);
  EXPECT_NEAR(normal_cdf(-1.28), 0.10027256795184669, kBranchTol);   // series
  EXPECT_NEAR(normal_cdf(-above), 0.10027256795047063, kBranchTol);  // fraction
  EXPECT_NEAR(normal_cdf(1.28), 1 - 0.10027256795184669, kBranchTol);
  EXPECT_NEAR(normal_cdf(above), 1 - 0.10027256795047063, kBranchTol);
}

TEST(NormalCdf, NotANumber) {
  EXPECT_TRUE(std::isnan(normal_cdf(std::numeric_limits<double>::quiet_NaN())));
}

TEST(InverseNormal, AgainstReferenceOnAGrid) {
  for (int i = 1; i < 10000; ++i) {
    const double p = i * 1e-4;
    int ifault = -1;
    const double x = inverse_normal(p, ifault);
    ASSERT_EQ(ifault, 0) << p;
    const double tol = std::fabs(p - 0.5) <= 0.42 ? kQuantileCentralTol : kQuantileTailTol;
    ASSERT_NEAR(x, reference_quantile(p), tol) << p;
  }
}

TEST(InverseNormal, NamedValues) {
  struct Case {
    double p, x, tol;
  } cases[] = {
      {0.975, 1.959964, 1e-6},   // tail formula
      {0.025, -1.959964, 1e-6},  // tail formula
      {0.1, -1.2815516, 1e-7},   // central
      {0.25, -0.6744897, 1e-7},  // central
      {0.35, -0.3853205, 1e-7},  // central
      {0.5, 0.0, 0.0},           // exactly 0
  };
  for (const Case& c : cases) {
    int ifault = -1;
    EXPECT_NEAR(inverse_normal(c.p, ifault), c.x, c.tol) << c.p;
    EXPECT_EQ(ifault, 0);
  }
}

TEST(InverseNormal, CentralFormulaUpToAbsQOf042) {
  // 0.08 - 0.5 is -0.42 in double precision (central rational function);
  // 0.92 - 0.5 lies just above 0.42 (tail formula). Expected values of
  // both formulas were evaluated separately; they differ by 5.7e-9.
  int ifault = -1;
  EXPECT_NEAR(inverse_normal(0.08, ifault), -1.4050715573018495, kBranchTol);
  EXPECT_EQ(ifault, 0);
  EXPECT_NEAR(inverse_normal(0.92, ifault), 1.4050715629589503, kBranchTol);
  EXPECT_EQ(ifault, 0);
}

TEST(InverseNormal, OutsideTheOpenIntervalFails) {
  for (double p : {0.0, 1.0, -0.5, 1.5, -1e-300, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    int ifault = 0;
    EXPECT_EQ(inverse_normal(p, ifault), 0.0) << p;
    EXPECT_EQ(ifault, 1) << p;
  }
  // The smallest tail areas still succeed.
  int ifault = -1;
  EXPECT_LT(inverse_normal(1e-300, ifault), -30.0);
  EXPECT_EQ(ifault, 0);
}

TEST(RSquared, Cases) {
  struct Case {
    std::vector<double> obs, est;
    double want;
    const char* what;
  } cases[] = {
      {{}, {}, 1.0, "n = 0"},
      {{-1, 0, 2}, {1, 1, 0}, 1.0, "no usable pair"},
      {{3}, {3}, 1.0, "one pair that agrees: SST = 0, SSE = 0"},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, 1.0, "identical series"},
      // obs 1,2,3 est 1.5,2,2.5: SSE = 0.5, SST = 2
      {{1, 2, 3}, {1.5, 2, 2.5}, 0.75, "three pairs"},
      // The skipped entries (obs -1, est 0) never enter the mean: used pairs
      // are (2, 2.5) and (4, 3.5), m = 3, SSE = 0.5, SST = 2.
      {{2, -1, 4, 100}, {2.5, 5, 3.5, 0}, 0.75, "mean over used pairs only"},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(r_squared(c.obs, c.est, static_cast<int>(c.obs.size())), c.want) << c.what;
  }
  // A single usable pair that disagrees: 1 - SSE / 1e-50.
  const double obs[] = {2}, est[] = {3};
  EXPECT_DOUBLE_EQ(r_squared(obs, est, 1), 1 - 1 / 1e-50);
  EXPECT_EQ(r_squared(obs, est, -3), 1.0);
}

TEST(VectorAngle, Cases) {
  struct Case {
    std::vector<double> x, y;
    double cosine, degrees;
  } cases[] = {
      {{1, 0}, {0, 1}, 0.0, 57.29578 * std::acos(0.0)},  // 90 degrees, factor 57.29578
      {{1, 0}, {1, 1}, 1 / std::sqrt(2.0), 57.29578 * std::acos(1 / std::sqrt(2.0))},
      {{2, 0, 0}, {-3, 0, 0}, -1.0, 57.29578 * std::acos(-1.0)},
      // x = y = (1, 1, 1): the computed cosine is 1 + 2^-52; the angle is 0.
      {{1, 1, 1}, {1, 1, 1}, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    double cosine = -9, degrees = -9;
    vector_angle(c.x, c.y, cosine, degrees, static_cast<int>(c.x.size()));
    EXPECT_NEAR(cosine, c.cosine, 1e-15);
    EXPECT_NEAR(degrees, c.degrees, 1e-12);
    EXPECT_FALSE(std::isnan(degrees));
  }
  const double zero[] = {0, 0}, one[] = {1, 0};
  double cosine, degrees;
  vector_angle(zero, one, cosine, degrees, 2);
  EXPECT_TRUE(std::isnan(cosine));
  EXPECT_TRUE(std::isnan(degrees));
}

}  // namespace
}  // namespace dorek
