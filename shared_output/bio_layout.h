// The layout of the bootstrap trajectory file (.bio): dorek7's bootstrap
// writes it, dorekp reads it. The writer and the reader both go through
// this one description.
//
// Header, written once in the format kBioHeaderFormat:
//   line 1  the run title, 110 characters
//   line 2  the number of trials (i4; trial 1 is the fit to the data as
//           read), two blanks, the model shape "L", "F" or "G"
//   line 3  the first data year (i4)
//   line 4  the year after the last data year (i4), two blanks and the
//           reference yield (es10.3): the total observed catch of the last
//           data year, -1 when a catch of that year is missing. Files of
//           older versions hold the year alone.
// Then two records a trial, trial after trial, each in the format
// kBioRecordFormat (a blank, then a blank and an es15.8 field a value):
//   biomass  Bmsy, B(1) .. B(NY)          B at the start of each year, the
//                                         last one of the year after the
//                                         last data year
//   F        Fmsy, F(1) .. F(NY - 1) [n]  total F of each data year; shape
//                                         "G" adds the trial's exponent n
// where NY = end year - first year + 1 is the number of years the
// biomass record covers (the data years and the year after them).
//
// An es15.8 field of a value of 1e100 or more (or below 1e-99) has a
// three-digit exponent written without its "E" ("1.23456789+100"), which
// the free-format reader takes. The reader takes the fields in free
// format, as the projection program reads them: values separated by
// blanks or commas, a record starting on a new line and continuing over
// as many lines as its values need.
#ifndef DOREK_SHARED_OUTPUT_BIO_LAYOUT_H_
#define DOREK_SHARED_OUTPUT_BIO_LAYOUT_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "numerics/free_format.h"

namespace dorek {

// dorek7's bootstrap writes the .bio file under its name followed by this
// suffix until the run is complete (and holds a lock on that temporary while
// it writes it); dorekp tells by it a .bio file that a run is still writing.
inline constexpr std::string_view kPartialBioSuffix = ".incomplete";

inline constexpr int kBioTitleLength = 110;
// Lines 2 and 4 are read as texts of this length before their values.
inline constexpr size_t kBioTextLineLength = 80;

inline constexpr const char* kBioHeaderFormat = "(a110,/,i4,2x,a1,2(/,i4),2x,es10.3)";
// The colon ends a record after its last value, where a Fortran record
// ends: without it the 1x of the next repetition would leave a blank at
// the end of the line.
inline constexpr const char* kBioRecordFormat = "(1x,250(:1x,es15.8))";

struct BioHeader {
  std::string title;           // cut or blank-padded to 110 characters when written
  int trials = 0;              // NBOOT
  char shape = 'L';            // 'L', 'F' or 'G'
  int first_year = 0;          // first data year
  int end_year = 0;            // the year after the last data year
  double reference_yield = 0;  // total catch of the last data year, -1 when missing
};

// NY, the years of a biomass record: end_year - first_year + 1.
inline int bio_years(const BioHeader& h) { return h.end_year - h.first_year + 1; }
// Values of the biomass record: Bmsy and NY biomasses.
inline int bio_biomass_values(int ny) { return ny + 1; }
// Values of the F record: Fmsy, NY - 1 rates and for shape 'G' the exponent.
inline int bio_fmort_values(int ny, char shape) { return ny + (shape == 'G' ? 1 : 0); }

// The four header lines, without a line end after the last. Without the
// reference yield, line 4 holds the year alone (the layout of the .prb
// file that dorekp writes).
std::string bio_header_text(const BioHeader& h, bool with_reference_yield = true);

// One record: a blank, then a blank and an es15.8 field for each value;
// one line for up to 250 values, no line end.
std::string bio_record_text(std::span<const double> values);

// Line 1: the title, its first 110 characters without trailing blanks.
std::string read_bio_title(std::string_view line);

// Line 2: from its first 80 characters, in free format, the number of
// trials and the shape (one character). The result tells the caller what
// the line held: kEnd with 1 value when it ends after the count (older
// files, shape "L"), kError when the count cannot be read.
ReadResult read_bio_trials_line(std::string_view line, int& trials, std::string& shape);

// Line 4 with the reference yield: from its first 80 characters, in free
// format, the year and the reference yield (kEnd with 1 value for the
// year alone, as older files have it). Read for its year alone, line 4
// (like line 3) is a plain free-format read of one integer.
ReadResult read_bio_end_line(std::string_view line, int& year, double& reference_yield);

// One record of values.size() values, read in free format from the next
// lines of lines: a record starts on a new line, blank lines are passed
// over, it goes on over as many lines as its values need, and what is
// left of its last line is ignored (read_free_format_lines). value_lines,
// when given (one element a value), receives the line each value stands
// on.
ReadResult read_bio_record(LineSource& lines, std::span<double> values,
                           std::span<int> value_lines = {});

}  // namespace dorek

#endif  // DOREK_SHARED_OUTPUT_BIO_LAYOUT_H_
