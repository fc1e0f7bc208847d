// The projected trajectory file (.prb): the projected part of every
// trial's biomass and F, in the layout of the bootstrap's .bio file
// without its reference yield and exponent. No program of the suite reads
// it.
//
//   line 1  BIOTITLE, 110 characters
//   line 2  NTRIAL (i4), two blanks, the model shape "L", "F" or "G"
//   line 3  ID(NY), the first projection year (i4)
//   line 4  ID(NY+NPROJ), the year after the last projection year (i4)
// then two records a trial, trial 1 first, a blank and then " es15.8" a
// value:
//   Bmsy, BIO(i, NY) .. BIO(i, NY+NPROJ)     NPROJ + 2 values
//   Fmsy, EFF(i, NY) .. EFF(i, NY+NPROJ-1)   NPROJ + 1 values
#ifndef DOREK_PROJECTION_PRB_FILE_H_
#define DOREK_PROJECTION_PRB_FILE_H_

#include <ostream>

#include "base/console.h"
#include "base/output_file.h"
#include "projection/projection_state.h"

namespace dorek {

// Writes the whole file to out, every line ended by "\n".
void write_prb_file(const ProjectionRun& run, std::ostream& out);

// Opens out on PRBFILE and writes the whole file into it; the caller puts
// it in place (a file that cannot be written stops the run naming it and
// leaves an older file as it was).
void write_prb_file(const ProjectionRun& run, OutputFile& out, Console& console);

}  // namespace dorek

#endif  // DOREK_PROJECTION_PRB_FILE_H_
