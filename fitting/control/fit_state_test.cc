/*
 * Checks the fit state as a fresh FitState holds it, before any input is read. It covers the start
 * values, the extra entries past the last year, the table layout with series 0 and LOSS from -1,
 * the fixed-width keywords and the summary pointer.
 */
#include "fitting/control/fit_state.h"

#include <gtest/gtest.h>

#include <memory>

namespace dorek {
namespace {

// CV starts at 1.0 at both corners of its range, while the OBS row 0 and both ends of LOSS (-1 and
// 28) start at 0.
TEST(FitState, StartValues) {
  auto s = std::make_unique<FitState>();
  EXPECT_EQ(s->ILINE, 1);
  EXPECT_TRUE(s->PROMPTFLAG);
  EXPECT_EQ(s->IPCTL, 50);
  EXPECT_EQ(s->NRNEED0, 5);
  EXPECT_EQ(s->NSTEP, 48);
  EXPECT_EQ(s->MAXFEVAL, 50000);
  EXPECT_EQ(s->trial_counter, 1);
  EXPECT_EQ(s->CV(1, 1), 1.0);
  EXPECT_EQ(s->CV(kMaxSeries, kMaxYears), 1.0);
  EXPECT_EQ(s->OBS(0, 1), 0.0);
  EXPECT_EQ(s->LOSS(-1), 0.0);
  EXPECT_EQ(s->LOSS(28), 0.0);
  EXPECT_EQ(s->fit_summary_pointer, SummarySlot::kNone);
  EXPECT_EQ(fit_summary(*s), nullptr);
  // A run that reads no prior keeps every prior empty.
  EXPECT_EQ(s->PRIOR_Q(kMaxSeries).nparms, 0);
  EXPECT_EQ(s->PRIOR_POS.dist, PriorDist::kNone);
  EXPECT_EQ(s->PRIOR_MSY.parms[3], 0.0);
}

// Writing the entries of year kMaxYears + 1 leaves those of year kMaxYears at 0, so the year after
// the last is its own slot in each yearly table and not an alias of the last one.
TEST(FitState, YearAfterLastHasItsOwnEntries) {
  auto s = std::make_unique<FitState>();
  s->NYR = kMaxYears;
  s->YEAR(kMaxYears + 1) = 2100;
  s->BIOMASS(kMaxYears + 1) = 5.0;
  EXPECT_EQ(s->YEAR(kMaxYears), 0);
  EXPECT_EQ(s->BIOMASS(kMaxYears), 0.0);
  EXPECT_EQ(s->BAVG(kMaxYears), 0.0);
  EXPECT_EQ(s->SURPLUS(kMaxYears), 0.0);
}

// The tables are laid out with the series index varying fastest: each year holds rows 0 to
// kMaxSeries in turn.
TEST(FitState, SeriesVaryFastestInTables) {
  auto s = std::make_unique<FitState>();
  s->OBS(0, 2) = 1;
  s->OBS(kMaxSeries, 1) = 2;
  // Row 0 of year 2 follows the last series of year 1 in memory.
  EXPECT_EQ(&s->OBS(0, 2) - &s->OBS(kMaxSeries, 1), 1);
}

// Keywords keep their padding: a model type is 8 characters, blanks included, even for kNone, and
// a prior distribution's keyword is 16.
TEST(FitState, KeywordsHaveTheirFixedWidths) {
  EXPECT_EQ(keyword(ModelType::kFox), "FOX     ");
  EXPECT_EQ(keyword(ModelType::kNone), "        ");
  EXPECT_EQ(keyword(ModConType::kGenEft), "GENEFT");
  EXPECT_EQ(keyword(SeriesType::kI2), "I2");
  EXPECT_EQ(keyword(PriorDist::kTriangular).size(), 16u);
  EXPECT_EQ(keyword(ModelShape::kGeneralized), "G");
}

// Once the slot is kGen, fit_summary writes through to GEN_SUMMARY; the constant kNoGenSummary
// holds err 100 and aic -1.
TEST(FitState, SummaryPointer) {
  auto s = std::make_unique<FitState>();
  s->fit_summary_pointer = SummarySlot::kGen;
  fit_summary(*s)->err = 41;
  EXPECT_EQ(s->GEN_SUMMARY.err, 41);
  EXPECT_EQ(kNoGenSummary.err, 100);
  EXPECT_EQ(kNoGenSummary.aic, -1.0);
}

}  // namespace
}  // namespace dorek
