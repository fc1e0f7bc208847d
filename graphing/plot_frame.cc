/*
 * Draws the frame that every plot shares, plus the helpers around it. draw_plot_frame records the
 * plot code and takes the value-axis top from the layout and the year limits from YEAR. It sizes
 * the characters by output mode. For the printer and file modes it saves the kit's mapping and
 * puts in one that fits the 192 x 144 picture to the device. It then draws axes and grid, runs the
 * plot's series callback, adds the title block on screen and paper, and restores the saved
 * mapping. The axis limits it leaves in GraphState are those the callback's coordinates are scaled
 * by.
 */
#include "graphing/plot_frame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/text.h"

namespace dorek {

namespace {

constexpr int kFrameFont = 20;
constexpr size_t kTitleChars = 65;
// projection_title_line fixes each line to this length before stripping trailing blanks, which
// caps it at 80 characters.
constexpr size_t kTitleLineLength = 80;  // the text a title line is built in

// Fortran's NINT and MOD on integer values held in doubles: exact for
// every integer below 2^53, and no integer conversion to overflow.
double nint(double v) { return std::round(v); }
double mod(double a, double b) { return std::fmod(a, b); }

}  // namespace

float character_size(int output_mode) { return output_mode == kOutputEps ? 4.4f : 3.5f; }

void set_year_axis(GraphState& g, int last) {
  const double f = nint(g.YEAR(1));
  // With a first year of 1981, year_min = 1981 - 1 = 1980; fmod keeps the sign, so a year of -3
  // gives -3 - (-3) = 0.
  g.year_min = static_cast<float>(f - mod(f, 5));
  const double l = nint(g.YEAR(last));
  const double r = mod(l, 5);
  // A last year of 1986 gives 1986 - 1 + 5 = 1990, while 1990 gives 1991, so a last year already
  // on a multiple of 5 still gets one year of room.
  g.year_max = static_cast<float>(r != 0 ? l - r + 5 : l + 1);
}

float value_axis_max(float m) {
  if (!std::isfinite(m)) return 1.1f;
  const float hundredfold = 100.0f * m;
  float top;
  if (std::isfinite(hundredfold)) {
    double t = nint(hundredfold);
    // For m = 2.349: 234.9 rounds to 235, and (235 - 5 + 10) / 10 = 24 gives 2.4. A t of 0, or any
    // negative m such as -0.5 (t = -50 becomes -4), ends below 1.1 and is raised to 1.1.
    if (t != 0) t = std::trunc((t - mod(t, 10) + 10) / 10);
    top = static_cast<float>(t) / 10.0f;
  } else {
    // 100 m is beyond single precision: the same steps in double.
    double t = nint(100.0 * m);
    t = std::trunc((t - mod(t, 10) + 10) / 10);
    // Capping at FLT_MAX keeps the conversion to float from becoming infinity.
    top = static_cast<float>(std::fmin(t / 10.0, FLT_MAX));
  }
  return top < 1.1f ? 1.1f : top;
}

std::array<float, 8> fitted_mapping(const DrawKit& k) {
  int status = 0;
  float xmin, xmax, ymin, ymax;
  kit::grbenq(k, status, xmin, xmax, ymin, ymax);
  // Taking the smaller scale keeps the 4:3 shape; the picture shrinks only when one side of the
  // device is too small, and it is never enlarged.
  const float sy = (ymax - ymin) / 144.0f, sx = (xmax - xmin) / 192.0f;
  const float s = sy < sx ? sy : sx;
  float width = 192.0f, height = 144.0f;  // also when s is not a number
  if (s < 1.0f) {
    width = 192.0f * s;
    height = 144.0f * s;
  }
  // On a 208 x 269 device the picture stays at full size, with its origin at (16 / 1.8, 125 /
  // 1.8).
  const float x0 = xmin + ((xmax - xmin) - width) / 1.8f;
  const float y0 = ymin + ((ymax - ymin) - height) / 1.8f;
  return {0, 192, 0, 144, x0, x0 + width, y0, y0 + height};
}

float largest_value(std::span<const float> values, int count, float so_far) {
  // A negative count is taken as 0, so so_far comes back unchanged.
  const size_t n = std::min(values.size(), static_cast<size_t>(std::max(0, count)));
  for (float v : values.first(n))
    if (v > so_far) so_far = v;
  return so_far;
}

std::string projection_title_line(std::string_view base, int projection_years) {
  std::string line(base);
  if (projection_years >= 1)
    line += " (" + std::string(trim_right(kit::strint(projection_years, -2))) + " yr Projection)";
  return std::string(trim_right(fixed_length(line, kTitleLineLength)));
}

void draw_reference_line_at_one(DrawKit& k, int output_mode) {
  kit::lincol(k, 1);
  const float gap = output_mode == kOutputEps || output_mode == kOutputWmf ? 0.6f : 0.2f;
  kit::dashed(k, 1, 1.6f, gap, gap);
  kit::reflin(k, "", 1.0f, 3, 0, 2);
  kit::dashed(k, 0, 1.6f, 1.6f, 1.6f);
}

void define_plot_colours(DrawKit& k) {
  kit::GDEFINERGB(k, kColourBackground, 0.95f, 0.95f, 0.85f);
  kit::GDEFINERGB(k, 31, 0, 0, 0.6f);
  kit::GDEFINERGB(k, 32, 0, 0.5f, 0);
  kit::GDEFINERGB(k, 33, 0, 0.5f, 0.5f);
  kit::GDEFINERGB(k, 34, 0.3f, 0.3f, 0.3f);
}

void frame_start(DrawKit& k, GraphState& g, int plot_code) {
  g.current_plot = plot_code;
  kit::broken(k, 0);
  kit::lincol(k, 1);
  kit::linwid(k, 0.2f);
  kit::GSETCHARFONT(k, kFrameFont);
}

void frame_axes(DrawKit& k, const GraphState& g, float w, float h) {
  kit::axipos(k, 1, 9 * w, 5 * h, 192 - 12 * w, 1);
  kit::axisca(k, 1, 5, g.year_min, g.year_max, 1);
  kit::axisca(k, 1, 8, g.value_min, g.value_max, 2);
  kit::lincol(k, 1);
  kit::grid(k, 2, 1, 1);
  kit::axnstr(k, "Year", 2 * h, -1, 0);
}

void frame_title_block(DrawKit& k, const GraphState& g, int output_mode,
                       std::string_view title_line, float w, float h) {
  if (output_mode != kOutputScreen && output_mode != kOutputPrinter) return;
  kit::lincol(k, 1);
  kit::chajus(k, 0);
  const std::string_view title = g.run_title;
  kit::chabeg(k, 96 + 3 * w, 144 - 2 * h);
  kit::chastr(k, kit::literal_text(trim_right(utf8_first_characters(title, kTitleChars))));
  kit::chabeg(k, 96 + 3 * w, 144 - 4 * h);
  kit::chastr(k, kit::literal_text(trim_right(title_line)));
}

void draw_plot_frame(DrawKit& k, GraphState& g, int output_mode, const FrameLayout& plot,
                     const std::function<void(float w, float h)>& series) {
  frame_start(k, g, plot.plot_code);
  g.value_min = 0;
  g.value_max = plot.value_max;
  set_year_axis(g, plot.last_year);
  const float w = character_size(output_mode), h = w;
  kit::chasiz(k, w, h);
  // Beyond the screen the picture is drawn fitted to the device, and the
  // kit keeps its own mapping for the next plot.
  const std::array<float, 8> kit_mapping = kit::vp2enq(k);
  // Screen mode 1 keeps the kit's mapping.
  if (output_mode >= 2) kit::setvp2(k, fitted_mapping(k));
  frame_axes(k, g, w, h);
  // Without a callback, only the axes, grid and title block are drawn.
  if (series) series(w, h);
  frame_title_block(k, g, output_mode, plot.title_line, w, h);
  if (output_mode >= 2) kit::setvp2(k, kit_mapping);
}

}  // namespace dorek
