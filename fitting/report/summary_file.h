// The summary file: a table with one line per run (date, input, settings,
// the logistic and the generalized or Fox fit's main results), appended at
// the end of every run when the verbosity value switches it on.
#ifndef DOREK_FITTING_REPORT_SUMMARY_FILE_H_
#define DOREK_FITTING_REPORT_SUMMARY_FILE_H_

#include <ostream>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/output_file.h"
#include "base/platform.h"
#include "fitting/control/fit_state.h"

namespace dorek {

// The header line of a new summary file: one blank-separated name per
// field of the run lines, at fixed columns (the last name ends in column
// 300).
void write_sum_header(std::ostream& out);

// The header line with its line end, as write_sum_header writes it.
std::string sum_header();

// The header's names up to "err.2": those before its first fixed column,
// with which every summary file's header begins.
inline constexpr std::string_view kSumHeaderStart =
    "day month year time inpfile runtype modeltype objfntype err.2";

// Whether line, a CR that ends it (a CRLF line end) aside, is the header
// line of a summary file: it begins with kSumHeaderStart and a blank (or
// ends there). So a header whose later names stand at other columns, as an
// earlier program wrote them, is one too.
bool is_sum_header(std::string_view line);

// Stops before any work, as an OutputFile does, when the summary file
// (files.SUMFILE) holds text whose first line is not the header of a
// summary file (is_sum_header): another file, such as another run's output
// (its .bio file, its .bio file still under its temporary name), whose
// lines the run's line would join and be lost with. The console lines
//   FATAL: Cannot write output file "NAME": It is no summary file: its
//   first line is not the header "day month year ... err.2 ...".
//   NOTE:  The run writes nothing; give a summary file that dorek7 wrote,
//   an empty file or a new name.
// (each one line). A file not there yet, an empty one (the run writes the
// header first) and one that cannot be opened to read pass.
void check_sum_file(const RunFileNames& files, Console& console);

// The summary file's name: files.SUMFILE without trailing blanks.
std::string sum_file_name(const RunFileNames& files);

// The line of one run, without its line end. aborted non-zero: model type
// "ABORTED " and "NA" for every result. Otherwise the logistic record and
// the generalized record (the constant record of -1 values and code 100
// for model shape "L"), the F-test probability and NSTEP (-1 and -1 for
// "L"). `now` is the local date and time printed.
std::string sum_record_line(const FitState& s, const RunFileNames& files, int aborted,
                            const LocalDateTime& now);

// Does nothing unless DO_SUMFILE is set. Otherwise appends the run's line
// to files.SUMFILE, after the header when the file is new (empty), in one
// write under a lock on the file (append_to_shared_file): runs that end at
// once never tear a line or write the header twice. A file that cannot be
// written is a fatal stop naming it.
void write_sum_record(const FitState& s, const RunFileNames& files, int aborted,
                      const LocalDateTime& now, Console& console,
                      FileCalls& calls = system_file_calls());

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_SUMMARY_FILE_H_
