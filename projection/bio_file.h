// Reading the bootstrap trajectory file (.bio) that a bootstrap run of
// dorek7 writes: the run title, the number of trials and the model shape,
// the first data year, the year after the last data year (with the total
// catch of the last data year behind it in newer files), and for every
// trial Bmsy with the biomass at the start of each year, and Fmsy with
// the F of each data year (and the exponent for shape "G").
//
// Lines 1 to 4 are the header; then each trial is two free-format records,
// each starting on a new line and free to go on over several lines.
// Every failure is a fatal stop (ProgramStop(1)) after its message; the
// messages of the format itself are kept, and every other fault (a file
// cut short, a value that is no finite number, a trial count or years
// that the run cannot use, a Bmsy, Fmsy, biomass or exponent that is not
// above 0, a Bmsy or biomass above kMaxBioBiomass, an Fmsy or F above
// kMaxBioRate, and under "YREL" a reference yield below 0, the mark of a
// catch missing in the last data year) names the file and the line.
// Lines are at most kMaxInputLineLength characters long.
#ifndef DOREK_PROJECTION_BIO_FILE_H_
#define DOREK_PROJECTION_BIO_FILE_H_

#include <istream>

#include "base/console.h"
#include "projection/projection_state.h"

namespace dorek {

// The largest Bmsy or biomass, and the largest Fmsy or F (a year's rate),
// that a trial may hold: above them the projection's biomass, F or yield
// reach values that no number holds.
inline constexpr double kMaxBioBiomass = 1e100;
inline constexpr double kMaxBioRate = 100;

// The exponent of a trial of shape "F", whose .bio records carry none: the
// fits' Fox exponent 1.001 as single precision holds it
// (1.00100004673004150390625). It differs from the fits' 1.001 on purpose:
// the projection has always taken its exponents in single precision.
inline constexpr double kFoxTrialExponent = static_cast<double>(1.001f);

// Reads settings.BIOFILE, which the control file's reader has checked to
// exist, using settings.NPROJ and USE_YREL; fills BIOTITLE and SHAPE,
// NTRIAL, FIRSTYR, LASTYR, NY, ID(1..NY+NPROJ), reference_yield (only
// when USE_YREL is on), BBMSY, BFMSY, BPWR, BIO(i, 1..NY) and
// EFF(i, 1..NY-1). Shapes "L" and "F" carry no exponent: BPWR is then
// kFoxTrialExponent for every trial.
void read_bio_file(ProjectionRun& run, Console& console);

// The same from a stream; messages name the file by settings.BIOSHORT.
void read_bio_stream(std::istream& in, ProjectionRun& run, Console& console);

}  // namespace dorek

#endif  // DOREK_PROJECTION_BIO_FILE_H_
