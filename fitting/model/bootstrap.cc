#include "fitting/model/bootstrap.h"

#include <array>
#include <cassert>
#include <cmath>
#include <memory>
#include <span>

#include "fitting/model/boot_files.h"
#include "fitting/model/trials_ahead.h"
#include "numerics/bootstrap_limits.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

// Replaced draws by cause, in the order of the report's replaced-trial block.
std::string replaced_counts(const BootCounters& c) {
  return "Trials replaced for lack of convergence: " + std::to_string(c.N_NOCONV) +
         ", for MSY at bound or MSY >= K: " + std::to_string(c.N_MSY) +
         ", for q at bound: " + std::to_string(c.N_Q) +
         ", for B1/K at bound: " + std::to_string(c.N_B1K) +
         ", for Fmsy at bound: " + std::to_string(c.N_FMSY) +
         ", for phi at bound: " + std::to_string(c.N_PHI) + ".";
}

// Ends a bootstrap that cannot go on: the message to the console, then to
// the report, which is complete now and takes its name; the summary line
// reads "ABORTED ". A report that cannot be written has its own message
// and still gets the summary line.
[[noreturn]] void abort_bootstrap(BootstrapRun& run, Console& console,
                                  const BootstrapRoutines& routines,
                                  const std::vector<std::string>& lines) {
  for (const std::string& line : lines) console.write_line(line);
  int report_error = 0;
  try {
    for (const std::string& line : lines) run.report << line << '\n';
    run.report.commit();
  } catch (const OutputFailure& failure) {
    report_error = failure.error_number();
  }
  if (routines.write_aborted_summary) routines.write_aborted_summary();
  if (report_error != 0) throw OutputFailure(report_error);
  throw ProgramStop(1);
}

}  // namespace

void normalize_series_weights(FitState& s, Console& console) {
  if (s.NQ <= 0) return;
  double weighted = 0;  // S, the weighted number of observations
  for (int i = 1; i <= s.NQ; ++i) weighted += s.NOBS(i, i) * s.EMPH(i);
  if (!(weighted > 0))
    fatal_stop(console,
               "FATAL: The series weights give no weighted observations; at least one series "
               "needs a positive weight.");
  for (int i = 1; i <= s.NQ; ++i) s.EMPH(i) = s.EMPH(i) * s.NOBS(0, 0) / weighted;
}

double residual_factor(int nparme, int nobs) {
  assert(nparme < nobs);
  return 1.0 / std::sqrt(1.0 - static_cast<double>(nparme) / static_cast<double>(nobs));
}

void boot_statistics(const FitState& s, Console& console, const std::vector<TrialValues>& trials,
                     BootYieldAtF yield_at_f, BootTable& bootres) {
  const int nboot = s.NBOOT;
  assert(static_cast<int>(trials.size()) == nboot);
  std::vector<double> column(static_cast<size_t>(nboot));
  std::array<double, kBootCols> out{};
  auto row = [&](int k, auto value) {
    for (int t = 0; t < nboot; ++t) column[t] = value(trials[t]);
    bc_limits(console, column, out, nboot, s.IPCTL);
    for (int c = 1; c <= kBootCols; ++c) bootres(k, c) = out[c - 1];
  };
  row(1, [](const TrialValues& t) { return t.msy; });
  row(2, [](const TrialValues& t) { return t.bmsy; });
  row(3, [](const TrialValues& t) { return t.fmsy; });
  row(4, [](const TrialValues& t) { return t.brel; });
  row(5, [](const TrialValues& t) { return t.frel; });
  row(6, [](const TrialValues& t) { return t.yrel; });
  row(7, [](const TrialValues& t) { return t.n; });
  row(8, [](const TrialValues& t) { return t.phi; });
  row(9, [](const TrialValues& t) { return t.b1k; });
  row(10, [](const TrialValues& t) { return t.k; });
  row(11, [](const TrialValues& t) { return t.yrel * t.msy; });  // Ye
  if (yield_at_f != nullptr) {
    row(12, [&](const TrialValues& t) {  // Y.(Fmsy)
      return yield_at_f(t.brel * t.bmsy, t.fmsy, t.k, t.msy, s.MODELSHAPE);
    });
  }
  const int nq = s.NQ;
  for (int i = 1; i <= nq; ++i) row(20 + i, [i](const TrialValues& t) { return t.q(i); });
  for (int i = 1; i <= nq; ++i) row(20 + nq + i, [i](const TrialValues& t) { return t.emsy(i); });
  for (int i = 1; i < nq; ++i)
    row(20 + 2 * nq + i, [i](const TrialValues& t) { return t.q(i + 1) / (t.q(1) + 1e-50); });
}

FRatio fratio(const std::vector<TrialValues>& trials) {
  const size_t nboot = trials.size();
  std::vector<double> x(nboot);
  double sum = 0;
  for (size_t t = 0; t < nboot; ++t) {
    x[t] = 1.0 / trials[t].frel;
    sum += x[t];
  }
  const double mean = sum / static_cast<double>(nboot);
  double squares = 0;
  for (double v : x) squares += (v - mean) * (v - mean);
  FRatio f;
  f.ref = x[0];
  f.cv = std::sqrt(squares / static_cast<double>(nboot - 1)) / f.ref;
  return f;
}

std::string initial_fit_failure(int ierr) {
  switch (ierr) {
    case 1:
      return "FATAL: Cannot converge on initial estimates.";
    case kNotFiniteCode:
      return "FATAL: The initial fit ended with an objective or estimate that is not a finite "
             "number.";
    case 10:
    case 11:
      return "ERROR: MSY for initial fit is out of bounds.";
    case 20:
    case 21:
      return "ERROR: q for initial fit is out of bounds.";
    case 30:
    case 31:
      return "ERROR: Fmsy for initial fit is out of bounds.";
    default:
      return "";
  }
}

void run_bootstrap(BootstrapRun& run, Console& console, const BootstrapRoutines& routines,
                   FitOutcome& fit, int negcorr, BootTable& bootres) {
  FitState& s = run.s;
  run.counters = BootCounters{};
  s.trial_counter = 1;
  normalize_series_weights(s, console);
  if (s.VERBOSE > 0) console.write_line("Starting initial fit...");

  fit.restarts = 0;
  fit.evaluations = 0;
  fit.result_code = 0;
  const FitChoice initial = run_choice(s);
  routines.fit(initial, fit);
  if (routines.estimate_index_series) routines.estimate_index_series(fit.est.q);
  if (const std::string failure = initial_fit_failure(fit.result_code); !failure.empty())
    abort_bootstrap(run, console, routines, {failure});
  // 1/sqrt(1 - NPARME/NOBS(0, 0)) needs more observations than parameters.
  const int nobs = s.NOBS(0, 0);
  if (s.NPARME >= nobs)
    abort_bootstrap(run, console, routines,
                    {"FATAL: Cannot form the residual inflation factor of the bootstrap.",
                     "Estimated parameters: " + std::to_string(s.NPARME) +
                         ", observations: " + std::to_string(nobs) +
                         ". The bootstrap needs more observations than estimated parameters."});

  write_boot_trial(s, run.files, run.trial_files, console, fit);
  if (routines.write_fit_sections) routines.write_fit_sections(fit, negcorr);
  std::vector<TrialValues> trials;
  trials.reserve(static_cast<size_t>(s.NBOOT));
  trials.push_back(trial_values(s, fit.est));

  s.RESIDFAC = residual_factor(s.NPARME, nobs);
  auto base = std::make_unique<ResampleBase>();
  build_resample_base(s, *base);
  if (s.VERBOSE > 2)
    console.write_line(fortran_format("(\"Initial fit successful.  NRESID:\",i4,/)",
                                      static_cast<int>(base->residuals.size())));
  sort_residuals(console, *base);

  // The refits search less widely than the initial fit.
  FitChoice refit = initial;
  if (refit.ISEARCH > 0) {
    refit.ISEARCH = initial.ISEARCH - 1;
    refit.NSEARCH = initial.NSEARCH / 5;
  }

  // The draws of the refits, one after another or ahead of this loop on
  // lanes of their own (the trials ahead, trials_ahead.h); this loop takes
  // them in order and is the one commit of each. What couples a draw to the draws before it,
  // and how a draw run ahead starts from exactly what the sequential run
  // hands it:
  //  - the random stream (its four words, the waiting normal deviate and
  //    its flag): a draw run ahead is kept only if its start is bit for
  //    bit where the draw before it ended;
  //  - the outcome handed to the fit (fit): its objective is the value the
  //    first Monte Carlo search of shapes "G" and "F" must beat (restart 3,
  //    search mode above 0), and draws run ahead only where the refits make
  //    no search (draws_can_run_ahead), so that no draw run ahead reads it.
  //    Its estimates are set below from trial 1 (GENFIT takes trial 1's row
  //    of FITTAB), its counts and result code by the fit;
  //  - the fit state's counters: trial_counter, which the fit reads only as
  //    "after the first trial" (GENFIT's refit, the binding's summary of
  //    trial 1) and the records as the trial's number (formatted again when
  //    a draw before was replaced); MAXRESTART, set by every fit;
  //  - the rest of the fit state: the pseudo data overwrite the same
  //    observations in every draw, the catch totals are summed again under
  //    "EFT", and a fit writes the trajectories, residuals, loss terms and
  //    reference points before anything reads them; the inputs and RESIDFAC
  //    stay as trial 1 left them;
  //  - the simplex store: its ranges are fixed by the run's first fit, its
  //    simplex, values and best point written before they are read; whether
  //    restart 1 of the last fit agreed only decides what a fit runs ahead
  //    of itself, never a result;
  //  - the drivers' state: GENFIT's refits read trial 1's row of FITTAB and
  //    write nothing there;
  //  - the batch objective: each fit leaves nothing pending in it;
  //  - the console: a draw run ahead writes to a capture of its own, which
  //    this loop writes out when it takes the draw;
  //  - the replacement counters, the redraws of a trial and the trials'
  //    values: this loop's alone.
  s.trial_counter = 2;
  int redraws = 0;  // replaced draws of the current trial number
  const DrawPlan plan{
      *base, refit, trials.front(), routines.sum_catch, routines.fit, routines.lane_fit};
  TrialsAhead draws(s, run.random, console, plan, run.trials_ahead, fit);
  try {
    while (s.trial_counter <= s.NBOOT) {
      const TrialDraw& draw = draws.next();
      fit = draw.fit;
      const int ierr = fit.result_code;

      if (const Replacement* r = replacement_for(ierr)) {
        if (s.VERBOSE > 0) console.write_line(r->note);
        ++(run.counters.*(r->counter));
        if (++redraws == kMaxRedraws) {
          draws.finish();
          abort_bootstrap(
              run, console, routines,
              {"FATAL: Bootstrap trial " + std::to_string(s.trial_counter) + " was replaced " +
                   std::to_string(kMaxRedraws) + " times in a row without an acceptable fit.",
               replaced_counts(run.counters), "Consider relaxing bounds and re-running."});
        }
        continue;
      }
      if (ierr != 0 && s.VERBOSE > 0)
        console.write_line(fortran_format("(1x,\"NOTE: error code returned is\",i3)", ierr));
      redraws = 0;
      write_boot_trial(s, run.files, run.trial_files, console, draw.records);
      trials.push_back(draw.values);
      s.trial_counter = s.trial_counter + 1;
    }
    draws.finish();
  } catch (...) {
    draws.finish();
    throw;
  }

  boot_statistics(s, console, trials, routines.yield_at_f, bootres);
  const FRatio f = fratio(trials);
  if (routines.write_boot_results) routines.write_boot_results(bootres, f.ref, f.cv);
}

}  // namespace dorek
