// dorek7's main program: one run from start to end in fixed phases (clock,
// banner, command line and input, seeding, objective preparation, starting
// guesses, report, fit or bootstrap, end messages, summary line).
#ifndef DOREK_DOREK7_FITTING_MAIN_H_
#define DOREK_DOREK7_FITTING_MAIN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/console.h"
#include "dorek7/fitting_run.h"

namespace dorek {

// Runs dorek7 with the command-line arguments after the program name and
// returns the exit status: 0 after a normal end, the help text or the
// development stop of the second debug mode; 1 after a fatal stop, a
// refused overwrite or a fit that ended on a value that is not a finite
// number (result code 2, after its report and summary line are written).
int fitting_main(const std::vector<std::string>& args, Console& console);

// Whether the environment asks for the checking mode of the fits' work
// ahead (FittingRun::check_ahead): DOREK_CHECK_AHEAD=1, which the tests
// of the helper threads set.
bool check_ahead_requested();

// The phases of one run on run; ends with a ProgramStop on every stop
// before the normal end.
void run_fitting(const std::vector<std::string>& args, FittingRun& run, Console& console);

// One reading of the system clock: count, counts per second and the count
// after which it wraps to 0.
struct ClockReading {
  int64_t count = 0;
  int64_t rate = 1000;
  int64_t max = 2147483647;
};
ClockReading read_system_clock();

// Elapsed time from the start count to now: whole hours and minutes, and
// the seconds below one minute with their fraction, computed in single
// precision. A count below the start count has wrapped: max is added.
void elapsed_time(int64_t start_count, const ClockReading& now, ElapsedTime& elapsed);

// What report_elapsed_time does (its modes 1 and 2).
enum class ElapsedTimeStep {
  kStart = 1,   // take the start count
  kReport = 2,  // measure the elapsed time and write it
};

// kStart takes the start count; kReport measures the elapsed time and
// writes "Elapsed time: H hours, M minutes, S.SSS seconds." to the report
// (when open), then to the console.
void report_elapsed_time(FittingRun& run, ElapsedTimeStep step, Console& console);

// The end messages: the negative-correlation warning, then by result code
// the Bmsy/K-range warning (40, 41), the at-a-constraint warning (1 to 39,
// 50, 51) or, above level 0, the normal-end note. A fit that found no
// admissible vector (code 1 with a penalty as its objective) adds a line
// that says so.
void write_end_messages(const FittingRun& run, Console& console);

}  // namespace dorek

#endif  // DOREK_DOREK7_FITTING_MAIN_H_
