// dorek7's command line: help options, the input file and its check, the
// run's output file names, the optional summary-file name, and the input
// file's version line before the rest is read.
#ifndef DOREK_FITTING_CONTROL_COMMAND_LINE_H_
#define DOREK_FITTING_CONTROL_COMMAND_LINE_H_

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "shared_output/bio_layout.h"

namespace dorek {

// args are the command-line arguments after the program name: [input
// [summary file]]. Answers "/help", "-help" and "--help" with the help text
// (ProgramStop(0)); otherwise resolves and checks the input (".d7inp" in any
// case; "dorek.d7inp" when no name is given), fills every name of files,
// reads the whole input into fit and returns. Every failure is a fatal stop.
void get_input_file(const std::vector<std::string>& args, FitState& fit, RunFileNames& files,
                    Console& console);

// The names built from the resolved input name: INFILE, FILEBASE, the
// report and companion files and the default summary file beside the
// input, "dorek.sum".
void make_output_names(const std::string& infile, RunFileNames& files);

// Line 1, "DOREK-V7" in any case and an optional "DEBUG", "DEBUG1" or
// "DEBUG2", then lines 2 onward (readinp_seven). files.INFILE and FILEBASE
// must be set.
void read_input_file(std::istream& in, FitState& fit, RunFileNames& files, Console& console);

void write_help_text(Console& console);

// Where a bootstrap writes its .bio file until the run is complete: the
// name followed by kPartialBioSuffix (shared_output/bio_layout.h).
std::string partial_bio_name(const std::string& bio_name);

// The run's report, FITFILE in a "FIT" run and BOTFILE in a "BOT" run, and
// the lock file that the run holds on it while it runs, named after the
// file that the report's name leads to (its links followed): runs whose
// reports are one file take one lock.
std::string report_file_name(const FitState& fit, const RunFileNames& files);
std::string lock_file_name(const FitState& fit, const RunFileNames& files);

// The outputs that the run writes and puts in place, by its settings, the
// report first: the .det and .bio files of a bootstrap, the .gen table of
// a grid, the .prn table and the R file. The run holds the lock of each
// (output_lock_name, the report's is lock_file_name).
std::vector<std::string> written_file_names(const FitState& fit, const RunFileNames& files);

// Every file the run will write, by its settings: the report and its lock
// file, the .gen table of a grid, the .det and .bio files of a bootstrap
// (and the .bio's working name), the .prn table, the R file and the
// summary file as the verbosity switches them on, and the lock files of
// the outputs besides the report.
std::vector<std::string> output_file_names(const FitState& fit, const RunFileNames& files);

// The files of its own that the run reads or adds to and never removes,
// whatever they are named and through any link: the input file and, as
// the verbosity switches it on, the summary file (for the clean-ups of
// remove_leftover_temporaries and commit_together).
std::vector<std::string> spared_file_names(const FitState& fit, const RunFileNames& files);

// Refuses, before any work, an output name that a directory, device or
// pipe already holds, and a lock name that is a link to nothing: no run
// writes into one, and none is removed. A summary file that is, or leads
// to, the input, another output or the lock file (check_not_own_file), or
// that cannot be appended to (check_can_append), is a fatal stop too.
void check_output_files(const FitState& fit, const RunFileNames& files, Console& console);

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_COMMAND_LINE_H_
