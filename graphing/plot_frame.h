// What every plot of the graphing program shares: the output modes, the
// picture's frame (axes, grid, the "Year" title, the title block), the
// year-axis limits, the value-axis rule, and fitting the picture into a
// printer or file device.
//
// A plot routine takes the output mode and draws the same picture on the
// kit's current device, whichever it is: the caller has selected the
// window's graphics frame (mode 1), the printer (2), an EPS file (3) or a
// WMF file (4) (export.h, qt_devices.h).
#ifndef DOREK_GRAPHING_PLOT_FRAME_H_
#define DOREK_GRAPHING_PLOT_FRAME_H_

#include <array>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "graphing/draw_kit.h"
#include "graphing/graph_state.h"

namespace dorek {

// output_mode values.
constexpr int kOutputScreen = 1;
constexpr int kOutputPrinter = 2;
constexpr int kOutputEps = 3;
constexpr int kOutputWmf = 4;

// The program's colours: 0 the background (0.95, 0.95, 0.85), 31 dark
// blue, 32 green, 33 teal, 34 dark grey (the colour slots of graph_state
// name them); the kit's own 1 (black) and 9 (grey) are drawn with too.
constexpr int kColourBackground = 0;
void define_plot_colours(DrawKit& k);

// Character width and height w = h of a mode, in picture units: 4.4 for
// EPS, 3.5 otherwise.
float character_size(int output_mode);

// Sets year_min and year_max from YEAR(1) and YEAR(last), each rounded to
// the nearest year (halves away from zero): year_min is the first year
// down to a multiple of 5; year_max the last year up to the next multiple
// of 5, or the last year + 1 when it is one. 1 <= last <= YEAR's size.
// The arithmetic is exact for every year a report can hold and overflows
// nothing for any value: a year that is not finite gives limits that are
// not either, which the kit draws nothing at.
void set_year_axis(GraphState& g, int last);

// The top of the value axis for the largest value m of the arrays a plot
// draws, in single precision: t = nint(100 m); t = (t - mod(t, 10) + 10)
// / 10 when t is not 0; t / 10, and at least 1.1. For positive m the
// smallest multiple of 0.1 above m rounded to hundredths: 1.05 gives 1.1,
// 1.10 gives 1.2, 2.349 gives 2.4. An m that is not finite gives 1.1.
float value_axis_max(float m);

// The mapping of the 192 x 144 picture onto the device's drawing area: at
// full size when it fits (scaled down to fit otherwise), with 1/1.8 of the
// free room on its left and below it. The kit is not changed.
std::array<float, 8> fitted_mapping(const DrawKit& k);

// Series markers: "Y" of font 76 (a filled circle) for relative biomass,
// the observed index and a band's fitted points; "M" of font 74 (an open
// square) for relative F, the estimated index and projected points.
constexpr int kMarkerCircle = 76089;
constexpr int kMarkerSquare = 74077;

// The largest of the first count values (all of them when there are
// fewer) and so_far; NaN never wins. Start from kNoLargestValue.
constexpr float kNoLargestValue = -std::numeric_limits<float>::infinity();
float largest_value(std::span<const float> values, int count, float so_far);

// A plot's title line: base, and " (n yr Projection)" when
// projection_years is 1 or more; at most 80 characters.
std::string projection_title_line(std::string_view base, int projection_years);

// The dashed horizontal line at 1.0 across the plot, in colour 1: dash
// 1.6, gaps 0.6 in files, 0.2 on screen and paper; dashing off after.
void draw_reference_line_at_one(DrawKit& k, int output_mode);

// The frame's steps, for the plots that take them one at a time.
// Step 1: current_plot, solid line, colour 1, width 0.2, font 20.
void frame_start(DrawKit& k, GraphState& g, int plot_code);
// Steps 5 and 6: X axis from (9w, 5h), 192 - 12w long, scaled year_min to
// year_max in 5 intervals; Y axis at the kit's place, value_min to
// value_max in 8 intervals; axes, grid and "Year" in colour 1.
void frame_axes(DrawKit& k, const GraphState& g, float w, float h);
// Step 8, modes 1 and 2 only: centred on the X axis's middle, the first
// 65 characters of run_title at 144 - 2h and title_line at 144 - 4h. Both
// are drawn as written: a star in a report's title is no kit escape.
void frame_title_block(DrawKit& k, const GraphState& g, int output_mode,
                       std::string_view title_line, float w, float h);

// The whole frame around a plot's own drawing: steps 1 to 6, then series
// (given w and h; the plot's lines, markers, legends and reference lines),
// the title block and, for modes 2 to 4, the mapping put back.
struct FrameLayout {
  int plot_code = 0;       // current_plot: 0, -1, -2 or the series number
  int last_year = 1;       // index in YEAR of the last point drawn
  float value_max = 1.1f;  // top of the value axis, by the plot's rule
  std::string title_line;  // the title block's second line
};
void draw_plot_frame(DrawKit& k, GraphState& g, int output_mode, const FrameLayout& plot,
                     const std::function<void(float w, float h)>& series);

}  // namespace dorek

#endif  // DOREK_GRAPHING_PLOT_FRAME_H_
