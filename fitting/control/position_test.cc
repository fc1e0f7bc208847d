/*
 * Tests the conversions between the exponent n and Bmsy/K, and the check of the position settings.
 * The conversion tests pin exact doubles at the edges of the Fox shortcut and of the bisection
 * bracket, then round-trip every whole position from 10 to 90. The check tests run each table row
 * through check_genboth on a fresh fit state. Each row expects either a ProgramStop after its
 * message and note, or the reset guess and the derived phi and exponent fields.
 */
#include "fitting/control/position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "fitting/control/parameter_slots.h"

namespace dorek {
namespace {

TEST(Position, Exp2pos) {
  EXPECT_EQ(exp2pos(2.0), 0.5);
  // 1.001 - 1 lies just below 0.001 in double precision: the Fox limit.
  EXPECT_EQ(exp2pos(1.001), 0.36787944117144233);
  // n = 1 itself would give pow(1, infinity), which is 1, so only the shortcut yields the Fox
  // limit here.
  EXPECT_EQ(exp2pos(1.0), 0.36787944117144233);
  // 0.999 is computed by the power, not the shortcut.
  EXPECT_EQ(exp2pos(0.999), std::pow(1.0 / 0.999, 1.0 / (0.999 - 1.0)));
  // This is about 0.999^1000, some 1.8e-4 below 1/e, so the values on the two sides of n = 1 do
  // not meet exactly.
  EXPECT_NEAR(exp2pos(0.999), 0.3676954, 1e-7);
  EXPECT_EQ(exp2pos(0.0), -1.0);
  EXPECT_EQ(exp2pos(-3.0), -1.0);
  // phi = n^(1/(1-n)): n = 3 gives 3^(-1/2).
  EXPECT_NEAR(exp2pos(3.0), 1.0 / std::sqrt(3.0), 1e-15);
  // 80^(-1/79) is the largest position the bisection in pos2exp can reach, which is why 0.95 below
  // returns -1.
  EXPECT_NEAR(exp2pos(80.0), 0.94604, 1e-5);
  EXPECT_NEAR(exp2pos(0.01), 0.0095454, 1e-7);
}

TEST(Position, Pos2exp) {
  // The midpoint at which the relative test first passes, not the root 2.
  EXPECT_EQ(pos2exp(0.5), 2.0000428771972656);
  // 0.368 is about 1.2e-4 from 1/e, so pos2exp returns exactly 1 without bisecting.
  EXPECT_EQ(pos2exp(0.368), 1.0);   // within 0.001 of 1/e
  EXPECT_EQ(pos2exp(0.95), -1.0);   // above exp2pos(80)
  EXPECT_EQ(pos2exp(0.009), -1.0);  // below exp2pos(0.01)
  EXPECT_EQ(pos2exp(1.0), -1.0);
  EXPECT_EQ(pos2exp(0.0), -1.0);
  EXPECT_EQ(pos2exp(-0.2), -1.0);
  EXPECT_EQ(pos2exp(std::nan("")), -1.0);
  // Every whole position from 10 to 90 converts, and back within 1e-5.
  for (int pos = 10; pos <= 90; ++pos) {
    double phi = pos / 100.0;
    double n = pos2exp(phi);
    ASSERT_GT(n, 0.0) << pos;
    // Skips a phi taken by the 1/e shortcut, whose n = 1 is no bisection result; no whole position
    // lies within 0.001 of 1/e (0.37 is 0.0021 away), so every one is checked.
    if (std::fabs(phi - 0.36787944117144233) >= 0.001) {
      EXPECT_LT(std::fabs(2 * (exp2pos(n) - phi) / (phi + exp2pos(n))), 1e-5) << pos;
    }
  }
  // Bmsy/K rises with n.
  EXPECT_LT(pos2exp(0.2), pos2exp(0.8));
}

// One row of the check_genboth table: model, run type and the four position settings going in;
// console text, POSGUES and note expected out.
struct GenCase {
  const char* name;
  ModelType model;
  RunType run;
  int posmin, posmax, posstep, posgues;
  const char* console;  // "" when the check passes
  int posgues_after;
  // The note after the message, which names the "POS" line (14; 0 in "no
  // POS line").
  std::string note = {};
};

TEST(Position, CheckGenboth) {
  const char* kMin = "FATAL: Minimum 'pos' (100*Bmsy/K) out of range (10 to 80) in input file.\n";
  const char* kMax = "FATAL: Maximum 'pos' (100*Bmsy/K) out of range (20 to 90) in input file.\n";
  const char* kOrder =
      "FATAL: In input file, minimum 'pos' (100*Bmsy/K) is larger than or equal to maximum.\n";
  const char* kReset =
      "WARNING: In input file, guess for pos (Bmsy/K)*100 was outside pos bounds.\n"
      "         Guess was reset to (min+max)/2.\n";
  // i3 pads 20 to " 20" and t3 starts the second line at column 3; bounds 10 to 90 with step 4
  // give 80/4 + 1 = 21 positions, one over this maximum.
  const char* kTooMany =
      "FATAL: Too many values in generalized-model grid search for exponent.  Maximum is 20\n"
      "  Please correct input file.\n";
  const auto F = ModelType::kGenfit;
  const auto G = ModelType::kGengrid;
  const auto kFit = RunType::kFit;
  // The checks run as minimum range, maximum range, then min below max, and the first failure
  // stops. Bounds 90 and 20 stop on the minimum, yet the note calls them upper first because
  // POSMIN > POSMAX. A grid step passes only from 1 to (90 - 10)/2 = 40, giving 80/5 + 1 = 17
  // positions for step 5 and 3 for step 40. GENFIT ignores the step, and a grid ignores the guess.
  const GenCase cases[] = {
      {"widest range", F, kFit, 10, 90, 0, 50, "", 50},
      {"no POS line", F, kFit, 0, 0, 0, 0, kMin, 0,
       "NOTE:  No pos line gives the range (pos guess flag lower upper factor, with a flag other "
       "than 0).\n"},
      {"no POS line in a grid", G, kFit, 0, 0, 0, 0, kMin, 0,
       "NOTE:  No pos line gives the range (pos lower upper step factor).\n"},
      {"min 9", F, kFit, 9, 60, 0, 30, kMin, 30, "NOTE:  Line 14 gives the bounds 9 and 60.\n"},
      {"min 81", G, kFit, 81, 90, 1, 0, kMin, 0, "NOTE:  Line 14 gives the bounds 81 and 90.\n"},
      // Bounds written upper first put the upper one where the lower stands.
      {"upper first", F, kFit, 90, 20, 0, 50, kMin, 0,
       "NOTE:  Line 14 gives the bounds 90 and 20: they are written upper first; the lower bound "
       "comes first, then the upper.\n"},
      {"max 19", F, kFit, 10, 19, 0, 15, kMax, 15, "NOTE:  Line 14 gives the bounds 10 and 19.\n"},
      {"max 91", G, kFit, 10, 91, 5, 0, kMax, 0, "NOTE:  Line 14 gives the bounds 10 and 91.\n"},
      {"min equals max", F, kFit, 50, 50, 0, 50, kOrder, 50,
       "NOTE:  Line 14 gives the bounds 50 and 50; the lower bound must be below the upper.\n"},
      {"min above max", G, kFit, 60, 40, 5, 0, kOrder, 0,
       "NOTE:  Line 14 gives the bounds 60 and 40: they are written upper first; the lower bound "
       "comes first, then the upper.\n"},
      {"guess below", F, kFit, 20, 60, 0, 5, kReset, 40,
       "NOTE:  Line 14 gives the guess 5 and the bounds 20 and 60; the guess is now 40.\n"},
      {"guess above", F, kFit, 25, 40, 0, 70, kReset, 33,  // nint(32.5) = 33
       "NOTE:  Line 14 gives the guess 70 and the bounds 25 and 40; the guess is now 33.\n"},
      {"guess at the lower end", F, kFit, 20, 60, 0, 20, "", 20},
      {"guess at the upper end", F, kFit, 20, 60, 0, 60, "", 60},
      {"grid ignores the guess", G, kFit, 20, 60, 5, 5, "", 5},
      {"genfit ignores the step", F, kFit, 20, 60, -5, 30, "", 30},
      {"21 positions", G, kFit, 10, 90, 4, 0, kTooMany, 0},
      {"17 positions", G, kFit, 10, 90, 5, 0, "", 0},
      {"3 positions", G, kFit, 10, 90, 40, 0, "", 0},
      {"step too large", G, kFit, 10, 90, 41, 0, "FATAL: Step size for grid search is too large.\n",
       0},
      {"step zero", G, kFit, 10, 90, 0, 0, "FATAL: Step size for phi grid search must be > zero.\n",
       0},
      {"step negative", G, kFit, 10, 90, -5, 0,
       "FATAL: Step size for phi grid search must be > zero.\n", 0},
      {"grid in a bootstrap", G, RunType::kBot, 10, 90, 5, 0,
       "FATAL: 'GENGRID' compatible only with 'FIT' run type.\n", 0},
  };
  for (const GenCase& c : cases) {
    // A fresh fit state for each row, so nothing set by one row leaks into the next; the grid rows
    // expect PHIGUES and PWRGUES still at 0.
    auto fit = std::make_unique<FitState>();
    fit->MODELTYPE = c.model;
    fit->MODELSHAPE = ModelShape::kGeneralized;
    fit->RUNTYPE = c.run;
    fit->POSMIN = c.posmin;
    fit->POSMAX = c.posmax;
    fit->POSSTEP = c.posstep;
    fit->POSGUES = c.posgues;
    // The guess line and the range line both become 14, and only when a bound was given. Rows with
    // bounds 0 and 0 keep LINES at 0 and get the no-line note; the others get the one-line reset
    // note.
    if (c.posmin != 0 || c.posmax != 0) fit->POSGUES_LINE = fit->LINES(position_slot(fit->NQ)) = 14;
    StringConsole console;
    std::string fatal = c.console;
    // A prefix test: rows whose text starts with FATAL must throw, while WARNING rows go on to the
    // field checks.
    bool stops = fatal.rfind("FATAL", 0) == 0;
    if (stops) {
      EXPECT_THROW(check_genboth(*fit, console), ProgramStop) << c.name;
      EXPECT_EQ(console.output(), c.console + c.note) << c.name;
      continue;
    }
    check_genboth(*fit, console);
    EXPECT_EQ(console.output(), c.console + c.note) << c.name;
    EXPECT_EQ(fit->POSGUES, c.posgues_after) << c.name;
    EXPECT_EQ(fit->PHIMIN, c.posmin / 100.0) << c.name;
    EXPECT_EQ(fit->PHIMAX, c.posmax / 100.0) << c.name;
    EXPECT_EQ(fit->PWRMIN, pos2exp(c.posmin / 100.0)) << c.name;
    EXPECT_EQ(fit->PWRMAX, pos2exp(c.posmax / 100.0)) << c.name;
    if (c.model == F) {
      EXPECT_EQ(fit->PHIGUES, c.posgues_after / 100.0) << c.name;
      EXPECT_EQ(fit->PWRGUES, pos2exp(c.posgues_after / 100.0)) << c.name;
    } else {
      EXPECT_EQ(fit->PHIGUES, 0.0) << c.name;
      EXPECT_EQ(fit->PWRGUES, 0.0) << c.name;
    }
  }
}

// A later "POS" line that gives the guess alone (flag 0) is named with the
// line that gave the range.
TEST(Position, GuessOutsideOnALaterLineNamesBothLines) {
  auto fit = std::make_unique<FitState>();
  fit->MODELTYPE = ModelType::kGenfit;
  fit->RUNTYPE = RunType::kFit;
  fit->POSMIN = 20, fit->POSMAX = 60, fit->POSGUES = 70;
  fit->LINES(position_slot(fit->NQ)) = 14;
  fit->POSGUES_LINE = 15;
  StringConsole console;
  check_genboth(*fit, console);
  EXPECT_EQ(console.output(),
            "WARNING: In input file, guess for pos (Bmsy/K)*100 was outside pos bounds.\n"
            "         Guess was reset to (min+max)/2.\n"
            "NOTE:  Line 15 gives the guess 70 and line 14 the bounds 20 and 60; the guess is now "
            "40.\n");
  EXPECT_EQ(fit->POSGUES, 40);
}

// 25/100.0 is exactly 0.25, and 25 to 75 with step 5 makes 50/5 + 1 = 11 grid positions, so the
// check passes and PHIMIN keeps its fraction.
TEST(Position, QuarterIsRealDivision) {
  auto fit = std::make_unique<FitState>();
  fit->MODELTYPE = ModelType::kGengrid;
  fit->RUNTYPE = RunType::kFit;
  fit->POSMIN = 25;
  fit->POSMAX = 75;
  fit->POSSTEP = 5;
  StringConsole console;
  check_genboth(*fit, console);
  EXPECT_EQ(fit->PHIMIN, 0.25);
  EXPECT_EQ(fit->PHIMAX, 0.75);
}

}  // namespace
}  // namespace dorek
