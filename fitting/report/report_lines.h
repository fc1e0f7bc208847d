// Small helpers shared by the fitting report's writers: the report's
// page-break line, the missing-value note and the field of a ratio over F. (write_record is in
// numerics/fortran_format.h, right_align and month_abbreviation in
// base/text.h.)
#ifndef DOREK_FITTING_REPORT_REPORT_LINES_H_
#define DOREK_FITTING_REPORT_REPORT_LINES_H_

#include <ostream>
#include <string>
#include <string_view>

#include "base/text.h"
#include "fitting/control/fit_state.h"
#include "numerics/fortran_format.h"

namespace dorek {

// Adds 1 to the page counter IPAGE and writes the page-break line: a form
// feed in column 1, the run title (110 columns) and "Page" with the
// counter (i2) from column 114.
void write_page_break(std::ostream& out, FitState& s);

// The note that follows a table holding a missing value printed as "*".
void write_missing_note(std::ostream& out);

// The field of a value that has none: "not defined: " and the reason,
// after lead blanks (so that the words start where the field's digits
// stand); the words may run past the field's end.
std::string not_defined_field(int lead, std::string_view reason);

// The field of a ratio with F in its denominator (Fmsy/F of the last data
// year), written with format, a one-item format such as "(es12.3)". When F
// is 0 (a closed fishery, or a fit whose stock collapsed) the ratio is
// infinite and has no value: the field says so (not_defined_field, reason
// "F is 0"). A ratio that is no number (a fit that failed) is written as
// the format writes it.
std::string ratio_over_f_field(std::string_view format, double ratio, int lead);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_REPORT_LINES_H_
