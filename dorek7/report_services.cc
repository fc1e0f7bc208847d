/*
 * Hands the fitting run's state to the report writers. Each function here unpacks a FittingRun
 * (its fit state, file names, open report, counters and output files) and forwards it to the
 * writer of the same name. close_report and write_sum_record share run.summary_written, so a run's
 * summary line is appended at most once, by whichever of them gets there first.
 */
#include "dorek7/report_services.h"

#include <vector>

#include "base/commit_together.h"
#include "base/platform.h"
#include "base/shared_file_append.h"
#include "dorek7/run_outputs.h"
#include "fitting/model/derived.h"
#include "fitting/report/boot_report.h"
#include "fitting/report/fit_report.h"
#include "fitting/report/prn_file.h"
#include "fitting/report/report_header.h"
#include "fitting/report/summary_file.h"
#include "fitting/report/time_plots.h"

namespace dorek {

void open_report(FittingRun& run, float version, Console& console) {
  open_report(run.fit, run.files, version, run.report, console, local_now());
}

void close_report(FittingRun& run, Console& console) {
  const std::vector<OutputFile*> outputs = written_files(run);
  const std::vector<std::string> spared = spared_file_names(run.fit, run.files);
  // With no summary wanted, or its line already appended, the outputs are committed alone.
  if (!run.fit.DO_SUMFILE || run.summary_written) {
    commit_together(outputs, spared);
    return;
  }
  SharedFileAppend summary(sum_file_name(run.files), console, run.file_calls);
  try {
    commit_together(outputs, summary, sum_header(),
                    sum_record_line(run.fit, run.files, 0, local_now()) + "\n", spared);
  } catch (const OutputFailure&) {
    // A bootstrap whose outputs failed still adds its aborted line; a
    // summary file that failed is not tried again.
    run.summary_written = summary.failed();
    throw;
  }
  // This is reached only when every output and the summary line went in together.
  run.summary_written = true;
}

void discard_outputs(FittingRun& run) {
  for (OutputFile* out : all_files(run)) out->discard();
}

void WRT_OUT(FittingRun& run, const FitOutcome& fit, int negcorr, double& yfmsy, Console& console) {
  // yield_at_f is passed as the function the writer uses to compute yields at a given F.
  WRT_OUT(run.report, console, run.fit, &yield_at_f, fit, negcorr, yfmsy);
}

void write_boot_results(FittingRun& run, const BootTable& bootres, double fratio_ref,
                        double fratio_cv) {
  write_boot_results(run.report, run.fit, run.botcounters, bootres, fratio_ref, fratio_cv);
}

void write_sum_record(FittingRun& run, int aborted, Console& console) {
  // The flag is set before writing, so a write that throws is not tried a second time.
  if (run.summary_written) return;
  run.summary_written = true;
  write_sum_record(run.fit, run.files, aborted, local_now(), console, run.file_calls);
}

void write_prn_file(FittingRun& run, double fmsy, Console& console) {
  write_prn_file(run.fit, run.files, fmsy, run.prn_file, console);
}

void plot_cpue_fit(FittingRun& run) { plot_cpue_fit(run.fit, run.report); }

void plot_ratio_series(FittingRun& run, int flag, double fmsy) {
  plot_ratio_series(run.fit, flag, run.report, fmsy);
}

}  // namespace dorek
