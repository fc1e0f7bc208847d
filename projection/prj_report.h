// The projection report (.prj), pages 1 to 4: the user-control block, the
// projection inputs and the five tables of bootstrap statistics (B/Bmsy;
// F/Fmsy and the projected yields; B; F). The plots of pages 5 and 6
// follow (prj_plots.h).
//
// The graphing program reads this file to the column: line 3 is the
// projection title, "Number of years of projections:" holds the count in
// columns 97 to 100, the third line of every table header but the
// yields' starts "Year      es", the B/Bmsy table is the first table of
// the file and its rows end at the first empty line, and the F/Fmsy table
// comes next, one row shorter.
//
// Every page starts with three header lines:
//   "Results from DOREKP.EXE, version 5.01", the run date from column 97
//   BIOTITLE (110 columns), "Page " and the page number from column 114
//   PRJTITLE (110 columns)
// and pages 2 and later with a form feed in column 1 of the first line.
//
// A table row (119 columns): year (1-4), estimate (8-18), bias (21-31),
// relative bias f8.2 and "%" (35-43), the 80 % limits (46-56, 59-69), the
// 50 % limits (72-82, 85-95), interquartile range (98-108), relative
// interquartile range f7.3 (113-119).
#ifndef DOREK_PROJECTION_PRJ_REPORT_H_
#define DOREK_PROJECTION_PRJ_REPORT_H_

#include <ostream>
#include <string>

#include "base/console.h"
#include "base/platform.h"
#include "projection/projection_state.h"

namespace dorek {

// The run date as the report shows it, 23 characters:
// "05 Feb 2024 at 09:03.07".
std::string run_date_text(const LocalDateTime& t);

// The three header lines of a page, each ended by "\n", with RUNDATE.
void write_prj_page_header(const ProjectionState& s, int page, std::ostream& out);

// Sets RUNDATE from now and writes pages 1 to 4 to out. Every table must
// be final. A projection type other than the five stops the run
// ("Bad data type in WRITE_DATA."), which the control file's check and the
// projection steps make unreachable.
void write_prj_report(ProjectionRun& run, const LocalDateTime& now, std::ostream& out,
                      Console& console);

}  // namespace dorek

#endif  // DOREK_PROJECTION_PRJ_REPORT_H_
