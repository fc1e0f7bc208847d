// Library rdata (folder rdata/): dorek7's R data files (.rdat, .rdatb),
// written through the shared Kelvo writer. It uses fitting/control/,
// shared_output/, numerics/ and base/.
//
// The R data file of a "FIT" run (.rdat): one R object that dget reads,
// with the run's identification ("info"), its inputs ("inputs", with the
// q settings and, under "MAP", the priors as data frames), the fit
// diagnostics ("diagnostics"), the estimates ("estimates") and the yearly
// series of the fitted model ("t.series", one row a year from YEAR(1) to
// YEAR(NYR+1), the years as row names).
//
// wrt_rfile, which the run of dorek7 calls, opens RDATFILE and writes it
// with write_fit_rdata; the tests call write_fit_rdata on a stream of their
// own with a fixed clock.
#ifndef DOREK_RDATA_FIT_RFILE_H_
#define DOREK_RDATA_FIT_RFILE_H_

#include <string_view>

#include "base/console.h"
#include "base/output_file.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "rdata/rfile_inputs.h"
#include "shared_output/kelvo.h"

namespace dorek {

// The text written as diagnostics$error.text for a result code;
// "Unknown error code" for every code without a text of its own (35
// included).
std::string_view rfile_error_text(int code);

// The .rdat of a "FIT" run, only when DO_RFILE is set, to `out` opened
// on RDATFILE and finished (it replaces an existing file when the run puts
// its outputs in place): the fit state of run and the fit's outcome
// (estimates, objective value, result code), the next-year yield at Fmsy
// yfmsy and the elapsed time. A file that cannot be written stops the run
// with a message naming it.
void wrt_rfile(const RFileRun& run, OutputFile& out, Console& console, float version,
               const FitOutcome& fit, double yfmsy, const ElapsedTime& elapsed);

// Writes the whole .rdat tree, from wrt_r_open (on run.files.RDATFILE) to
// wrt_r_close, into st, as wrt_rfile takes its arguments. Bmsy, K, the
// exponent n, the trajectories and the diagnostics come from run.fit.
void write_fit_rdata(KelvoState& st, const RFileRun& run, float version, const FitOutcome& fit,
                     double yfmsy, const ElapsedTime& elapsed);

}  // namespace dorek

#endif  // DOREK_RDATA_FIT_RFILE_H_
