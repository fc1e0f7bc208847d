/*
 * Opens the fitting run's report file, named after the run type, asking before an existing file is
 * overwritten, and writes its title line; close_report closes it. The other writers here write
 * nothing. open_report comes first because it sets OUTFILE, NBOOT and NSEARCH for later steps.
 */
#include "apps/report_services.h"

#include "numerics/fortran_format.h"
#include "numerics/path.h"
#include "numerics/platform.h"
#include "numerics/text.h"

namespace dorek {

void open_report(FittingRun& run, float /*version*/, Console& console) {
  FitState& fit = run.fit;
  RunFileNames& files = run.files;
  if (fit.RUNTYPE == RunType::kFit) files.OUTFILE = files.FITFILE;
  if (fit.RUNTYPE == RunType::kBot) files.OUTFILE = files.BOTFILE;

  if (fit.VERBOSE > 0 && fit.PROMPTFLAG && file_exists(files.OUTFILE)) {
    PathParts parts;
    split_path(files.OUTFILE, parts);
    // Only the file's name part appears in the question, cut to 78 characters with trailing blanks
    // removed.
    std::string name(trim_right(parts.name.substr(0, 78)));
    console.write(
        fortran_format(R"F(("WARNING: Overwrite",1x,'"',a,'"',"? [default=yes] ---> "))F", name));
    std::string reply;
    // End of input is no; an empty line is yes.
    char answer = 'N';
    if (console.read_line(reply)) answer = reply.empty() ? ' ' : reply[0];
    // Lower-case letters become upper case by ASCII offset, so a reply of "yes" counts as 'Y'.
    if (answer >= 'a' && answer <= 'z') answer = static_cast<char>(answer - 32);
    console.write_line(fortran_format("(/)"));
    // An empty line means yes. Any other first letter, such as "n" or "x", stops the run with
    // status 1 before the file is touched.
    if (answer == ' ') answer = 'Y';
    if (answer != 'Y') throw ProgramStop(1);
  }

  run.report.open(files.OUTFILE, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!run.report)
    fatal_stop(console,
               fortran_format("('FATAL: Cannot open output file \"',a,'\".')", files.OUTFILE));
  run.report << fortran_format("(a,t114,\"Page 1\")", fit.TITLE) << '\n';

  // A plain fit does no bootstrap, so NBOOT is cleared whatever the control file gave.
  if (fit.RUNTYPE == RunType::kFit) fit.NBOOT = 0;
  if (fit.ISEARCH < 1) fit.NSEARCH = 0;
}

void close_report(FittingRun& run) {
  if (run.report.is_open()) run.report.close();
}

// The result sections, plots, .prn table and summary line come with the
// report writers; until those are linked here a run writes none of them.

void WRT_OUT(FittingRun&, int, int, double, double, double, const SeriesArray<double>&, double, int,
             double&) {}

void write_boot_results(FittingRun&, const BootTable&, double, double) {}

void write_sum_record(FittingRun&, int) {}

void write_prn_file(FittingRun&, double) {}

void plot_cpue_fit(FittingRun&) {}

void plot_ratio_series(FittingRun&, int, double) {}

}  // namespace dorek
