// The reader of a fitting report (.fit of a fit run, .bot of a bootstrap
// run; both are read alike): the run title, the numbers of years and
// series, the trajectory table (years, F/Fmsy, B/Bmsy) and, for each data
// series, its number, title and table of observed and estimated index
// values.
#ifndef DOREK_GRAPHING_FIT_REPORT_READER_H_
#define DOREK_GRAPHING_FIT_REPORT_READER_H_

#include <istream>

#include "graphing/graph_state.h"

namespace dorek {

// Reads the report from in into g. The outcome is g.file_status: 0 read,
// 4 the report ended before a line the reader needs, or does not hold what
// a report of the fitting program holds there (counts out of bounds, a
// field that is no number). On success g.NQ is the series count (1 to 10),
// g.projection_years 0 and the ten arrays of a fitting report are allocated
// and filled. On failure what was read so far stays.
void readafile(GraphState& g, std::istream& in);

}  // namespace dorek

#endif  // DOREK_GRAPHING_FIT_REPORT_READER_H_
