// dorekp's main program: one run from start to end in fixed phases
// (banner, command line and control file, seeding, .bio file, then the
// projection of every trial, the statistics tables and the outputs). The
// windowed build dorekpg runs the same function on a worker thread with
// its window as the console.
#ifndef DOREK_APPS_PROJECTION_MAIN_H_
#define DOREK_APPS_PROJECTION_MAIN_H_

#include <string>
#include <vector>

#include "numerics/console.h"
#include "projection/projection_state.h"

namespace dorek {

// Runs dorekp with the command-line arguments after the program name and
// returns the exit status: 0 after a normal end; 1 after a fatal stop or a
// refused overwrite.
int projection_main(const std::vector<std::string>& args, Console& console);

// The phases of one run on run (which the caller allocates on the heap);
// ends with a ProgramStop on every stop before the normal end.
void run_projection(const std::vector<std::string>& args, ProjectionRun& run, Console& console);

}  // namespace dorek

#endif  // DOREK_APPS_PROJECTION_MAIN_H_
