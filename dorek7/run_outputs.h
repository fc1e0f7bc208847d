// dorek7's outputs in one table, which every use of them reads: the names
// that the run locks, checks before any work and clears of what killed
// runs left, and the files that it puts in place together at its end (or
// removes when it stops). Adding an output is adding its row.
#ifndef DOREK_DOREK7_RUN_OUTPUTS_H_
#define DOREK_DOREK7_RUN_OUTPUTS_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/output_file.h"
#include "dorek7/fitting_run.h"
#include "fitting/control/fit_state.h"

namespace dorek {

// When an output takes its name at the end of a run, among the others:
// first (the .bio file, so that no .det file, R file or report is in place
// before the .bio file it belongs to), among the others, or last (the
// report, .fit or .bot).
enum class NamedAt { kFirst, kAmongTheOthers, kLast };

// One output of dorek7: its name among the run's file names, whether a run
// of these settings writes it, the file that writes it, the fixed suffix
// of its temporary (empty: the temporary takes a name of its own) and when
// it takes its name (kLast: it is the report).
struct FittingOutput {
  std::string RunFileNames::*name;
  bool (*written)(const FitState& fit);
  OutputFile& (*file)(FittingRun& run);
  std::string_view fixed_suffix;
  NamedAt named_at;
};

// Every output of dorek7, in the order in which the run checks them before
// any work (after the report, which is checked first).
extern const std::array<FittingOutput, 7> kFittingOutputs;

// The outputs that a run of these settings writes, in the order of
// kFittingOutputs.
std::vector<const FittingOutput*> written_outputs(const FitState& fit);

// The names of the outputs that the run writes and puts in place, the
// report first: the .det and .bio files of a bootstrap, the .gen table of
// a grid, the R file and the .prn table. The run holds the lock of each
// (output_lock_name).
std::vector<std::string> written_file_names(const FitState& fit, const RunFileNames& files);

// Every file the run will write, by its settings: the report and its lock
// file, the other outputs (and the fixed name of a temporary, the .bio
// file's working name), the summary file as the verbosity switches it on,
// and the lock files of the outputs besides the report.
std::vector<std::string> output_file_names(const FitState& fit, const RunFileNames& files);

// Refuses, before any work, an output name that a directory, device or
// pipe already holds, and a lock name that is a link to nothing: no run
// writes into one, and none is removed. A summary file that is, or leads
// to, the input, another output or the lock file (check_not_own_file), or
// that cannot be appended to (check_can_append), or that holds text whose
// first line is not a summary file's header (check_sum_file), is a fatal
// stop too; so is an input that is, or leads to, one of the files that the
// run makes (check_spared_files).
void check_output_files(const FitState& fit, const RunFileNames& files, Console& console);

// Stops before any work when a fixed temporary of an output that the run
// writes (the .bio file's) may be a running writer's (check_fixed_temporary).
void check_fixed_temporaries(const FitState& fit, const RunFileNames& files, Console& console);

// The files of the outputs that the run writes, in the order in which they
// take their names (for commit_together).
std::vector<OutputFile*> written_files(FittingRun& run);

// The files of every output of the table, written by this run or not (for
// the removal of what a run that stopped left).
std::vector<OutputFile*> all_files(FittingRun& run);

}  // namespace dorek

#endif  // DOREK_DOREK7_RUN_OUTPUTS_H_
