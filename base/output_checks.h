// The checks before any work that a run's outputs can be written where
// they go: that a summary file can be appended to and is none of the run's
// own files, that none of the files it never removes is one that it
// makes, that each earlier output can be replaced by a rename, and that a
// fixed temporary is not a running writer's. Each stops as an
// OutputFile does (base/output_failure.h), so a run that could not
// put its outputs in place stops before it has done its work.
#ifndef DOREK_BASE_OUTPUT_CHECKS_H_
#define DOREK_BASE_OUTPUT_CHECKS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"

namespace dorek {

// A file that a run reads or writes, and what it is to the run ("output",
// "lock file", "input file"), for check_not_own_file and
// check_spared_files.
struct OwnFile {
  std::string name;
  std::string_view role;
};

// Stops as an OutputFile does when the file name, which the run appends
// to (a summary file), is or leads to one of the run's own files
// (same_file): the console lines
//   FATAL: Cannot write output file "NAME": It is the same file as the
//   run's ROLE "OWN".
//   NOTE:  The run writes nothing; give a summary file that is not one of
//   its own files.
// (each one line). Its line would be lost as the run replaces an output,
// or go into its input; on its lock file it would wait for ever. For a
// check before any work.
void check_not_own_file(const std::string& name, std::span<const OwnFile> own, Console& console);

// Stops as an OutputFile does when a file that the run reads or adds to
// and never removes (spared: its input or control file, its .bio file,
// its summary file) is, or leads to, one of the files made, which the run
// replaces or removes as it works (its outputs, their lock files, the
// fixed name of a temporary, which it takes in place of a killed run's),
// through any link or as a second name: the console lines
//   FATAL: Cannot write output file "MADE": It is the same file as the
//   run's ROLE "SPARED".
//   NOTE:  The run writes nothing and removes nothing: it would replace or
//   remove that file as it works. Give the ROLE a name that is none of the
//   run's outputs, lock files or temporaries.
// (each one line). For a check before any work.
void check_spared_files(std::span<const OwnFile> spared, const std::vector<std::string>& made,
                        Console& console);

// The names of files, in their order.
std::vector<std::string> own_file_names(std::span<const OwnFile> files);

// Stops as an OutputFile does when text could not be appended to the file
// name: something other than a regular file is there, the file cannot be
// opened for writing, or it is missing and its folder takes no new file.
// For a check before any work; that the disk has room is found only when
// the text is written.
void check_can_append(const std::string& name, Console& console);

// Stops as an OutputFile does when one of names leads to a file that a
// rename could not replace: one that the process may not write (REASON
// the system's), and one that another user owns in a folder where only a
// file's owner, the folder's or a privileged process may replace it (a
// sticky folder such as the system's folder for temporary files): "FATAL:
// Cannot write output file "NAME": Operation not permitted: it belongs to
// another user, in a folder where only a file's owner may replace it." A name
// that leads to nothing yet passes. For a check before any work.
void check_can_replace(const std::vector<std::string>& names, Console& console);

// Stops as an OutputFile does when the temporary that an OutputFile opened
// with fixed_suffix would take in place of a leftover (beside the file
// that name leads to) may be a running writer's: one whose lock another
// holds (REASON "Device or resource busy"), and one that cannot be opened
// or locked to see (another user's): "FATAL: Cannot write output file
// "NAME": Its temporary file "TEMPORARY" may be a running program's (it
// cannot be opened: Permission denied)." Removes nothing. For a check
// before any work.
void check_fixed_temporary(const std::string& name, std::string_view fixed_suffix,
                           Console& console);

}  // namespace dorek

#endif  // DOREK_BASE_OUTPUT_CHECKS_H_
