/*
 * Checks the quantities of derived.h against hand-built fit states. Each test fills, through
 * state_with, only the FitState arrays that one function reads, calls it, and compares its outputs
 * and its StringConsole text verbatim. Fatal paths are detected by the thrown ProgramStop, after
 * the console text is checked. Two local reference computations cross-check the numeric results
 * independently: a direct correlation over jointly positive years for check_index_corr, and a fine
 * Runge-Kutta integration of the catch for logistic_yield.
 */
#include "fitting/model/derived.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "testing/fit_records.h"

namespace dorek {
namespace {

// A fit state of nyr years with the given series types and nothing else.
std::unique_ptr<FitState> state_with(int nyr, const std::vector<SeriesType>& types) {
  // Series are numbered from 1, so types[i - 1] becomes QTYPE(i); every other field keeps its
  // FitState default.
  auto s = std::make_unique<FitState>();
  s->NYR = nyr;
  s->NQ = static_cast<int>(types.size());
  for (int i = 1; i <= s->NQ; ++i) s->QTYPE(i) = types[i - 1];
  return s;
}

TEST(sum_catch, TotalOfTheCatchSeriesMissingWhenAnyIsMissing) {
  using enum SeriesType;
  auto s = state_with(3, {kCE, kI1, kCC});
  const double ce[] = {10, -1, 0}, index[] = {5, 6, 7}, cc[] = {1, 2, 3};
  for (int j = 1; j <= 3; ++j) {
    s->OBS(1, j) = ce[j - 1];
    s->OBS(2, j) = index[j - 1];  // an index does not enter
    s->OBS(3, j) = cc[j - 1];
  }
  sum_catch(*s);
  // Year 1 is 10 + 1 = 11, and year 3 is 0 + 3 = 3: a zero catch is present and adds, while only a
  // negative one makes the year's total -1.
  EXPECT_EQ(s->OBS(0, 1), 11);
  EXPECT_EQ(s->OBS(0, 2), -1);  // the "CE" catch is missing, whatever "CC" holds
  EXPECT_EQ(s->OBS(0, 3), 3);

  // Neither series is a catch series, so row 0 becomes 0 in every year even though the series hold
  // values.
  auto indices = state_with(2, {kI0, kB1});
  indices->OBS(1, 1) = indices->OBS(2, 2) = 4;
  sum_catch(*indices);
  EXPECT_EQ(indices->OBS(0, 1), 0);
  EXPECT_EQ(indices->OBS(0, 2), 0);
}

// Product-moment correlation over the years in which both are positive.
double correlation(const std::vector<double>& x, const std::vector<double>& y) {
  // n is counted as a double so that the means divide without integer truncation; only years in
  // which both values are above 0 enter both the means and the sums.
  double n = 0, mx = 0, my = 0;
  for (size_t k = 0; k < x.size(); ++k)
    if (x[k] > 0 && y[k] > 0) n += 1, mx += x[k], my += y[k];
  mx /= n, my /= n;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    if (!(x[k] > 0 && y[k] > 0)) continue;
    sxy += (x[k] - mx) * (y[k] - my);
    sxx += (x[k] - mx) * (x[k] - mx);
    syy += (y[k] - my) * (y[k] - my);
  }
  // The Pearson coefficient sxy / sqrt(sxx syy), which check_index_corr must reproduce for each
  // pair of common years.
  return sxy / std::sqrt(sxx * syy);
}

TEST(check_index_corr, CountsCorrelationsAndTheNegativeWarning) {
  using enum SeriesType;
  // Series 3 rises against the falling series 1 and 2, giving the two negative pairs. Series 4
  // shares only year 5 with the others, which is too few years for a correlation.
  const std::vector<std::vector<double>> cpue = {
      {5, 4, 3.5, 3, 2, 1.5},       // falling
      {2, 1.9, -1, 1.2, 1.1, 0.7},  // falling, one year missing
      {1, 2, 2.5, 3, 3.1, 4},       // rising
      {-1, -1, -1, -1, 9, -1},      // a single year
  };
  auto s = state_with(6, {kCE, kI1, kI0, kI2});
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 6; ++j) s->CPUE(i, j) = cpue[i - 1][j - 1];
  // The same state is run twice. The flag and the counts must be identical both times; only the
  // warning text depends on VERBOSE.
  for (int verbose : {0, 1}) {
    SCOPED_TRACE(verbose);
    s->VERBOSE = verbose;
    StringConsole console;
    // The flag starts at -1, so the test shows that check_index_corr writes it on every path.
    int flag = -1;
    check_index_corr(*s, console, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(console.output(),
              verbose == 0 ? ""
                           : "WARNING: Negative correlation detected between series 3 and 1.\n"
                             "WARNING: Negative correlation detected between series 3 and 2.\n");
    EXPECT_EQ(s->NOBS(1, 1), 6);
    EXPECT_EQ(s->NOBS(2, 2), 5);
    // Series 2 is missing in year 3, so its pair with the complete series 1 has 5 common years,
    // the same as its own diagonal count.
    EXPECT_EQ(s->NOBS(2, 1), 5);
    EXPECT_EQ(s->NOBS(4, 1), 1);
    // NOBS(0,0) is the sum of the four diagonal counts: 6 + 5 + 6 + 1 = 18.
    EXPECT_EQ(s->NOBS(0, 0), 6 + 5 + 6 + 1);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(s->CORR(i, i), 1);
    EXPECT_DOUBLE_EQ(s->CORR(2, 1), correlation(cpue[1], cpue[0]));
    EXPECT_DOUBLE_EQ(s->CORR(3, 1), correlation(cpue[2], cpue[0]));
    EXPECT_DOUBLE_EQ(s->CORR(3, 2), correlation(cpue[2], cpue[1]));
    EXPECT_EQ(s->CORR(4, 1), 0);  // one common year: no correlation, no warning
    EXPECT_EQ(s->CORR(1, 2), 0);  // upper triangle untouched
  }
}

TEST(check_index_corr, PositiveCorrelationsLeaveTheFlagClear) {
  auto s = state_with(3, {SeriesType::kCE, SeriesType::kI1});
  // Three equal series correlate exactly 1, so no pair is negative: flag 0 and no warning even at
  // VERBOSE 1.
  for (int j = 1; j <= 3; ++j) s->CPUE(1, j) = s->CPUE(2, j) = j;
  s->VERBOSE = 1;
  StringConsole console;
  int flag = -1;
  check_index_corr(*s, console, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_DOUBLE_EQ(s->CORR(2, 1), 1);
  EXPECT_EQ(console.output(), "");
}

TEST(check_index_corr, SeriesWithoutDataStopAfterNamingEachOne) {
  auto s = state_with(3, {SeriesType::kCE, SeriesType::kI1, SeriesType::kI0});
  for (int j = 1; j <= 3; ++j) {
    s->CPUE(1, j) = -1;  // all missing
    s->CPUE(2, j) = j;
    s->CPUE(3, j) = 0;  // zero counts as absent
  }
  // The note quotes a title with "on line N" only where QLINE is set. Series 3 therefore gets its
  // title alone.
  s->QTITLE(1) = "Fleet";
  s->QLINE(1) = 16;
  s->QTITLE(3) = "Survey";  // no line: not read from a file
  StringConsole console;
  int flag = 0;
  // Series 2 has data and is not named; the stop comes only after both empty series 1 and 3 are
  // reported. Each note's wording follows its series type: a catch-and-effort text for series 1, a
  // missing-index text for series 3.
  EXPECT_THROW(check_index_corr(*s, console, flag), ProgramStop);
  const std::string what =
      ". Give the series a value in some year, or leave it out with its q line and lower the "
      "number of series.\n";
  EXPECT_EQ(console.output(),
            "FATAL: Series 1 has no index data.\n"
            "NOTE:  Data series 1, \"Fleet\" on line 16, gives no CPUE in any year: no yearly line "
            "gives both an effort and a catch above 0" +
                what +
                "FATAL: Series 3 has no index data.\n"
                "NOTE:  Data series 3, \"Survey\", gives no index in any year: every yearly line "
                "gives it as missing" +
                what);
}

TEST(GETCPUEHAT, YieldConditioning) {
  using enum SeriesType;
  auto s = state_with(3, {kCE, kI1});
  s->CONDTYPE = CondType::kYield;
  SeriesArray<double> q;
  q(1) = 0.01, q(2) = 0.5;
  // Catch series: 30 / 60 = 0.5 in year 1. Year 2 has no catch, so q(1) B(2) = 0.01 * 200 = 2.
  // Year 3 has a catch but no model effort, so it gets -1. The index series copies EST, with the 0
  // of year 2 becoming -1.
  const double obs[] = {30, 0, 20}, effhat[] = {60, 0, 0}, est[] = {4, 0, 6};
  for (int j = 1; j <= 3; ++j) {
    s->OBS(1, j) = obs[j - 1];
    s->EFFHAT(1, j) = effhat[j - 1];
    s->EST(2, j) = est[j - 1];
    s->BIOMASS(j) = 100 * j;
  }
  StringConsole console;
  GETCPUEHAT(*s, console, q);
  EXPECT_EQ(s->CPUEHAT(1, 1), 0.5);  // observed catch over model effort
  EXPECT_EQ(s->CPUEHAT(1, 2), 2);    // no catch: q B
  EXPECT_EQ(s->CPUEHAT(1, 3), -1);   // catch without model effort
  EXPECT_EQ(s->CPUEHAT(2, 1), 4);
  EXPECT_EQ(s->CPUEHAT(2, 2), -1);
  EXPECT_EQ(s->CPUEHAT(2, 3), 6);
}

TEST(GETCPUEHAT, EffortConditioning) {
  auto s = state_with(2, {SeriesType::kCE, SeriesType::kI1});
  s->CONDTYPE = CondType::kEffort;
  SeriesArray<double> q;
  q(1) = 0.01, q(2) = 0.5;
  s->EST(1, 1) = 30, s->EFFORT(1, 1) = 60;
  s->EST(1, 2) = 30, s->EFFORT(1, 2) = 0;
  s->EST(2, 1) = 8, s->EFFORT(2, 1) = 1;
  s->EST(2, 2) = 8, s->EFFORT(2, 2) = 0;  // a missing index value
  // Only BAVG(2) is set because only year 2 lacks effort: 0.01 * 300 = 3 for the catch series and
  // 0.5 * 300 = 150 for the index. Year 1 gives 30 / 60 = 0.5 and 8 / 1 = 8.
  s->BAVG(2) = 300;
  StringConsole console;
  GETCPUEHAT(*s, console, q);
  EXPECT_EQ(s->CPUEHAT(1, 1), 0.5);
  EXPECT_EQ(s->CPUEHAT(1, 2), 3);  // q Bavg
  EXPECT_EQ(s->CPUEHAT(2, 1), 8);
  EXPECT_EQ(s->CPUEHAT(2, 2), 150);  // q Bavg
}

TEST(GETCPUEHAT, UnknownConditioningStops) {
  // state_with leaves CONDTYPE at its default, which matches neither the yield nor the effort
  // branch.
  auto s = state_with(2, {SeriesType::kCE});
  StringConsole console;
  SeriesArray<double> q;
  EXPECT_THROW(GETCPUEHAT(*s, console, q), ProgramStop);
  EXPECT_EQ(console.output(), "Fatal: BAD CONDTYPE in GETCPUEHAT\n");
}

// With Bmsy 500 and K 1000, a one-sided trajectory has contrast equal to its range over K, e.g.
// (400 - 100) / 1000 = 0.3. Its nearness is 1 minus the closest distance to Bmsy over Bmsy, e.g. 1
// - 100 / 500 = 0.8.
TEST(comp_contrast, ContrastAndNearnessByCase) {
  struct Case {
    const char* name;
    std::vector<double> b;  // B(1..NYR+1)
    double contrast, nearness;
  };
  // Bmsy 500, K 1000.
  const Case cases[] = {
      // Crosses Bmsy: coverage above (900 - 500)/500 = 0.8, below 0.6.
      {"crossing", {900, 700, 400, 200}, (0.8 + 0.6) / 2, 1},
      // Coverage above is capped at 1 (B above K).
      {"crossing above K", {1200, 300}, (1 + 0.4) / 2, 1},
      // Touches Bmsy from below: the one-sided case, nearness 1.
      {"max equals Bmsy", {500, 300, 200}, 300.0 / 1000, 1},
      {"always below", {400, 300, 100}, 300.0 / 1000, 1 - 100.0 / 500},
      {"always above", {900, 800, 600}, 300.0 / 1000, 1 - 100.0 / 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // NYR is one less than the number of biomass values because the trajectory runs over
    // B(1..NYR+1).
    auto s = state_with(static_cast<int>(c.b.size()) - 1, {SeriesType::kCE});
    for (size_t j = 0; j < c.b.size(); ++j) s->BIOMASS(static_cast<int>(j) + 1) = c.b[j];
    s->BMSY = 500, s->K = 1000;
    StringConsole console;
    comp_contrast(*s, console);
    EXPECT_DOUBLE_EQ(s->CONTRAST, c.contrast);
    EXPECT_DOUBLE_EQ(s->NEARNESS, c.nearness);
    EXPECT_EQ(console.output(), "");
  }
}

TEST(comp_contrast, UndecidableCaseKeepsTheIndices) {
  auto s = state_with(2, {SeriesType::kCE});
  s->BIOMASS(1) = 300, s->BIOMASS(2) = 400, s->BIOMASS(3) = 200;
  // A NaN Bmsy makes every comparison false, so no case is chosen. The preset 0.25 and 0.75 show
  // that both indices are left as they were.
  s->BMSY = NAN, s->K = 1000;
  s->CONTRAST = 0.25, s->NEARNESS = 0.75;
  StringConsole console;
  comp_contrast(*s, console);
  EXPECT_EQ(s->CONTRAST, 0.25);
  EXPECT_EQ(s->NEARNESS, 0.75);
  EXPECT_EQ(console.output(),
            " ERROR: Error in computing contrast and nearness indices - compfuncs\n"
            " Please send this error message to the author of DOREK.\n");
}

TEST(comp_contrast, RSquareOfEverySeries) {
  auto s = state_with(4, {SeriesType::kCE, SeriesType::kI1});
  const double obs1[] = {2, 4, 6, 8}, hat1[] = {2.5, 3.5, 6.5, 7.5};
  // The -1 of year 2 excludes that year from both sums; otherwise its estimate of 9 would enter
  // the error.
  const double obs2[] = {1, -1, 3, 5}, hat2[] = {1, 9, 3, 4};  // year 2 missing
  for (int j = 1; j <= 4; ++j) {
    s->CPUE(1, j) = obs1[j - 1], s->CPUEHAT(1, j) = hat1[j - 1];
    s->CPUE(2, j) = obs2[j - 1], s->CPUEHAT(2, j) = hat2[j - 1];
    s->BIOMASS(j) = 100;
  }
  s->BIOMASS(5) = 100, s->BMSY = 50, s->K = 100;
  StringConsole console;
  comp_contrast(*s, console);
  // 1 - SSE/SST: series 1 SSE 1, SST 20; series 2 over years 1, 3, 4:
  // mean 3, SSE 1, SST 8.
  EXPECT_DOUBLE_EQ(s->RSQUARE(1), 1 - 1.0 / 20);
  EXPECT_DOUBLE_EQ(s->RSQUARE(2), 1 - 1.0 / 8);
}

// Only the R-squared values that the report shows count: a series of
// fewer than two observations has none, and one of a single value (in the
// years that its R-squared takes) leaves its mean nothing to explain.
TEST(series_worse_than_mean, SeriesWithRSquaredBelowZero) {
  auto s = state_with(
      4, {SeriesType::kCC, SeriesType::kI2, SeriesType::kI0, SeriesType::kB1, SeriesType::kI1});
  // Series 1 is positive and series 3 has only one observation. Series 5 is strongly negative but
  // is 2 in every counted year once year 2 drops out through its -1 estimate. That leaves series 2
  // and 4, the latter by only -1e-9.
  const double r2[] = {0.8, -0.48, -3.0, -1e-9, -1e50};
  const int n[] = {4, 4, 1, 2, 3};
  // Series 5 gives 2 in every year that counts: year 2 has no estimate.
  const double values[5][4] = {
      {1, 2, 3, 4}, {4, 3, 3, 1}, {-1, 5, -1, -1}, {2, -1, 1, -1}, {2, 7, 2, 2}};
  for (int i = 1; i <= 5; ++i) {
    s->RSQUARE(i) = r2[i - 1], s->NOBS(i, i) = n[i - 1];
    for (int j = 1; j <= 4; ++j) s->CPUE(i, j) = values[i - 1][j - 1], s->CPUEHAT(i, j) = 1;
  }
  s->CPUEHAT(5, 2) = -1;
  EXPECT_EQ(series_worse_than_mean(*s), (std::vector<int>{2, 4}));
  // Zero is not below 0, and a NaN fails the comparison, so both series leave the list.
  s->RSQUARE(2) = 0;
  s->RSQUARE(4) = std::nan("");
  EXPECT_TRUE(series_worse_than_mean(*s).empty());
}

TEST(store_results, LogisticRecord) {
  auto s = state_with(2, {SeriesType::kCE});
  s->K = 2000, s->BMSY = 1000;
  s->EMSY(1) = 25;
  s->BIOMASS(3) = 600;
  s->FMORT(0, 2) = 0.3;
  SeriesArray<double> q;
  q(1) = 0.01;
  // The passed fprob 0.7 is not stored for the logistic shape. The record gets brel 600 / 1000 =
  // 0.6, frel 0.3 / 0.25 = 1.2, phi 1000 / 2000 = 0.5, and yrel at x = 0.3 of 4 * 0.3 * 0.7 =
  // 0.84, so ye = 0.84 * 250 = 210.
  store_results(*s, ModelShape::kLogistic,
                testing::outcome(testing::estimates(0.9, 250, 0.25, q), 12.5, 0), 0.7, -1);
  ASSERT_EQ(s->fit_summary_pointer, SummarySlot::kLog);
  const FitSummary& r = s->LOG_SUMMARY;
  EXPECT_EQ(r.objfn, 12.5);
  EXPECT_EQ(r.fprob, -1);  // a logistic record has no F test
  EXPECT_EQ(r.b1r, 0.9);
  EXPECT_EQ(r.k, 2000);
  EXPECT_EQ(r.q1, 0.01);
  EXPECT_EQ(r.emsy, 25);
  EXPECT_EQ(r.msy, 250);
  EXPECT_EQ(r.bmsy, 1000);
  EXPECT_EQ(r.fmsy, 0.25);
  EXPECT_DOUBLE_EQ(r.brel, 0.6);
  EXPECT_DOUBLE_EQ(r.frel, 1.2);
  EXPECT_EQ(r.pwr, 2);
  EXPECT_EQ(r.phi, 0.5);
  EXPECT_DOUBLE_EQ(r.yrel, 4 * 0.3 * (1 - 0.3));  // 4x(1 - x), x = B/K
  EXPECT_DOUBLE_EQ(r.ye, r.yrel * 250);
  EXPECT_EQ(r.aic, -1);
  EXPECT_EQ(r.err, 0);
}

TEST(store_results, FoxAndGeneralizedRecords) {
  for (ModelShape shape : {ModelShape::kFox, ModelShape::kGeneralized}) {
    auto s = state_with(2, {SeriesType::kCE});
    // For Fox the recorded exponent is 1.0001 while yrel uses the fit's 1.001. For n = 3 and x =
    // 0.35, gamma is 3^1.5 / 2 ≈ 2.598, giving yrel ≈ (0.35 - 0.042875) * 2.598 ≈ 0.798.
    const double n = shape == ModelShape::kFox ? 1.001 : 3.0;  // the fit's exponent
    s->K = 2000, s->BMSY = 800;
    s->BIOMASS(3) = 700;
    SeriesArray<double> q;
    q(1) = 0.01;
    store_results(*s, shape, testing::outcome(testing::estimates(0.9, 250, 0.25, q, n), 12.5, 11),
                  0.3, 44.0);
    ASSERT_EQ(s->fit_summary_pointer, SummarySlot::kGen);
    const FitSummary& r = s->GEN_SUMMARY;
    const double x = 700.0 / 2000;
    EXPECT_EQ(r.pwr, shape == ModelShape::kFox ? 1.0001 : 3.0);
    EXPECT_EQ(r.fprob, 0.3);
    EXPECT_EQ(r.aic, 44.0);
    EXPECT_EQ(r.err, 11);
    // Fletcher's gamma with the fit's exponent: n^(n/(n-1)) / (n-1).
    EXPECT_NEAR(r.yrel, (x - std::pow(x, n)) * std::pow(n, n / (n - 1)) / (n - 1), 1e-12);
    EXPECT_EQ(s->LOG_SUMMARY.objfn, 0);  // untouched
  }
}

TEST(store_results, UnknownShapeFillsTheDesignatedRecord) {
  auto s = state_with(2, {SeriesType::kCE});
  s->K = 2000, s->BMSY = 1000;
  SeriesArray<double> q;
  // With no record designated, a shape of kNone writes nothing and leaves the pointer at kNone.
  store_results(*s, ModelShape::kNone,
                testing::outcome(testing::estimates(0.9, 250, 0.25, q), 1, 1), 1, 1);
  EXPECT_EQ(s->fit_summary_pointer, SummarySlot::kNone);  // nothing designated, nothing filled
  s->fit_summary_pointer = SummarySlot::kGen;
  s->GEN_SUMMARY.pwr = 7;
  // With GEN designated, the new objective 3 reaches that record, but its exponent 7 is not
  // rewritten.
  store_results(*s, ModelShape::kNone,
                testing::outcome(testing::estimates(0.9, 250, 0.25, q), 3, 1), 1, 1);
  EXPECT_EQ(s->GEN_SUMMARY.objfn, 3);
  EXPECT_EQ(s->GEN_SUMMARY.pwr, 7);
}

// The catch of one year by integration of dB/dt = r B (1 - B/K) - f B
// with small Runge-Kutta steps: the integral of f B.
double integrated_catch(double b, double f, double k, double msy) {
  // With msy 100 and k 1000, r = 0.4. The loop takes 20000 fourth-order Runge-Kutta steps of h =
  // 1/20000 over one year.
  const double r = 4 * msy / k;
  auto rate = [&](double x) { return r * x * (1 - x / k) - f * x; };
  const int steps = 20000;
  const double h = 1.0 / steps;
  double c = 0;
  for (int i = 0; i < steps; ++i) {
    const double k1 = rate(b), k2 = rate(b + h / 2 * k1), k3 = rate(b + h / 2 * k2),
                 k4 = rate(b + h * k3);
    // The four stage biomasses are weighted 1, 2, 2, 1 like the increments of b, so the
    // accumulated catch f B carries the same step accuracy as the biomass.
    c += h * f * (b + (b + h / 2 * k1) * 2 + (b + h / 2 * k2) * 2 + (b + h * k3)) / 6;
    b += h * (k1 + 2 * k2 + 2 * k3 + k4) / 6;
  }
  return c;
}

TEST(logistic_yield, CatchOfOneYearAgainstIntegration) {
  constexpr double kTol = 1e-7;  // relative, the integration's accuracy
  struct Case {
    double b, f, k, msy;
  };
  const Case cases[] = {
      {500, 0.25, 1000, 100},                         // F = r/2 at Bmsy
      {900, 0.05, 1000, 100}, {200, 1.5, 1000, 100},  // F far above r
      {800, 0.4, 1000, 100},                          // F = r: the |a| <= 1e-6 branch
      {1200, 0.1, 1000, 100},                         // above K
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    const double expected = integrated_catch(c.b, c.f, c.k, c.msy);
    // The tolerance is relative, scaled by the expected catch, since the cases' catches differ
    // widely in size.
    EXPECT_NEAR(logistic_yield(c.b, c.f, c.k, c.msy), expected, kTol * expected);
    // The equality is exact: yield_at_f must return logistic_yield's value for every shape, not
    // just an approximation of it.
    for (ModelShape shape : {ModelShape::kLogistic, ModelShape::kGeneralized, ModelShape::kFox})
      EXPECT_EQ(yield_at_f(c.b, c.f, c.k, c.msy, shape), logistic_yield(c.b, c.f, c.k, c.msy));
  }
}

TEST(yield_at_f, NoFishingNoCatch) {
  // The cut-off lies at f = 1e-30. Both 0 and 9e-31 give no catch, while 1e-29 already gives a
  // positive one.
  EXPECT_EQ(yield_at_f(500, 0, 1000, 100, ModelShape::kLogistic), 0);
  EXPECT_EQ(yield_at_f(500, 9e-31, 1000, 100, ModelShape::kLogistic), 0);
  EXPECT_GT(yield_at_f(500, 1e-29, 1000, 100, ModelShape::kLogistic), 0);
}

}  // namespace
}  // namespace dorek
