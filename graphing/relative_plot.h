// The program's main picture: relative biomass B/Bmsy and relative
// fishing mortality F/Fmsy against year, a dashed line at 1.0 and, for a
// projection report, a broken vertical line where the projection begins.
#ifndef DOREK_GRAPHING_RELATIVE_PLOT_H_
#define DOREK_GRAPHING_RELATIVE_PLOT_H_

#include "graphing/draw_kit.h"
#include "graphing/graph_state.h"

namespace dorek {

// Draws the plot on the kit's current device in output_mode (plot_frame.h)
// and sets current_plot to 0. A report is loaded: YEAR and RELB hold
// NYR + 1 values, RELF NYR.
void plot_relative_bf(DrawKit& k, GraphState& g, int output_mode);

}  // namespace dorek

#endif  // DOREK_GRAPHING_RELATIVE_PLOT_H_
