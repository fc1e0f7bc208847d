#include "projection/msy_variation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace dorek {
namespace {

std::vector<double> draws(unsigned seed, double cv, int n) {
  RandomState random;
  ran_seed(random, seed, random.z2, random.z3, random.z4);
  StringConsole console;
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(vary_msy(random, console, 300, cv));
  return v;
}

TEST(VaryMsy, ReproducibleFromTheSeedAndWithinItsBounds) {
  const std::vector<double> a = draws(4711, 1.0, 20000);
  EXPECT_EQ(draws(4711, 1.0, 20000), a);
  EXPECT_NE(draws(4712, 1.0, 20000), a);
  double sum = 0;
  for (double m : a) {
    ASSERT_GT(m, 0.25 * 300);
    ASSERT_LT(m, 4 * 300);
    sum += m;
  }
  // The mean of the factor exp(cv z - cv^2/2) cut to (1/4, 4): with z
  // between a and b, (Phi(b - cv) - Phi(a - cv)) / (Phi(b) - Phi(a)).
  auto phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  const double cv = 1.0;
  const double za = (std::log(0.25) + cv * cv / 2) / cv, zb = (std::log(4.0) + cv * cv / 2) / cv;
  const double mean = (phi(zb - cv) - phi(za - cv)) / (phi(zb) - phi(za));
  EXPECT_NEAR(sum / a.size(), mean * 300, 0.02 * 300);
  // A small CV stays close to MSY and never needs a second draw.
  for (double m : draws(9, 0.05, 1000)) EXPECT_NEAR(m, 300, 300 * 0.3);
}

// Every draw, refused ones included, takes one normal deviate.
TEST(VaryMsy, RefusedDrawsConsumeDeviates) {
  RandomState random, replay;
  StringConsole console;
  int refused = 0;
  for (int i = 0; i < 200; ++i) {
    const double m = vary_msy(random, console, 1, 1.0);
    for (;;) {
      const double z = ran_normal(replay);
      if (std::exp(z - 0.5) > 0.25 && std::exp(z - 0.5) < 4) break;
      ++refused;
    }
    ASSERT_EQ(random.z1, replay.z1) << i;
    ASSERT_EQ(random.have_spare_normal, replay.have_spare_normal) << i;
    ASSERT_GT(m, 0.25);
  }
  EXPECT_GT(refused, 0);
}

// An interval that no draw can enter stops the run instead of drawing for
// ever.
TEST(VaryMsy, EmptyIntervalStops) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto [msy, cv] :
       {std::pair{0.0, 0.5}, {-10.0, 0.5}, {inf, 0.5}, {nan, 0.5}, {100.0, nan}, {100.0, 1e200}}) {
    RandomState random;
    StringConsole console;
    EXPECT_THROW(vary_msy(random, console, msy, cv), ProgramStop) << msy << " " << cv;
    EXPECT_EQ(console.output(),
              " ERROR: MSY cannot vary: it must be a positive number and its CV 0 to 1.\n");
  }
}

}  // namespace
}  // namespace dorek
