// The parts that the .rdat of a "FIT" run and the .rdatb of a "BOT" run
// share: texts of the "info" list, the "int", "bool" and "real" vectors of
// "inputs" and the "cpu.time" vector of "diagnostics". Each writer calls
// them in its own order; the flags select the members that only one of
// the two files has.
#ifndef DOREK_RDATA_RFILE_INPUTS_H_
#define DOREK_RDATA_RFILE_INPUTS_H_

#include <string>

#include "base/platform.h"
#include "fitting/control/fit_state.h"
#include "shared_output/kelvo.h"

namespace dorek {

// The run as the R-file writers read it: its fit state, file names and
// bootstrap replacement counters.
struct RFileRun {
  const FitState& fit;
  const RunFileNames& files;
  const BootCounters& botcounters;
};

// Series number i as two digits ("01" .. "12"), as the member names show it.
std::string series_number(int i);

// The program version with the layout F4.2 ("7.05").
std::string version_text(float version);

// The input file's path with every "\" shown as "/".
std::string input_file_text(const RunFileNames& files);

// Estimate flag of the exponent as the files show it ("est.phi"): the flag
// of a "GENFIT" run; 0 for the logistic and Fox models, and 0 in a
// "GENGRID" run, whose exponent is set by the grid, not estimated.
int exponent_estimate_flag(const FitState& fit);

// "int": nyr, nboot, nq, MC.mode, MC.n, nconv, [verb,] seed.
void write_int_settings(KelvoState& st, const FitState& fit, bool with_verb);

// "bool": est.B1K, est.MSY, est.Fmsy, est.qNN for each series, est.phi
// [, annual.cv: 1 under "MLE" and "MAP"].
void write_estimate_flags(KelvoState& st, const FitState& fit, bool with_annual_cv);

// "real": eps.fit, eps.restart, eps.effort, F.max (NA under "EFT"), MSY and
// Fmsy guesses and bounds [, B1.K guess and bounds].
void write_real_settings(KelvoState& st, const FitState& fit, bool with_b1k);

// "cpu.time": hr, min, sec, as reals.
void write_cpu_time(KelvoState& st, const ElapsedTime& elapsed);

}  // namespace dorek

#endif  // DOREK_RDATA_RFILE_INPUTS_H_
