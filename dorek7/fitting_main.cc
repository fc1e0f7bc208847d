#include "dorek7/fitting_main.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/leftover_temporaries.h"
#include "base/output_checks.h"
#include "base/output_file.h"
#include "base/output_lock.h"
#include "base/platform.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "dorek7/report_services.h"
#include "dorek7/run_outputs.h"
#include "fitting/control/command_line.h"
#include "fitting/model/bootstrap.h"
#include "fitting/model/derived.h"
#include "fitting/model/fit.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/fit_context.h"
#include "fitting/model/gen_engine.h"
#include "fitting/model/genfit.h"
#include "fitting/model/gengrid.h"
#include "fitting/model/guess.h"
#include "fitting/model/objective.h"
#include "fitting/model/priors.h"
#include "fitting/model/trial_fit.h"
#include "fitting/model/trials_ahead.h"
#include "fitting/model/work_ahead.h"
#include "numerics/fortran_format.h"
#include "numerics/random.h"
#include "rdata/boot_rfile.h"
#include "rdata/fit_rfile.h"

namespace dorek {

namespace {

// Threads besides the program's own for a fit's evaluations side by
// side: its simplex runs ahead (a few at once) and the lanes of the
// generalized model's searches. More gained little when measured.
constexpr int kFitHelpers = 3;

int fit_helpers(const FittingRun& run) {
  return run.fit_helpers >= 0 ? run.fit_helpers : helper_threads(kFitHelpers);
}

// Seeds the uniform generator with USRSEED (positive after the input
// checks) and the generator's current second, third and fourth words.
void seed_random_generator(FittingRun& run) {
  RandomState& g = run.random;
  ran_seed(g, static_cast<std::uint32_t>(run.fit.USRSEED), g.z2, g.z3, g.z4);
}

// GENGRID, GENFIT ("GENFIT", "FOX"): from the starting guesses in
// run.outcome, the logistic start fit, the generalized or Fox fit (or the
// grid) and their report sections; run.outcome is that of the generalized
// or Fox fit.
void fit_generalized(FittingRun& run, Console& console) {
  WorkerPool workers(fit_helpers(run));
  ModelFitEngine engine(run.fit, run.random, console, run.simplex);
  engine.set_workers(&workers);
  engine.set_check_ahead(run.check_ahead);
  GenDriverContext ctx{run.fit,    run.gen,           engine,       console,
                       run.report, run.files.GENFILE, &run.gen_file};
  auto driver = run.fit.MODELTYPE == ModelType::kGengrid ? GENGRID : GENFIT;
  driver(ctx, run_choice(run.fit), run.outcome);
}

// "LOGISTIC": one restart-driven fit from the starting guesses, summarised
// in LOG_SUMMARY without F-test probability or information criterion.
void fit_logistic(FittingRun& run, Console& console) {
  FitState& fit = run.fit;
  const FitChoice choice = run_choice(fit);
  Objective objective(fit, choice, console, "Fatal: bad MODCONTYPE in subroutine INIT_Y");
  BatchObjective batch(fit, console, objective);
  batch.set_check_ahead(run.check_ahead);
  WorkerPool workers(fit_helpers(run));
  BatchObjective* ahead = batch_if_it_pays(batch);
  FitContext ctx{fit,   choice,  run.random, console, run.simplex, ObjectiveRef(batch),
                 ahead, &workers};
  FIT(ctx, run.outcome);
  store_results(fit, ModelShape::kLogistic, run.outcome, -1.0, -1.0);
}

// The estimated index series, contrast and nearness of the fit.
void estimate_index_series(FittingRun& run, Console& console) {
  GETCPUEHAT(run.fit, console, run.outcome.est.q);
  comp_contrast(run.fit, console);
}

// The run as the R-file writers read it.
RFileRun rfile_run(const FittingRun& run) { return {run.fit, run.files, run.botcounters}; }

void write_banner(Console& console) {
  console.write_line(
      fortran_format("(1x,28(\"-\"),2x,\"DOREK Version\",F5.2,2x,28(\"-\")/)", kDorekVersion));
}

void fit_branch(FittingRun& run, Console& console) {
  normalize_series_weights(run.fit, console);
  switch (run.fit.MODELTYPE) {
    case ModelType::kLogistic:
      fit_logistic(run, console);
      break;
    case ModelType::kGengrid:
    case ModelType::kGenfit:
    case ModelType::kFox:
      fit_generalized(run, console);
      break;
    case ModelType::kNone:
      fatal_stop(console, "Bad MODELTYPE in DOREK near line 100");
  }
  run.result_code = run.outcome.result_code;
  estimate_index_series(run, console);
  WRT_OUT(run, run.outcome, run.negcorr, run.yfmsy, console);
  plot_cpue_fit(run);
  plot_ratio_series(run, 1, run.outcome.est.fmsy);
  report_elapsed_time(run, ElapsedTimeStep::kReport, console);
  wrt_rfile(rfile_run(run), run.rfile, console, kDorekVersion, run.outcome, run.yfmsy, run.elapsed);
  write_prn_file(run, run.outcome.est.fmsy, console);
}

// Whether the environment asks for the checking mode of the trials ahead
// (TrialsAheadSettings::check): DOREK_CHECK_TRIALS=1.
bool check_trials_requested() {
  const char* check = std::getenv("DOREK_CHECK_TRIALS");
  return check != nullptr && std::strcmp(check, "1") == 0;
}

// Threads that fit a bootstrap's trials ahead, the main thread among
// them, which takes them in order: one for each processor the program may
// use, at most this many. Of the trials ahead, as many run at once as the
// processors that other programs leave, at the lowest priority
// (TrialsAheadSettings::follow_load). One gives the trials one after
// another.
constexpr int kMostTrialWorkers = 8;

// How the trials run ahead: run.trial_workers threads when set; else
// DOREK_TRIAL_WORKERS (a count from 1 to kMaxTrialWorkers; 1 forces the
// trials one after another, as the tests compare them) when the
// environment gives one, whatever the load; else one for each processor,
// following the load.
TrialsAheadSettings trials_ahead_settings(FittingRun& run) {
  TrialsAheadSettings settings;
  settings.check = run.check_trials || check_trials_requested();
  settings.counts = &run.trials_ahead;
  if (run.trial_workers >= 1) {
    settings.workers = run.trial_workers;
    return settings;
  }
  if (const char* v = std::getenv("DOREK_TRIAL_WORKERS")) {
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (end != v && *end == '\0' && n >= 1 && n <= kMaxTrialWorkers) {
      settings.workers = static_cast<int>(n);
      return settings;
    }
  }
  settings.workers = std::min(usable_processors(), kMostTrialWorkers);
  settings.follow_load = true;
  return settings;
}

// The bootstrap with this run's fits, derived quantities and report writers.
void bootstrap_branch(FittingRun& run, Console& console) {
  FitState& fit = run.fit;
  WorkerPool workers(fit_helpers(run));
  BootstrapFit fits({fit, run.random, console, run.simplex, run.gen, run.report, run.files.GENFILE},
                    &workers, run.check_ahead);
  BootstrapRoutines routines;
  // FIT for the logistic shape, GENFIT (the logistic start fit and the
  // generalized or Fox fit of trial 1, refits of later trials) otherwise.
  // The fit to the data as read (trial 1) fills the summary records as a
  // "FIT" run's fit does, so that the bootstrap's summary line carries it.
  routines.fit = [&](const FitChoice& choice, FitOutcome& outcome) {
    fits.fit(choice, outcome);
    if (fit.MODELSHAPE == ModelShape::kLogistic && fit.trial_counter == 1)
      store_results(fit, ModelShape::kLogistic, outcome, -1.0, -1.0);
  };
  routines.lane_fit = model_lane_fits(run.simplex, run.gen, run.check_ahead, &workers);
  routines.estimate_index_series = [&](const SeriesArray<double>& q) {
    GETCPUEHAT(fit, console, q);
    comp_contrast(fit, console);
  };
  routines.sum_catch = [](FitState& s) { sum_catch(s); };
  routines.yield_at_f = &yield_at_f;
  routines.write_fit_sections = [&](const FitOutcome& outcome, int negcorr) {
    double yfmsy = 0;  // not used by the bootstrap
    WRT_OUT(run, outcome, negcorr, yfmsy, console);
  };
  routines.write_boot_results = [&](const BootTable& bootres, double ref, double cv) {
    write_boot_results(run, bootres, ref, cv);
  };
  routines.write_aborted_summary = [&] { write_sum_record(run, 1, console); };
  BootstrapRun boot{fit,        run.files,       run.botcounters,           run.random,
                    run.report, run.trial_files, trials_ahead_settings(run)};
  run_bootstrap(boot, console, routines, run.outcome, run.negcorr, run.bootres);
  report_elapsed_time(run, ElapsedTimeStep::kReport, console);
  wrt_rfile_boot(rfile_run(run), run.rfile, console, kDorekVersion, run.elapsed, run.result_code,
                 run.bootres);
}

// Takes the locks named after the run's outputs, so that a second run on
// the same outputs (through links too, whichever output leads to the same
// file) stops at once instead of mixing its files with this one's; makes
// sure before any work that a temporary of another running program is not
// in the way and that every earlier output can be replaced; and removes
// what runs killed while writing them left behind.
void lock_outputs(FittingRun& run, Console& console) {
  const std::vector<std::string> written = written_file_names(run.fit, run.files);
  const OutputLocks::Refusal refusal = run.locks.acquire(written);
  switch (refusal.outcome) {
    case OutputLock::Outcome::kHeld:
      break;
    case OutputLock::Outcome::kBusy:
      fatal_stop(console,
                 fortran_format(R"F(('FATAL: Another run is writing "',a,'"',a,/,7x,)F"
                                R"F('(it holds the lock file "',a,'").',/,7x,)F"
                                R"F('This run stops and writes nothing; run it again when the )F"
                                R"F(other has ended.'))F",
                                refusal.output,
                                refusal.output == written.front() ? " and its companion files" : "",
                                refusal.lock));
    case OutputLock::Outcome::kFailed:
      lock_file_failure(console, refusal.lock, refusal.error_number);
  }
  check_fixed_temporaries(run.fit, run.files, console);
  check_can_replace(written, console);
  remove_leftover_temporaries(output_file_names(run.fit, run.files),
                              spared_file_names(run.fit, run.files));
}

// The phases from the report to the end messages. A stop on the way puts
// none of the run's outputs in place; a bootstrap whose outputs cannot be
// written ends as an aborted bootstrap does, with its summary line. The
// summary line of a completed run goes in place with the outputs
// (close_report): one that cannot be written leaves the earlier outputs.
void run_with_report(FittingRun& run, Console& console) {
  FitState& fit = run.fit;
  try {
    open_report(run, kDorekVersion, console);

    FitEstimates& start = run.outcome.est;
    start.b1k = fit.B1KGUES;
    start.msy = fit.MSYGUES;
    start.fmsy = fit.FMSYGUES;
    for (int i = 1; i <= fit.NQ; ++i) start.q(i) = fit.QGUES(i);
    fit.trial_counter = 1;

    if (fit.RUNTYPE == RunType::kFit)
      fit_branch(run, console);
    else if (fit.RUNTYPE == RunType::kBot)
      bootstrap_branch(run, console);
    close_report(run, console);
  } catch (const OutputFailure&) {
    discard_outputs(run);
    if (fit.RUNTYPE == RunType::kBot) write_sum_record(run, 1, console);
    throw;
  } catch (...) {
    discard_outputs(run);
    throw;
  }
  write_end_messages(run, console);
}

// After a fit, the series that it explains worse than their means
// (R-squared below 0 in the report): a fit that ends normally may still
// have stopped away from the optimum, deep in a curved valley that its
// restarts and searches did not leave.
void write_worse_than_mean_note(const FitState& fit, Console& console) {
  const std::vector<int> worse = series_worse_than_mean(fit);
  if (worse.empty()) return;
  console.write_line(std::string("\nNOTE: The fit explains ") +
                     (worse.size() == 1 ? "a data series worse than its mean"
                                        : "data series worse than their means") +
                     " (R-squared below 0 in the report):");
  for (int i : worse) {
    // As the report shows it, or in powers of ten where that has no room.
    std::string r2(trim(fortran_format("(f11.3)", fit.RSQUARE(i))));
    if (r2.starts_with('*')) r2 = trim(fortran_format("(es10.3)", fit.RSQUARE(i)));
    console.write_line(
        fortran_format("(6x,'Data series',1x,i0,1x,'(\"',a,'\"): R-squared',1x,a,'.')", i,
                       trim_right(fit.QTITLE(i)), r2));
  }
  console.write_line(std::string("      The fit may have ended away from the optimum: other "
                                 "starting guesses") +
                     (fit.OBJFNTYPE == ObjFnType::kMAP ? ", search mode 2 or an MLE fit to compare"
                                                       : " or search mode 2") +
                     " show whether a better fit is there.");
}

}  // namespace

ClockReading read_system_clock() {
  ClockReading r;
  r.count = milliseconds_clock() % (r.max + 1);
  return r;
}

void elapsed_time(int64_t start_count, const ClockReading& now, ElapsedTime& elapsed) {
  int64_t count = now.count;
  if (count < start_count) count += now.max;
  const int64_t d = count - start_count;
  const int64_t s = d / now.rate;
  elapsed.hours = static_cast<int>(s / 3600);
  elapsed.minutes = static_cast<int>((s - 3600 * elapsed.hours) / 60);
  const int64_t r = s - 3600 * elapsed.hours - 60 * elapsed.minutes;
  const float seconds =
      (static_cast<float>(d) / static_cast<float>(now.rate) - static_cast<float>(s)) +
      static_cast<float>(r);
  elapsed.seconds = seconds;
}

void report_elapsed_time(FittingRun& run, ElapsedTimeStep step, Console& console) {
  if (step == ElapsedTimeStep::kStart) {
    run.elapsed.start_count = read_system_clock().count;
  } else {
    elapsed_time(run.elapsed.start_count, read_system_clock(), run.elapsed);
    std::string line = fortran_format(
        "(/\"Elapsed time:\",1x,i0,1x,\"hours,\",1x,i0,1x,\"minutes,\",1x,f6.3,1x,\"seconds.\")",
        run.elapsed.hours, run.elapsed.minutes, run.elapsed.seconds);
    if (run.report.is_open()) run.report << line << '\n';
    console.write_line(line);
  }
}

void write_end_messages(const FittingRun& run, Console& console) {
  const std::string& out = run.files.OUTFILE;
  if (run.negcorr != 0)
    console.write_line(fortran_format(
        "(/\"WARNING: Negative correlation(s) detected among data series.\"/t10,\"See output "
        "file\",1x,a,1x,\" for more information.\")",
        out));
  if (run.fit.RUNTYPE == RunType::kFit) write_worse_than_mean_note(run.fit, console);
  const int rc = run.result_code;
  if (rc == kNotFiniteCode) {
    console.write_line(fortran_format(
        "(/\"WARNING: The fit ended with an objective or estimate that is not a finite number.\","
        "/,9x,\"Its results are not valid--see output file\",1x,a,\".\")",
        out));
  } else if (rc == 40 || rc == 41) {
    console.write_line(fortran_format(
        "(/\"WARNING: Minimum SSE found at lowest or highest Bmsy/K in user range.\",/,9x,\"This "
        "is not a true minimum. Examine output file\",1x,a,1x,\"carefully.\")",
        out));
  } else if ((rc >= 1 && rc <= 39) || rc == 50 || rc == 51) {
    console.write_line(fortran_format(
        "(/\"WARNING: At least one parameter estimate is at or near a constraint.\",/,9x,"
        "\"Solution may be trivial--examine output file\",1x,a,1x,\"carefully.\")",
        out));
    // A "converged" fit whose objective is still a penalty found no
    // admissible vector at all (FIT gives it code 1): say why.
    if (rc == 1 && run.outcome.objfn >= kPenaltyFloor) {
      console.write_line(fortran_format(
          "(9x,\"Every parameter vector tried drew a penalty (objective\",es11.3,\"):\",/,9x,"
          "\"the fit did not converge. Check the fixed parameters, guesses and bounds.\")",
          run.outcome.objfn));
    }
  } else if (run.fit.VERBOSE > 0) {
    console.write_line(
        fortran_format("(/,\"NOTE: DOREK v.7 ended normally.\"/\"Output file: \",A)", out));
  }
}

void run_fitting(const std::vector<std::string>& args, FittingRun& run, Console& console) {
  FitState& fit = run.fit;
  report_elapsed_time(run, ElapsedTimeStep::kStart, console);
  write_banner(console);
  get_input_file(args, fit, run.files, console);
  check_output_files(fit, run.files, console);
  lock_outputs(run, console);
  seed_random_generator(run);
  PREPARE_OBJFN(fit, console);
  sum_catch(fit);
  check_index_corr(fit, console, run.negcorr);
  check_fit_data(fit, console);
  GUESS(fit, run.random, console, run.files.INFILE);
  if (fit.OBJFNTYPE == ObjFnType::kMAP) adjust_all_bounds(fit, console);
  run_with_report(run, console);
  // The report, R file and summary line record the failure; the exit
  // status says so too.
  if (run.result_code == kNotFiniteCode) throw ProgramStop(1);
}

bool check_ahead_requested() {
  const char* check = std::getenv("DOREK_CHECK_AHEAD");
  return check != nullptr && std::strcmp(check, "1") == 0;
}

int fitting_main(const std::vector<std::string>& args, Console& console) {
  // The run state is large (fixed-size tables): keep it off the stack.
  auto run = std::make_unique<FittingRun>();
  run->check_ahead = check_ahead_requested();
  try {
    run_fitting(args, *run, console);
  } catch (const ProgramStop& stop) {
    return stop.status();
  }
  return 0;
}

}  // namespace dorek
