// Test helper: a plot in the plot frame that uses every kind of piece the
// plots draw (annotated axes, legends with escapes, lines, markers,
// dashed and broken lines, a title that needs escaping in a file), for
// the device tests.
#ifndef DOREK_TESTING_SAMPLE_PICTURE_TESTING_H_
#define DOREK_TESTING_SAMPLE_PICTURE_TESTING_H_

#include "graphing/draw_kit.h"
#include "graphing/graph_state.h"
#include "graphing/plot_frame.h"

namespace dorek::testing {

// Years 1961 to 2009 in six points, relative biomass and F, in any mode.
inline void draw_sample_plot(DrawKit& k, int output_mode) {
  GraphState g;
  g.run_title = "Albacore (South) \\ run 100%";
  const float years[] = {1961, 1970, 1980, 1990, 2000, 2009};
  const float relb[] = {1.5f, 1.2f, 0.9f, 0.7f, 0.8f, 1.1f};
  const float relf[] = {0.2f, 0.6f, 1.3f, 1.4f, 1.0f, 0.7f};
  g.YEAR.allocate(6);
  for (int i = 1; i <= 6; ++i) g.YEAR(i) = years[i - 1];
  kit::GDEFINERGB(k, 31, 0, 0, 0.6f);
  kit::GDEFINERGB(k, 32, 0, 0.5f, 0);
  draw_plot_frame(k, g, output_mode, {0, 6, value_axis_max(1.5f), "Relative (test) plot"},
                  [&](float w, float) {
                    kit::lincol(k, 31);
                    kit::linwid(k, 0.4f);
                    kit::grapol(k, years, relb, 6);
                    kit::linwid(k, 0.2f);
                    kit::grasym(k, years, relb, 6, 76089, 0);
                    kit::axnstr(k, "*F076YYY*FR B/B*IMSY*.", w, -2, -1);
                    kit::lincol(k, 32);
                    kit::broken(k, 9);
                    kit::grapol(k, years, relf, 6);
                    kit::broken(k, 0);
                    kit::grasym(k, years, relf, 6, 74077, 0);
                    kit::axnstr(k, "*F074MMM*FR F/F*IMSY*.", w, -2, 1);
                    kit::lincol(k, 1);
                    kit::dashed(k, 1, 1.6f, 0.6f, 0.6f);
                    kit::reflin(k, "", 1.0f, 3, 0, 2);
                    kit::dashed(k, 0, 1.6f, 1.6f, 1.6f);
                  });
}

}  // namespace dorek::testing

#endif  // DOREK_TESTING_SAMPLE_PICTURE_TESTING_H_
