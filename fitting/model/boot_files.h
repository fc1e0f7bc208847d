// The bootstrap's trial files: the trial table (.det), one row a trial for
// the analyst, and the trajectory file (.bio) that dorekp projects, and the
// console record of each accepted trial.
//
// Layout of the .det file: a header line (a second one holds the labels of
// series 11 and 12), then one row a trial, "(i4,18(1x,es15.8))": trial
// number, objective, MSY, Bmsy, B./Bmsy, F./Fmsy, B1/K, Fmsy, q(1..NQ); with
// 12 series q(12) goes on a continuation line.
//
// The .bio file, which dorekp reads, follows the layout of
// shared_output/bio_layout.h: a header of four lines, then two records a trial,
//   Bmsy, B(1) .. B(NYR+1)          B at the start of each year
//   Fmsy, F(1) .. F(NYR) [, n]      total F of each data year; shape "G"
//                                   adds the trial's exponent n
#ifndef DOREK_FITTING_MODEL_BOOT_FILES_H_
#define DOREK_FITTING_MODEL_BOOT_FILES_H_

#include <string>

#include "base/console.h"
#include "base/output_file.h"
#include "fitting/control/command_line.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"

namespace dorek {

// The .det header: labels of the columns, then "q.01" .. "q.NQ" 16
// columns apart; the labels of series 11 and 12 on a second line. No line
// end after the last line.
std::string det_header(int nq);

// The .det row of one trial (a continuation line with 12 series): the
// fit's objective and estimates, with trial_counter, NQ, NYR, BMSY,
// BIOMASS(NYR+1) and FMORT(0, NYR).
std::string det_row(const FitState& s, const FitOutcome& fit);

// The four header lines of the .bio file; the reference yield is OBS(0, NYR).
std::string bio_header(const FitState& s);

// The two .bio records of the trial just fitted (its estimates est), one
// line each: BMSY and BIOMASS(1..NYR+1); Fmsy, FMORT(0, 1..NYR) and, for
// shape "G", the fit's exponent.
std::string bio_records(const FitState& s, const FitEstimates& est);

// The console record of an accepted trial by VERBOSE: none at 0, one line
// at 1 and 2, with the q(i) line at 3, with Cn = the fit's restarts (not
// restarts + 1) and a line of two blanks at 4 and above. Empty when
// nothing is printed.
std::string boot_trial_record(const FitState& s, const FitOutcome& fit);

// The trial files of one bootstrap run. Both are written under temporary
// names (the .bio file's is partial_bio_name) and take their own names
// only when the run puts its outputs in place, after its report is
// complete: a bootstrap that stops part way, or is killed, leaves the
// .det and .bio files of an earlier run as they were, and never a trial
// file that claims more trials than the .bio file beside it.
struct BootFiles {
  explicit BootFiles(FileCalls& calls = system_file_calls()) : det(calls), bio(calls) {}
  OutputFile det;
  OutputFile bio;
};

// What write_boot_trial writes of one accepted trial: its .det row
// (det_row), its .bio records (bio_records) and its console record
// (boot_trial_record), each without a line end. They can be formatted
// wherever the trial was fitted, from the fit state its fit left.
struct TrialRecords {
  std::string det_row;
  std::string bio_records;
  std::string console_record;
};
TrialRecords boot_trial_records(const FitState& s, const FitOutcome& fit);

// Records one accepted trial, trial_counter, which runs 1, 2, .., NBOOT:
// trial 1 opens the .bio file and the .det file and writes their headers;
// then the .det row, the .bio records and the console record follow;
// trial NBOOT finishes both files (complete and closed, not yet renamed).
// records are the trial's, formatted for trial_counter. A file that
// cannot be written is a fatal stop naming it (OutputFailure).
void write_boot_trial(const FitState& s, const RunFileNames& files, BootFiles& out,
                      Console& console, const TrialRecords& records);
// The same with the records of the fit state and the trial's fit.
void write_boot_trial(const FitState& s, const RunFileNames& files, BootFiles& out,
                      Console& console, const FitOutcome& fit);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_BOOT_FILES_H_
