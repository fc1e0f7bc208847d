// Library converter (folder converter/): dorek5to7's command line, version-5
// reader, derived values and .d7inp writer. It uses numerics/ and base/,
// nothing of dorek7.
//
// The converter's one record for a run: the command-line results and file
// names, every value read from the version-5 file and the values derived
// from them for the .d7inp file. Texts are held without their trailing
// blanks, cut to the widths the version-5 layout gives them.
#ifndef DOREK_CONVERTER_CONVERTER_STATE_H_
#define DOREK_CONVERTER_CONVERTER_STATE_H_

#include <string>

#include "numerics/fixed_array.h"

namespace dorek {

// Fixed sizes of the converter's arrays; a file that needs more is refused
// where the counts are read.
constexpr int kConverterMaxSeries = 12;
constexpr int kConverterMaxYears = 150;
constexpr int kConverterMaxFlags = 24;

// The missing-data fill of DATA1 and DATA2 before the series are read.
constexpr double kConverterNoData = -9999.0;

struct ConverterState {
  // Command line and file names.
  std::string INFILE;   // full path of the version-5 file, "/" separators
  std::string OUTFILE;  // the input path without its extension, then ".d7inp"
  int COMMENTS = 1;     // 1: write every comment line; 0 ("-nocom"): most left out

  // Settings read from the version-5 file.
  std::string RUNTYPE;    // 3 characters, case as written ("FIT", "BOT" in a valid file)
  std::string TITLE;      // 110 characters
  std::string MODELTYPE;  // 8 characters: "LOGISTIC", "FOX", "GENGRID" or "GENFIT"
  std::string CONDTYPE;   // 3 characters, upper case
  std::string OBJFNTYPE;  // 3 characters, upper case
  // Bmsy/K positions in percent of K: range, grid step (GENGRID), start
  // (GENFIT); FOX sets the range to 37 to 37.
  int POSMIN = 0, POSMAX = 0, POSSTEP = 0, POSGUES = 0;
  double MINMAXFACTOR = 0;  // bounds factor of the generalized model (FOX: 8)
  int VERBOSE = 0;
  int NBOOT = 0;
  int IPCTL = 0;  // user percentile; 50 when the file gives none
  int ISEARCH = 0, NSEARCH = 0;
  double EPS1 = 0, EPS2 = 0, EPS3 = 0;
  int NRNEED0 = 0;  // restarts: the value read is replaced by derive_values
  int NSTEP = 0;    // integration steps a year; stays 0 for "LOGISTIC"
  double MAXF = 0;
  double B1WT = 0;  // B1/K penalty weight: read, not carried over
  int NQ = 0;
  Array1<double, 1, kConverterMaxSeries> EMPH;  // series weights
  double B1KGUES = 0, MSYGUES = 0, KGUES = 0;   // starting guesses; K is carrying capacity
  Array1<double, 1, kConverterMaxSeries> QGUES;
  // Estimate flags: 1 B1/K, 2 MSY, 3 K (not carried over), 3+i the q of series i.
  Array1<int, 1, kConverterMaxFlags> EFLAG;
  double MSYMIN = 0, MSYMAX = 0;
  double KMIN = 0, KMAX = 0;  // read, not carried over
  // The lines of the file that gave the MSY and K guesses and bounds (the
  // last line of a read), for the messages about them.
  int MSYGUES_line = 0, KGUES_line = 0, MSYBOUNDS_line = 0, KBOUNDS_line = 0;
  int USRSEED = 0;
  int NYR = 0;
  Array1<std::string, 1, kConverterMaxSeries> QTITLE;  // 40 characters
  Array1<std::string, 1, kConverterMaxSeries> QTYPE;   // 2 characters, case kept
  // One year per row, shared by all series: after reading it holds the
  // years of the last series.
  Array1<int, 1, kConverterMaxYears> YEAR;
  // Values of series i in year row j; DATA2 only for types beginning with
  // "C". Both start as kConverterNoData.
  Array2<double, 1, kConverterMaxSeries, 1, kConverterMaxYears> DATA1{kConverterNoData};
  Array2<double, 1, kConverterMaxSeries, 1, kConverterMaxYears> DATA2{kConverterNoData};

  // Derived by derive_values.
  double B1KMIN = 0, B1KMAX = 0;
  double FMSYGUES = 0, FMSYMIN = 0, FMSYMAX = 0;
  Array1<double, 1, kConverterMaxSeries> QMIN;
  Array1<double, 1, kConverterMaxSeries> QMAX;
};

}  // namespace dorek

#endif  // DOREK_CONVERTER_CONVERTER_STATE_H_
