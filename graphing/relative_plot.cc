#include "graphing/relative_plot.h"

#include "graphing/plot_frame.h"

namespace dorek {

namespace {

// The kit's grey, for the start of the projection on screen and paper.
constexpr int kColourGrey = 9;

}  // namespace

void plot_relative_bf(DrawKit& k, GraphState& g, int output_mode) {
  const int n = g.NYR + 1;
  const std::span<const float> years = g.YEAR.values(), relb = g.RELB.values(),
                               relf = g.RELF.values();
  FrameLayout frame;
  frame.plot_code = 0;
  frame.last_year = n;
  frame.value_max =
      value_axis_max(largest_value(relf, g.NYR, largest_value(relb, n, kNoLargestValue)));
  frame.title_line =
      projection_title_line("Relative Biomass and Fishing Mortality", g.projection_years);
  const bool file_mode = output_mode == kOutputEps || output_mode == kOutputWmf;
  draw_plot_frame(k, g, output_mode, frame, [&](float w, float) {
    kit::lincol(k, g.colour_main);
    kit::linwid(k, 0.4f);
    kit::grapol(k, years, relb, n);
    kit::linwid(k, 0.2f);
    kit::grasym(k, years, relb, n, kMarkerCircle, 0);
    kit::axnstr(k, "*F076YYY*FR B/B*IMSY*.", w, -2, -1);

    kit::lincol(k, g.colour_second);
    kit::linwid(k, 0.4f);
    kit::grapol(k, years, relf, g.NYR);
    kit::linwid(k, 0.2f);
    kit::grasym(k, years, relf, g.NYR, kMarkerSquare, 0);
    kit::axnstr(k, "*F074MMM*FR F/F*IMSY*.", w, -2, 1);

    draw_reference_line_at_one(k, output_mode);

    // In a projection report YEAR(last_fitted) is the year after the last
    // data year: the line falls halfway to the first projected year.
    const int last_fitted = g.NYR - g.projection_years + 1;
    if (g.file_type == "PRJ" && last_fitted >= 1 && last_fitted <= g.YEAR.size()) {
      kit::GSETLINEWIDTH(k, file_mode ? 0.6f : 0.2f);
      kit::GSETLINECOLOUR(k, file_mode ? 1 : kColourGrey);
      kit::GSETBROKENLINE(k, 8);
      kit::GGADDREFERENCELINE(k, "", g.YEAR(last_fitted) + 0.5f, 1, 32760, 2, 1);
      kit::GSETBROKENLINE(k, 0);
    }
  });
}

}  // namespace dorek
