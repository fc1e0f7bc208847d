#include "numerics/bratio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "testing/outside_programs.h"

namespace dorek {
namespace {

using toms708::BetaMethod;

// Agreement with an independent implementation: relative, widened for small
// values by the rounding of their logarithm (a value e^-L carries a relative
// error of about L eps from its exponent alone).
constexpr double kRelTol = 1e-13;
constexpr double kLogRelTol = 1e-15;

double tolerance(double reference) { return kRelTol + kLogRelTol * std::fabs(std::log(reference)); }

const char* method_name(BetaMethod m) {
  static const char* const names[] = {
      "invalid", "x zero",    "y zero",        "a zero",           "b zero", "tiny a, b",
      "FPSER",   "APSER",     "BPSER",         "BPSER(y)",         "BFRAC",  "BUP+BGRAT",
      "BGRAT",   "BUP+BPSER", "BUP+BUP+BGRAT", "BUP+BGRAT(a0>15)", "BASYM"};
  return names[static_cast<int>(m)];
}

// One row of the grid: the arguments and the evaluation they select.
struct GridCase {
  double a, b, x;
  BetaMethod method;
  const char* why;
};

// Each evaluation, with a0 <= 1 or b0 <= 1 and with a, b > 1, unexchanged
// and with a, b and x, y exchanged, at x near 0, near 1 and near the mean
// a / (a + b).
const GridCase kGrid[] = {
    // Power series for tiny b0.
    {0.5, 1e-17, 0.3, BetaMethod::kFpser, "b tiny"},
    {1e-17, 2, 0.8, BetaMethod::kFpser, "a tiny, exchanged"},
    {5, 1e-16, 1e-5, BetaMethod::kFpser, "b tiny, x near 0"},
    {40, 1e-16, 0.5, BetaMethod::kFpser, "b tiny, x^a small"},
    // Series for tiny a0.
    {1e-16, 0.5, 0.2, BetaMethod::kApser, "a tiny, digamma of b"},
    {1e-17, 30, 0.01, BetaMethod::kApser, "a tiny, b x <= 1"},
    {3, 1e-16, 0.9, BetaMethod::kApser, "b tiny, exchanged"},
    {1e-17, 1e14, 1e-15, BetaMethod::kApser, "b eps > 0.02: ln(b x)"},
    // Power series in x0.
    {0.5, 0.5, 0.5, BetaMethod::kBpser, "a, b <= 1, a >= min(0.2, b)"},
    {0.3, 0.9, 0.1, BetaMethod::kBpser, "a, b <= 1"},
    {0.1, 0.5, 0.2, BetaMethod::kBpser, "a < 0.2, x^a <= 0.9"},
    {0.7, 0.2, 0.999, BetaMethod::kBpser, "a, b <= 1, x near 1, exchanged"},
    {5, 0.5, 0.4, BetaMethod::kBpser, "b <= 1 < a"},
    {0.5, 5, 0.05, BetaMethod::kBpser, "x < 0.1, (x b)^a <= 0.7"},
    {2, 0.5, 1 - 1e-8, BetaMethod::kBpser, "x near 1, exchanged"},
    {0.5, 7.5, 1e-100, BetaMethod::kBpser, "x near 0"},
    {2, 3, 0.1, BetaMethod::kBpser, "a, b > 1, b x <= 0.7"},
    {3, 2, 0.9, BetaMethod::kBpser, "a, b > 1, exchanged"},
    {2, 3, 1e-8, BetaMethod::kBpser, "a, b > 1, x near 0"},
    {1.4, 3, 1e-190, BetaMethod::kBpser, "x^a near 1e-266"},
    {0.3, 20, 1e-3, BetaMethod::kBpser, "b >= 8"},
    {0.3, 3.5, 0.01, BetaMethod::kBpser, "1 < b < 8"},
    // Power series in y0 for the complement.
    {0.01, 0.5, 0.4, BetaMethod::kBpserComplement, "a < 0.2, x^a > 0.9, x >= 0.3"},
    {0.5, 5, 0.35, BetaMethod::kBpserComplement, "b > 1, x >= 0.3"},
    {5, 0.5, 0.65, BetaMethod::kBpserComplement, "exchanged"},
    {0.5, 5, 0.5, BetaMethod::kBpserComplement, "x = 0.5"},
    // Continued fraction.
    {50, 60, 0.3, BetaMethod::kBfrac, "b >= 40, a <= 100"},
    {200, 150, 0.8, BetaMethod::kBfrac, "exchanged, lambda > 0.03 a0"},
    {45, 1000, 0.01, BetaMethod::kBfrac, "b much larger than a"},
    {500, 45, 0.95, BetaMethod::kBfrac, "a much larger than b, x near 1"},
    {60, 80, 0.1, BetaMethod::kBfrac, "x far below the mean"},
    {1e5, 50, 0.9996, BetaMethod::kBfrac, "a very large, near the mean"},
    // Asymptotic expansion for large a and b.
    {200, 300, 0.4, BetaMethod::kBasym, "at the mean"},
    {1e4, 2e4, 0.3337, BetaMethod::kBasym, "large, near the mean, exchanged"},
    {5e5, 5e5, 0.5, BetaMethod::kBasym, "a = b very large"},
    {1000, 150, 0.87, BetaMethod::kBasym, "a larger than b, exchanged"},
    {150, 1000, 0.13, BetaMethod::kBasym, "b larger than a"},
    // Upward recurrence, then the expansion for large a and small b.
    {0.01, 0.5, 0.1, BetaMethod::kBupBgrat, "a, b <= 1, x^a > 0.9, x < 0.3"},
    {0.5, 0.05, 0.8, BetaMethod::kBupBgrat, "a, b <= 1, exchanged"},
    {0.5, 5, 0.2, BetaMethod::kBupBgrat, "b <= 15, 0.1 <= x < 0.3"},
    {0.05, 10, 1e-3, BetaMethod::kBupBgrat, "x near 0, (x b)^a > 0.7"},
    {5, 0.5, 0.85, BetaMethod::kBupBgrat, "exchanged"},
    // Expansion for large a and small b alone.
    {0.5, 30, 0.2, BetaMethod::kBgrat, "b > 15"},
    {0.9, 500, 0.05, BetaMethod::kBgrat, "b much larger than a"},
    {100, 0.5, 0.85, BetaMethod::kBgrat, "exchanged"},
    {0.5, 50, 0.01, BetaMethod::kBgrat, "near the mean"},
    {1e-10, 20, 0.2, BetaMethod::kBgrat, "a very small"},
    // a, b > 1, b0 < 40: recurrence, then the power series.
    {5, 3, 0.5, BetaMethod::kBupBpser, "b integer: n = 2, b0 = 1"},
    {20, 7.5, 0.7, BetaMethod::kBupBpser, "near the mean"},
    {2.5, 10, 0.3, BetaMethod::kBupBpser, "exchanged"},
    {300, 7.5, 0.7, BetaMethod::kBupBpser, "a much larger than b"},
    // Two recurrences, then BGRAT.
    {12, 3, 0.75, BetaMethod::kBupBupBgrat, "x > 0.7, a <= 15"},
    {3, 12, 0.25, BetaMethod::kBupBupBgrat, "exchanged"},
    {14, 1.5, 0.9, BetaMethod::kBupBupBgrat, "near the mean"},
    // One recurrence, then BGRAT.
    {30, 5.5, 0.8, BetaMethod::kBupBgratLarge, "x > 0.7, a > 15"},
    {1e4, 39.5, 0.995, BetaMethod::kBupBgratLarge, "a very large, near the mean"},
    {39.5, 1e4, 0.005, BetaMethod::kBupBgratLarge, "exchanged"},
    {300, 7.5, 0.97, BetaMethod::kBupBgratLarge, "a much larger than b, near 1"},
};

// Reference values: R's pbeta, lower and upper tail.
constexpr const char* kPbetaScript = R"(
args <- commandArgs(TRUE)
d <- read.table(args[1])
w <- pbeta(d$V3, d$V1, d$V2)
w1 <- pbeta(d$V3, d$V1, d$V2, lower.tail = FALSE)
writeLines(sprintf("%.17g %.17g", w, w1), args[2])
)";

std::string format_grid() {
  std::string input;
  char line[100];
  for (const GridCase& c : kGrid) {
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", c.a, c.b, c.x);
    input += line;
  }
  return input;
}

TEST(Bratio, GridReachesEveryEvaluation) {
  for (const GridCase& c : kGrid) {
    EXPECT_EQ(toms708::bratio_method(c.a, c.b, c.x, 1.0 - c.x), c.method)
        << "a=" << c.a << " b=" << c.b << " x=" << c.x << " (" << c.why << ")";
  }
  for (int m = static_cast<int>(BetaMethod::kFpser); m <= static_cast<int>(BetaMethod::kBasym);
       ++m) {
    bool reached = false;
    for (const GridCase& c : kGrid) reached = reached || static_cast<int>(c.method) == m;
    EXPECT_TRUE(reached) << method_name(static_cast<BetaMethod>(m));
  }
}

TEST(Bratio, AgreesWithRPbeta) {
  DOREK_REQUIRE_RSCRIPT();
  bool ok = false;
  const std::string out = testing::run_rscript(kPbetaScript, format_grid(), ok);
  ASSERT_TRUE(ok) << "Rscript failed";
  std::istringstream in(out);
  StringConsole console;
  for (const GridCase& c : kGrid) {
    double ref_w, ref_w1;
    ASSERT_TRUE(in >> ref_w >> ref_w1) << "R gave too few values";
    double w = -1, w1 = -1;
    int ierr = -1;
    bratio(c.a, c.b, c.x, 1.0 - c.x, w, w1, ierr, console);
    const std::string where = std::string(method_name(c.method)) + " (" + c.why +
                              ") a=" + std::to_string(c.a) + " b=" + std::to_string(c.b) +
                              " x=" + std::to_string(c.x);
    EXPECT_EQ(ierr, 0) << where;
    for (auto [got, ref] : {std::pair{w, ref_w}, std::pair{w1, ref_w1}}) {
      ASSERT_GT(ref, 1e-300) << where;
      EXPECT_NEAR(got / ref, 1.0, tolerance(ref)) << where << " got " << got << " R " << ref;
    }
  }
  EXPECT_EQ(console.output(), "");
}

TEST(Bratio, EqualShapesAtOneHalf) {
  // I_0.5(a, a) = 0.5 by symmetry, through several evaluations.
  StringConsole console;
  for (double a : {1e-19, 1e-10, 0.3, 1.0, 3.0, 39.0, 70.0, 1e4}) {
    double w, w1;
    int ierr;
    bratio(a, a, 0.5, 0.5, w, w1, ierr, console);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(w, 0.5, 1e-14) << a << " " << method_name(toms708::bratio_method(a, a, 0.5, 0.5));
    EXPECT_NEAR(w1, 0.5, 1e-14) << a;
  }
}

// Closed forms: I_x(a, 1) = x^a, I_x(1, b) = 1 - (1 - x)^b, I_x(1, 1) = x.
TEST(Bratio, ClosedForms) {
  StringConsole console;
  for (double a : {0.05, 0.5, 2.0, 7.0, 25.0, 150.0}) {
    for (double x : {0.01, 0.2, 0.5, 0.75, 0.99}) {
      double w, w1;
      int ierr;
      bratio(a, 1.0, x, 1.0 - x, w, w1, ierr, console);
      const double xa = std::pow(x, a);
      EXPECT_NEAR(w / xa, 1.0, tolerance(xa)) << "a=" << a << " x=" << x;
      bratio(1.0, a, x, 1.0 - x, w, w1, ierr, console);
      const double ya = std::pow(1.0 - x, a);
      EXPECT_NEAR(w1 / ya, 1.0, tolerance(ya)) << "b=" << a << " x=" << x;
    }
  }
}

struct CodeCase {
  double a, b, x, y;
  int ierr;
  double w, w1;
  BetaMethod method;
  const char* why;
};

TEST(Bratio, CodesAndSpecialCases) {
  constexpr double kEps = 0x1p-52;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const CodeCase cases[] = {
      {-1, 2, 0.5, 0.5, 1, 0, 0, BetaMethod::kInvalid, "a < 0"},
      {2, -1e-300, 0.5, 0.5, 1, 0, 0, BetaMethod::kInvalid, "b < 0"},
      {nan, 2, 0.5, 0.5, 1, 0, 0, BetaMethod::kInvalid, "a not a number"},
      {0, 0, 0.5, 0.5, 2, 0, 0, BetaMethod::kInvalid, "a, b zero"},
      {1e-201, 5e-201, 0.5, 0.5, 2, 0, 0, BetaMethod::kInvalid, "a, b below 1e-200"},
      {2, 3, -0.1, 1.1, 3, 0, 0, BetaMethod::kInvalid, "x < 0"},
      {2, 3, 1.5, -0.5, 3, 0, 0, BetaMethod::kInvalid, "x > 1"},
      {2, 3, nan, 0.5, 3, 0, 0, BetaMethod::kInvalid, "x not a number"},
      {2, 3, 0.5, -0.5, 4, 0, 0, BetaMethod::kInvalid, "y < 0"},
      {2, 3, 0.5, 1.5, 4, 0, 0, BetaMethod::kInvalid, "y > 1"},
      {2, 3, 0.5, nan, 4, 0, 0, BetaMethod::kInvalid, "y not a number"},
      {2, 3, 0.5, 0.5 + 4 * kEps, 5, 0, 0, BetaMethod::kInvalid, "x + y - 1 = 4 eps"},
      {2, 3, 0.5, 0.5 + 2 * kEps, 0, 0.6875, 0.3125, BetaMethod::kBupBpser,
       "x + y - 1 = 2 eps passes"},
      {0, 3, 0, 1, 6, 0, 0, BetaMethod::kInvalid, "x, a zero"},
      {1e-201, 3, 1e-250, 1, 6, 0, 0, BetaMethod::kInvalid, "x, a below 1e-200"},
      {3, 0, 1, 0, 7, 0, 0, BetaMethod::kInvalid, "y, b zero"},
      {3, 1e-201, 1, 1e-201, 7, 0, 0, BetaMethod::kInvalid, "y, b below 1e-200"},
      {2, 3, 0, 1, 0, 0, 1, BetaMethod::kXZero, "x zero"},
      {2, 3, 1e-201, 1, 0, 0, 1, BetaMethod::kXZero, "x below 1e-200"},
      {2, 0, 0, 1, 0, 0, 1, BetaMethod::kXZero, "x zero before b zero"},
      {2, 3, 1, 0, 0, 1, 0, BetaMethod::kYZero, "y zero"},
      {0, 3, 1, 0, 0, 1, 0, BetaMethod::kYZero, "y zero before a zero"},
      {0, 3, 0.5, 0.5, 0, 1, 0, BetaMethod::kAZero, "a zero"},
      {1e-201, 3, 0.5, 0.5, 0, 1, 0, BetaMethod::kAZero, "a below 1e-200"},
      {1e-201, 3, 1e-150, 1, 0, 1, 0, BetaMethod::kAZero, "a below 1e-200, x small"},
      {2, 0, 0.5, 0.5, 0, 0, 1, BetaMethod::kBZero, "b zero"},
      {2, 1e-201, 0.5, 0.5, 0, 0, 1, BetaMethod::kBZero, "b below 1e-200"},
      {1e-19, 3e-19, 0.2, 0.8, 0, 0.75, 0.25, BetaMethod::kTinyAB, "max(a, b) < 0.001 eps"},
  };
  StringConsole console;
  for (const CodeCase& c : cases) {
    double w = 99, w1 = 99;
    int ierr = 99;
    bratio(c.a, c.b, c.x, c.y, w, w1, ierr, console);
    EXPECT_EQ(ierr, c.ierr) << c.why;
    EXPECT_NEAR(w, c.w, 1e-15) << c.why;
    EXPECT_NEAR(w1, c.w1, 1e-15) << c.why;
    EXPECT_EQ(toms708::bratio_method(c.a, c.b, c.x, c.y), c.method) << c.why;
  }
  EXPECT_EQ(console.output(), "");
}

// Where BGRAT cannot be computed in the branch for min(a, b) <= 1, the
// program ends with the message.
TEST(Bratio, BgratFailureEndsTheProgram) {
  struct StopCase {
    double a, b, x;
    BetaMethod method;
    const char* why;
  } cases[] = {
      {1e-14, 0.5, 1e-190, BetaMethod::kBupBgrat, "b z below 1e-200"},
      {0.5, 1e4, 0.2, BetaMethod::kBgrat, "scale factor below 1e-200"},
      {1e5, 0.9, 0.95, BetaMethod::kBgrat, "scale factor below 1e-200, exchanged"},
  };
  for (const StopCase& c : cases) {
    EXPECT_EQ(toms708::bratio_method(c.a, c.b, c.x, 1.0 - c.x), c.method) << c.why;
    StringConsole console;
    double w, w1;
    int ierr;
    try {
      bratio(c.a, c.b, c.x, 1.0 - c.x, w, w1, ierr, console);
      ADD_FAILURE() << "no stop: " << c.why;
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.status(), 1) << c.why;
    }
    EXPECT_EQ(console.output(), "Error in BGRAT\n") << c.why;
  }
}

// For a, b > 1 a failure of BGRAT is not examined: w stays as the
// recurrence left it. Likewise a recurrence whose first term is below
// 1e-200 counts as zero and ends there. Both cut values below 1e-140 short
// of their true size (given here by R); they stay below 1e-200.
TEST(Bratio, ZeroBoundCutsTinyValuesShort) {
  struct TinyCase {
    double a, b, x;
    BetaMethod method;
    double true_value;  // of the smaller of w, w1 (R's pbeta)
  } cases[] = {
      {3000, 39.75, 0.855, BetaMethod::kBupBgratLarge, 2.3678300935268724e-148},
      {7.5, 300, 0.8, BetaMethod::kBupBpser, 3.5123924923683123e-198},
  };
  for (const TinyCase& c : cases) {
    EXPECT_EQ(toms708::bratio_method(c.a, c.b, c.x, 1.0 - c.x), c.method);
    StringConsole console;
    double w, w1;
    int ierr;
    bratio(c.a, c.b, c.x, 1.0 - c.x, w, w1, ierr, console);
    EXPECT_EQ(ierr, 0);
    EXPECT_LT(std::min(w, w1), 1e-200) << "a=" << c.a << " true " << c.true_value;
    EXPECT_EQ(std::max(w, w1), 1.0);
    EXPECT_EQ(console.output(), "");
  }
}

TEST(Bgrat, ReportsFailureAndLeavesW) {
  // The scale factor, of order e^-z with z = -(a - 0.25) ln 0.8, underflows.
  double w = 0.25;
  int ierr = 0;
  toms708::BGRAT(1e4, 0.5, 0.8, 0.2, w, 1e-15, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(w, 0.25);
  // b z below 1e-200.
  toms708::BGRAT(20.5, 1e-14, 1 - 1e-190, 1e-190, w, 1e-15, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(w, 0.25);
  // Success adds to w: I_x(a, b) for a = 30, b = 0.5 against the result of
  // bratio, which takes the same route with w = 0.
  StringConsole console;
  double ref, ref1;
  bratio(0.5, 30, 0.2, 0.8, ref1, ref, ierr, console);
  w = 0.25;
  toms708::BGRAT(30, 0.5, 0.8, 0.2, w, 1e-15, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(w - 0.25, ref, 1e-15);
}

// The auxiliary functions against the C++ library (long double where the
// double expression would cancel).
TEST(Toms708Auxiliaries, AgainstTheStandardLibrary) {
  constexpr double kAuxTol = 1e-14;
  auto rel = [](double got, long double want) {
    return static_cast<double>(std::fabs((got - want) / want));
  };
  for (int i = 0; i <= 400; ++i) {
    const double u = i / 400.0;
    const double a = -0.99 + 3.0 * u;
    if (a != 0) {
      EXPECT_LT(rel(toms708::alnrel(a), std::log1p(static_cast<long double>(a))), kAuxTol) << a;
    }
    if (std::fabs(a) > 1e-3) {
      const long double la = a;
      EXPECT_LT(rel(toms708::rlog1(a), la - std::log1p(la)), kAuxTol) << a;
    }
    const double r = -5.0 + 10.0 * u;
    if (r != 0) {
      EXPECT_LT(rel(toms708::rexp(r), std::expm1(static_cast<long double>(r))), kAuxTol) << r;
    }
    const double e = -5.0 + 10.0 * u + 1e-3;
    EXPECT_LT(rel(toms708::erf(e), std::erf(static_cast<long double>(e))), kAuxTol) << e;
    const double ec = -5.0 + 25.0 * u;
    EXPECT_LT(rel(toms708::erfc1(0, ec), std::erfc(static_cast<long double>(ec))), 1e-13) << ec;
    const long double lec = ec;
    EXPECT_LT(rel(toms708::erfc1(1, ec), std::exp(lec * lec) * std::erfc(lec)), kAuxTol) << ec;
    const double g = -0.5 + 2.0 * u + 1e-3;
    EXPECT_LT(rel(toms708::gam1(g), std::expm1(-std::lgamma(static_cast<long double>(g) + 1))),
              kAuxTol)
        << g;
    const double g1 = -0.2 + 1.45 * u;
    if (std::fabs(g1) > 1e-3 && std::fabs(g1 - 1) > 1e-3) {
      EXPECT_LT(rel(toms708::gamln1(g1), std::lgamma(1 + static_cast<long double>(g1))), kAuxTol)
          << g1;
    }
    const double gl = 0.01 + 150.0 * u;
    if (std::fabs(gl - 1) > 1e-2 && std::fabs(gl - 2) > 1e-2) {
      EXPECT_LT(rel(toms708::gamln(gl), std::lgamma(static_cast<long double>(gl))), kAuxTol) << gl;
    }
  }
  // ln Beta and ln(Gamma(b) / Gamma(a + b)) from lgamma.
  for (double a : {0.3, 1.5, 2.5, 7.0, 9.0, 30.0, 2000.0}) {
    for (double b : {0.7, 1.2, 3.5, 8.0, 20.0, 1500.0}) {
      const long double la = a, lb = b;
      const long double lbeta = std::lgamma(la) + std::lgamma(lb) - std::lgamma(la + lb);
      EXPECT_LT(rel(toms708::betaln(a, b), lbeta), kAuxTol) << a << " " << b;
      if (b >= 8) {
        const long double ld = std::lgamma(lb) - std::lgamma(la + lb);
        EXPECT_LT(rel(toms708::algdiv(a, b), ld), kAuxTol) << a << " " << b;
      }
    }
  }
}

TEST(Toms708Auxiliaries, Digamma) {
  // psi(x) = psi(x + 30) - sum 1/(x + k), psi(x + 30) by its asymptotic
  // series; psi(1) = -Euler's constant.
  EXPECT_NEAR(toms708::psi(1.0), -0.57721566490153286, 1e-15);
  for (double x : {0.1, 0.5, 0.9, 2.0, 2.9, 3.1, 7.5, 40.0, 1e4, 1e9}) {
    long double s = 0, y = x;
    for (int k = 0; k < 30; ++k) s -= 1 / y++;
    const long double y2 = 1 / (y * y);
    const long double asym =
        std::log(y) - 0.5L / y -
        y2 * (1.0L / 12 - y2 * (1.0L / 120 - y2 * (1.0L / 252 - y2 * (1.0L / 240 - y2 / 132))));
    const double want = static_cast<double>(s + asym);
    EXPECT_NEAR(toms708::psi(x), want, 1e-14 * std::fabs(want)) << x;
  }
  // Reflection below 0.5: psi(1 - x) - psi(x) = pi cot(pi x).
  for (double x : {0.3, -0.4, -2.7, 1e-10}) {
    EXPECT_NEAR(toms708::psi(1 - x) - toms708::psi(x), M_PI / std::tan(M_PI * x),
                1e-13 * std::fabs(M_PI / std::tan(M_PI * x)))
        << x;
  }
  EXPECT_EQ(toms708::psi(0.0), 0.0);
  EXPECT_EQ(toms708::psi(-3.0), 0.0);  // a pole
}

}  // namespace
}  // namespace dorek
