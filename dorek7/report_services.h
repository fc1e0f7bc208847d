// The report services as the run of dorek7 calls them: each hands the
// run's state and its open report to the report writers. A file that
// cannot be written whole is a fatal stop naming it (OutputFailure).
#ifndef DOREK_DOREK7_REPORT_SERVICES_H_
#define DOREK_DOREK7_REPORT_SERVICES_H_

#include "base/console.h"
#include "dorek7/fitting_run.h"

namespace dorek {

// Sets OUTFILE to FITFILE ("FIT") or BOTFILE ("BOT"). When the level is
// above 0, the overwrite question is on and the report exists, asks
// "WARNING: Overwrite "name"? [default=yes] ---> "; an empty answer is
// yes, end of input is no, and any answer but Y (either case) ends the run
// with status 1 and nothing written. Then opens the report, replacing an
// old one, and writes its first line: the title and "Page 1" in columns
// 114-119, then the rest of the header and the control block.
void open_report(FittingRun& run, float version, Console& console);

// Closes the report and puts every output of the run in place: first each
// is finished (complete, synced and closed), then each takes its name in
// the order of kFittingOutputs (run_outputs.h), the .bio file first and
// the report last, so that no .det, R file or report
// is in place before the .bio file it belongs to, and none at all when one
// of them failed; a stop signal waits until all are in place
// (commit_together). When DO_SUMFILE is set the run's summary line (a
// completed run's) goes with them: it is appended after every output is
// finished and before the first rename, under the summary file's lock,
// which is held until the last rename. So a summary file that cannot be
// written leaves every earlier output as it was, and a rename that fails
// takes the line back.
void close_report(FittingRun& run, Console& console);

// Removes the temporaries of every output of kFittingOutputs not in place
// (a run that stopped). Never fails.
void discard_outputs(FittingRun& run);

// The non-bootstrap sections of the report for the fit; returns the
// next-year yield at Fmsy in yfmsy.
void WRT_OUT(FittingRun& run, const FitOutcome& fit, int negcorr, double& yfmsy, Console& console);

// The bootstrap section of the report.
void write_boot_results(FittingRun& run, const BootTable& bootres, double fratio_ref,
                        double fratio_cv);

// Appends the run's line to SUMFILE when DO_SUMFILE is set; aborted is 0
// for a completed run (which close_report writes). Once a run: not after
// close_report wrote the line or found the summary file failing.
void write_sum_record(FittingRun& run, int aborted, Console& console);

// Writes PRNFILE when DO_SFILE is set.
void write_prn_file(FittingRun& run, double fmsy, Console& console);

// Observed and estimated index plot of every series, into the report.
void plot_cpue_fit(FittingRun& run);

// Time plot of F/Fmsy and B/Bmsy into the report when flag is not 0.
void plot_ratio_series(FittingRun& run, int flag, double fmsy);

}  // namespace dorek

#endif  // DOREK_DOREK7_REPORT_SERVICES_H_
