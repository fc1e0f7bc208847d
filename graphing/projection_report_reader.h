// The reader of a projection report (.prj): the projection title, the
// number of projected years, and the years with B/Bmsy and F/Fmsy and their
// approximate 80 % limits from the first two tables of the report.
#ifndef DOREK_GRAPHING_PROJECTION_REPORT_READER_H_
#define DOREK_GRAPHING_PROJECTION_REPORT_READER_H_

#include <istream>

#include "graphing/graph_state.h"

namespace dorek {

// Reads the report from in into g, in two passes: the first finds the
// anchors and counts the B/Bmsy rows, the second (from the start of in
// again, which must be able to seek) fills the seven arrays of a
// projection report, allocated at the counted size. The outcome is
// g.file_status: 0 read, 4 the report ended before a line the reader needs
// or does not hold what a projection report holds there (counts out of
// bounds, a field that is no finite number). g.NQ is -1 once the header
// lines were read; on failure what was read so far stays.
void readpfile(GraphState& g, std::istream& in);

}  // namespace dorek

#endif  // DOREK_GRAPHING_PROJECTION_REPORT_READER_H_
