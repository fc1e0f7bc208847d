// The projection's R data file (.rdat), read by R with dget: a list of
// two objects,
//   info      the run's settings: date, program "DOREKP", version "5.01",
//             title (the .bio file's), ci.type, ci.smooth, cv.msy, seed,
//             data.first.yr, data.last.yr, proj.first.yr, proj.last.yr,
//             bio.file, prj.file, input.file
//   t.series  a data frame of one row a year column (the data years, the
//             projection years and the year after the last), columns
//             year; brel, brel.lc80, brel.uc80; Frel, Frel.lc80,
//             Frel.uc80; b, b.lc80, b.uc80; F, F.lc80, F.uc80; y, y.lc80,
//             y.uc80; proj.value; proj.type
// The F columns are NA in the last row, the yield and projection columns
// in every row but the projection years'. Without a yield table (every
// projection year of a yield type) the three yield columns all hold the
// yields of trial 1, the same in every trial.
#ifndef DOREK_PROJECTION_RDAT_FILE_H_
#define DOREK_PROJECTION_RDAT_FILE_H_

#include <functional>

#include "base/console.h"
#include "base/output_file.h"
#include "base/platform.h"
#include "projection/projection_state.h"
#include "shared_output/kelvo.h"

namespace dorek {

// Writes the file's text through the Kelvo writer st (whose stream and
// clock the caller chose). Every table must be final.
void write_rdat_file(const ProjectionRun& run, KelvoState& st);

// Opens out on RDATFILE and writes the whole file into it; the caller
// puts it in place (a file that cannot be written stops the run naming
// it). clock gives the date item.
void write_rdat_file(const ProjectionRun& run, OutputFile& out, Console& console,
                     const std::function<LocalDateTime()>& clock = local_now);

// Which program wrote the R file at path, as the program item of its
// "info" list, the first item after the date, says: dorekp ("DOREKP", this
// file), dorek7 ("DOREK", the R file of a fit, which its input's name
// gives the same base name as a control file of that name gives the
// projection's), or neither (kOther: no Kelvo R file, or none there or
// none that can be read). Only the first lines are read.
enum class RFileWriter { kOther, kProjection, kFitting };
RFileWriter r_file_writer(const std::string& path);

}  // namespace dorek

#endif  // DOREK_PROJECTION_RDAT_FILE_H_
