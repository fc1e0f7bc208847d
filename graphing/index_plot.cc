/*
 * Draws the index plot of one data series. plot_cpue copies the series' observed and estimated
 * columns into PLOTOBS and PLOTEST and takes the value-axis top from their largest value. It then
 * passes draw_plot_frame a callback, which the frame calls with the character size once the axes
 * are set. Inside the callback, draw_line_with_gaps draws each line, and the pen moves instead of
 * drawing wherever a value is missing.
 */
#include "graphing/index_plot.h"

#include <algorithm>

#include "graphing/plot_frame.h"

namespace dorek {

void draw_line_with_gaps(DrawKit& k, std::span<const float> x, std::span<const float> y, int count,
                         int marker, float missing) {
  // The loop stops at the shortest of count and the two spans, so an oversized count reads nothing
  // past the data and a count of 0 or less draws nothing.
  const int n = std::min({count, static_cast<int>(x.size()), static_cast<int>(y.size())});
  bool previous_missing = false;
  for (int i = 0; i < n; ++i) {
    float xs, ys;
    kit::graspa(k, x[i], y[i], xs, ys);
    const bool is_missing = (missing < 0 && y[i] < missing) || (missing > 0 && y[i] > missing);
    if (is_missing) {
      kit::movto2(k, xs, ys);
    } else {
      // The first point, and the first point after a gap, only moves the pen, so no segment ever
      // touches a missing value.
      if (i == 0 || previous_missing)
        kit::movto2(k, xs, ys);
      else
        kit::linto2(k, xs, ys);
      kit::symbol(k, marker);
    }
    previous_missing = is_missing;
  }
}

void plot_cpue(DrawKit& k, GraphState& g, int n, int output_mode) {
  for (int i = 1; i <= g.NYR; ++i) {
    g.PLOTOBS(i) = g.CPUE(i, n);
    g.PLOTEST(i) = g.CPUEHAT(i, n);
  }
  FrameLayout frame;
  frame.plot_code = n;
  frame.last_year = g.NYR;
  // 1.1 times the largest value, missing ones included in the search.
  frame.value_max = 1.1f * std::max(largest_value(g.PLOTEST.values(), g.NYR, kNoLargestValue),
                                   largest_value(g.PLOTOBS.values(), g.NYR, kNoLargestValue));
  frame.title_line = g.STITLE(n);
  const std::span<const float> years = g.YEAR.values();
  draw_plot_frame(k, g, output_mode, frame, [&](float w, float) {
    kit::broken(k, 0);
    kit::lincol(k, g.colour_main);
    draw_line_with_gaps(k, years, g.PLOTOBS.values(), g.NYR, kMarkerCircle, kIndexPlotMissing);
    // The last argument places each text on the Y axis: -1 puts Obs below the axis title, 1 puts
    // Est above it and 0 puts the title in the middle.
    kit::axnstr(k, "*F076YYY*FR Obs", w, -2, -1);
    kit::lincol(k, g.colour_second);
    draw_line_with_gaps(k, years, g.PLOTEST.values(), g.NYR, kMarkerSquare, kIndexPlotMissing);
    kit::axnstr(k, "*F074MMM*FR Est", w, -2, 1);
    kit::lincol(k, 1);
    kit::axnstr(k, "CPUE Index", w, -2, 0);
  });
}

}  // namespace dorek
