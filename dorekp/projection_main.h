// Library dorekp_program (folder dorekp/): dorekp's run, shared by dorekp
// and dorekpg, with their mains and the whole-run tests. It uses projection/
// and, for dorekpg, windowed_console/.
//
// dorekp's main program: one run from start to end in fixed phases:
// banner, command line and control file, seeding, .bio file, the
// projection of every trial ("Working..."), the statistics tables and
// their smoothing (a "..." each, and one to end the line), the report
// with its plots, the .prb and .rdat files when asked, the end message
// "DONE. Output file is ..." and, when asked, the graphing program vistel
// on the report. The windowed build dorekpg runs the same function on a
// worker thread with its window as the console.
#ifndef DOREK_DOREKP_PROJECTION_MAIN_H_
#define DOREK_DOREKP_PROJECTION_MAIN_H_

#include <functional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/platform.h"
#include "projection/projection_state.h"

namespace dorek {

// Runs dorekp with the command-line arguments after the program name and
// returns the exit status: 0 after a normal end; 1 after a fatal stop or a
// refused overwrite.
int projection_main(const std::vector<std::string>& args, Console& console);

// The phases of one run on run (which the caller allocates on the heap);
// ends with a ProgramStop on every stop before the normal end. clock gives
// the date and time that the report and the R file show.
void run_projection(const std::vector<std::string>& args, ProjectionRun& run, Console& console,
                    const std::function<LocalDateTime()>& clock = local_now);

}  // namespace dorek

#endif  // DOREK_DOREKP_PROJECTION_MAIN_H_
