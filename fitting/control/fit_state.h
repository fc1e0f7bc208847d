// Library fitting_control (folder fitting/control/): dorek7's run control,
// its .d7inp reader, the fit state and the records of a fit's estimates and
// outcome. It uses numerics/ and base/.
//
// The fit state of dorek7: every setting, data series, parameter, prior,
// model trajectory and result of one run. One record, owned by the run and
// passed by reference; nothing in it is allocated per call.
//
// Counting follows the input and the reports: series 1..NQ, data years
// 1..NYR, parameters 1..NPARM in parameter-vector order (B1/K, MSY, Fmsy,
// q(1..NQ), then the exponent n of "GENFIT"). A table of series and years
// is indexed (series, year), as OBS(j, y) in the model routines; tables
// "with total" have a row 0 with the total over the series of each year. A negative
// value in a data table marks a missing observation (-1 as stored).
//
// Texts are held without trailing blanks; fixed widths (title 110, series
// title 40, file names 512, prior names 16) are checked on input and
// applied on output. Keywords are enums from the moment they are read.
#ifndef DOREK_FITTING_CONTROL_FIT_STATE_H_
#define DOREK_FITTING_CONTROL_FIT_STATE_H_

#include <string>
#include <string_view>

#include "numerics/fixed_array.h"

namespace dorek {

inline constexpr int kMaxSeries = 12;
inline constexpr int kMinYears = 5;
inline constexpr int kMaxYears = 150;
inline constexpr int kMaxParms = 16;
inline constexpr int kMaxGridPositions = 20;
inline constexpr int kTitleLength = 110;
inline constexpr int kSeriesTitleLength = 40;
inline constexpr int kFileNameLength = 512;
inline constexpr int kPriorNameLength = 16;
// Restarts that must agree (NRNEED0): at most 100, so that the restart
// limit 1000 (NRNEED0 - 1) stays a count a run can reach.
inline constexpr int kMaxNRNEED0 = 100;
// The largest biomass that the bounds and fixed values of B1/K, MSY and
// Fmsy may allow; the model's year steps multiply it by rates and their
// exponentials, which must stay finite.
inline constexpr double kMaxBiomass = 1e100;
// The largest series weight: the weighted number of observations (at most
// 1800 observations) must stay finite.
inline constexpr double kMaxSeriesWeight = 1e300;
// A magnitude below 2^-51 counts as zero in the data and in the model: no
// catch, no effort, no index value.
inline constexpr double kZeroMagnitude = 4.440892098500626e-16;

// Program version, single precision, written with F5.2.
inline constexpr float kDorekVersion = 7.05f;

enum class RunType { kNone, kFit, kBot };
enum class ModelType { kNone, kLogistic, kFox, kGenfit, kGengrid };
enum class ModelShape { kNone, kLogistic, kFox, kGeneralized };  // "L", "F", "G"
enum class CondType { kNone, kYield, kEffort };                  // "YLD", "EFT"
enum class ObjFnType { kNone, kSSE, kLAV, kMLE, kMAP };
enum class ModConType { kNone, kLogYld, kLogEft, kGenYld, kGenEft, kFoxYld, kFoxEft };
enum class SeriesType { kNone, kCE, kCC, kB0, kB1, kB2, kI0, kI1, kI2 };
enum class PriorDist { kNone, kNormal, kLognormal, kUniform, kTriangular, kBeta };

// The keywords as the input and the reports write them, blank-padded to
// their fixed width (blank for kNone): "FIT", "LOGISTIC", "L", "YLD",
// "SSE", "LOGYLD", "CE", "normal".
std::string_view keyword(RunType v);
std::string_view keyword(ModelType v);
std::string_view keyword(ModelShape v);
std::string_view keyword(CondType v);
std::string_view keyword(ObjFnType v);
std::string_view keyword(ModConType v);
std::string_view keyword(SeriesType v);
std::string_view keyword(PriorDist v);

// "MLE" and "MAP": the objectives of the lognormal likelihood, whose
// series lines carry a CV, whose reports show the AICc and whose series
// weights divide the CV.
inline bool likelihood_objective(ObjFnType t) {
  return t == ObjFnType::kMLE || t == ObjFnType::kMAP;
}

// "CE" and "CC": catch series with an effort or a CPUE.
inline bool is_catch_series(SeriesType t) { return t == SeriesType::kCE || t == SeriesType::kCC; }
// "B0", "B1", "B2": biomass series with q fixed at 1.
inline bool is_biomass_series(SeriesType t) {
  return t == SeriesType::kB0 || t == SeriesType::kB1 || t == SeriesType::kB2;
}
// "I0", "I1", "I2": index series, proportional to the biomass by their q.
inline bool is_index_series(SeriesType t) {
  return t == SeriesType::kI0 || t == SeriesType::kI1 || t == SeriesType::kI2;
}

// A prior on one parameter. Meaning of parms by distribution: uniform
// (lower, upper); triangular (lower, mode, upper); normal (mean, CV);
// lognormal (mode, SD of the log); beta (a, b, lower, upper). The prior of
// the Bmsy/K position is stated on Bmsy/K as a fraction.
struct PriorSpec {
  int nparms = 0;  // prior_parameter_count(dist); 0 when no prior was read
  double parms[4] = {0, 0, 0, 0};
  PriorDist dist = PriorDist::kNone;
};

// How many of the four parameters a distribution takes: 2 for "normal",
// "lognormal" and "uniform", 3 for "triangular", 4 for "beta"; 0 for none.
int prior_parameter_count(PriorDist dist);

// The result of one fit, in the field order the summary file reads.
struct FitSummary {
  double objfn = 0;  // objective value
  double fprob = 0;  // F-test probability against the logistic; -1 for a logistic record
  double b1r = 0;    // B1/K
  double k = 0;      // K
  double q1 = 0;     // q of series 1
  double emsy = 0;   // effort at MSY in units of series 1
  double msy = 0;
  double bmsy = 0;
  double fmsy = 0;
  double brel = 0;  // B/Bmsy at the start of the year after the last data year
  double frel = 0;  // F/Fmsy of the last data year
  double pwr = 0;   // exponent n: 2 logistic, fitted n for "G", 1.0001 for "F"
  double phi = 0;   // Bmsy/K
  double ye = 0;    // equilibrium yield at B of the year after the last data year
  double yrel = 0;  // ye / MSY
  double aic = 0;   // information criterion as passed; -1 when none
  int err = 0;      // result code
};

// The constant record that stands for the generalized fit when only the
// logistic model was fitted.
inline constexpr FitSummary kNoGenSummary{-1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, 100};

// Which summary record fit_summary_pointer designates.
enum class SummarySlot { kNone, kLog, kGen };

template <class T>
using SeriesArray = Array1<T, 1, kMaxSeries>;
template <class T>
using YearTable = Array2<T, 1, kMaxSeries, 1, kMaxYears>;  // (series, year)
template <class T>
using YearTableTotal = Array2<T, 0, kMaxSeries, 1, kMaxYears>;  // row 0: total

struct FitState {
  // Run settings and sizes (also the order of the settings dump). The
  // model and search settings (MODELTYPE, MODELSHAPE, MODCONTYPE, NPARM,
  // ISEARCH, NSEARCH) are the run's as the reader leaves them, and nothing
  // writes them afterwards: each fit takes its own as a value
  // (fitting/model/fit_choice.h), which a fit whose settings differ (the
  // logistic start fit, the fewer searches of later fits) builds from them.
  int ILINE = 1;  // line counter of the input reader
  std::string TITLE;
  RunType RUNTYPE = RunType::kNone;
  int VERBOSE_USER = 0;  // verbosity value as written
  int VERBOSE = 0;       // level left after the R and table digits
  bool DO_RFILE = false;
  bool DO_SUMFILE = false;
  bool DO_SFILE = false;
  bool PROMPTFLAG = true;  // ask before overwriting the report
  int NBOOT = 0;   // bootstrap trials, the fit to the data as read included; 0 in a "FIT" run
  int IPCTL = 50;  // user percentile of the bootstrap intervals
  ModelType MODELTYPE = ModelType::kNone;
  CondType CONDTYPE = CondType::kNone;
  ObjFnType OBJFNTYPE = ObjFnType::kNone;
  int POSMIN = 0, POSMAX = 0, POSSTEP = 0, POSGUES = 0;  // Bmsy/K in whole percent
  double MINMAXFACTOR = 0;
  ModelShape MODELSHAPE = ModelShape::kNone;
  ModConType MODCONTYPE = ModConType::kNone;
  int NPARM = 0;          // NQ+3, NQ+4 for "GENFIT"
  int NQ = 0;             // data series
  int NYR = 0;            // data years
  int ISEARCH = 0;        // Monte Carlo search mode
  int NSEARCH = 0;        // Monte Carlo trials; 0 when ISEARCH is below 1
  int NSEARCH_INPUT = 0;  // NSEARCH as read, which the report's control block shows
  double EPS1 = 0;        // simplex tolerance
  double EPS2 = 0;        // restart-agreement tolerance
  double EPS3 = 0;        // effort-iteration tolerance
  double MAXF = 0;        // largest fishing mortality allowed
  int NRNEED0 = 5;        // restarts that must agree
  int NSTEP = 48;         // integration sub-steps a year of the generalized model
  int USRSEED = 0;
  int MAXRESTART = 0;       // 1000 (NRNEED0 - 1)
  int MAXFEVAL = 50000;     // evaluations allowed to one simplex run
  bool DEBUGFLAG1 = false;  // "DEBUG", "DEBUG1" or "DEBUG2" on the version line
  bool DEBUGFLAG2 = false;  // "DEBUG2": dump the settings and stop

  // Parameters: starting guess, second guess, bounds. A parameter that is
  // not estimated has both bounds equal to its guess.
  double B1KGUES = 0, B1KGUES2 = 0, B1KMIN = 0, B1KMAX = 0;
  double B1WT = 0;  // weight of the penalty on B1 > K
  double MSYGUES = 0, MSYGUES2 = 0, MSYMIN = 0, MSYMAX = 0;
  double FMSYGUES = 0, FMSYGUES2 = 0, FMSYMIN = 0, FMSYMAX = 0;
  SeriesArray<double> QGUES, QGUES2, QMIN, QMAX;
  // The exponent's guesses and bounds, the exponents (pos2exp) of the
  // position's PHIGUES, PHIMIN and PHIMAX, set with them. PWRMIN and PWRMAX
  // bound the estimated exponent. PWRGUES is computed only as the check
  // that the starting position has an exponent ("FATAL: PWRGUES conversion
  // error in subroutine check_genboth." when it has none); no fit, report
  // or file reads it, for the generalized fit starts from the exponent of
  // POSGUES itself. PWRGUES2, the exponent's second guess, is never set nor
  // read: the second guess of the position is drawn on Bmsy/K, PHIGUES2.
  // Both stay beside PWRMIN and PWRMAX so that the record holds the
  // exponent as the position is held, guess, second guess and bounds.
  double PWRGUES = 0, PWRGUES2 = 0, PWRMIN = 0, PWRMAX = 0;
  double PHIGUES = 0, PHIGUES2 = 0, PHIMIN = 0, PHIMAX = 0;  // Bmsy/K as fractions
  Array1<int, 1, kMaxParms> EFLAG;  // estimate flags; element NQ+4 is the exponent's
  int NPARME = 0;                   // estimated parameters (sum of EFLAG)
  SeriesArray<double> EMPH;         // series weights
  PriorSpec PRIOR_B1K, PRIOR_MSY, PRIOR_FMSY, PRIOR_POS;
  SeriesArray<PriorSpec> PRIOR_Q;
  // The input lines that gave the parameters, by the reader's count (0:
  // not read from a file), so that checks after the reading name them; by
  // slot k (parameter_slots.h): the line of each parameter's guess, bounds
  // and prior, and for the position (k = NQ + 4) the last "POS" line that
  // gave its range, which gives its bounds factor and prior too.
  Array1<int, 1, kMaxParms> LINES;
  // The last "POS" line of a "GENFIT" run, which gave POSGUES: a later
  // line may give the guess alone.
  int POSGUES_LINE = 0;

  // Data series.
  SeriesArray<std::string> QTITLE;
  SeriesArray<int> QLINE;  // the line of each title, by the reader's count (0: not read)
  SeriesArray<SeriesType> QTYPE;
  Array1<int, 1, kMaxYears + 1> YEAR;  // YEAR(NYR+1) = YEAR(NYR) + 1
  YearTable<double> CPUE;
  YearTable<double> EFFORT;
  YearTableTotal<double> OBS;  // row 0: yearly total catch of "CE" and "CC" series
  YearTable<double> CV{1.0};
  int NCESERIES = 0;  // number of "CE" and "CC" series

  // A bootstrap's refit writes, of what follows, the pseudo data it fits
  // (OBS, EFFORT), RESID and LOSS, the model trajectories but CPUEHAT, and
  // K, BMSY and EMSY: the fields that the checking mode of the trials ahead
  // compares (same_fit_results, fitting/model/trials_ahead_check.cc). A
  // field that a fit comes to write, and a later step reads, belongs there.

  // Objective bookkeeping.
  YearTable<int> OBSFLAG;  // 1 when the observation enters the objective
  YearTable<double> OBSVAR, OBSSD, OBSLOGSD;
  YearTable<double> RESID;  // log residuals of the last evaluation
  // Objective components of the last evaluation: -1 catch fit, 0 the
  // B1 > K penalty, 1..NQ the series, then the prior terms.
  Array1<double, -1, 28> LOSS;

  // Model trajectories of the last evaluation.
  Array1<double, 1, kMaxYears + 1> BIOMASS;  // start of each year, and of year NYR+1
  Array1<double, 1, kMaxYears> BAVG;         // average biomass of each year
  YearTableTotal<double> FMORT;              // row 0 total
  YearTableTotal<double> EST;                // model value matching OBS
  YearTable<double> EFFHAT;                  // model effort under yield conditioning
  Array1<double, 1, kMaxYears> SURPLUS;
  YearTable<double> CPUEHAT;

  // Results.
  double K = 0;
  double BMSY = 0;
  SeriesArray<double> EMSY;  // Fmsy / q of each series
  double CONTRAST = 0, NEARNESS = 0;
  SeriesArray<double> RSQUARE;
  Array2<double, 1, kMaxSeries, 1, kMaxSeries> CORR;
  Array2<int, 0, kMaxSeries, 0, kMaxSeries> NOBS;
  bool PRIORFLAG = false;  // a prior narrowed a bound
  int IPAGE = 0;           // report page counter
  int trial_counter = 1;   // bootstrap trial being fitted
  double RESIDFAC = 0;     // bootstrap residual factor
  FitSummary LOG_SUMMARY, GEN_SUMMARY;
  SummarySlot fit_summary_pointer = SummarySlot::kNone;
};

// The run's file names, "/" separators.
struct RunFileNames {
  std::string INFILE;    // full path of the input
  std::string FILEBASE;  // directory and base name, no extension
  std::string FITFILE, BOTFILE, BIOFILE, DETFILE, GENFILE, PRNFILE;
  std::string SUMFILE;
  std::string OUTFILE;   // the report: FITFILE or BOTFILE
  std::string RDATFILE;  // ".rdat", ".rdatb" in a "BOT" run
};

// Bootstrap results: one row per reported quantity, one column per
// statistic (estimate, limits, ranges), filled by the bootstrap driver and
// read by the report and the R file.
inline constexpr int kBootRows = 68;
inline constexpr int kBootCols = 11;
using BootTable = Array2<double, 1, kBootRows, 1, kBootCols>;

// Trials replaced in a bootstrap, by cause; zeroed at its start.
struct BootCounters {
  int N_NOCONV = 0;  // result code 1
  int N_B1K = 0;     // 50, 51
  int N_FMSY = 0;    // 30, 31
  int N_MSY = 0;     // 10, 11, 35
  int N_PHI = 0;     // 40, 41
  int N_Q = 0;       // 20, 21
};

// True when observation (j, y) enters the objective, by the series type
// and the conditioning: under "YLD" the effort of a "CE" or "CC" series
// (or, in a year without effort, its catch against the CPUE), under "EFT"
// its catch; the value of an index series; a missing value never.
bool observation_used(const FitState& s, int j, int y);

// The summary record that fit_summary_pointer designates, or nullptr.
inline FitSummary* fit_summary(FitState& s) {
  switch (s.fit_summary_pointer) {
    case SummarySlot::kLog:
      return &s.LOG_SUMMARY;
    case SummarySlot::kGen:
      return &s.GEN_SUMMARY;
    case SummarySlot::kNone:
      break;
  }
  return nullptr;
}

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_FIT_STATE_H_
