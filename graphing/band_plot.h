// The confidence-band plots of a projection report: relative biomass
// B/Bmsy or relative fishing mortality F/Fmsy as a line with markers
// between the lines of its 10th and 90th percentiles (the approximate
// 80 % band), the projected years drawn in a colour of their own.
#ifndef DOREK_GRAPHING_BAND_PLOT_H_
#define DOREK_GRAPHING_BAND_PLOT_H_

#include <span>

#include "graphing/draw_kit.h"
#include "graphing/graph_state.h"

namespace dorek {

// quantity 1: relative biomass (NYR + 1 points), 2: relative F (NYR
// points). Draws on the kit's current device in output_mode and sets
// current_plot to -quantity. A projection report is loaded.
void plot_relative_ci(DrawKit& k, GraphState& g, int output_mode, int quantity);

// The centre line of n points: in colour_main up to the last fitted
// point, broken there, and on in colour_projection from the first
// projected point d = n - projection_years + 1. Every point gets marker1;
// projected points get marker2 instead in every mode but the screen.
void draw_ci_centre_line(DrawKit& k, const GraphState& g, int output_mode, std::span<const float> x,
                         std::span<const float> y, int n, int marker1, int marker2);

}  // namespace dorek

#endif  // DOREK_GRAPHING_BAND_PLOT_H_
