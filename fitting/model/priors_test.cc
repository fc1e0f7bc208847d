/*
 * Checks the prior densities, map_bounds and adjust_all_bounds against worked values. Each test
 * builds PriorSpec values with the prior helper and runs the function with a StringConsole. It
 * then compares the returned density, the changed bounds and guesses, PRIORFLAG and the console
 * text. Fatal cases go through stop_message, which turns the ProgramStop into the output written
 * before it. The adjust_all_bounds tests start from map_state, a MAP run whose priors narrow
 * nothing, and change only the fields a case is about.
 */
#include "fitting/model/priors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "fitting/control/position.h"

namespace dorek {
namespace {

// The first field counts the parameters the distribution reads: 3 for triangular, 4 for beta and 2
// for the others, as listed in priors.h. The unused slots c and d stay 0.
PriorSpec prior(PriorDist dist, double a, double b, double c = 0, double d = 0) {
  return {dist == PriorDist::kTriangular ? 3
          : dist == PriorDist::kBeta     ? 4
                                         : 2,
          {a, b, c, d},
          dist};
}

// Runs f, which must stop the program with status 1, and returns what the console held by then.
// When f returns instead, the test fails, but the output is still returned so that the caller's
// string comparison reports it too.
template <class F>
std::string stop_message(StringConsole& console, F f) {
  try {
    f();
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.status(), 1);
    return console.output();
  }
  ADD_FAILURE() << "no stop";
  return console.output();
}

TEST(logdens, EdgeValues) {
  struct Case {
    const char* what;
    PriorSpec prior;
    double x;
    double density;
  };
  // Every support is open. A point at either end of the uniform, triangular or beta support gets
  // the floor -702, as does a lognormal at or below 0.
  const PriorSpec uniform = prior(PriorDist::kUniform, 2, 5);
  const PriorSpec triangular = prior(PriorDist::kTriangular, 0, 0.5, 1);
  const PriorSpec normal = prior(PriorDist::kNormal, 100, 0.1);
  const PriorSpec lognormal = prior(PriorDist::kLognormal, 2, 0.5);
  const PriorSpec beta = prior(PriorDist::kBeta, 2, 2, 0, 1);
  // Worked values for the triangular (0, 0.5, 1): 0.25 gives ln(0.25/0.5), and 0.9 gives ln((1 -
  // 0.9)/(1 - 0.5)). Its mode tolerance is (0 + 1)/1e6 = 1e-6, so 0.5000005 counts as the mode.
  // The normal has sd 0.1 * 100 = 10, so 120 gives -400/200 = -2. For the beta (2, 2), 0.5 gives
  // ln 0.5 + ln 0.5.
  const Case cases[] = {
      {"uniform inside", uniform, 3, 0},
      {"uniform at its lower end", uniform, 2, -702},
      {"uniform at its upper end", uniform, 5, -702},
      {"triangular below the mode", triangular, 0.25, std::log(0.5)},
      {"triangular at the mode", triangular, 0.5, 0},
      {"triangular within 1e-6 of the mode", triangular, 0.5000005, 0},
      {"triangular above the mode", triangular, 0.9, std::log(0.1 / 0.5)},
      {"triangular at its upper end", triangular, 1, -702},
      {"triangular at its lower end", triangular, 0, -702},
      {"normal two sd away", normal, 120, -2},
      {"normal floored", normal, 1000, -702},  // -4050
      {"lognormal at 0", lognormal, 0, -702},
      {"lognormal below 0", lognormal, -1, -702},
      // -(s^2/2 + ln mode) at the mode, s = 0.5.
      {"lognormal at its mode", lognormal, 2, -(0.125 + std::log(2.0))},
      {"beta in the middle", beta, 0.5, 2 * std::log(0.5)},
      {"beta at its lower end", beta, 0, -702},
      {"beta at its upper end", beta, 1, -702},
  };
  for (const Case& c : cases) {
    StringConsole console;
    // The absolute tolerance of 1e-14 lets the logarithms differ only in their last bits, and the
    // floored cases must come out at -702.
    EXPECT_NEAR(logdens(c.prior, c.x, console), c.density, 1e-14) << c.what;
  }
}

// Setting the derivative of -((ln x - m)^2/(2 s^2) + ln x) to zero gives ln x = m - s^2. So m =
// ln(mode) + s^2 puts the peak at the mode, and a step of 0.1 % either way must lower the density.
TEST(logdens, LognormalPeaksAtItsMode) {
  const PriorSpec p = prior(PriorDist::kLognormal, 0.3, 0.8);
  StringConsole console;
  const double at_mode = logdens(p, 0.3, console);
  EXPECT_GT(at_mode, logdens(p, 0.3 * 1.001, console));
  EXPECT_GT(at_mode, logdens(p, 0.3 / 1.001, console));
}

// A default PriorSpec carries no distribution, which logdens treats as fatal.
TEST(logdens, NoDistributionStops) {
  StringConsole console;
  EXPECT_EQ(stop_message(console, [&] { logdens(PriorSpec{}, 1.0, console); }),
            "Bad statistical distribution in function logdens.\n");
}

TEST(map_bounds, NarrowsOnlyToABoundedSupport) {
  struct Case {
    const char* what;
    PriorSpec prior;
    double lower, upper;
    double new_lower, new_upper;
    bool flag;
  };
  // A bound moves only when the support's end lies inside it by a ratio above 1.0001. In the third
  // case 0.50004/0.5 = 1.00008 and 1/0.99992 ≈ 1.00008, so neither bound moves. In the fourth case
  // the support's lower end 0.05 lies below the bound 0.1, which stays, while the upper bound 2
  // narrows to 1.
  const Case cases[] = {
      {"uniform inside wide bounds", prior(PriorDist::kUniform, 0.5, 1), 0.1, 2, 0.5, 1, true},
      {"bounds already inside", prior(PriorDist::kUniform, 0.5, 1), 0.6, 0.8, 0.6, 0.8, false},
      {"support ends within 0.01 %", prior(PriorDist::kUniform, 0.50004, 0.99992), 0.5, 1, 0.5, 1,
       false},
      {"only the upper end inside", prior(PriorDist::kUniform, 0.05, 1), 0.1, 2, 0.1, 1, true},
      {"triangular ends", prior(PriorDist::kTriangular, 0.2, 0.3, 0.9), 0.1, 2, 0.2, 0.9, true},
      {"beta ends", prior(PriorDist::kBeta, 2, 3, 0.2, 0.9), 0.1, 2, 0.2, 0.9, true},
      {"normal", prior(PriorDist::kNormal, 0.5, 0.1), 0.1, 2, 0.1, 2, false},
      {"lognormal", prior(PriorDist::kLognormal, 0.5, 0.1), 0.1, 2, 0.1, 2, false},
  };
  for (const Case& c : cases) {
    double lower = c.lower, upper = c.upper;
    // The flag starts false in each case, so only this call can set it.
    bool flag = false;
    StringConsole console;
    map_bounds(c.prior, lower, upper, flag, console);
    EXPECT_EQ(lower, c.new_lower) << c.what;
    EXPECT_EQ(upper, c.new_upper) << c.what;
    EXPECT_EQ(flag, c.flag) << c.what;
  }
  // A flag that is set stays set.
  double lower = 0.6, upper = 0.8;
  bool flag = true;
  StringConsole console;
  // The bounds (0.6, 0.8) already lie inside (0.5, 1), so this call moves nothing and must still
  // leave the flag true.
  map_bounds(prior(PriorDist::kUniform, 0.5, 1), lower, upper, flag, console);
  EXPECT_TRUE(flag);
}

TEST(map_bounds, NoDistributionStops) {
  double lower = 1, upper = 2;
  bool flag = false;
  StringConsole console;
  // The expected message ends in 16 blanks before the newline.
  EXPECT_EQ(stop_message(console, [&] { map_bounds(PriorSpec{}, lower, upper, flag, console); }),
            "Unknown distribution in subroutine map_bounds: " + std::string(16, ' ') + "\n");
}

// A "MAP" logistic run with one CE series, every parameter estimated with
// wide bounds and priors that leave them as they are.
std::unique_ptr<FitState> map_state() {
  // NPARM 4 covers B1/K, MSY, Fmsy and q(1), all estimated. Each guess lies inside its bounds, and
  // the normal and lognormal priors move no bound, so a test sees only the effects of what it
  // changes.
  auto s = std::make_unique<FitState>();
  s->OBJFNTYPE = ObjFnType::kMAP;
  s->MODELTYPE = ModelType::kLogistic;
  s->NQ = 1;
  s->NPARM = 4;
  s->QTYPE(1) = SeriesType::kCE;
  for (int i = 1; i <= 4; ++i) s->EFLAG(i) = 1;
  s->B1KGUES = 0.8, s->B1KMIN = 0.01, s->B1KMAX = 2;
  s->MSYGUES = 100, s->MSYMIN = 10, s->MSYMAX = 1000;
  s->FMSYGUES = 0.2, s->FMSYMIN = 0.01, s->FMSYMAX = 0.99;
  s->QGUES(1) = 0.001, s->QMIN(1) = 1e-6, s->QMAX(1) = 1;
  s->PRIOR_B1K = prior(PriorDist::kNormal, 0.8, 0.3);
  s->PRIOR_MSY = prior(PriorDist::kLognormal, 100, 0.5);
  s->PRIOR_FMSY = prior(PriorDist::kNormal, 0.2, 0.5);
  s->PRIOR_Q(1) = prior(PriorDist::kNormal, 0.001, 1);
  return s;
}

// Uniform (0.5, 1) lies inside (0.01, 2), so both bounds move to it and set PRIORFLAG. The guess
// 0.05 then lies below the new lower bound and goes to the midpoint (0.5 + 1)/2 = 0.75. Both
// verbosity levels change the same values; only the note depends on VERBOSE.
TEST(adjust_all_bounds, MovesAGuessOutsideThePriorsSupport) {
  for (int verbose : {0, 1}) {
    auto s = map_state();
    s->VERBOSE = verbose;
    s->B1KGUES = 0.05;
    s->PRIOR_B1K = prior(PriorDist::kUniform, 0.5, 1);
    StringConsole console;
    adjust_all_bounds(*s, console);
    EXPECT_EQ(s->B1KMIN, 0.5);
    EXPECT_EQ(s->B1KMAX, 1.0);
    EXPECT_EQ(s->B1KGUES, 0.75);
    EXPECT_TRUE(s->PRIORFLAG);
    EXPECT_EQ(console.output(),
              verbose > 0 ? "NOTE: Starting guess of B1/K was reset within bounds implied by "
                            "prior.\n"
                          : "");
  }
}

// With NQ 2 and NPARM 5, q(2) is the fifth element. Triangular (50, 100, 500) narrows MSY to (50,
// 500), moving 900 to 275. The beta on (0.05, 0.5) moves Fmsy's 0.9 to 0.275. Uniform (1e-4, 0.1)
// moves q(2)'s 0.5 to 0.05005, which is not exact in binary, hence the near comparison below.
TEST(adjust_all_bounds, NotesOfEveryParameter) {
  auto s = map_state();
  s->VERBOSE = 1;
  s->NQ = 2;
  s->NPARM = 5;
  s->EFLAG(5) = 1;
  s->QTYPE(2) = SeriesType::kI1;
  s->QGUES(2) = 0.5, s->QMIN(2) = 1e-6, s->QMAX(2) = 1;
  s->MSYGUES = 900;
  s->FMSYGUES = 0.9;
  s->PRIOR_MSY = prior(PriorDist::kTriangular, 50, 100, 500);
  s->PRIOR_FMSY = prior(PriorDist::kBeta, 2, 2, 0.05, 0.5);
  s->PRIOR_Q(2) = prior(PriorDist::kUniform, 1e-4, 0.1);
  StringConsole console;
  adjust_all_bounds(*s, console);
  EXPECT_EQ(s->MSYGUES, 275.0);
  EXPECT_EQ(s->FMSYGUES, 0.275);
  EXPECT_DOUBLE_EQ(s->QGUES(2), 0.05005);
  EXPECT_EQ(s->QGUES(1), 0.001);
  // The notes come in the order MSY, Fmsy, q(2), and the q note starts with one blank, unlike the
  // other two.
  EXPECT_EQ(console.output(),
            "NOTE: Starting guess of MSY was reset within bounds implied by prior.\n"
            "NOTE: Starting guess of Fmsy was reset within bounds implied by prior.\n"
            " NOTE: Starting guess of q(2) was reset within bounds implied by prior.\n");
}

// Here the POS values are 100 times phi. Uniform (0.3, 0.6) narrows phi from (0.2, 0.8) and POSMIN
// and POSMAX with it, from 20..80 to 30..60. The guess 0.7 lies above 0.6, so it moves to 0.45 and
// POSGUES to 45.
TEST(adjust_all_bounds, GenfitPosition) {
  auto s = map_state();
  s->MODELTYPE = ModelType::kGenfit;
  s->NPARM = 5;
  s->EFLAG(5) = 1;
  s->VERBOSE = 1;
  s->POSMIN = 20, s->POSMAX = 80, s->POSGUES = 70;
  s->PHIMIN = 0.2, s->PHIMAX = 0.8, s->PHIGUES = 0.7;
  s->PRIOR_POS = prior(PriorDist::kUniform, 0.3, 0.6);
  StringConsole console;
  adjust_all_bounds(*s, console);
  EXPECT_EQ(s->POSMIN, 30);
  EXPECT_EQ(s->POSMAX, 60);
  EXPECT_EQ(s->PHIMIN, 0.3);
  EXPECT_EQ(s->PHIMAX, 0.6);
  EXPECT_EQ(s->POSGUES, 45);
  EXPECT_DOUBLE_EQ(s->PHIGUES, 0.45);
  // The exponents of the new positions, to the bisection's tolerance.
  for (auto [n, phi] : {std::pair{s->PWRMIN, 0.3}, {s->PWRMAX, 0.6}, {s->PWRGUES, 0.45}}) {
    // Each exponent n is turned back into its position (1/n)^(1/(n-1)) and compared with a
    // relative error of 1e-5.
    EXPECT_NEAR(std::pow(1.0 / n, 1.0 / (n - 1.0)), phi, 1e-5 * phi);
  }
  EXPECT_EQ(console.output(),
            "NOTE: Starting guess of phi was reset within bounds implied by prior.\n");
}

// Fmsy and q(1) are not estimated, so their guesses stay, even though 0.3 lies outside (0, 0) and
// 1.0 outside (0.2, 0.5), and no note is written.
TEST(adjust_all_bounds, FixedParametersKeepTheirValues) {
  auto s = map_state();
  s->VERBOSE = 1;
  s->EFLAG(3) = 0;  // Fmsy fixed at its internal guess, bounds still 0
  s->FMSYGUES = 0.3, s->FMSYMIN = 0, s->FMSYMAX = 0;
  s->QTYPE(1) = SeriesType::kB0;  // q fixed at 1, bounds of its line
  s->EFLAG(4) = 0;
  s->QGUES(1) = 1.0, s->QMIN(1) = 0.2, s->QMAX(1) = 0.5;
  StringConsole console;
  adjust_all_bounds(*s, console);
  EXPECT_EQ(s->FMSYGUES, 0.3);
  EXPECT_EQ(s->QGUES(1), 1.0);
  EXPECT_EQ(console.output(), "");
}

// In an SSE run the bounds, the guess and PRIORFLAG stay as set, although the same uniform prior
// narrows them in MAP.
TEST(adjust_all_bounds, OutsideMapOnlyWarns) {
  auto s = map_state();
  s->OBJFNTYPE = ObjFnType::kSSE;
  s->B1KGUES = 0.05;
  s->PRIOR_B1K = prior(PriorDist::kUniform, 0.5, 1);
  StringConsole console;
  adjust_all_bounds(*s, console);
  EXPECT_EQ(s->B1KMIN, 0.01);
  EXPECT_EQ(s->B1KGUES, 0.05);
  EXPECT_FALSE(s->PRIORFLAG);
  EXPECT_EQ(console.output(),
            "WARNING: routine 'adjust_all_bounds' called, but DOREK is not in MAP mode.\n");
}

// A support wholly below or wholly above the bounds, on either side of 0,
// stops the run with a note of where it lies.
TEST(adjust_all_bounds, PriorMissingTheBoundsStops) {
  // Each case changes map_state through a plain function pointer; the lambdas capture nothing, so
  // they convert to it.
  struct Case {
    const char* what;
    void (*change)(FitState&);
    const char* name;
    const char* note;
  };
  const Case cases[] = {
      {"support above the bounds",
       [](FitState& s) { s.PRIOR_MSY = prior(PriorDist::kUniform, 2000, 3000); }, "MSY",
       "NOTE:  MSY has the bounds 10 and 1000; its uniform prior's support, 2000 to 3000, lies "
       "wholly above them.\n"},
      {"support below the bounds",
       [](FitState& s) { s.PRIOR_FMSY = prior(PriorDist::kTriangular, 0.001, 0.002, 0.005); },
       "Fmsy",
       "NOTE:  Fmsy has the bounds 0.01 and 0.99; its triangular prior's support, 0.001 to "
       "0.005, lies wholly below them.\n"},
      // Negative ends: the ratio tests of map_bounds move no bound.
      {"support below the bounds and below 0",
       [](FitState& s) { s.PRIOR_B1K = prior(PriorDist::kUniform, -1, -0.5); }, "B1/K",
       "NOTE:  B1/K has the bounds 0.01 and 2; its uniform prior's support, -1 to -0.5, lies "
       "wholly below them.\n"},
      // A q prior written on the log scale.
      {"support of ln q",
       [](FitState& s) { s.PRIOR_Q(1) = prior(PriorDist::kBeta, 2, 2, -14, -2); }, "q(1)",
       "NOTE:  q(1) has the bounds 1e-06 and 1; its beta prior's support, -14 to -2, lies wholly "
       "below them.\n"},
      {"support ending at 0",
       [](FitState& s) { s.PRIOR_Q(1) = prior(PriorDist::kUniform, -14, 0); }, "q(1)",
       "NOTE:  q(1) has the bounds 1e-06 and 1; its uniform prior's support, -14 to 0, lies wholly "
       "below them.\n"},
      // (0.5, 1) and (1, 2) meet only at 1.
      {"support touching the lower bound",
       [](FitState& s) {
         // The bounds become (1, 2) with the guess inside them. The open support (0.5, 1) shares
         // no value with them, which alone makes the case fatal.
         s.B1KMIN = 1.0;
         s.B1KGUES = 1.5;
         s.PRIOR_B1K = prior(PriorDist::kUniform, 0.5, 1.0);
       },
       "B1/K",
       "NOTE:  B1/K has the bounds 1 and 2; its uniform prior's support, 0.5 to 1, lies wholly "
       "below them.\n"},
      {"q", [](FitState& s) { s.PRIOR_Q(1) = prior(PriorDist::kBeta, 2, 2, 2, 3); }, "q(1)",
       "NOTE:  q(1) has the bounds 1e-06 and 1; its beta prior's support, 2 to 3, lies wholly "
       "above them.\n"},
      {"position",
       [](FitState& s) {
         // Makes the run a GENFIT fit with the exponent as the fifth estimated element. The phi
         // bounds (0.2, 0.5) lie wholly below the prior's support (0.6, 0.8), which is reported
         // under the name Bmsy/K.
         s.MODELTYPE = ModelType::kGenfit;
         s.NPARM = 5;
         s.EFLAG(5) = 1;
         s.PHIMIN = 0.2, s.PHIMAX = 0.5, s.PHIGUES = 0.4;
         s.PRIOR_POS = prior(PriorDist::kUniform, 0.6, 0.8);
       },
       "Bmsy/K",
       "NOTE:  Bmsy/K has the bounds 0.2 and 0.5; its uniform prior's support, 0.6 to 0.8, lies "
       "wholly above them.\n"},
  };
  for (const Case& c : cases) {
    auto s = map_state();
    c.change(*s);
    StringConsole console;
    // The whole output must be the FATAL line followed by the case's note, with nothing written
    // before them.
    EXPECT_EQ(stop_message(console, [&] { adjust_all_bounds(*s, console); }),
              std::string("FATAL: The prior of ") + c.name +
                  " lies outside its bounds: no value is both within the bounds and inside the "
                  "prior. Check input file!\n" +
                  c.note)
        << c.what;
  }
}

// A grid's position is not estimated: its prior narrows nothing.
TEST(adjust_all_bounds, GridPositionKeepsItsRange) {
  // In a GENGRID run the position is not estimated, so its prior (0.3, 0.4), though inside (0.2,
  // 0.5), narrows nothing. The other priors narrow nothing either, so PRIORFLAG stays false and
  // nothing is written.
  auto s = map_state();
  s->MODELTYPE = ModelType::kGengrid;
  s->PHIMIN = 0.2, s->PHIMAX = 0.5;
  s->PRIOR_POS = prior(PriorDist::kUniform, 0.3, 0.4);
  StringConsole console;
  adjust_all_bounds(*s, console);
  EXPECT_EQ(s->PHIMIN, 0.2);
  EXPECT_EQ(s->PHIMAX, 0.5);
  EXPECT_FALSE(s->PRIORFLAG);
  EXPECT_EQ(console.output(), "");
}

}  // namespace
}  // namespace dorek
