// dorekp's command line and control file: the names of the control file
// and of the outputs, the check of the .bio file, the question before an
// existing report is overwritten, and the two control-file formats (the
// current one, first value "DOREKP-V4", and the older one). Every failure
// is a fatal stop (ProgramStop(1)) after its message; a refused overwrite
// stops with status 1 too and leaves the report untouched.
//
// Names: "\" and "/" both separate directories ("\" is turned into "/"
// before a name is used) and every name keeps its case. The outputs lie
// beside the control file and are named after it.
#ifndef DOREK_PROJECTION_CONTROL_FILE_H_
#define DOREK_PROJECTION_CONTROL_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "numerics/free_format.h"
#include "projection/projection_state.h"

namespace dorek {

// args are the command-line arguments after the program name; only the
// first is used. Sets the names, checks that the control file exists and
// is a regular file, reads it in its format (no line longer than
// kMaxInputLineLength), checks the output names and returns with every
// setting filled.
void read_control_file(const std::vector<std::string>& args, ProjectionState& s, Console& console);

// The name without its directory, without trailing blanks, at most 64
// characters: the short name that messages and the report show.
std::string short_name(std::string_view name);

// The outputs that the run writes by its switches, the report first, each
// of which it holds a lock on while it works (output_lock_name, named
// after the file that the output's name leads to, its links followed);
// and every file the run writes (kProjectionOutputs, then the lock
// files). Before any work the run
// refuses each of these names that is not a regular file (a directory,
// pipe, device or socket, or a link to one; a lock name that is a link to
// nothing too), the report's before the overwrite question.
std::vector<std::string> projection_written_names(const ProjectionState& s);
std::vector<std::string> projection_output_names(const ProjectionState& s);

// The names from the command line: PATH, CTLFILE, CTLSHORT, PRJFILE,
// PRJSHORT, PRBFILE and RDATFILE. Without an argument the control file
// is "dorekp.ctl" in the working directory. A name whose own part (after
// its directory) holds ".ctl", in any case, is the control file and the
// base name is what comes before the last ".ctl"; any other name is the
// base name and the control file is base name + ".ctl".
void make_control_names(const std::vector<std::string>& args, ProjectionState& s, Console& console);

// The current format, from the line after the version value up to the
// "%" line.
void read_ctl_v4(LineSource& lines, ProjectionState& s, Console& console);

// The older format, from the first line.
void read_ctl_old(LineSource& lines, ProjectionState& s, Console& console);

}  // namespace dorek

#endif  // DOREK_PROJECTION_CONTROL_FILE_H_
