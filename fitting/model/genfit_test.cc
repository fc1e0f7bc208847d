/*
 * Checks fit_logistic_start, NarrowedBounds and GENFIT against a scripted FitEngine from
 * testing_gen, whose recorded fits, Monte Carlo searches and summary records the tests inspect
 * along with the console text, the report and the driver state. Each test builds a DriverHarness
 * from driver_state for one model and objective, changes only the settings it exercises, seeds the
 * fit with start_from_guesses and calls one driver. The engine's script gives, for each fit in
 * call order, a result code, an objective and then B1/K, MSY, Fmsy and q1. Expected report lines
 * are assembled column by column or with fortran_format, and F tail probabilities are recomputed
 * here by quadrature rather than taken from the code under test.
 */
#include "fitting/model/genfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fitting/control/position.h"
#include "fitting/model/gen_report.h"
#include "numerics/fortran_format.h"
#include "testing/gen_test_engine.h"

namespace dorek {
namespace {

using testing_gen::driver_state;
using testing_gen::DriverHarness;
using testing_gen::FitAnswer;
using testing_gen::FitCall;
using testing_gen::lines_of;

constexpr double kExact = 0.0;

// P(F(1, d) > f) = I_x(d/2, 1/2), x = d/(d + f), by Simpson's rule on the
// beta density after the substitution t = x - u^2 near the upper end is
// not needed: x < 1, so the integrand is bounded on [0, x].
double f_tail_by_quadrature(int d, double f) {
  const double a = d / 2.0, b = 0.5;
  const double x = d / (d + f);
  // n must stay even so that Simpson's weights run 1, 4, 2, ..., 4, 1; the tests compare against
  // the result with tolerances of 1e-7 and 1e-9.
  const int n = 200000;
  const double h = x / n;
  auto density = [&](double t) {
    // log(0) would break the general formula at t = 0, so the endpoint is handled here: 1 for a =
    // 1 and 0 otherwise; every test uses d = 20, where a = 10 and the true value at 0 is 0.
    if (t <= 0.0) return a < 1.0 ? 0.0 : (a == 1.0 ? 1.0 : 0.0);
    // Evaluated in log space; log1p(-t) keeps the (1 - t)^(-1/2) factor accurate for small t, and
    // x < 1 keeps it finite at the upper end.
    return std::exp((a - 1.0) * std::log(t) + (b - 1.0) * std::log1p(-t));
  };
  double sum = density(0.0) + density(x);
  // Odd interior nodes get weight 4 and even ones 2, the Simpson pattern between the two endpoint
  // values already summed.
  for (int i = 1; i < n; ++i) sum += density(i * h) * (i % 2 == 1 ? 4.0 : 2.0);
  // B(a, b) = Γ(a)Γ(b)/Γ(a + b) is formed from lgamma so that large d does not overflow the gamma
  // values.
  const double log_beta = std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
  return sum * h / 3.0 / std::exp(log_beta);
}

// A line made of texts that start at the given columns (1-based), blanks
// between them.
std::string columns(std::initializer_list<std::pair<int, std::string>> items) {
  std::string line;
  for (const auto& [col, text] : items) {
    if (line.size() < static_cast<size_t>(col - 1)) line.resize(col - 1, ' ');
    line.replace(col - 1, std::string::npos, text);
  }
  return line;
}

// AICc from a negative log-likelihood nll with k parameters and n observations. Example: nll = 8,
// k = 5, n = 24 gives 60/18 + 16 + 10 ≈ 29.33.
double aicc_formula(double nll, int k, int n) {
  return 2.0 * k * (k + 1) / (n - k - 1.0) + 2.0 * nll + 2.0 * k;
}

// ---------------------------------------------------------------------------
// fit_logistic_start

TEST(FitLogisticStart, RefitsTwiceFromMonteCarloSearchesThenSucceeds) {
  DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kSSE));
  h.s->ISEARCH = 3;
  // Two fits that end at the MSY maximum (code 11), then a converged one; each entry is result
  // code, objective, B1/K, MSY, Fmsy and q1.
  h.engine.script = {{11, 50.0, 0.7, 120.0, 0.3, 0.004},
                     {11, 40.0, 0.6, 130.0, 0.35, 0.005},
                     {0, 30.0, 0.5, 140.0, 0.4, 0.006}};
  h.start_from_guesses();
  fit_logistic_start(h.ctx, run_choice(*h.s), h.fit);

  // One Monte Carlo search and one refit follow each result at a bound, so two bound results give
  // three fits and two searches.
  ASSERT_EQ(h.engine.fits.size(), 3u);
  for (const auto& c : h.engine.fits) {
    EXPECT_EQ(c.modeltype, ModelType::kLogistic);
    EXPECT_EQ(c.modcontype, ModConType::kLogYld);
    EXPECT_EQ(c.modelshape, ModelShape::kLogistic);
    EXPECT_EQ(c.nparm, 4);
  }
  // The first pass searches at most once, the re-fits with the user's value.
  EXPECT_EQ(h.engine.fits[0].isearch, 1);
  EXPECT_EQ(h.engine.fits[1].isearch, 3);
  EXPECT_EQ(h.engine.fits[2].isearch, 3);

  ASSERT_EQ(h.engine.montes.size(), 2u);
  EXPECT_EQ(h.engine.montes[0].ntrials, 20000);
  EXPECT_EQ(h.engine.montes[1].ntrials, 80000);
  // Each search starts from the fit before it and must beat its objective.
  EXPECT_EQ(h.engine.montes[0].x, (std::vector<double>{0.7, 120.0, 0.3, 0.004}));
  EXPECT_EQ(h.engine.montes[0].fbest, 50.0);
  EXPECT_EQ(h.engine.montes[1].x, (std::vector<double>{0.6, 130.0, 0.35, 0.005}));
  // Here the search returned its point unchanged, so the second fit starts at the first fit's
  // B1/K.
  EXPECT_EQ(h.engine.fits[1].b1k, 0.7);

  // The outcome is the last fit's: code 0, objective 30 and its estimates.
  EXPECT_EQ(h.ierr, 0);
  EXPECT_EQ(h.fval, 30.0);
  EXPECT_EQ(h.b1k, 0.5);
  EXPECT_EQ(h.msy, 140.0);
  EXPECT_EQ(h.fmsy, 0.4);
  EXPECT_EQ(h.q(1), 0.006);

  EXPECT_EQ(h.console.output(),
            "Fitting logistic model to improve starting guesses....\n"
            "NOTE: Parameter at bound (code 11).  Attempting re-fit.\n"
            "Fitting logistic model to improve starting guesses....\n"
            "NOTE: Parameter at bound (code 11).  Attempting re-fit.\n"
            "Fitting logistic model to improve starting guesses....\n");
  // Bound notes that are followed by a successful refit reach the console only; the report stays
  // empty.
  EXPECT_EQ(h.report.str(), "");

  // The searches run on the logistic model too; the fit state holds the
  // run's settings throughout.
  const FitChoice logistic{
      ModelType::kLogistic, ModelShape::kLogistic, ModConType::kLogYld, 4, 3, 10000};
  for (const auto& m : h.engine.montes) {
    EXPECT_EQ(m.choice, logistic);
    EXPECT_EQ(m.state, run_choice(*h.s));
  }
  for (const auto& c : h.engine.fits) EXPECT_EQ(c.state, run_choice(*h.s));
  // The start fit does not change the run's own model, conditioning, shape, NPARM or ISEARCH.
  EXPECT_EQ(h.s->MODELTYPE, ModelType::kGenfit);
  EXPECT_EQ(h.s->MODCONTYPE, ModConType::kGenYld);
  EXPECT_EQ(h.s->MODELSHAPE, ModelShape::kGeneralized);
  EXPECT_EQ(h.s->NPARM, 5);
  EXPECT_EQ(h.s->ISEARCH, 3);
}

TEST(FitLogisticStart, MonteCarloResultIsTheNextStartPoint) {
  DriverHarness h(driver_state(ModelType::kFox, ObjFnType::kSSE));
  h.s->CONDTYPE = CondType::kEffort;
  h.s->MODCONTYPE = ModConType::kFoxEft;
  h.engine.script = {{10, 50.0, 0.5, 100.0, 0.2, 0.001}};
  // With monte_factor 2 and monte_gain 0.5 the engine's search doubles the point and halves the
  // objective: 0.5, 100, 0.2, 0.001 and 50 become 1.0, 200, 0.4, 0.002 and 25, which the refit's
  // inputs must show.
  h.engine.monte_factor = 2.0;
  h.engine.monte_gain = 0.5;
  h.start_from_guesses();
  fit_logistic_start(h.ctx, run_choice(*h.s), h.fit);
  ASSERT_EQ(h.engine.fits.size(), 2u);
  // Effort conditioning gives the start fit LogEft, while the run's MODCONTYPE stays FoxEft.
  EXPECT_EQ(h.engine.fits[0].modcontype, ModConType::kLogEft);
  EXPECT_EQ(h.engine.fits[1].b1k, 1.0);
  EXPECT_EQ(h.engine.fits[1].msy, 200.0);
  EXPECT_EQ(h.engine.fits[1].fmsy, 0.4);
  EXPECT_EQ(h.engine.fits[1].q1, 0.002);
  EXPECT_EQ(h.engine.fits[1].fval, 25.0);
  EXPECT_EQ(h.s->MODCONTYPE, ModConType::kFoxEft);
}

TEST(FitLogisticStart, CodeFiftyIsSuccess) {
  DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kSSE));
  h.s->VERBOSE = 2;
  // Code 50 ends the fitting like code 0: no search follows, and at VERBOSE 2 the success note
  // goes to the console.
  h.engine.script = {{50, 5.0}};
  h.start_from_guesses();
  fit_logistic_start(h.ctx, run_choice(*h.s), h.fit);
  EXPECT_EQ(h.engine.fits.size(), 1u);
  EXPECT_TRUE(h.engine.montes.empty());
  EXPECT_EQ(h.ierr, 50);
  EXPECT_EQ(h.console.output(),
            "Fitting logistic model to improve starting guesses....\n"
            "NOTE: Logistic fit appears successful.\n");
  EXPECT_EQ(h.report.str(), "");
}

TEST(FitLogisticStart, NoConvergenceWritesTheFailureBlockAtOnce) {
  DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kSSE));
  h.s->MAXRESTART = 4000;  // NRNEED0 = 5: the number fills its i4 field
  h.engine.script = {{1, 5.0}};
  h.start_from_guesses();
  fit_logistic_start(h.ctx, run_choice(*h.s), h.fit);
  EXPECT_EQ(h.engine.fits.size(), 1u);
  EXPECT_TRUE(h.engine.montes.empty());
  // The warning block opens with a blank line and is framed by lines of a blank and 78 stars; the
  // same text goes to the report and, after the progress note, to the console.
  const std::string stars = " " + std::string(78, '*');
  const std::string block = "\n" + stars +
                            "\n"
                            " WARNING: Logistic fit encountered a problem.\n"
                            " Fitting error code is 1.\n"
                            "No convergence in4000 restarts.\n" +
                            stars + "\n";
  EXPECT_EQ(h.report.str(), block);
  EXPECT_EQ(h.console.output(), "Fitting logistic model to improve starting guesses....\n" + block);
  EXPECT_EQ(h.ierr, 1);
}

// The message of the failure block after three fits that end at a bound.
struct FailureCase {
  int ierr;
  const char* console;
  const char* report;
};

TEST(FitLogisticStart, FailureMessageByResultCode) {
  // The codes covered are the MSY bounds (10, 11), the Fmsy bounds (30, 31) and B1/K at maximum
  // (51); 35 and 41 take the generic message.
  const FailureCase cases[] = {
      {10, "MSY is at minimum bound.", "MSY is at minimum bound."},
      {11, "MSY is at maximum bound.", "MSY is at maximum bound."},
      // The report's text of code 30 differs from the console's.
      {30, " Fmsy is at minimum bound.", " Fmsy is at at minimum bound."},
      {31, " Fmsy is at at maximum bound.", " Fmsy is at at maximum bound."},
      {51, " B1/K is at at maximum bound.", " B1/K is at at maximum bound."},
      {35, " No specific information available.",
       " No specific information on error is available."},
      {41, " No specific information available.",
       " No specific information on error is available."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.ierr);
    DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kSSE));
    // Three bound results with falling objectives: the outcome is the third fit's (objective 1.0),
    // and the failure block is written only after that third fit.
    h.engine.script = {{c.ierr, 3.0}, {c.ierr, 2.0}, {c.ierr, 1.0}};
    h.start_from_guesses();
    fit_logistic_start(h.ctx, run_choice(*h.s), h.fit);
    EXPECT_EQ(h.engine.fits.size(), 3u);
    EXPECT_EQ(h.engine.montes.size(), 2u);
    const auto report = lines_of(h.report.str());
    // Six report lines: blank, stars, WARNING, code, message, stars. The console's message is
    // second to last because its final line is the closing stars.
    ASSERT_EQ(report.size(), 6u);
    EXPECT_EQ(report[3], " Fitting error code is " + std::to_string(c.ierr) + ".");
    EXPECT_EQ(report[4], c.report);
    const auto console = lines_of(h.console.output());
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console[console.size() - 2], c.console);
    EXPECT_EQ(h.ierr, c.ierr);
    EXPECT_EQ(h.fval, 1.0);
  }
}

TEST(FitLogisticStart, QAtBoundListsEstimatesAndBoundsTenToALine) {
  auto state = driver_state(ModelType::kGenfit, ObjFnType::kSSE);
  // Eleven q values, more than fit on one line of ten, so each listed vector needs a continuation
  // line.
  state->NQ = 11;
  state->NPARM = 15;
  for (int j = 1; j <= 11; ++j) {
    state->QGUES(j) = 0.002;
    state->QMIN(j) = 1e-6 * j;
    state->QMAX(j) = 0.1;
  }
  DriverHarness h(std::move(state));
  // Code 20 three times: the failure block then lists the q estimates and their qmin bounds after
  // the message.
  h.engine.script = {{20, 3.0}, {20, 2.0}, {20, 1.0, 0.8, 100.0, 0.25, 0.001}};
  h.start_from_guesses();
  fit_logistic_start(h.ctx, run_choice(*h.s), h.fit);
  std::string estimates = "   Estimates of q follow:   ";
  for (int j = 1; j <= 10; ++j)
    estimates += fortran_format("(2x,es10.3)", 0.001 * j);  // the engine's q(j)
  std::string bounds = "   Values of qmin follow:";
  for (int j = 1; j <= 10; ++j) bounds += fortran_format("(2x,es10.3)", 1e-6 * j);
  const auto report = lines_of(h.report.str());
  // Ten lines: the six of the block, with two two-line lists inserted between the message and the
  // closing stars.
  ASSERT_EQ(report.size(), 10u);
  EXPECT_EQ(report[4], "Estimate(s) of q are at the minimum bound.");
  EXPECT_EQ(report[5], estimates);
  // nX writes its blanks also at the end of a record.
  EXPECT_EQ(report[6], "   1.100E-02  ");
  EXPECT_EQ(report[7], bounds);
  EXPECT_EQ(report[8], "   1.100E-05  ");
  // The header is 28 characters wide, and (2x,es10.3) gives each value 12: two blanks and then "
  // 1.000E-03".
  EXPECT_EQ(report[5].substr(28, 12), "   1.000E-03");
  // The console shows the same lines.
  EXPECT_NE(h.console.output().find(estimates + "\n   1.100E-02  \n" + bounds), std::string::npos);
}

TEST(FitLogisticStart, QAtUpperBoundNamesQmax) {
  DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kSSE));
  h.engine.script = {{21, 3.0}, {21, 2.0}, {21, 1.0}};
  h.start_from_guesses();
  fit_logistic_start(h.ctx, run_choice(*h.s), h.fit);
  const auto report = lines_of(h.report.str());
  // With the default single q each list fits on one line, so the block has 8 lines and the
  // upper-bound code names qmax.
  ASSERT_EQ(report.size(), 8u);
  EXPECT_EQ(report[4], "Estimate(s) of q are at the maximum bound.");
  EXPECT_EQ(report[6], "   Values of qmax follow:   1.000E-01  ");
}

// ---------------------------------------------------------------------------
// NarrowedBounds (minmax_adjust)

TEST(MinmaxAdjust, FactorZeroChangesNothingAndWritesNothing) {
  DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kSSE));
  h.s->VERBOSE = 2;
  h.s->MINMAXFACTOR = 0.0;
  // A zero factor leaves the bounds alone and writes neither report nor console lines, even at
  // VERBOSE 2.
  const NarrowedBounds narrowed(h.ctx, 100.0, 0.2);
  EXPECT_EQ(h.s->MSYMIN, 10.0);
  EXPECT_EQ(h.s->MSYMAX, 5000.0);
  EXPECT_EQ(h.s->FMSYMIN, 0.01);
  EXPECT_EQ(h.s->FMSYMAX, 1.0);
  EXPECT_EQ(h.report.str(), "");
  EXPECT_EQ(h.console.output(), "");
}

// Narrowing by factors that are accepted: each bound moves only inward.
struct NarrowCase {
  double factor, msy, fmsy;
  double msymin, msymax, fmsymin, fmsymax;  // expected
};

TEST(MinmaxAdjust, NarrowsBoundsByTheFactorAndRestoresThem) {
  // Expected bounds are max(user min, value/f) and min(user max, value·f) against the defaults
  // 10..5000 and 0.01..1. Example: f = 3, msy = 300 and fmsy = 0.2 give 100..900 and 0.0667..0.6;
  // f = 8 and msy = 40 give 5, raised to 10, and 320.
  const NarrowCase cases[] = {
      // MSYMAX becomes min(5000, 3 msy), the others move too.
      {3.0, 300.0, 0.2, 100.0, 900.0, 0.2 / 3.0, 0.6000000000000001},
      // A wide factor leaves the user's bounds where they are tighter.
      {100.0, 300.0, 0.2, 10.0, 5000.0, 0.01, 1.0},
      // Just above 2.99999999.
      {2.999999995, 300.0, 0.2, 300.0 / 2.999999995, 300.0 * 2.999999995, 0.2 / 2.999999995,
       0.2 * 2.999999995},
      // Fox runs: factor 8.
      {8.0, 40.0, 0.5, 10.0, 320.0, 0.0625, 1.0},
  };
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(c.factor);
    DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kSSE));
    h.s->MINMAXFACTOR = c.factor;
    {
      const NarrowedBounds narrowed(h.ctx, c.msy, c.fmsy);
      EXPECT_DOUBLE_EQ(h.s->MSYMIN, c.msymin);
      EXPECT_DOUBLE_EQ(h.s->MSYMAX, c.msymax);
      EXPECT_DOUBLE_EQ(h.s->FMSYMIN, c.fmsymin);
      EXPECT_DOUBLE_EQ(h.s->FMSYMAX, c.fmsymax);
      const auto report = lines_of(h.report.str());
      ASSERT_EQ(report.size(), 2u);
      // Each narrowing writes the integration steps line and the factor in f9.3 after a
      // 42-character label.
      EXPECT_EQ(report[0], "             Number of steps for numerical integration:           48");
      EXPECT_EQ(report[1].substr(0, 42), "Bounds factor for generalized fit:        ");
      EXPECT_EQ(report[1].substr(42), fortran_format("(f9.3)", c.factor));
      EXPECT_EQ(h.console.output(), "");  // the note needs VERBOSE > 1
    }
    // Out of its scope, the user's bounds are back.
    EXPECT_EQ(h.s->MSYMIN, 10.0);
    EXPECT_EQ(h.s->MSYMAX, 5000.0);
    EXPECT_EQ(h.s->FMSYMIN, 0.01);
    EXPECT_EQ(h.s->FMSYMAX, 1.0);
  }
}

TEST(MinmaxAdjust, ConsoleNoteAtVerbosityTwo) {
  DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kSSE));
  h.s->VERBOSE = 2;
  h.s->MINMAXFACTOR = 8.0;
  const NarrowedBounds narrowed(h.ctx, 300.0, 0.2);
  EXPECT_EQ(h.console.output(),
            "\nNOTE: MSY and Fmsy bounds adjusted with bounds factor = 8.000\n");
  EXPECT_EQ(lines_of(h.report.str())[1], "Bounds factor for generalized fit:            8.000");
}

TEST(MinmaxAdjust, FactorBetweenZeroAndThreeOrNegativeStops) {
  // 2.99999999 itself is rejected because the factor must lie above it, and 1e-15 exceeds 2^-51 in
  // magnitude, so it is not taken as zero.
  for (double factor : {2.5, 2.99999999, -1.0, 1e-15}) {
    SCOPED_TRACE(factor);
    DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kSSE));
    h.s->MINMAXFACTOR = factor;
    try {
      const NarrowedBounds narrowed(h.ctx, 300.0, 0.2);
      FAIL() << "no stop";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.status(), 1);
    }
    EXPECT_EQ(h.console.output(),
              " FATAL: Incorrect factor for setting min and max parameters in generalized fit.\n"
              "        Factor must be zero or at least 3.0.  Value in input file =" +
                  fortran_format("(f7.2)", factor) + "\n");
    EXPECT_EQ(h.report.str(), "");
  }
}

// ---------------------------------------------------------------------------
// GENFIT, the settings of its fits

// Each fit gets its settings as a value; the fit state keeps the run's, as
// read, during every fit and after the driver, also when a fit stops the
// run (a fatal stop inside it). So do the MSY and Fmsy bounds, narrowed
// for the second fit only.
TEST(Genfit, FitsTakeTheirSettingsAndTheRunKeepsItsOwn) {
  // Each case fixes the model and which fit, if any, throws a fatal stop.
  struct Case {
    ModelType model;
    size_t stopping_fit;  // the fit (1-based) that stops the run; 0 none
  };
  const Case cases[] = {
      {ModelType::kGenfit, 0},  // start fit, generalized fit
      {ModelType::kGenfit, 1},  // the start fit stops
      {ModelType::kGenfit, 2},  // the generalized fit stops
      {ModelType::kFox, 0},     // start fit, Fox fit
      {ModelType::kFox, 2},     // the Fox fit stops
  };
  for (const Case& c : cases) {
    DriverHarness h(driver_state(c.model, ObjFnType::kSSE));
    h.s->ISEARCH = 3;
    h.s->NSEARCH = 2000;
    h.s->MINMAXFACTOR = 8.0;
    const FitChoice read = run_choice(*h.s);
    // The rule runs after the call is recorded, so a stopping_fit of n throws from the nth fit,
    // and a value of 0 never matches.
    h.engine.rule = [&h, &c](const FitCall&) {
      if (h.engine.fits.size() == c.stopping_fit) throw ProgramStop(1);
      return FitAnswer{};
    };
    h.start_from_guesses();
    if (c.stopping_fit == 0) {
      GENFIT(h.ctx, read, h.fit);
    } else {
      EXPECT_THROW(GENFIT(h.ctx, read, h.fit), ProgramStop);
    }
    const size_t fits = c.stopping_fit == 0 ? 2 : c.stopping_fit;
    ASSERT_EQ(h.engine.fits.size(), fits);
    const FitCall& start = h.engine.fits[0];
    EXPECT_EQ(start.modeltype, ModelType::kLogistic);
    EXPECT_EQ(start.modelshape, ModelShape::kLogistic);
    EXPECT_EQ(start.modcontype, ModConType::kLogYld);
    // The start fit drops the exponent for GENFIT, so it has one parameter fewer than the run; a
    // Fox run's count is passed unchanged.
    EXPECT_EQ(start.nparm, read.NPARM - (c.model == ModelType::kGenfit ? 1 : 0));
    EXPECT_EQ(start.isearch, 1);
    EXPECT_EQ(start.nsearch, 2000);
    if (fits == 2) {
      const FitCall& second = h.engine.fits[1];
      EXPECT_EQ(second.modeltype, c.model);
      EXPECT_EQ(second.modcontype, read.MODCONTYPE);
      EXPECT_EQ(second.nparm, read.NPARM);
      EXPECT_EQ(second.isearch, 3);
      // The second fit searches NSEARCH/4 times: 2000 gives 500.
      EXPECT_EQ(second.nsearch, 500);
      EXPECT_EQ(second.msymax, 8.0 * 100.0);  // around the start fit's MSY
    }
    // Every fit saw the run's settings, and the narrowed bounds are gone afterwards, whether the
    // driver returned or was stopped.
    for (const FitCall& f : h.engine.fits) EXPECT_EQ(f.state, read);
    EXPECT_EQ(run_choice(*h.s), read);
    EXPECT_EQ(start.msymax, 5000.0);
    EXPECT_EQ(h.s->MSYMIN, 10.0);
    EXPECT_EQ(h.s->MSYMAX, 5000.0);
    EXPECT_EQ(h.s->FMSYMIN, 0.01);
    EXPECT_EQ(h.s->FMSYMAX, 1.0);
  }
}

// ---------------------------------------------------------------------------
// GENFIT, fit to the data as read

TEST(Genfit, SseComparisonSectionColumnByColumn) {
  DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kSSE));
  h.s->MINMAXFACTOR = 0.0;
  h.engine.script = {{0, 10.0, 0.8, 100.0, 0.25, 0.001},   // logistic
                     {0, 8.0, 0.75, 110.0, 0.3, 0.0012}};  // generalized
  h.engine.rule = nullptr;
  h.start_from_guesses();
  GENFIT(h.ctx, run_choice(*h.s), h.fit);
  // The second fit starts at the exponent 2.0 (the logistic shape, as
  // POSMIN <= 50 <= POSMAX).
  ASSERT_EQ(h.engine.fits.size(), 2u);
  EXPECT_EQ(h.engine.fits[1].exponent, 2.0);
  EXPECT_EQ(h.engine.fits[1].modelshape, ModelShape::kGeneralized);
  EXPECT_EQ(h.engine.fits[1].modcontype, ModConType::kGenYld);
  EXPECT_EQ(h.engine.fits[1].nparm, 5);
  EXPECT_EQ(h.engine.fits[1].fval, 10.0);
  EXPECT_EQ(h.engine.fits[1].b1k, 0.8);
  EXPECT_EQ(h.engine.fits[1].nsearch, 2500);
  EXPECT_EQ(h.s->NSEARCH, 10000);

  // With the default 24 observations df2 is 20, so FSTAT = (10 − 8)/(8/20) = 5.
  const int df2 = 24 - 1 - 3;
  const double fstat = (10.0 - 8.0) / (8.0 / df2);
  const double p = f_tail_by_quadrature(df2, fstat);
  EXPECT_NEAR(h.g->FPROB, p, 1e-7);
  EXPECT_EQ(h.g->IDF1, 1);
  EXPECT_EQ(h.g->IDF2, 20);
  EXPECT_DOUBLE_EQ(h.g->FSTAT, 5.0);

  const auto r = lines_of(h.report.str());
  // Thirteen lines: two blanks, the title, a rule of 120 dashes, the heading, a blank, the L and G
  // rows, a blank, the test line, the caution line, a blank and the bounds note.
  ASSERT_EQ(r.size(), 13u);
  EXPECT_EQ(r[0], "");
  EXPECT_EQ(r[1], "");
  EXPECT_EQ(r[2], "COMPARISON OF LOGISTIC AND GENERALIZED MODELS");
  EXPECT_EQ(r[3], std::string(120, '-'));
  EXPECT_EQ(r[4], columns({{2, "Model"},
                           {10, "Code"},
                           {17, "Exponent"},
                           {30, "Bmsy/K"},
                           {45, "B1/K"},
                           {59, "MSY"},
                           {71, "Fmsy"},
                           {86, "q1"},
                           {92, "Objective fn."}}));
  EXPECT_EQ(r[5], "");
  // Each row puts the code in a 3-character field at column 10, the estimates in 13-character
  // fields and the objective in a 16-character field.
  EXPECT_EQ(r[6], columns({{3, "L"},
                           {10, "  0"},
                           {18, "   2.00"},
                           {29, "  0.500"},
                           {36, "    8.000E-01"},
                           {49, "    1.000E+02"},
                           {62, "    2.500E-01"},
                           {75, "    1.000E-03"},
                           {88, "     1.00000E+01"}}));
  EXPECT_EQ(r[7], columns({{3, "G"},
                           {10, "  0"},
                           {18, "   2.00"},
                           {29, "  0.500"},
                           {36, "    7.500E-01"},
                           {49, "    1.100E+02"},
                           {62, "    3.000E-01"},
                           {75, "    1.200E-03"},
                           {88, "     8.00000E+00"}}));
  EXPECT_EQ(r[8], "");
  EXPECT_EQ(r[9],
            "Test of Ho, exponent = 2.00:  F-statistic is 5.000 with 1 and 20 degrees of freedom."
            "  Under Ho, P =" +
                fortran_format("(f7.4)", p) + ".");
  EXPECT_EQ(r[10], std::string("F- and related tests me be unreliable to select model shape. ") +
                       std::string(kShapeTestReference));
  EXPECT_EQ(r[11], "");
  EXPECT_EQ(r[12],
            "NOTE: Generalized model was fit w/ adjusted bounds on MSY (1.00E+01, 5.00E+03) and "
            "Fmsy (0.010, 1.000)");

  // Both summary records, the logistic one without an AICc for "SSE".
  ASSERT_EQ(h.engine.stores.size(), 2u);
  EXPECT_EQ(h.engine.stores[0].shape, ModelShape::kLogistic);
  // For "SSE" the logistic record has fprob −1 and aic 0; the generalized record carries FPROB and
  // the AICc with k = 5 and n = 24.
  EXPECT_EQ(h.engine.stores[0].fprob, -1.0);
  EXPECT_EQ(h.engine.stores[0].aic, 0.0);
  EXPECT_EQ(h.engine.stores[0].objfn, 10.0);
  EXPECT_EQ(h.engine.stores[0].exponent, 2.0);
  EXPECT_EQ(h.engine.stores[1].shape, ModelShape::kGeneralized);
  EXPECT_EQ(h.engine.stores[1].fprob, h.g->FPROB);
  EXPECT_DOUBLE_EQ(h.engine.stores[1].aic, aicc_formula(8.0, 5, 24));
  EXPECT_EQ(h.engine.stores[1].msy, 110.0);
  EXPECT_EQ(h.engine.stores[1].err, 0);

  EXPECT_EQ(h.fval, 8.0);
  EXPECT_EQ(h.ierr, 0);
  EXPECT_EQ(h.msy, 110.0);
  // Rows 0 and 1 of FITTAB.
  EXPECT_EQ(h.g->FITTAB(0, 1), 10.0);
  EXPECT_EQ(h.g->FITTAB(0, 6), 2.0);
  EXPECT_EQ(h.g->FITTAB(1, 1), 8.0);
  EXPECT_EQ(h.g->FITTAB(1, 3), 110.0);
  EXPECT_EQ(h.g->FITTAB(1, 5), 0.0012);
  EXPECT_EQ(h.g->FITTAB(1, 6), 2.0);
  EXPECT_EQ(h.g->KLOG, 4);

  EXPECT_EQ(h.console.output(),
            "Fitting logistic model to improve starting guesses....\n"
            "\nFitting generalized model....\n");
}

// The test line of a "SSE" fit of shape "G", by the two objectives.
struct TestLineCase {
  double fL, fG;
  int nobs;
  std::string expected_tail;  // the line after "Test of Ho, exponent = 2.00:  "
  bool caution;
  double fprob;  // recorded; negative: compare with the quadrature
};

TEST(Genfit, FTestLine) {
  const TestLineCase cases[] = {
      // No improvement: no test.
      {8.0, 8.0, 24, "Fit of generalized model not better than logistic.  Fail to reject Ho.",
       false, 1.0},
      {8.0, 9.0, 24, "Fit of generalized model not better than logistic.  Fail to reject Ho.",
       false, 1.0},
      // A large F: P below the printable limit.
      {10.0, 1.0, 24,
       "F-statistic is 180.000 with 1 and 20 degrees of freedom.  Under Ho, P < 0.0001.", true,
       -1.0},
      // Too few observations for the test: fprob reports an error.
      {10.0, 8.0, 4, "F-statistic is .000 with 1 and 0 degrees of freedom.  Under Ho, P = 2.0000.",
       true, 2.0},
  };
  for (const TestLineCase& c : cases) {
    SCOPED_TRACE(c.expected_tail);
    auto state = driver_state(ModelType::kGenfit, ObjFnType::kSSE);
    state->NOBS(0, 0) = c.nobs;
    DriverHarness h(std::move(state));
    h.engine.script = {{0, c.fL}, {0, c.fG}};
    h.start_from_guesses();
    GENFIT(h.ctx, run_choice(*h.s), h.fit);
    const auto r = lines_of(h.report.str());
    const auto test_line = std::find_if(
        r.begin(), r.end(), [](const std::string& l) { return l.rfind("Test of Ho", 0) == 0; });
    ASSERT_NE(test_line, r.end());
    EXPECT_EQ(*test_line, "Test of Ho, exponent = 2.00:  " + c.expected_tail);
    const bool has_caution = (test_line + 1)->rfind("F- and related tests", 0) == 0;
    EXPECT_EQ(has_caution, c.caution);
    if (c.fprob >= 0) {
      EXPECT_EQ(h.g->FPROB, c.fprob);
    } else {
      EXPECT_NEAR(h.g->FPROB, f_tail_by_quadrature(20, 180.0), 1e-9);
      EXPECT_LT(h.g->FPROB, 0.0001);
    }
    // The generalized record always carries the FPROB left in the driver state, whichever branch
    // set it.
    EXPECT_EQ(h.engine.stores.back().fprob, h.g->FPROB);
    const bool error_note =
        h.console.output().find(" NOTE: Error in F-PROB ROUTINE, called from GENFIT.\n") !=
        std::string::npos;
    EXPECT_EQ(error_note, c.fprob == 2.0);
  }
}

TEST(Genfit, MleRowsCarryAiccAndNoTestLine) {
  DriverHarness h(driver_state(ModelType::kGenfit, ObjFnType::kMLE));
  h.s->MINMAXFACTOR = 0.0;
  h.engine.script = {{0, -10.0}, {0, -12.5}};
  h.start_from_guesses();
  GENFIT(h.ctx, run_choice(*h.s), h.fit);
  // aicL = 40/19 − 20 + 8 ≈ −9.89 and aicG = 60/18 − 25 + 10 ≈ −11.67.
  const double aicL = aicc_formula(-10.0, 4, 24);  // the exponent is not counted
  const double aicG = aicc_formula(-12.5, 5, 24);
  const auto r = lines_of(h.report.str());
  ASSERT_EQ(r.size(), 11u);
  // "MLE" adds an AIC_c column after the objective; its rows are followed by two blank lines with
  // no test or caution line, and FPROB stays 1.
  EXPECT_EQ(r[4].substr(91), "Objective fn.          AIC_c");
  EXPECT_EQ(r[6].substr(87), fortran_format("(3x,es13.5,3x,es13.5)", -10.0, aicL));
  EXPECT_EQ(r[7].substr(87), fortran_format("(3x,es13.5,3x,es13.5)", -12.5, aicG));
  EXPECT_EQ(r[8], "");
  EXPECT_EQ(r[9], "");
  EXPECT_EQ(r[10].rfind("NOTE: Generalized model was fit", 0), 0u);
  EXPECT_EQ(h.g->FPROB, 1.0);
  ASSERT_EQ(h.engine.stores.size(), 2u);
  EXPECT_DOUBLE_EQ(h.engine.stores[0].aic, aicL);
  EXPECT_DOUBLE_EQ(h.engine.stores[1].aic, aicG);
  EXPECT_EQ(h.engine.stores[1].fprob, 1.0);
}

TEST(Genfit, FoxWithSseNarrowsByEightAndNamesTheFoxModel) {
  // This Fox run narrows by 8 without setting MINMAXFACTOR: msy 100 gives 12.5..800 and fmsy 0.25
  // gives 0.03125..1, the upper value 2 being capped at the user's 1.
  DriverHarness h(driver_state(ModelType::kFox, ObjFnType::kSSE));
  h.engine.script = {{0, 10.0, 0.8, 100.0, 0.25, 0.001}, {0, 9.0, 0.7, 90.0, 0.2, 0.001}};
  h.start_from_guesses();
  GENFIT(h.ctx, run_choice(*h.s), h.fit);
  ASSERT_EQ(h.engine.fits.size(), 2u);
  const auto& second = h.engine.fits[1];
  EXPECT_EQ(second.exponent, 1.001);  // the Fox exponent
  EXPECT_EQ(second.modcontype, ModConType::kFoxYld);
  EXPECT_DOUBLE_EQ(second.msymin, 12.5);
  EXPECT_DOUBLE_EQ(second.msymax, 800.0);
  EXPECT_DOUBLE_EQ(second.fmsymin, 0.25 / 8.0);
  EXPECT_DOUBLE_EQ(second.fmsymax, 1.0);
  EXPECT_EQ(h.g->KLOG, 4);
  // The exponent's guess and bounds, which no Fox fit reads, stay as read.
  EXPECT_EQ(h.s->PWRGUES, 0.0);
  EXPECT_EQ(h.s->PWRMIN, 0.0);
  EXPECT_EQ(h.s->PWRMAX, 0.0);
  // The bounds are the user's again.
  EXPECT_EQ(h.s->MSYMIN, 10.0);
  EXPECT_EQ(h.s->MSYMAX, 5000.0);

  const auto r = lines_of(h.report.str());
  ASSERT_EQ(r.size(), 13u);
  EXPECT_EQ(r[0], "             Number of steps for numerical integration:           48");
  EXPECT_EQ(r[1], "Bounds factor for generalized fit:            8.000");
  EXPECT_EQ(r[4], "COMPARISON OF LOGISTIC AND FOX MODELS");
  // The Fox row shows exponent 1.00 and Bmsy/K 0.368.
  EXPECT_EQ(r[9].substr(0, 35), columns({{3, "F"}, {10, "  0"}, {18, "   1.00"}, {29, "  0.368"}}));
  EXPECT_EQ(r[10], "");
  EXPECT_EQ(r[11], "");
  EXPECT_EQ(r[12],
            "NOTE: Fox model was fit w/ adjusted bounds on MSY (1.25E+01, 8.00E+02) and Fmsy "
            "(0.031, 1.000)");
  EXPECT_EQ(h.console.output().find("Fitting Fox model....") != std::string::npos, true);
  // The Fox record, and the logistic record computed at the logistic exponent.
  ASSERT_EQ(h.engine.stores.size(), 2u);
  EXPECT_EQ(h.engine.stores[0].exponent, 2.0);
  EXPECT_EQ(h.engine.stores[1].shape, ModelShape::kFox);
  // The F test runs for "SSE" whatever the shape; only its line is left out.
  EXPECT_NEAR(h.engine.stores[1].fprob, f_tail_by_quadrature(20, 1.0 / (9.0 / 20)), 1e-7);
  EXPECT_EQ(h.report.str().find("Test of Ho"), std::string::npos);
}

// Where the second fit starts.
struct StartCase {
  int posmin, posmax, posgues;
  int logistic_code;
  double exponent;  // at the second fit
  bool from_guesses;
};

TEST(Genfit, StartingPointOfTheGeneralizedFit) {
  // The second fit starts at exponent 2 when POSMIN ≤ 50 ≤ POSMAX and otherwise at
  // pos2exp(POSGUES/100); it starts from the logistic estimates only after code 0 or 50.
  const StartCase cases[] = {
      {25, 75, 45, 0, 2.0, false},
      {50, 80, 60, 0, 2.0, false},             // 50 is in the range
      {60, 80, 70, 0, pos2exp(0.70), false},   // range above 50: the guess
      {20, 40, 30, 50, pos2exp(0.30), false},  // code 50 counts as converged
      {25, 75, 45, 1, pos2exp(0.45), true},    // no convergence: the user's guesses
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.posmin);
    auto state = driver_state(ModelType::kGenfit, ObjFnType::kSSE);
    state->POSMIN = c.posmin;
    state->POSMAX = c.posmax;
    state->POSGUES = c.posgues;
    state->MINMAXFACTOR = 8.0;
    DriverHarness h(std::move(state));
    // The logistic estimates 0.5, 150, 0.3, 0.004 differ from the guesses 0.9, 300, 0.2, 0.002, so
    // the second fit's inputs show which start was taken.
    h.engine.script = {{c.logistic_code, 10.0, 0.5, 150.0, 0.3, 0.004}, {0, 9.0}};
    h.start_from_guesses();
    GENFIT(h.ctx, run_choice(*h.s), h.fit);
    ASSERT_EQ(h.engine.fits.size(), 2u);
    const auto& second = h.engine.fits[1];
    EXPECT_EQ(second.exponent, c.exponent);
    EXPECT_EQ(second.fval, 10.0);
    if (c.from_guesses) {
      EXPECT_EQ(second.b1k, 0.9);
      EXPECT_EQ(second.msy, 300.0);
      EXPECT_EQ(second.fmsy, 0.2);
      EXPECT_EQ(second.q1, 0.002);
      // Not narrowed: the user's bounds, and no "Number of steps" lines.
      EXPECT_EQ(second.msymax, 5000.0);
      EXPECT_EQ(h.report.str().find("Number of steps"), std::string::npos);
    } else {
      EXPECT_EQ(second.b1k, 0.5);
      EXPECT_EQ(second.msy, 150.0);
      EXPECT_EQ(second.q1, 0.004);
      // 8 × 150 = 1200 and 150/8 = 18.75 bound MSY, and 0.3/8 = 0.0375 is the lower Fmsy bound.
      EXPECT_EQ(second.msymax, 1200.0);
      EXPECT_EQ(second.fmsymin, 0.3 / 8.0);
      // The note shows the narrowed bounds.
      EXPECT_NE(h.report.str().find("bounds on MSY (1.88E+01, 1.20E+03) and Fmsy (0.037, 1.000)"),
                std::string::npos);
    }
    EXPECT_EQ(h.s->MSYMAX, 5000.0);
  }
}

TEST(Genfit, BootstrapFitsRecordsOnlyTrialOneAndLaterTrialsRefitFromRowOne) {
  auto state = driver_state(ModelType::kGenfit, ObjFnType::kSSE);
  // A bootstrap run, so trial 1 also ends its report with the note about restored bounds.
  state->RUNTYPE = RunType::kBot;
  DriverHarness h(std::move(state));
  h.engine.script = {{0, 10.0, 0.8, 100.0, 0.25, 0.001}, {0, 9.0, 0.7, 120.0, 0.3, 0.002}};
  // The generalized fit ends at exponent 3.
  h.engine.rule = nullptr;
  h.start_from_guesses();
  GENFIT(h.ctx, run_choice(*h.s), h.fit);
  // The fit to the data as read fills both summary records, as in a "FIT"
  // run, for the bootstrap's summary line.
  ASSERT_EQ(h.engine.stores.size(), 2u);
  EXPECT_EQ(h.engine.stores[0].shape, ModelShape::kLogistic);
  EXPECT_EQ(h.engine.stores[0].objfn, 10.0);
  EXPECT_EQ(h.engine.stores[1].shape, ModelShape::kGeneralized);
  EXPECT_EQ(h.engine.stores[1].objfn, 9.0);
  EXPECT_EQ(h.engine.stores[1].fprob, h.g->FPROB);
  const auto r = lines_of(h.report.str());
  EXPECT_EQ(r.back(), "      User bounds were restored for bootstrap trials.");
  // Set by hand so that trial 2 can be seen to take its exponent from row 1 of FITTAB.
  h.g->FITTAB(1, 6) = 3.0;  // as if the fit had ended there

  // Trial 2: from row 1 with a quarter of the trial's NSEARCH; nothing
  // written.
  h.s->trial_counter = 2;
  FitChoice refit = run_choice(*h.s);
  refit.NSEARCH = 2000;
  const std::string report_before = h.report.str();
  const std::string console_before = h.console.output();
  // Code 20 in a later trial brings no refit and no warning: one fit is made and its code is
  // returned in fit.
  h.engine.script = {{20, 7.0, 0.6, 130.0, 0.31, 0.003}};
  FitOutcome fit;
  // Of these values only the objective 55 reaches the refit, as the value its first search has to
  // improve on; the estimates come from FITTAB row 1.
  fit.est.b1k = 0.1, fit.est.msy = 1.0, fit.est.fmsy = 0.1, fit.objfn = 55.0;
  GENFIT(h.ctx, refit, fit);
  ASSERT_EQ(h.engine.fits.size(), 3u);
  const auto& trial = h.engine.fits[2];
  EXPECT_EQ(trial.b1k, 0.7);
  EXPECT_EQ(trial.msy, 120.0);
  EXPECT_EQ(trial.fmsy, 0.3);
  EXPECT_EQ(trial.q1, 0.002);
  EXPECT_EQ(trial.exponent, 3.0);
  EXPECT_EQ(trial.nsearch, 500);
  EXPECT_EQ(trial.fval, 55.0);
  EXPECT_EQ(trial.msymax, 5000.0);  // the user's bounds
  EXPECT_EQ(h.s->NSEARCH, 10000);   // the run's, as read
  EXPECT_EQ(fit.result_code, 20);
  EXPECT_EQ(fit.objfn, 7.0);
  EXPECT_EQ(fit.est.msy, 130.0);
  EXPECT_EQ(h.report.str(), report_before);
  EXPECT_EQ(h.console.output(), console_before);
  EXPECT_EQ(h.engine.stores.size(), 2u);  // later trials fill none
}

// A Fox trial fits at the Fox exponent, whatever row 1 of FITTAB holds.
TEST(Genfit, FoxTrialFitsAtTheFoxExponent) {
  auto state = driver_state(ModelType::kFox, ObjFnType::kSSE);
  state->RUNTYPE = RunType::kBot;
  // A later trial is run straight away, with no trial 1 before it: there is no start fit, and the
  // 7 in FITTAB's exponent column is ignored.
  state->trial_counter = 5;
  DriverHarness h(std::move(state));
  h.g->FITTAB(1, 6) = 7.0;
  h.start_from_guesses();
  GENFIT(h.ctx, run_choice(*h.s), h.fit);
  ASSERT_EQ(h.engine.fits.size(), 1u);
  EXPECT_EQ(h.engine.fits[0].exponent, 1.001);
}

}  // namespace
}  // namespace dorek
