// The start of the fitting report (".fit" in a "FIT" run, ".bot" in a
// "BOT" run): the overwrite question, the first page's header and the
// CONTROL PARAMETERS block. The header is page 1 of the report.
#ifndef DOREK_FITTING_REPORT_REPORT_HEADER_H_
#define DOREK_FITTING_REPORT_REPORT_HEADER_H_

#include <ostream>
#include <string_view>

#include "base/console.h"
#include "base/output_file.h"
#include "base/platform.h"
#include "fitting/control/fit_state.h"

namespace dorek {

// Sets files.OUTFILE to FITFILE ("FIT") or BOTFILE ("BOT"); with VERBOSE
// above 0, PROMPTFLAG set and the report existing, asks on the console
// whether to overwrite it and ends the run (ProgramStop(1), nothing opened)
// on any answer but "Y", a blank line or end of input counting as "Y" and
// "no" respectively. Then opens the report on `report` (an OutputFile: it
// replaces an existing file only when the run puts it in place) and writes
// the header with write_report_header. A report that cannot be written is
// a fatal stop naming it. `now` is the local date and time printed in the
// header.
void open_report(FitState& s, RunFileNames& files, float version, OutputFile& report,
                 Console& console, const LocalDateTime& now);

// The header lines and the CONTROL PARAMETERS block, as open_report writes
// them: NBOOT as it stands (0 in a "FIT" run), the search count as read
// (NSEARCH_INPUT).
void write_report_header(std::ostream& out, const FitState& s, const RunFileNames& files,
                         float version, const LocalDateTime& now);

// The objective's name as the control block prints it: "Least squares",
// "Least absolute values", "Maximum likelihood", "Maximum a posteriori" or
// "UNSUPPORTED VALUE".
std::string_view objective_name(ObjFnType objective);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_REPORT_HEADER_H_
