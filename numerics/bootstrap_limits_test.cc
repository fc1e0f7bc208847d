#include "numerics/bootstrap_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace dorek {
namespace {

using Out = std::array<double, 11>;

// Mean and standard deviation: summation order may differ from the
// routine's, so they compare to a few units in the last place.
constexpr double kMomentRelTol = 1e-12;

Out limits(const std::vector<double>& xra, int level, std::string_view method = "BC") {
  Out out;
  out.fill(-999);
  StringConsole console;
  bc_limits(console, xra, out, static_cast<int>(xra.size()), level, method);
  EXPECT_EQ(console.output(), "");
  return out;
}

// The estimate 7.3 and the trials 1..20 in a scrambled order.
std::vector<double> estimate_and_twenty_trials(double estimate) {
  std::vector<double> xra = {estimate};
  for (int i = 0; i < 20; ++i) xra.push_back((i * 7) % 20 + 1);
  return xra;
}

void expect_out(const Out& got, const Out& want, const char* what) {
  for (int i = 0; i < 11; ++i)
    EXPECT_NEAR(got[i], want[i], 1e-12 * std::fabs(want[i])) << what << " [" << i << "]";
}

TEST(BcLimits, BiasCorrectedWorkedExample) {
  const std::vector<double> xra = estimate_and_twenty_trials(7.3);
  const double bias = 10.5 - 7.3;
  // nearest = 7, c0 = 0.35, z0 = -0.3853; the lower 80 % point has
  // P (N - 1) = 0.40, so its index 0 is clamped to 1.
  const Out want = {7.3, bias, 100 * bias / 7.3, 1, 14, 1, 14, 8, 8 / 7.3, std::sqrt(35.0), 11};
  expect_out(limits(xra, 80), want, "BC");
  expect_out(limits(xra, 80, "BC"), want, "BC given");
  EXPECT_NEAR(100 * bias / 7.3, 43.835616, 1e-6);
  EXPECT_NEAR(std::sqrt(35.0), 5.9160798, 1e-7);
}

TEST(BcLimits, PercentileWorkedExample) {
  const std::vector<double> xra = estimate_and_twenty_trials(7.3);
  const double bias = 10.5 - 7.3;
  const Out want = {7.3, bias, 100 * bias / 7.3, 2, 18, 2, 18, 10, 10 / 7.3, std::sqrt(35.0), 14};
  expect_out(limits(xra, 80, "PC"), want, "PC");
}

TEST(BcLimits, PercentileIndicesRoundHalvesUp) {
  // Ten trials, level 80: limits xs(1) and xs(9), quartiles xs(3)
  // (nint 2.5 = 3) and xs(8) (nint 7.5 = 8), 15.9 % and 84.1 % points xs(2)
  // and xs(8).
  const double xs[10] = {0.5, 1.25, 2.5, 4.5, 7, 10, 13.5, 18, 23, 29};
  const std::vector<double> xra = {6,     xs[6], xs[2], xs[9], xs[0], xs[4],
                                   xs[8], xs[1], xs[7], xs[3], xs[5]};
  const Out out = limits(xra, 80, "PC");
  EXPECT_EQ(out[3], xs[0]);
  EXPECT_EQ(out[4], xs[8]);
  EXPECT_EQ(out[5], xs[0]);
  EXPECT_EQ(out[6], xs[8]);
  EXPECT_EQ(out[7], xs[7] - xs[2]);
  EXPECT_EQ(out[10], xs[7] - xs[1]);
}

TEST(BcLimits, EstimateAtTheMedianGivesThePercentileLimits) {
  // nearest = 10 of 20: c0 = 0.5, z0 = 0, and no probability lies near a
  // rounding half, so both methods pick the same trials.
  const std::vector<double> xra = estimate_and_twenty_trials(10);
  const Out bc = limits(xra, 80), pc = limits(xra, 80, "PC");
  for (int i = 0; i < 11; ++i) EXPECT_EQ(bc[i], pc[i]) << i;
}

TEST(BcLimits, TiesInNearnessGoToTheFirstSortedTrial) {
  // 7.5 is as near to 7 as to 8: nearest = 7 (c0 = 0.35), and the upper
  // 80 % limit is xs(14); nearest = 8 would have given xs(16).
  const Out out = limits(estimate_and_twenty_trials(7.5), 80);
  EXPECT_EQ(out[4], 14);
}

TEST(BcLimits, EstimateOutsideTheTrials) {
  // Below every trial: nearest = 1, c0 = 0.05, z0 = -1.645; every
  // bias-corrected probability moves to the low end.
  const Out low = limits(estimate_and_twenty_trials(-5), 80);
  EXPECT_EQ(low[3], 1);  // Phi(-4.57) * 20 rounds to 0, clamped to 1
  EXPECT_EQ(low[4], 1);  // Phi(-2.01) * 20 = 0.44
  // Above every trial: nearest = 20, c0 = 1 becomes 0.9999, z0 = 3.719.
  const Out high = limits(estimate_and_twenty_trials(50), 80);
  EXPECT_EQ(high[3], 20);  // Phi(7.44 - 1.28) * 20 = 20
  EXPECT_EQ(high[4], 20);  // clamped from 20 (index N-1)
  EXPECT_EQ(high[6], 20);
}

TEST(BcLimits, MethodTexts) {
  const std::vector<double> xra = estimate_and_twenty_trials(7.3);
  const Out bc = limits(xra, 80, "BC"), pc = limits(xra, 80, "PC");
  ASSERT_NE(bc[3], pc[3]);
  struct Case {
    const char* method;
    bool percentile;
  } cases[] = {
      {"PC", true},  {"PC ", true},  // compared as 2-character text
      {"PCX", true},                 // only the first two characters count
      {"BC", false}, {"pc", false}, {"  ", false},  {"", false},
      {"P", false},  {"XY", false}, {" PC", false},
  };
  for (const Case& c : cases) {
    const Out out = limits(xra, 80, c.method);
    EXPECT_EQ(out[3], c.percentile ? pc[3] : bc[3]) << '"' << c.method << '"';
    EXPECT_EQ(out[10], c.percentile ? pc[10] : bc[10]) << '"' << c.method << '"';
  }
}

TEST(BcLimits, LeavesTheInputUnchanged) {
  const std::vector<double> xra = estimate_and_twenty_trials(7.3);
  std::vector<double> copy = xra;
  Out out;
  StringConsole console;
  bc_limits(console, copy, out, 21, 80);
  EXPECT_EQ(copy, xra);
}

TEST(BcLimits, NoTrialEndsTheProgramWithTheSortMessage) {
  for (int n : {1, 0, -3}) {
    std::vector<double> xra = {1.0};
    Out out;
    StringConsole console;
    try {
      bc_limits(console, xra, out, n, 80);
      ADD_FAILURE() << "no stop for n " << n;
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.status(), 1);
    }
    EXPECT_EQ(console.output(), " SSORT Error: Number of values to be sorted was not positive.\n");
  }
}

// Reference: the same statistics from the definitions, with the normal
// distribution from erfc and its quantile by bisection.
double reference_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double reference_quantile(double p) {
  double lo = -40, hi = 40;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (reference_cdf(mid) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

struct Reference {
  Out out;
  bool ambiguous = false;  // a probability lies too near a rounding half
};

Reference reference_limits(const std::vector<double>& xra, int level, bool bias_corrected) {
  Reference ref;
  const int m = static_cast<int>(xra.size()) - 1;
  const double est = xra[0];
  std::vector<double> xs(xra.begin() + 1, xra.end());
  std::sort(xs.begin(), xs.end());
  double mean = 0;
  for (double x : xs) mean += x / m;
  int nearest = 1;
  for (int i = 1; i < m; ++i) {
    if (std::fabs(est - xs[i]) < std::fabs(est - xs[nearest - 1])) nearest = i + 1;
  }
  double z0 = 0;
  if (bias_corrected) {
    const double c0 = std::min(static_cast<double>(nearest) / m, 0.9999);
    z0 = reference_quantile(c0);
  }
  auto at = [&](double q) {  // value at the (corrected) probability of q
    const double p = bias_corrected ? reference_cdf(2 * z0 + reference_quantile(q)) : q;
    const double pk = p * m;
    // Corrected probabilities carry the error of the normal approximations.
    if (bias_corrected && std::fabs(pk - std::floor(pk) - 0.5) < 1e-5) ref.ambiguous = true;
    const long k = std::clamp(std::lround(pk), 1L, static_cast<long>(m));
    return xs[k - 1];
  };
  const double alpha = (100 - level) / 200.0;
  double ss = 0;
  for (double x : xs) ss += (x - mean) * (x - mean);
  ref.out = {est,
             mean - est,
             100 * (mean - est) / est,
             at(0.1),
             at(0.9),
             at(alpha),
             at(1 - alpha),
             at(0.75) - at(0.25),
             (at(0.75) - at(0.25)) / est,
             std::sqrt(ss / (m - 1)),
             at(0.841) - at(0.159)};
  return ref;
}

TEST(BcLimits, AgainstTheDefinitionsOnSimulatedTrials) {
  std::mt19937 gen(2024);
  std::lognormal_distribution<double> value(1.0, 0.6);
  int compared = 0;
  for (int ntrial : {2, 3, 9, 10, 20, 99, 500, 2999}) {
    for (int rep = 0; rep < 6; ++rep) {
      std::vector<double> xra(ntrial + 1);
      for (double& x : xra) x = value(gen);
      for (int level : {30, 50, 80, 95}) {
        for (bool bc : {true, false}) {
          const Reference ref = reference_limits(xra, level, bc);
          if (ref.ambiguous) continue;
          ++compared;
          const Out out = limits(xra, level, bc ? "BC" : "PC");
          for (int i : {0, 3, 4, 5, 6, 7, 8, 10}) {
            ASSERT_EQ(out[i], ref.out[i])
                << ntrial << " " << level << " " << bc << " [" << i << "]";
          }
          for (int i : {1, 2, 9}) {
            ASSERT_NEAR(out[i], ref.out[i], kMomentRelTol * std::max(1.0, std::fabs(ref.out[i])))
                << ntrial << " " << level << " " << bc << " [" << i << "]";
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 350);  // of 384
}

}  // namespace
}  // namespace dorek
