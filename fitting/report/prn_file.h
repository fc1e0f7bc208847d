// The yearly table file (.prn) of a fit run: observed and estimated CPUE
// of every series, F/Fmsy and B/Bmsy, one row a year, "NA" for a missing
// value, for reading into other software.
#ifndef DOREK_FITTING_REPORT_PRN_FILE_H_
#define DOREK_FITTING_REPORT_PRN_FILE_H_

#include <ostream>

#include "base/console.h"
#include "base/output_file.h"
#include "fitting/control/fit_state.h"

namespace dorek {

// Writes the table: a header " year cpue01.obs ... cpue01.est ... f.fmsy
// b.bmsy", rows for the data years and a last row for the year after,
// which holds only B/Bmsy. Every column is 12 characters wide, the year 5.
void write_prn_table(std::ostream& out, const FitState& s, double fmsy);

// Does nothing unless DO_SFILE is set in a "FIT" run; otherwise writes the
// table to `out` opened on files.PRNFILE and finishes it (complete and
// closed; it replaces an existing file when the run puts its outputs in
// place). A file that cannot be written is a fatal stop naming it.
void write_prn_file(const FitState& s, const RunFileNames& files, double fmsy, OutputFile& out,
                    Console& console);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_PRN_FILE_H_
