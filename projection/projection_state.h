// Library projection (folder projection/): dorekp's run state, its control-
// file and .bio readers, the projection steps, statistics tables and report.
// It uses shared_output/, numerics/ and base/, nothing of dorek7.
//
// The state of one run of dorekp: the settings read from the control file
// and the .bio header (ProjectionState), and the run's trial trajectories,
// per-trial parameters and statistics tables (ProjectionRun, which owns
// the settings). One ProjectionRun exists for the whole run; it takes
// about 17 MB, so the run allocates it on the heap (never on a thread
// stack: the windowed build runs the program on a worker thread).
//
// Counting follows the reports: trial i = 1..NTRIAL (trial 1 is the fit to
// the data as read, 2..NTRIAL the bootstrap refits), year column
// j = 1..NY+NPROJ with ID(j) = FIRSTYR + j - 1, projection year k =
// 1..NPROJ, statistics row 1..9.
//
// Year columns: 1..NY-1 are the data years, NY the year after the last
// data year (the first projection year), NY+1..NY+NPROJ-1 the later
// projection years, NY+NPROJ the year after the last projection year. BIO
// reaches column NY+NPROJ (biomass at the start of each year), EFF only
// NY+NPROJ-1 (F during each year); columns 1..NY of BIO and 1..NY-1 of EFF
// come from the .bio file, the others from the projection.
//
// Texts are held without trailing blanks and cut to their width where
// they are read (titles 110, file names 512, short names 64), except
// PTYPE, which keeps its four blank-padded characters as read ("MSY ").
// Paths keep their case and use "/" between directories.
#ifndef DOREK_PROJECTION_PROJECTION_STATE_H_
#define DOREK_PROJECTION_PROJECTION_STATE_H_

#include <array>
#include <string>
#include <string_view>

#include "base/output_file.h"
#include "base/output_lock.h"
#include "numerics/fixed_array.h"
#include "numerics/random.h"

namespace dorek {

// Fixed limits, checked where the data enter: trials by the .bio reader,
// projection years by the control-file readers, year columns
// (NY + NPROJ) by the .bio reader.
inline constexpr int kMaxTrials = 3000;
inline constexpr int kMaxProjYears = 100;
inline constexpr int kMaxYearColumns = 300;
// Rows kept of the statistics that bc_limits returns.
inline constexpr int kStatRows = 9;
// Values that bc_limits returns.
inline constexpr int kBcLimitsValues = 11;

inline constexpr int kProjTitleLength = 110;
inline constexpr int kProjFileNameLength = 512;
inline constexpr int kShortNameLength = 64;
inline constexpr int kPtypeLength = 4;

// Program version, single precision, written with f4.2 ("5.01").
inline constexpr float kDorekpVersion = 5.01f;

// Model shape of the bootstrap trials: "L" logistic, "F" Fox, "G"
// generalized.
enum class ProjShape { kLogistic, kFox, kGeneralized };
// Interval type of the limits: "BC" bias-corrected percentile, "PC" plain
// percentile.
enum class IntervalType { kBiasCorrected, kPercentile };
// Type of a projection year's value. kInvalid is a type that the
// control-file check refuses, which stops the run there; the year keeps
// its text in PTYPE, and a projection step that met one would stop too.
//   kYabs  yield in absolute units
//   kYrel  yield as a multiple of the .bio file's reference yield
//   kMsy   yield as a multiple of the MSY of trial 1
//   kFrel  F as a multiple of each trial's F in the last data year
//   kFmsy  F as a multiple of the Fmsy of trial 1
enum class ProjType { kInvalid, kYabs, kYrel, kMsy, kFrel, kFmsy };

// "L", "F", "G"; "BC", "PC".
std::string_view keyword(ProjShape v);
std::string_view keyword(IntervalType v);
// The type of a blank-padded 4-character PTYPE text, compared exactly
// (case matters): "YABS", "YREL", "MSY ", "FREL", "FMSY", else kInvalid.
// A text shorter than 4 characters is taken blank-padded.
ProjType proj_type(std::string_view ptype);
// Yield types make the projection step find F; F types make it find the
// yield.
inline bool is_yield_type(ProjType t) {
  return t == ProjType::kYabs || t == ProjType::kYrel || t == ProjType::kMsy;
}
inline bool is_f_type(ProjType t) { return t == ProjType::kFrel || t == ProjType::kFmsy; }

template <class T>
using ProjYearArray = Array1<T, 1, kMaxProjYears>;  // (projection year)
template <class T>
using YearColumnArray = Array1<T, 1, kMaxYearColumns>;  // (year column)
template <class T>
using TrialArray = Array1<T, 1, kMaxTrials>;  // (trial)
// (trial, year column); the trials of one year column are contiguous.
using TrialYearTable = Array2<double, 1, kMaxTrials, 1, kMaxYearColumns>;
// (trial, projection year).
using TrialProjTable = Array2<double, 1, kMaxTrials, 1, kMaxProjYears>;
// (statistics row, year column) and (statistics row, projection year);
// the nine statistics of one column are contiguous.
using StatTable = Array2<double, 1, kStatRows, 1, kMaxYearColumns>;
using YieldStatTable = Array2<double, 1, kStatRows, 1, kMaxProjYears>;

// The settings of the run: the control file's values, the file names
// derived from the command line, and the .bio file's title and shape.
// Numeric fields start at zero.
struct ProjectionState {
  std::string PATH;      // the command-line argument, later the control file's directory
  std::string CTLFILE;   // control file
  std::string CTLSHORT;  // CTLFILE without its directory
  std::string BIOFILE;   // .bio file, completed with the control file's directory
  std::string BIOSHORT;  // BIOFILE without its directory
  int bio_name_line = 0;  // the control file's line that names the .bio file
  std::string PRJFILE;   // .prj report
  std::string PRJSHORT;  // PRJFILE without its directory (named in the end message)
  std::string PRBFILE;   // .prb projected trajectories
  std::string RDATFILE;  // .rdat R data file
  char ANSWER = ' ';     // first character of the answer to the overwrite question, upper case
  std::string PRJTITLE;  // projection title from the control file
  std::string BIOTITLE;  // run title from line 1 of the .bio file
  ProjShape SHAPE = ProjShape::kLogistic;
  IntervalType CITYPE = IntervalType::kBiasCorrected;
  bool DO_SMOOTH = false;      // smooth the four trajectory tables
  int NDROP = 0;               // starting data years left out of the projection plots, 0 or more
  double CVMSY = 0;            // CV of MSY for its year-to-year variation, 0 to 1
  bool USECV = false;          // CVMSY is not 0
  int ISEED = 0;               // random-number seed (first generator state)
  int NPROJ = 0;               // projection years, 0 to kMaxProjYears
  ProjYearArray<double> DATA;  // value of each projection year
  ProjYearArray<std::string> PTYPE;  // its type as read, 4 characters blank-padded
  ProjYearArray<ProjType> ptype;     // the same, as an enum (set with PTYPE)
  ProjYearArray<int> data_line;      // the control file's line that gives the year
  bool old_format = false;           // read in the older format, whose types are "Y" and "F"
  bool USE_YREL = false;             // some projection year has type "YREL"
  bool DO_GRAPH = false;             // start the graphing program at the end
  bool DO_PRB = false;               // write the .prb file
  bool DO_RDAT = false;              // write the .rdat file
  bool YLDEST = false;               // the yield table YOUT was built (an "FMSY" or "FREL" year)
  std::string RUNDATE;  // date and time of the run as the report shows it, 23 characters
};

// Sets projection year k's value and type together (PTYPE blank-padded to
// 4 characters, ptype from it).
void set_projection_year(ProjectionState& s, int k, double value, std::string_view type);

// The run: settings, random generator, trials and tables.
struct ProjectionRun {
  // calls: how the outputs reach the disk (a test's stand-in that fails).
  explicit ProjectionRun(FileCalls& calls = system_file_calls())
      : prj_file(calls), prb_file(calls), rdat_file(calls) {}
  ProjectionRun(const ProjectionRun&) = delete;
  ProjectionRun& operator=(const ProjectionRun&) = delete;

  ProjectionState settings;
  RandomState random;  // seeded with ISEED as its first state

  // Held from the reading of the control file to the end of the run: no
  // other run writes these outputs meanwhile.
  OutputLocks locks;
  // The report, the .prb and the .rdat file, each written under a
  // temporary name until the run puts them in place together at its end.
  OutputFile prj_file;
  OutputFile prb_file;
  OutputFile rdat_file;

  // From the .bio file.
  int NTRIAL = 0;   // trials, 1..kMaxTrials; trial 1 is the fit to the data as read
  int FIRSTYR = 0;  // first data year
  int LASTYR = 0;   // the year after the last data year
  int NY = 0;       // LASTYR - FIRSTYR + 1: the data years and the year after the last
  // Total observed catch of the last data year, the base of "YREL" values;
  // -1 when a catch was missing that year. Read only when USE_YREL is on.
  double reference_yield = 0;
  YearColumnArray<int> ID;   // ID(j) = FIRSTYR + j - 1, j = 1..NY+NPROJ
  TrialYearTable BIO;        // biomass at the start of year ID(j) in trial i
  TrialYearTable EFF;        // fishing mortality during year ID(j) in trial i
  TrialArray<double> BBMSY;  // Bmsy of trial i
  TrialArray<double> BFMSY;  // Fmsy of trial i
  TrialArray<double> BPWR;   // exponent n of trial i (kFoxTrialExponent for every trial of "F")
  TrialProjTable YIELD;      // yield of trial i in projection year k

  // Catch years whose F the search held at the cap (8 Fmsy of the trial),
  // the catch asked more than the stock gave, counted by the projection:
  // capped_trials(k) the trials in which projection year k was one;
  // capped_line_trials(k), k the first year of a line of the control file,
  // the trials in which some year of that line was; capped_line_trial_1(k)
  // whether trial 1 is among those.
  ProjYearArray<int> capped_trials;
  ProjYearArray<int> capped_line_trials;
  ProjYearArray<bool> capped_line_trial_1;

  // Statistics rows (the first nine values of bc_limits): 1 point estimate
  // (trial 1), 2 bias, 3 relative bias in percent, 4 and 5 the 80 % limits,
  // 6 and 7 the 50 % limits, 8 interquartile range, 9 relative
  // interquartile range; limits bias-corrected under "BC".
  //
  // One quantity of one year over the trials (TEMP(1..NTRIAL),
  // trial 1 first) goes to bc_limits, which returns TSTAT (0-based: TSTAT[r-1]
  // is statistics row r); the tables keep rows 1..9 of every column.
  TrialArray<double> TEMP;
  std::array<double, kBcLimitsValues> TSTAT{};
  YieldStatTable YOUT;  // projected yield by projection year
  StatTable RBOUT;      // B/Bmsy by year column, columns 1..NY+NPROJ
  StatTable BOUT;       // biomass, columns 1..NY+NPROJ
  StatTable RFOUT;      // F/Fmsy, columns 1..NY+NPROJ-1
  StatTable FOUT;       // F, columns 1..NY+NPROJ-1
};

// One output of dorekp: the extension that names it after the control
// file, its name in the settings, the switch that asks for it (none: the
// report, always written) and the file that writes it.
struct ProjectionOutput {
  std::string_view extension;
  std::string ProjectionState::*name;
  bool ProjectionState::*asked;
  OutputFile ProjectionRun::*file;
};

// Every output of dorekp, in the order in which they take their names at
// the end of a run, the report last. This one list gives the outputs'
// names, the names checked before any work, the temporaries cleared and
// the files put in place together.
inline constexpr std::array<ProjectionOutput, 3> kProjectionOutputs{{
    {".prb", &ProjectionState::PRBFILE, &ProjectionState::DO_PRB, &ProjectionRun::prb_file},
    {".rdat", &ProjectionState::RDATFILE, &ProjectionState::DO_RDAT, &ProjectionRun::rdat_file},
    {".prj", &ProjectionState::PRJFILE, nullptr, &ProjectionRun::prj_file},
}};

// Whether the run's settings ask for the output.
inline bool is_asked(const ProjectionState& s, const ProjectionOutput& output) {
  return output.asked == nullptr || s.*output.asked;
}

}  // namespace dorek

#endif  // DOREK_PROJECTION_PROJECTION_STATE_H_
