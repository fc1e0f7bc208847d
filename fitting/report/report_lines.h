// Small helpers shared by the fitting report's writers: the report's
// page-break line and the missing-value note. (write_record is in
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

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_REPORT_LINES_H_
