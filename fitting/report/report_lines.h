// Small helpers shared by the report writers: one formatted write as one or
// more complete lines, fixed-width texts as the report prints them, and the
// report's page-break line.
#ifndef DOREK_FITTING_REPORT_REPORT_LINES_H_
#define DOREK_FITTING_REPORT_REPORT_LINES_H_

#include <ostream>
#include <string>
#include <string_view>

#include "fitting/control/fit_state.h"
#include "numerics/fortran_format.h"

namespace dorek {

// Writes the records of one formatted write and ends the last one.
template <class... Args>
void write_record(std::ostream& out, std::string_view format, const Args&... args) {
  out << fortran_format(format, args...) << '\n';
}

// The text cut or blank-padded to width, then with its trailing blanks
// moved to the front: a fixed-length text printed right-aligned.
std::string right_align(std::string_view text, size_t width);

// Adds 1 to the page counter IPAGE and writes the page-break line: a form
// feed in column 1, the run title (110 columns) and "Page" with the
// counter (i2) from column 114.
void write_page_break(std::ostream& out, FitState& s);

// The note that follows a table holding a missing value printed as "*".
void write_missing_note(std::ostream& out);

// Three-letter month name of month 1..12 ("Jan".."Dec").
std::string_view month_abbreviation(int month);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_REPORT_LINES_H_
