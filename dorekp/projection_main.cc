#include "dorekp/projection_main.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/commit_together.h"
#include "base/leftover_temporaries.h"
#include "base/output_checks.h"
#include "base/output_file.h"
#include "base/output_lock.h"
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

// The files of its own that the run reads and never removes, whatever
// they are named and through any link: the control file and the .bio file.
std::vector<OwnFile> spared_files(const ProjectionState& s) {
  return {{s.CTLFILE, "control file"}, {s.BIOFILE, ".bio file"}};
}
std::vector<std::string> spared_file_names(const ProjectionState& s) {
  return own_file_names(spared_files(s));
}

// The report with its plots, then the .prb and .rdat files when asked,
// each under a temporary name; then all are put in place together, the
// report last, so that a run that stops on the way leaves the earlier
// run's files as they were. A failed B/Bmsy plot stops the run after the
// report (as far as it goes) has been put in place alone.
void write_outputs(ProjectionRun& run, Console& console,
                   const std::function<LocalDateTime()>& clock) {
  const ProjectionState& s = run.settings;
  run.prj_file.open(s.PRJFILE, console);
  write_prj_report(run, clock(), run.prj_file, console);
  if (!write_prj_plots(run, run.prj_file, console)) {
    run.prj_file.commit();
    throw ProgramStop(1);
  }
  if (s.DO_PRB) write_prb_file(run, run.prb_file, console);
  if (s.DO_RDAT) write_rdat_file(run, run.rdat_file, console, clock);
  std::vector<OutputFile*> outputs;
  for (const ProjectionOutput& output : kProjectionOutputs)
    if (is_asked(s, output)) outputs.push_back(&(run.*output.file));
  commit_together(outputs, spared_file_names(s));
}

// A control file named after a fit's input (run.ctl beside run.d7inp)
// names the projection's R file as dorek7 named the fit's (run.rdat): the
// run stops before any work rather than replace it. An R file that a
// projection wrote is replaced as the report is; any other file there, as
// it always was.
void refuse_a_fits_r_file(const ProjectionState& s, Console& console) {
  if (!s.DO_RDAT || r_file_writer(s.RDATFILE) != RFileWriter::kFitting) return;
  const std::string stem = std::filesystem::path(s.RDATFILE).stem().string();
  console.write_line("FATAL: Output file (" + short_name(s.RDATFILE) +
                     ") is the R file of a dorek7 fit, not a projection's R file: this run would "
                     "replace it.");
  console.write_line("NOTE:  Full path: " + s.RDATFILE);
  fatal_stop(console, "NOTE:  dorekp names its files after the control file (" + s.CTLSHORT + ": " +
                          short_name(s.PRJFILE) + ", " + short_name(s.PRBFILE) + ", " +
                          short_name(s.RDATFILE) +
                          "), as dorek7 names its own after its input file (" + stem +
                          ".d7inp: " + stem + ".fit, " + stem +
                          ".rdat). The run writes nothing; give the control file a name of its "
                          "own (such as " +
                          stem + "-proj.ctl), or move the fit's R file away.");
}

// Makes sure that neither input is one of the outputs or their lock files,
// which the run replaces or removes; takes the locks named after the files
// that the outputs' names lead to, so that a second run on the same
// outputs (through links too, whichever output leads to the same file)
// stops at once instead of mixing its files with this one's; makes sure
// before any work that every earlier output can be replaced; and removes
// what runs killed while writing any of the outputs left behind.
void lock_outputs(ProjectionRun& run, Console& console) {
  const ProjectionState& s = run.settings;
  check_spared_files(spared_files(s), projection_output_names(s), console);
  const std::vector<std::string> written = projection_written_names(s);
  const OutputLocks::Refusal refusal = run.locks.acquire(written);
  switch (refusal.outcome) {
    case OutputLock::Outcome::kHeld:
      break;
    case OutputLock::Outcome::kBusy: {
      // Named as the output is, unless the output's links lead elsewhere.
      const std::string& output = refusal.output;
      const std::string shown =
          refusal.lock == output + ".lock" ? short_name(output) + ".lock" : refusal.lock;
      console.write_line("FATAL: Another run is writing " + short_name(output) +
                         (output == s.PRJFILE ? " and its companion files" : "") +
                         " (it holds the lock file " + shown + ").");
      fatal_stop(console,
                 "NOTE:  This run stops and writes nothing; run it again when the other has ended.");
    }
    case OutputLock::Outcome::kFailed:
      lock_file_failure(console, refusal.lock, refusal.error_number);
  }
  check_can_replace(written, console);
  std::vector<std::string> names;
  for (const ProjectionOutput& output : kProjectionOutputs) names.push_back(s.*output.name);
  remove_leftover_temporaries(names, spared_file_names(s));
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
  refuse_a_fits_r_file(run.settings, console);
  lock_outputs(run, console);
  seed_random_generator(run);
  read_bio_file(run, console);
  warn_of_f_years_above_the_cap(run, console);
  warn_of_frel_years_after_no_fishing(run, console);
  // Nothing is written to a file before the tables are final.
  project_trials(run, console);
  build_statistics_tables(run, console);
  smooth_statistics_tables(run, console);
  report_catch_years_at_the_cap(run, console);
  check_finite_results(run, console);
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
