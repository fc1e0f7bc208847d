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
#include "base/output_checks.h"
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

// The files of its own that the run reads or adds to and never removes,
// whatever they are named and through any link: the input file and, as
// the verbosity switches it on, the summary file (for check_spared_files
// before any work).
std::vector<OwnFile> spared_files(const FitState& fit, const RunFileNames& files);

// Their names (for the clean-ups of remove_leftover_temporaries and
// commit_together).
std::vector<std::string> spared_file_names(const FitState& fit, const RunFileNames& files);

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_COMMAND_LINE_H_
