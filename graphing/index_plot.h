// The index plot of one data series of a fit or bootstrap report: the
// observed index and the model's estimate against year, each a line with
// markers that breaks where a value is missing.
#ifndef DOREK_GRAPHING_INDEX_PLOT_H_
#define DOREK_GRAPHING_INDEX_PLOT_H_

#include <span>

#include "graphing/draw_kit.h"
#include "graphing/graph_state.h"

namespace dorek {

// The missing-value code the index plot draws with: values below it are
// gaps (the reports' missing values are kMissingValue, -1.0E30).
constexpr float kIndexPlotMissing = -1.0f;

// Draws series n (1 to NQ of a loaded fitting report) on the kit's current
// device in output_mode, copying its columns of CPUE and CPUEHAT into
// PLOTOBS and PLOTEST; sets current_plot to n.
void plot_cpue(DrawKit& k, GraphState& g, int n, int output_mode);

// A line through the first count points of (x, y) in graph coordinates
// with marker at every present point. A point is missing when missing is
// negative and y is below it, or positive and y is above it (0: none is);
// lines join only neighbouring present points.
void draw_line_with_gaps(DrawKit& k, std::span<const float> x, std::span<const float> y, int count,
                         int marker, float missing);

}  // namespace dorek

#endif  // DOREK_GRAPHING_INDEX_PLOT_H_
