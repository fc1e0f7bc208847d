// Library dorek7_program (folder dorek7/): dorek7's run, shared by the
// console build dorek7 and the windowed build dorek7g, with their mains and
// the whole-run tests. It uses fitting/, rdata/ and, for dorek7g,
// windowed_console/.
//
// The state of one run of dorek7, owned by fitting_main for the whole run
// and handed by reference to every phase: the fit state, the file names,
// the bootstrap counters, the random generator, the model's own stores,
// the lock on the run's outputs and the outputs themselves, and the main
// program's own values (the fit's outcome, the run's result code, elapsed
// time, bootstrap table).
#ifndef DOREK_DOREK7_FITTING_RUN_H_
#define DOREK_DOREK7_FITTING_RUN_H_

#include <cstdint>

#include "base/output_file.h"
#include "base/output_lock.h"
#include "base/platform.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/boot_files.h"
#include "fitting/model/gen_driver_state.h"
#include "fitting/model/simplex_state.h"
#include "fitting/model/trials_ahead.h"
#include "numerics/random.h"

namespace dorek {

struct FittingRun {
  // calls: how the outputs reach the disk (a test's stand-in that fails).
  explicit FittingRun(FileCalls& calls = system_file_calls())
      : file_calls(calls), report(calls), trial_files(calls), gen_file(calls), rfile(calls),
        prn_file(calls) {}
  FittingRun(const FittingRun&) = delete;
  FittingRun& operator=(const FittingRun&) = delete;

  FitState fit;
  RunFileNames files;
  BootCounters botcounters;
  RandomState random;    // every random draw of the run, seeded from USRSEED
  SimplexState simplex;  // the restart-driven fit's simplex store and ranges
  GenDriverState gen;    // the generalized-model drivers' fits, grid and saved bounds
  // Threads besides the program's own that the fits use for the
  // evaluations they can make side by side (-1: as many as the machine
  // has to spare, at most 3). The results do not depend on it.
  int fit_helpers = -1;
  // The checking mode of the fits' work ahead (work_ahead.h): every point
  // taken from it evaluated again on its own; about twice as slow. The
  // main program sets it from the environment (check_ahead_requested).
  bool check_ahead = false;
  // Threads that fit a bootstrap's trials ahead
  // (TrialsAheadSettings::workers; -1: as the environment or the machine
  // allows). The results do not depend on it.
  int trial_workers = -1;
  // The checking mode of the trials ahead (TrialsAheadSettings::check),
  // which the bootstrap also takes from the environment
  // (DOREK_CHECK_TRIALS=1).
  bool check_trials = false;
  // What the bootstrap's trials ahead cost (TrialsAheadCounts), for the
  // tests: workers 0 when its trials went one after another.
  TrialsAheadCounts trials_ahead;

  FileCalls& file_calls;
  // Held from the reading of the input to the end of the run: no other run
  // writes these outputs meanwhile.
  OutputLocks locks;
  // The outputs, each written under a temporary name until the run puts
  // them all in place at its end (close_report): the report (.fit or .bot),
  // open from open_report to that point; the .det and .bio files of a
  // bootstrap; the .gen table of a grid; the R file; the .prn table. Every
  // use of them reads their table, kFittingOutputs (run_outputs.h).
  OutputFile report;
  BootFiles trial_files;
  OutputFile gen_file;
  OutputFile rfile;
  OutputFile prn_file;
  bool summary_written = false;  // the summary line was tried: never twice

  int negcorr = 0;      // non-zero when index series correlate negatively
  int result_code = 0;  // of the fit in a "FIT" run; a "BOT" run leaves it 0

  // The starting guesses on entry to the fit; the fit's outcome after it
  // (of the last trial in a "BOT" run).
  FitOutcome outcome;
  double yfmsy = 0;  // next-year yield at Fmsy, from the report writer

  ElapsedTime elapsed;
  BootTable bootres;
};

}  // namespace dorek

#endif  // DOREK_DOREK7_FITTING_RUN_H_
