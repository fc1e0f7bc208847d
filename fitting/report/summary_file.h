// The summary file: a table with one line per run (date, input, settings,
// the logistic and the generalized or Fox fit's main results), appended at
// the end of every run when the verbosity value switches it on.
#ifndef DOREK_FITTING_REPORT_SUMMARY_FILE_H_
#define DOREK_FITTING_REPORT_SUMMARY_FILE_H_

#include <ostream>
#include <string>

#include "fitting/control/fit_state.h"
#include "numerics/platform.h"

namespace dorek {

// The header line of a new summary file: one blank-separated name per
// field of the run lines, each fit column's name ending where its values
// end.
void write_sum_header(std::ostream& out);

// The line of one run, without its line end. aborted non-zero: model type
// "ABORTED " and "NA" for every result. Otherwise the logistic record and
// the generalized record (the constant record of -1 values and code 100
// for model shape "L"), the F-test probability and NSTEP (-1 and -1 for
// "L"). `now` is the local date and time printed.
std::string sum_record_line(const FitState& s, const RunFileNames& files, int aborted,
                            const LocalDateTime& now);

// Does nothing unless DO_SUMFILE is set. Otherwise appends the run's line
// to files.SUMFILE, after the header when the file is new. Returns false
// when the file could not be opened for appending (nothing written).
bool write_sum_record(const FitState& s, const RunFileNames& files, int aborted,
                      const LocalDateTime& now);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_SUMMARY_FILE_H_
