#include "numerics/fdist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "testing/outside_programs.h"

namespace dorek {
namespace {

// Agreement of the tail with R's pf: relative, widened for small values by
// the rounding of their logarithm.
constexpr double kRelTol = 1e-13;
constexpr double kLogRelTol = 1e-15;
// cdf = 1 - tail, compared absolutely where it is tiny.
constexpr double kCdfAbsTol = 1e-15;
// The x = df2 / (df2 + df1 f) that fprob forms carries a relative rounding
// of up to about 2 eps, which is 2 eps / y relative in f (y = 1 - x): the
// probabilities move by density(f) f 2 eps / y. Twice that is allowed.
constexpr double kInputRounding = 4 * 0x1p-52;
// Below this bound bratio's rule that magnitudes below 1e-200 count as zero
// can end a recurrence or expansion early.
constexpr double kCutBound = 1e-140;

TEST(Fprob, ZeroStatisticGivesTailOne) {
  StringConsole console;
  double cdf = -1, tail = -1;
  int ierr = -1;
  fprob(3, 20, 0.0, cdf, tail, ierr, console);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(tail, 1.0);
  EXPECT_EQ(cdf, 0.0);
}

TEST(Fprob, OneAndOneDegreesAtOneGiveOneHalf) {
  StringConsole console;
  double cdf, tail;
  int ierr;
  fprob(1, 1, 1.0, cdf, tail, ierr, console);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(tail, 0.5, 1e-15);
  EXPECT_NEAR(cdf, 0.5, 1e-15);
}

// Closed forms: F(2, m) has tail (1 + 2 f / m)^(-m/2); F(m, 2) has cdf
// (m f / (2 + m f))^(m/2).
TEST(Fprob, ClosedForms) {
  StringConsole console;
  for (int m : {1, 2, 5, 30, 300}) {
    for (double f : {0.05, 0.7, 1.0, 3.0, 25.0}) {
      double cdf, tail;
      int ierr;
      fprob(2, m, f, cdf, tail, ierr, console);
      EXPECT_EQ(ierr, 0);
      const double want_tail = std::pow(1.0 + 2.0 * f / m, -m / 2.0);
      EXPECT_NEAR(tail / want_tail, 1.0, kRelTol + kLogRelTol * std::fabs(std::log(want_tail)))
          << "F(2, " << m << ") f=" << f;
      fprob(m, 2, f, cdf, tail, ierr, console);
      const double want_cdf = std::pow(m * f / (2.0 + m * f), m / 2.0);
      EXPECT_NEAR(cdf, want_cdf, kCdfAbsTol + kRelTol * want_cdf) << "F(" << m << ", 2) f=" << f;
    }
  }
}

TEST(Fprob, BadArgumentsLeaveOutputsUntouched) {
  struct Case {
    int df1, df2;
    double f;
    int ierr;
  } cases[] = {
      {0, 10, 1.0, 1},   // df1 zero
      {-2, 10, 1.0, 1},  // df1 negative
      {3, 0, 1.0, 1},    // df2 zero
      {0, 10, -1.0, 1},  // df tested first
      {3, 10, -1.0, 2},  // f negative
      {3, 10, -1e-300, 2},
  };
  StringConsole console;
  for (const Case& c : cases) {
    double cdf = 7, tail = 8;
    int ierr = 99;
    fprob(c.df1, c.df2, c.f, cdf, tail, ierr, console);
    EXPECT_EQ(ierr, c.ierr) << c.df1 << " " << c.df2 << " " << c.f;
    EXPECT_EQ(cdf, 7);
    EXPECT_EQ(tail, 8);
  }
  EXPECT_EQ(console.output(), "");
}

TEST(Fprob, StatisticNotANumberGivesBratioCode) {
  StringConsole console;
  double cdf = 7, tail = 8;
  int ierr = 99;
  fprob(3, 10, std::numeric_limits<double>::quiet_NaN(), cdf, tail, ierr, console);
  EXPECT_EQ(ierr, 3);  // x not a number
  EXPECT_EQ(cdf, 0);
  EXPECT_EQ(tail, 0);
  fprob(3, 10, std::numeric_limits<double>::infinity(), cdf, tail, ierr, console);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(tail, 0);
  EXPECT_EQ(cdf, 1);
}

constexpr const char* kPfScript = R"(
args <- commandArgs(TRUE)
d <- read.table(args[1])
tail <- pf(d$V3, d$V1, d$V2, lower.tail = FALSE)
cdf <- pf(d$V3, d$V1, d$V2)
dens <- df(d$V3, d$V1, d$V2)
writeLines(sprintf("%.17g %.17g %.17g", tail, cdf, dens), args[2])
)";

TEST(Fprob, AgreesWithRPf) {
  DOREK_REQUIRE_RSCRIPT();
  struct Case {
    int df1, df2;
    double f;
  };
  std::vector<Case> cases;
  // The degrees of freedom of the model comparisons (one or two extra
  // parameters, from a handful to many observations) and beyond.
  for (int df1 : {1, 2, 3, 7, 40, 250}) {
    for (int df2 : {1, 2, 5, 17, 60, 400, 1800}) {
      for (double f : {1e-6, 0.02, 0.3, 1.0, 1.7, 4.5, 30.0}) cases.push_back({df1, df2, f});
      if (df1 <= 7) cases.push_back({df1, df2, 1e3});
    }
  }
  std::string input;
  char line[100];
  for (const Case& c : cases) {
    std::snprintf(line, sizeof line, "%d %d %.17g\n", c.df1, c.df2, c.f);
    input += line;
  }
  bool ok = false;
  std::istringstream in(testing::run_rscript(kPfScript, input, ok));
  ASSERT_TRUE(ok) << "Rscript failed";
  StringConsole console;
  for (const Case& c : cases) {
    double ref_tail, ref_cdf, density;
    ASSERT_TRUE(in >> ref_tail >> ref_cdf >> density);
    double cdf, tail;
    int ierr;
    fprob(c.df1, c.df2, c.f, cdf, tail, ierr, console);
    EXPECT_EQ(ierr, 0);
    if (ref_tail < kCutBound) {
      // Values this small may be cut short by the zero bound of bratio.
      EXPECT_LT(tail, kCutBound) << "F(" << c.df1 << ", " << c.df2 << ") f=" << c.f;
      EXPECT_EQ(cdf, 1.0);
      continue;
    }
    const double y = c.df1 * c.f / (c.df2 + c.df1 * c.f);
    const double input_error = kInputRounding * density * c.f / y;
    EXPECT_NEAR(tail, ref_tail,
                (kRelTol + kLogRelTol * std::fabs(std::log(ref_tail))) * ref_tail + input_error)
        << "F(" << c.df1 << ", " << c.df2 << ") f=" << c.f;
    EXPECT_NEAR(cdf, ref_cdf, kCdfAbsTol + kRelTol * ref_cdf + input_error)
        << "F(" << c.df1 << ", " << c.df2 << ") f=" << c.f;
  }
  EXPECT_EQ(console.output(), "");
}

TEST(Aicc, WorkedExample) {
  // 2 k (k + 1) / (n - k - 1) + 2 nll + 2 k = 12/7 + 20 + 4.
  EXPECT_DOUBLE_EQ(aicc(10.0, 2, 10), 25.714285714285715);
  EXPECT_DOUBLE_EQ(aicc(-3.5, 4, 30), 40.0 / 25.0 - 7.0 + 8.0);
}

TEST(Aicc, SmallSamplesAreNotTested) {
  // n - k - 1 = 0: infinite correction; negative: negative correction.
  EXPECT_EQ(aicc(10.0, 3, 4), std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(aicc(10.0, 3, 2), 24.0 / -2.0 + 26.0);
}

}  // namespace
}  // namespace dorek
