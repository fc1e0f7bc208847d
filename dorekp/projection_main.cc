#include "dorekp/projection_main.h"

#include <cstdint>
#include <memory>
#include <sstream>

#include "base/output_file.h"
#include "numerics/fortran_format.h"
#include "numerics/random.h"
#include "projection/bio_file.h"
#include "projection/control_file.h"
#include "projection/prb_file.h"
#include "projection/prj_plots.h"
#include "projection/prj_report.h"
#include "projection/rdat_file.h"
#include "projection/statistics_tables.h"
#include "projection/trial_projection.h"

namespace dorek {

namespace {

void write_banner(Console& console) {
  console.write_line("");
  console.write_line("");
  console.write_line(fortran_format("('*** DOREKP version ',f4.2,' ***')", kDorekpVersion));
  console.write_line("");
}

// Only the first of the generator's four words takes the control file's
// seed; the other three keep their current values.
void seed_random_generator(ProjectionRun& run) {
  RandomState& g = run.random;
  ran_seed(g, static_cast<std::uint32_t>(run.settings.ISEED), g.z2, g.z3, g.z4);
}

// The report with its plots, then the .prb and .rdat files when asked.
// Each file is written whole once its text is complete, so a run that
// stops leaves no file cut short. A failed B/Bmsy plot stops the run
// after the report (as far as it goes) has been written.
void write_outputs(ProjectionRun& run, Console& console,
                   const std::function<LocalDateTime()>& clock) {
  const ProjectionState& s = run.settings;
  std::ostringstream report;
  write_prj_report(run, clock(), report, console);
  const bool plotted = write_prj_plots(run, report, console);
  write_output_file(console, s.PRJFILE, report.str());
  if (!plotted) throw ProgramStop(1);
  if (s.DO_PRB) write_prb_file(run, console);
  if (s.DO_RDAT) write_rdat_file(run, console, clock);
}

// vistel on the report, as one argument without a shell: the vistel
// beside this program, else the one on PATH. Its outcome is not looked
// at, and one that cannot be started is passed over in silence.
void start_graphing_program(const ProjectionState& s) {
  run_program({companion_program("vistel"), s.PRJFILE});
}

}  // namespace

void run_projection(const std::vector<std::string>& args, ProjectionRun& run, Console& console,
                    const std::function<LocalDateTime()>& clock) {
  write_banner(console);
  read_control_file(args, run.settings, console);
  seed_random_generator(run);
  read_bio_file(run, console);
  // Nothing is written to a file before the tables are final.
  project_trials(run, console);
  build_statistics_tables(run, console);
  smooth_statistics_tables(run, console);
  write_outputs(run, console, clock);
  console.write_line("");
  console.write_line("DONE. Output file is " + run.settings.PRJSHORT);
  console.write_line("");
  if (run.settings.DO_GRAPH) start_graphing_program(run.settings);
}

int projection_main(const std::vector<std::string>& args, Console& console) {
  // About 17 MB of trial arrays: on the heap, never on a (worker) thread's stack.
  auto run = std::make_unique<ProjectionRun>();
  try {
    run_projection(args, *run, console);
  } catch (const ProgramStop& stop) {
    return stop.status();
  }
  return 0;
}

}  // namespace dorek
