/*
 * Draws a relative biomass or relative F band plot: picks the arrays for the quantity, sizes the
 * value axis from the upper line, and hands a drawing callback to draw_plot_frame. The callback
 * draws the two band lines, then the centre line through draw_ci_centre_line, the axis label and
 * the reference line.
 */
#include "graphing/band_plot.h"

#include <algorithm>

#include "graphing/plot_frame.h"

namespace dorek {

void draw_ci_centre_line(DrawKit& k, const GraphState& g, int output_mode, std::span<const float> x,
                         std::span<const float> y, int n, int marker1, int marker2) {
  // Clamping to the shorter span keeps x[i - 1] and y[i - 1] in range when n exceeds either.
  const int count = std::min({n, static_cast<int>(x.size()), static_cast<int>(y.size())});
  // E.g. n = 9, projection_years = 3 gives d = 7; with no projected years d = n + 1 is never
  // reached.
  const int d = n - g.projection_years + 1;
  for (int i = 1; i <= count; ++i) {
    float xs, ys;
    kit::graspa(k, x[i - 1], y[i - 1], xs, ys);
    // Moving rather than drawing at d leaves points d - 1 and d unjoined; the colour change after
    // it applies from d on.
    if (i == 1 || i == d) {
      kit::movto2(k, xs, ys);
      if (i == d) kit::lincol(k, g.colour_projection);
    } else {
      kit::linto2(k, xs, ys);
    }
    kit::symbol(k, i < d || output_mode == kOutputScreen ? marker1 : marker2);
  }
}

void plot_relative_ci(DrawKit& k, GraphState& g, int output_mode, int quantity) {
  // Any quantity other than 2 selects biomass.
  const bool biomass = quantity != 2;
  const int n = biomass ? g.NYR + 1 : g.NYR;
  const RealArray& centre = biomass ? g.RELB : g.RELF;
  const RealArray& lower = biomass ? g.RELBC10 : g.RELFC10;
  const RealArray& upper = biomass ? g.RELBC90 : g.RELFC90;
  const std::span<const float> years = g.YEAR.values();
  FrameLayout frame;
  frame.plot_code = biomass ? -1 : -2;
  frame.last_year = n;
  // Only the upper line sets the top of the value axis.
  frame.value_max = value_axis_max(largest_value(upper.values(), n, kNoLargestValue));
  frame.title_line = projection_title_line(
      biomass ? "Relative Biomass with 80% CI" : "Relative Fishing Mortality with 80% CI",
      g.projection_years);
  const bool file_mode = output_mode == kOutputEps || output_mode == kOutputWmf;
  draw_plot_frame(k, g, output_mode, frame, [&](float w, float) {
    kit::lincol(k, g.colour_band);
    if (file_mode) kit::broken(k, 9);
    kit::grapol(k, years, lower.values(), n);
    kit::grapol(k, years, upper.values(), n);
    // Resets the dash so the centre line and later lines are solid.
    kit::broken(k, 0);

    kit::lincol(k, g.colour_main);
    kit::linwid(k, 0.4f);
    draw_ci_centre_line(k, g, output_mode, years, centre.values(), n, kMarkerCircle, kMarkerSquare);
    kit::linwid(k, 0.2f);
    kit::lincol(k, 1);
    kit::axnstr(k, biomass ? "B/B*IMSY*." : "F/F*IMSY*.", w, -2, 0);

    draw_reference_line_at_one(k, output_mode);
  });
}

}  // namespace dorek
