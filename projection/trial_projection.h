// Projection of every bootstrap trial through the projection years.
#ifndef DOREK_PROJECTION_TRIAL_PROJECTION_H_
#define DOREK_PROJECTION_TRIAL_PROJECTION_H_

#include "base/console.h"
#include "projection/projection_state.h"

namespace dorek {

// Writes "Working..." (no line end), then projects trials 1..NTRIAL in
// order from BIO(i, NY) and fills BIO(i, NY+1..NY+NPROJ),
// EFF(i, NY..NY+NPROJ-1) and YIELD(i, 1..NPROJ), and counts the catch
// years whose F the step held at the cap (capped_trials and its kin).
//
// Per trial, from its Bmsy, Fmsy and exponent n:
//   "L":       K = 2 Bmsy, r = 2 Fmsy, MSY = K r/4; PRODUCL
//   "G", "F":  MSY = Bmsy Fmsy, K = Bmsy / n^(1/(1-n)); PRODUCG
// and each year's value as an absolute yield or F:
//   "YABS" DATA;  "MSY" MSY1 DATA;  "YREL" DATA reference_yield;
//   "FREL" DATA EFF(i, NY-1);  "FMSY" FMSY1 DATA
// where MSY1 and FMSY1 are the MSY and Fmsy of trial 1 (the fit to the
// data as read), the same for every trial. A refused type converts to
// nothing and the step stops the run on it. With USECV the steps draw the
// yearly MSY from run.random, trial by trial and year by year.
void project_trials(ProjectionRun& run, Console& console);

// Before the projection: an "FMSY" year whose value is above
// kCatchYearFcapFmsy, or an "FREL" year ("F" in the older format) whose
// value, above 1, takes trial 1's F of the last data year above
// kCatchYearFcapFmsy times its Fmsy (a value meant as a per cent, 50 for
// half), gets a
// warning that names its line of the control file and the value, once a
// line. The run goes on with the values as given.
void warn_of_f_years_above_the_cap(const ProjectionRun& run, Console& console);

// Before the projection: an "FREL" year ("F" in the older format) of a
// value above 0 where the F of the last data year is 0 (no fishing that
// year, in some trial or all), which leaves those trials unfished
// whatever the value, gets a warning that names its line of the control
// file, once a line. The run goes on with the values as given.
void warn_of_frel_years_after_no_fishing(const ProjectionRun& run, Console& console);

// After the projection: each line of the control file on which some
// trial's catch could not be taken, its F held at the cap of
// kCatchYearFcapFmsy times Fmsy, named with its value, the number of such
// trials and the years in which that happened, as a WARNING where trial 1
// (the fit to the data as read) is among them, else as a NOTE; then one
// note on what that means. Nothing where every catch was taken.
void report_catch_years_at_the_cap(const ProjectionRun& run, Console& console);

// After the statistics tables and their smoothing, before anything is
// written: a projected biomass, F or yield of a trial, or a value of a
// statistics table, that is not a finite number (trials that a .bio file
// within its bounds still drives past what a number holds) stops the run
// with a message that names the trial or the table's year; no output is
// then written, so no run ends normally with NaN or Infinity in a file.
void check_finite_results(const ProjectionRun& run, Console& console);

}  // namespace dorek

#endif  // DOREK_PROJECTION_TRIAL_PROJECTION_H_
