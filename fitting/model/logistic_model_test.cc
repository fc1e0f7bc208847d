/*
 * Checks PRODL1 and PRODL2 against logistic_year, a separate closed form of one year of logistic
 * growth under a constant F, and against objectives summed by hand from log residuals. Each test
 * builds a fit state with make_state, runs prepare and builds a vector from B1/K, MSY, Fmsy and q
 * with make_vector. It then calls a routine with a fresh ModelWork and a StringConsole, and
 * compares what the recording evaluation wrote into the fit state, the working values and the
 * console. The cases covered are F = r, F large enough to empty the stock, |r - F| above 500, a
 * zero-catch year, a catch beyond MAXF and a search that never converges.
 */
#include "fitting/model/logistic_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fitting/model/objective.h"
#include "testing/model_test_data.h"

namespace dorek {
namespace {

using testing_data::make_state;
using testing_data::make_vector;

// Agreement of two arrangements of the same closed form in double
// precision.
constexpr double kClosedForm = 1e-12;

// One year of dB/dt = r B (1 - B/K) - F B from B, written as the logistic
// curve of the reduced carrying capacity K' = K (1 - F/r):
//   B(t) = K' / (1 + c e^(-a t)),  c = K'/B - 1,  a = r - F,
// and its mean over the year K' (1 + ln((1 + c e^-a)/(1 + c))/a).
struct LogisticYear {
  // Biomass at the start of the following year.
  double next;
  // Mean biomass over the year, the value the routines store in BAVG.
  double mean;
};
LogisticYear logistic_year(double B, double K, double r, double F) {
  const double a = r - F;
  const double Kp = K * a / r;
  const double c = Kp / B - 1.0;
  const double ea = std::exp(-a);
  return {Kp / (1.0 + c * ea), Kp * (1.0 + std::log((1.0 + c * ea) / (1.0 + c)) / a)};
}

// Relative difference measured against b, which must be nonzero.
double rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

TEST(PRODL1, MatchesTheClosedFormAndTheObjective) {
  auto s = make_state(ModelType::kLogistic, CondType::kEffort, ObjFnType::kSSE, 20,
                      {SeriesType::kCE, SeriesType::kCC, SeriesType::kI1});
  testing_data::prepare(*s);
  const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011);
  ModelWork w;
  StringConsole console;
  const double objective = PRODL1(*s, run_choice(*s), w, console, v.data());

  // Series j's q is element 2 + j of the vector; the test uses v[3] for all three series, so it
  // relies on make_vector giving each series the same q.
  const double msy = v[1], fmsy = v[2], q = v[3];
  // With MSY 130 and Fmsy 0.26 this gives K = 1000 and r = 0.52.
  const double K = 2.0 * msy / fmsy, r = 2.0 * fmsy;
  EXPECT_EQ(s->K, K);
  double B = v[0] * K;
  double expected = 0.0;
  // B follows the closed-form trajectory from B1 = 0.75 K = 750. Each year's total catch is F
  // times the mean biomass, and each catch series takes its own F times that mean.
  for (int y = 1; y <= s->NYR; ++y) {
    const double F1 = q * s->EFFORT(1, y), F2 = q * s->EFFORT(2, y);
    const double F = F1 + F2;
    const LogisticYear year = logistic_year(B, K, r, F);
    EXPECT_LT(rel(s->BIOMASS(y), B), kClosedForm) << y;
    EXPECT_LT(rel(s->BAVG(y), year.mean), kClosedForm) << y;
    EXPECT_LT(rel(s->FMORT(0, y), F), kClosedForm) << y;
    EXPECT_EQ(s->FMORT(3, y), 0.0);  // an index series takes no catch
    const double catch_total = F * year.mean;
    EXPECT_LT(rel(s->EST(0, y), catch_total), kClosedForm) << y;
    EXPECT_LT(rel(s->EST(1, y), F1 * year.mean), kClosedForm) << y;
    EXPECT_LT(rel(s->EST(2, y), F2 * year.mean), kClosedForm) << y;
    EXPECT_LT(rel(s->EST(3, y), q * year.mean), kClosedForm) << y;
    // Compared in absolute terms scaled by K, since the surplus itself can be near zero.
    EXPECT_LT(std::fabs(s->SURPLUS(y) - (year.next - B + catch_total)), kClosedForm * K) << y;
    // Log residuals of the two catches and the index, weight 1.
    for (double ratio : {s->OBS(1, y) / (F1 * year.mean), s->OBS(2, y) / (F2 * year.mean),
                         s->OBS(3, y) / (q * year.mean)}) {
      expected += std::log(ratio) * std::log(ratio);
    }
    B = year.next;
  }
  EXPECT_LT(rel(s->BIOMASS(s->NYR + 1), B), kClosedForm);
  // A looser bound than kClosedForm, since the objective adds sixty squared log residuals.
  EXPECT_LT(rel(objective, expected), 1e-10);
  EXPECT_EQ(console.output(), "");
}

// q = 2^-8 and efforts that are multiples of 2 keep F exact.
constexpr double kExactQ = 0.00390625;

std::unique_ptr<FitState> one_catch_series(int nyr) {
  auto s =
      make_state(ModelType::kLogistic, CondType::kEffort, ObjFnType::kSSE, nyr, {SeriesType::kCE});
  testing_data::prepare(*s);
  return s;
}

TEST(PRODL1, FEqualToRUsesItsOwnSolution) {
  auto s = one_catch_series(6);
  s->EFFORT(1, 3) = 128.0;  // F = 0.5 = r exactly
  s->VERBOSE = 3;
  const auto v = make_vector(*s, 0.6, 100.0, 0.25, kExactQ);
  ModelWork w;
  StringConsole console;
  PRODL1(*s, run_choice(*s), w, console, v.data());
  // K = 2 × 100 / 0.25 = 800 and r = 2 × 0.25 = 0.5, from the vector.
  const double K = 800.0, r = 0.5;
  const double B = s->BIOMASS(3);
  EXPECT_LT(rel(s->BIOMASS(4), B / (1.0 + B * r / K)), kClosedForm);
  EXPECT_LT(rel(s->BAVG(3), (K / r) * std::log(1.0 + B * r / K)), kClosedForm);
  // At VERBOSE 3 only the F = r note is written; the year lines start at level 4.
  EXPECT_EQ(console.output(), " Using solution for F=r.\n");
}

TEST(PRODL1, TraceLinesAtVerbosityFour) {
  auto s = one_catch_series(5);
  s->EFFORT(1, 1) = 128.0;
  s->VERBOSE = 4;
  // Only year 1 is simulated, so the trace holds one year line and one note.
  s->NYR = 1;
  const auto v = make_vector(*s, 0.6, 100.0, 0.25, kExactQ);
  ModelWork w;
  StringConsole console;
  PRODL1(*s, run_choice(*s), w, console, v.data());
  // The group 2(1x,F9.5) writes its second blank before it runs out of values.
  EXPECT_EQ(console.output(), "Year: 1971    Total F:    0.50000 \n Using solution for F=r.\n");
}

// Year 2's F is 6400 × 2^-8 = 25. The expectations hold that such a year leaves zero mean biomass
// and zero catch, and that the stock stays at zero, with no catch, through BIOMASS(7).
TEST(PRODL1, FAboveTwentyEmptiesTheStock) {
  auto s = one_catch_series(6);
  s->EFFORT(1, 2) = 6400.0;  // F = 25
  const auto v = make_vector(*s, 0.6, 100.0, 0.25, kExactQ);
  ModelWork w;
  StringConsole console;
  PRODL1(*s, run_choice(*s), w, console, v.data());
  EXPECT_GT(s->BIOMASS(2), 0.0);
  EXPECT_EQ(s->BAVG(2), 0.0);
  for (int y = 3; y <= 7; ++y) EXPECT_EQ(s->BIOMASS(y), 0.0) << y;
  for (int y = 2; y <= 6; ++y) EXPECT_EQ(s->EST(0, y), 0.0) << y;
}

TEST(PRODL1, LargeAlphaGivesTheFixedObjective) {
  auto s = one_catch_series(6);
  s->EFFORT(1, 4) = 153600.0;  // F = 600, |r - F| > 500
  s->VERBOSE = 4;
  const auto v = make_vector(*s, 0.6, 100.0, 0.25, kExactQ);
  ModelWork w;
  StringConsole console;
  // A marker value in LOSS(1): it survives only if GETLOSS, which rewrites LOSS, is never reached.
  s->LOSS(1) = -3.0;
  EXPECT_EQ(PRODL1(*s, run_choice(*s), w, console, v.data()), 1e28);
  EXPECT_EQ(s->LOSS(1), -3.0);  // GETLOSS was not called
  // Year lines of the earlier years come before this text, so the test searches for it rather than
  // comparing the whole output.
  EXPECT_NE(console.output().find("Year: 1974    Total F:  600.00000 \n Avoiding large alpha.\n"),
            std::string::npos);
}

TEST(PRODL2, ModelCatchesReproduceTheObservedOnes) {
  auto s = make_state(ModelType::kLogistic, CondType::kYield, ObjFnType::kSSE, 20,
                      {SeriesType::kCE, SeriesType::kCC, SeriesType::kI1});
  // Tolerance of the F search on the relative catch misfit; the catch check below holds to within
  // it.
  s->EPS3 = 1e-6;
  testing_data::prepare(*s);
  const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011);
  ModelWork w;
  StringConsole console;
  const double objective = PRODL2(*s, run_choice(*s), w, console, v.data());

  const double msy = v[1], fmsy = v[2], q = v[3];
  const double K = 2.0 * msy / fmsy, r = 2.0 * fmsy;
  double B = v[0] * K;
  double expected = 0.0;
  for (int y = 1; y <= s->NYR; ++y) {
    // The closed-form check needs every year solved without the F cap.
    ASSERT_EQ(w.HITMAXF(y), 0) << y;
    const double F = s->FMORT(0, y);
    const LogisticYear year = logistic_year(B, K, r, F);
    const double Y = s->OBS(0, y);
    // The catch the stock gives under the F found equals the observed one.
    EXPECT_LE(rel(F * year.mean, Y), s->EPS3) << y;
    EXPECT_LT(rel(s->BIOMASS(y + 1), year.next), kClosedForm) << y;
    EXPECT_EQ(s->EST(0, y), Y);
    for (int j = 1; j <= 2; ++j) {
      EXPECT_EQ(s->EST(j, y), s->OBS(j, y));
      // Series j's F is its share of the observed total catch times the total F; EFFHAT is that F
      // divided by q.
      const double Fj = s->OBS(j, y) / Y * F;
      EXPECT_LT(rel(s->EFFHAT(j, y), Fj / q), kClosedForm);
      const double rj = std::log(s->EFFORT(j, y) / s->EFFHAT(j, y));
      expected += rj * rj;
    }
    const double ri = std::log(s->OBS(3, y) / (q * s->BAVG(y)));
    expected += ri * ri;
    EXPECT_LT(std::fabs(s->SURPLUS(y) - (s->BIOMASS(y + 1) - B + Y)), 1e-9 * K);
    B = s->BIOMASS(y + 1);
  }
  EXPECT_LT(rel(objective, expected), 1e-10);
}

TEST(PRODL2, ZeroCatchYearGrowsWithFZero) {
  auto s =
      make_state(ModelType::kLogistic, CondType::kYield, ObjFnType::kSSE, 8, {SeriesType::kCE});
  // Zeroed before prepare, so that the prepared state sees year 3 with no catch, effort or CPUE.
  s->OBS(0, 3) = s->OBS(1, 3) = s->EFFORT(1, 3) = s->CPUE(1, 3) = 0.0;
  testing_data::prepare(*s);
  s->VERBOSE = 4;
  const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011);
  ModelWork w;
  StringConsole console;
  PRODL2(*s, run_choice(*s), w, console, v.data());
  const double K = 1000.0, r = 0.52;
  const double B = s->BIOMASS(3);
  EXPECT_EQ(s->FMORT(0, 3), 0.0);
  EXPECT_EQ(s->EST(0, 3), 0.0);
  EXPECT_EQ(s->EFFHAT(1, 3), 0.0);
  EXPECT_LT(rel(s->BIOMASS(4), logistic_year(B, K, r, 0.0).next), kClosedForm);
  EXPECT_LT(rel(s->BAVG(3), logistic_year(B, K, r, 0.0).mean), kClosedForm);
  // Year 3 is traced as 1973, the same offset as 1971 for year 1 in the verbosity test.
  EXPECT_NE(console.output().find(" Branching for F=0 in 1973\n"), std::string::npos);
}

TEST(PRODL2, UnreachableCatchHoldsMaxFToTheEnd) {
  auto s =
      make_state(ModelType::kLogistic, CondType::kYield, ObjFnType::kSSE, 8, {SeriesType::kCE});
  // Year 5's catch grows forty-fold and becomes the whole observed total, more than the stock
  // gives at MAXF = 2.
  s->OBS(1, 5) *= 40.0;
  s->OBS(0, 5) = s->OBS(1, 5);
  s->EFFORT(1, 5) *= 40.0;
  s->MAXF = 2.0;
  testing_data::prepare(*s);
  const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011);
  ModelWork w;
  StringConsole console;
  const double objective = PRODL2(*s, run_choice(*s), w, console, v.data());
  const double K = 1000.0, r = 0.52;
  // The years before the cap are solved without it.
  for (int y = 1; y <= 4; ++y) EXPECT_EQ(w.HITMAXF(y), 0) << y;
  EXPECT_LT(s->EST(0, 5), s->OBS(0, 5));
  double misfit = 0.0;
  for (int y = 5; y <= 8; ++y) {
    EXPECT_EQ(w.HITMAXF(y), 1) << y;
    EXPECT_EQ(s->FMORT(0, y), 2.0) << y;
    const double B = s->BIOMASS(y);
    const LogisticYear year = logistic_year(B, K, r, 2.0);
    EXPECT_LT(rel(s->EST(0, y), 2.0 * year.mean), kClosedForm) << y;
    // The surplus uses the observed catch.
    EXPECT_DOUBLE_EQ(s->SURPLUS(y), s->BIOMASS(y + 1) - B + s->OBS(0, y)) << y;
    const double ry = std::log(s->OBS(0, y) / s->EST(0, y));
    // The SSE form of the unmatched-yield term, 1000 r^2 for each capped year.
    misfit += 1000.0 * ry * ry;
  }
  EXPECT_LT(rel(s->LOSS(-1), misfit), 1e-12);
  // The objective adds the series terms and the other losses to LOSS(-1), so it is larger.
  EXPECT_GT(objective, s->LOSS(-1));
}

}  // namespace
}  // namespace dorek

namespace dorek {
namespace {

// Splits console output into its lines.
std::vector<std::string> lines_of(const std::string& text) {
  // Text after the last newline is dropped, and empty text gives no lines.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(PRODL2, SearchWithoutConvergenceTracesItsLastIterations) {
  // EPS3 = 0: the relative change can never fall below it, so the search
  // runs its 200 iterations and keeps the last F.
  auto s =
      make_state(ModelType::kLogistic, CondType::kYield, ObjFnType::kSSE, 5, {SeriesType::kCE});
  s->NYR = 1;
  s->EPS3 = 0.0;
  s->VERBOSE = 4;
  testing_data::prepare(*s);
  const auto v = make_vector(*s, 0.75, 130.0, 0.26, 0.0011);
  ModelWork w;
  StringConsole console;
  PRODL2(*s, run_choice(*s), w, console, v.data());
  EXPECT_EQ(w.HITMAXF(1), 0);
  const auto lines = lines_of(console.output());
  // The lines are one opening note, the traces of iterations 195 to 200, and the closing note.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Note: 195 iterations in PRODL2.");
  for (int k = 195; k <= 200; ++k) {
    const std::string& line = lines[k - 194];
    EXPECT_EQ(line.substr(0, 18), "   Iter: " + std::to_string(k) + "   F1:") << line;
    // 3x, 'Iter:', i4, 3x, 'F1:', es12.6, 3x, 'F2:', es13.6
    EXPECT_EQ(line.size(), 49u) << line;
    EXPECT_EQ(line.substr(30, 6), "   F2:") << line;
    // Column 36 is the first of the es13.6 field, which is blank for a non-negative F2.
    EXPECT_EQ(line[36], ' ') << line;
  }
  EXPECT_EQ(lines[7].substr(0, 34), "Note: F did not converge.  Error: ");
  EXPECT_EQ(lines[7].size(), 44u);
  // The F kept satisfies the catch equation all the same.
  const double K = 1000.0, r = 0.52, B = 750.0, F = s->FMORT(0, 1);
  EXPECT_LT(rel(F * logistic_year(B, K, r, F).mean, s->OBS(0, 1)), 1e-9);
}

}  // namespace
}  // namespace dorek
