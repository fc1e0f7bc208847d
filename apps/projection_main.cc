#include "apps/projection_main.h"

#include <cstdint>
#include <memory>

#include "numerics/fortran_format.h"
#include "numerics/random.h"
#include "projection/bio_file.h"
#include "projection/control_file.h"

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

}  // namespace

void run_projection(const std::vector<std::string>& args, ProjectionRun& run, Console& console) {
  write_banner(console);
  read_control_file(args, run.settings, console);
  seed_random_generator(run);
  read_bio_file(run, console);
  // Nothing is written to a file before this point. Still to come, in this
  // order: the projection of every trial ("Working..."), the yield table
  // (when a year has type "FMSY" or "FREL") and the four trajectory
  // tables, their smoothing, the report with its plots, the .prb and
  // .rdat files, the end message and the graphing program.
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
