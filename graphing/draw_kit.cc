/*
 * Carries out the drawing kit's calls on a DrawDevice. Most calls in namespace kit only change
 * KitSettings: colours, stroke, pen, text, axes and the picture-to-device mapping. Whatever is
 * drawn goes from picture units to device units through an affine map built from settings.mapping,
 * and is clipped to a box around the device area before the device receives floats. Graph values
 * reach picture units through the axes recorded by axipos and axisca, which grid, grapol, grasym,
 * graspa and reflin read. Text is split into runs by its star escapes and laid out from the face
 * metrics, with markers and subscripts placed inline.
 */
#include "graphing/draw_kit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphing/font_metrics.h"
#include "numerics/fortran_format.h"

namespace dorek {

namespace {

// Proportions of text and markers to the character height.
constexpr float kMarkerSize = 0.5f;     // a marker's width
constexpr float kMarkerAdvance = 0.9f;  // a marker character in text
constexpr float kMarkerRaise = 0.35f;   // its centre above the baseline
constexpr float kSubscriptSize = 0.7f;  // subscript em
constexpr float kSubscriptDrop = 0.3f;  // its baseline below the line's
constexpr float kTickLength = 0.4f;     // ticks of grid
constexpr float kLabelGap = 0.3f;       // between a tick and its value
constexpr float kXLabelDrop = 1.0f;     // X values: baseline below the tick end
constexpr float kYLabelCentre = 0.35f;  // Y values: baseline below the tick

// Dash patterns of the broken-line styles 1 to 9, in picture units.
const std::vector<float>& broken_pattern(int style) {
  // current_stroke scales these lengths to device units.
  static const std::vector<float> kPatterns[10] = {
      {},                                    // 0 solid
      {0.4f, 0.6f},                          // 1 dotted
      {1.5f, 0.8f},                          // 2 short dashes
      {3.0f, 1.0f},                          // 3 long dashes
      {3.0f, 0.8f, 0.4f, 0.8f},              // 4 dash dot
      {3.0f, 0.8f, 0.4f, 0.8f, 0.4f, 0.8f},  // 5 dash dot dot
      {5.0f, 1.5f},                          // 6 very long dashes
      {0.8f, 1.6f},                          // 7 sparse short dashes
      {2.0f, 0.8f, 0.4f, 0.8f},              // 8 dash dot, fine
      {0.8f, 0.8f}};                         // 9 even short dashes
  // Any style outside 0 to 9 draws solid.
  return kPatterns[(style >= 0 && style <= 9) ? style : 0];
}

// Each axis has its own scale and offset, with no rotation or shear.
struct Affine {
  double sx, sy, ox, oy;  // device = o + s * picture
};

// mapping holds the picture x range (0, 1), picture y range (2, 3), device x range (4, 5) and
// device y range (6, 7). For example, select_device's {0, 192, 0, 144, xmin, xmin + 192, ymin,
// ymin + 144} gives scales of 1 and offsets xmin and ymin.
Affine picture_to_device(const KitSettings& s) {
  const auto& m = s.mapping;
  const double pw = double(m[1]) - m[0], ph = double(m[3]) - m[2];
  // An empty picture range would divide by zero, so its scale falls back to 1.
  const double sx = pw != 0 ? (double(m[5]) - m[4]) / pw : 1.0;
  const double sy = ph != 0 ? (double(m[7]) - m[6]) / ph : 1.0;
  return {sx, sy, m[4] - sx * m[0], m[6] - sy * m[2]};
}

// Widths, dashes, text sizes and marker sizes scale by the geometric mean of the two axis scales:
// scales of 2 and 0.5 give 1.
double length_scale(const Affine& a) { return std::sqrt(std::fabs(a.sx * a.sy)); }

struct DPoint {
  double x, y;
};

DPoint map(const Affine& a, double x, double y) { return {a.ox + a.sx * x, a.oy + a.sy * y}; }

Rgb colour_of(const KitSettings& s, int index) {
  // Out-of-range colour indices draw black.
  return (index >= 0 && index < kColourCount) ? s.colours[index] : Rgb{0, 0, 0};
}

Stroke current_stroke(const KitSettings& s, const Affine& a) {
  Stroke st;
  st.colour = colour_of(s, s.line_colour);
  const double scale = length_scale(a);
  // A negative width counts as 0 before scaling.
  st.width = static_cast<float>(std::max(0.0f, s.line_width) * scale);
  std::vector<float> pattern;
  // dashed() takes precedence over the broken style and gives the four-element pattern dash, gap1,
  // dash, gap2.
  if (s.dashing)
    pattern = {s.dash, s.gap1, s.dash, s.gap2};
  else
    pattern = broken_pattern(s.broken_style);
  for (float d : pattern) st.dash.push_back(static_cast<float>(d * scale));
  return st;
}

// The region inside which device coordinates stay meaningful: the drawing
// area and ten times its size around it. Everything drawn is clipped to
// it, so a huge or infinite graph value never reaches a device's number
// conversion.
struct Box {
  double xmin, xmax, ymin, ymax;
};

Box safe_box(const DrawDevice& d) {
  const DeviceArea a = d.area();
  // The margin is ten times the larger side and at least 10: a 192 by 144 area gets 1920 on every
  // side.
  const double margin = 10.0 * std::max({1.0, std::fabs(double(a.xmax) - a.xmin),
                                         std::fabs(double(a.ymax) - a.ymin)});
  // min and max keep the box correct when an area is given with its ends reversed.
  return {std::min(a.xmin, a.xmax) - margin, std::max(a.xmin, a.xmax) + margin,
          std::min(a.ymin, a.ymax) - margin, std::max(a.ymin, a.ymax) + margin};
}

bool inside(const Box& b, DPoint p) {
  return p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax;
}

// Liang-Barsky: cuts the segment p-q to the box; false when nothing is
// left or a coordinate is not finite.
bool clip_segment(const Box& b, DPoint& p, DPoint& q) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y))
    return false;
  const double dx = q.x - p.x, dy = q.y - p.y;
  double t0 = 0, t1 = 1;
  const double pk[4] = {-dx, dx, -dy, dy};
  const double qk[4] = {p.x - b.xmin, b.xmax - p.x, p.y - b.ymin, b.ymax - p.y};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to this edge lies either wholly outside it or is not limited by it.
    if (pk[i] == 0) {
      if (qk[i] < 0) return false;
      continue;
    }
    // Entering edges (pk < 0) raise t0 and leaving edges lower t1. For example, p.x = -5 and q.x =
    // 5 against xmin = 0 give t = 0.5, so t0 = 0.5.
    const double t = qk[i] / pk[i];
    if (pk[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const DPoint a{p.x + t0 * dx, p.y + t0 * dy}, c{p.x + t1 * dx, p.y + t1 * dy};
  p = a;
  q = c;
  return true;
}

Point to_float(DPoint p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

// Draws a polyline given in picture units with the current stroke,
// clipped to the safe box (a part that leaves it and comes back becomes a
// polyline of its own).
void stroke_picture_polyline(DrawKit& k, std::span<const DPoint> picture) {
  // With no device, or with fewer than two points, nothing is drawn.
  if (k.device == nullptr || picture.size() < 2) return;
  const Affine a = picture_to_device(k.settings);
  const Box box = safe_box(*k.device);
  const Stroke stroke = current_stroke(k.settings, a);
  std::vector<Point> run;
  auto flush = [&] {
    if (run.size() >= 2) k.device->polyline(run, stroke);
    run.clear();
  };
  for (size_t i = 1; i < picture.size(); ++i) {
    DPoint p = map(a, picture[i - 1].x, picture[i - 1].y);
    DPoint q = map(a, picture[i].x, picture[i].y);
    if (!clip_segment(box, p, q)) {
      flush();
      continue;
    }
    const Point fp = to_float(p);
    // A segment extends the current run only when it starts exactly where the last one ended, so a
    // clipped start begins a polyline of its own.
    if (run.empty() || !(run.back() == fp)) {
      flush();
      run.push_back(fp);
    }
    run.push_back(to_float(q));
  }
  flush();
}

void stroke_segment(DrawKit& k, double x0, double y0, double x1, double y1) {
  const DPoint pts[2] = {{x0, y0}, {x1, y1}};
  stroke_picture_polyline(k, pts);
}

MarkerShape marker_shape(int number) {
  // The shape depends only on number / 1000: any number from 76000 to 76999 is a filled circle,
  // 74000 to 74999 an open square, and anything else a cross.
  switch (number / 1000) {
    case 76:
      return MarkerShape::kFilledCircle;
    case 74:
      return MarkerShape::kOpenSquare;
    default:
      return MarkerShape::kCross;
  }
}

void draw_marker_at(DrawKit& k, double px, double py, MarkerShape shape, float size) {
  if (k.device == nullptr) return;
  const Affine a = picture_to_device(k.settings);
  const DPoint d = map(a, px, py);
  // A marker whose centre falls outside the safe box is skipped whole rather than clipped.
  if (!std::isfinite(d.x) || !std::isfinite(d.y) || !inside(safe_box(*k.device), d)) return;
  k.device->marker(to_float(d), shape, static_cast<float>(size * length_scale(a)),
                   current_stroke(k.settings, a));
}

struct Frame {
  float x0, y0, x1, y1;  // the axes' rectangle in picture units
};

// A placed Y axis gives its own extent. Otherwise the Y range runs from the X axis's y to the same
// distance below 144: ax.y = 20 gives 20 to 124.
Frame axes_frame(const KitSettings& s) {
  const KitAxis& ax = s.axes[0];
  const KitAxis& ay = s.axes[1];
  Frame f;
  f.x0 = ax.x;
  f.x1 = ax.x + ax.length;
  if (ay.placed) {
    f.y0 = ay.y;
    f.y1 = ay.y + ay.length;
  } else {
    f.y0 = ax.y;
    f.y1 = 144.0f - ax.y;
  }
  return f;
}

// Picture coordinate of graph value v on an axis from start to end.
double axis_position(const KitAxis& axis, double start, double end, double v) {
  const double range = double(axis.maximum) - axis.minimum;
  // A zero or non-finite range puts every value at the axis start instead of dividing by zero.
  if (range == 0 || !std::isfinite(range)) return start;
  // For example, minimum 0, maximum 10, start 20 and end 120 put v = 2.5 at 20 + 0.25 * 100 = 45.
  return start + (v - axis.minimum) / range * (end - start);
}

// Graph values to picture units, in double so that a huge value stays
// finite until it is clipped.
DPoint graph_to_picture(const KitSettings& s, double x, double y) {
  const Frame f = axes_frame(s);
  return {axis_position(s.axes[0], f.x0, f.x1, x), axis_position(s.axes[1], f.y0, f.y1, y)};
}

// Lays out text with its escapes and draws it: anchor in picture units,
// angle in degrees, justification -1, 0, 1 along the baseline.
void draw_text(DrawKit& k, std::string_view text, double ax, double ay, double angle,
               int justification) {
  if (k.device == nullptr) return;
  const KitSettings& s = k.settings;
  const double h = s.char_height;
  const std::vector<TextRun> runs = parse_text_escapes(text);
  // Markers advance by a fixed share of the height each, while text runs are measured with the
  // face metrics, subscripts at their smaller size.
  auto run_width = [&](const TextRun& r) {
    switch (r.kind) {
      case TextRun::Kind::kMarker:
        return kMarkerAdvance * h * r.text.size();
      case TextRun::Kind::kSubscript:
        return double(text_width_em(s.face, r.text)) * kSubscriptSize * h;
      default:
        return double(text_width_em(s.face, r.text)) * h;
    }
  };
  double total = 0;
  for (const TextRun& r : runs) total += run_width(r);
  // Justification moves the start back: 0 centres the text on the anchor and 1 ends it there. For
  // example, a total width of 10 centred starts at -5.
  double along = justification < 0 ? 0 : (justification == 0 ? -total / 2 : -total);
  const double rad = angle * 3.14159265358979323846 / 180.0;
  const double ux = std::cos(rad), uy = std::sin(rad);  // along the baseline
  // The baseline direction turned 90 degrees anticlockwise gives the direction for raising markers
  // and dropping subscripts.
  const double nx = -uy, ny = ux;                       // up from it
  const Affine a = picture_to_device(s);
  const double scale = length_scale(a);
  const Box box = safe_box(*k.device);
  const Rgb colour = colour_of(s, s.line_colour);
  auto at = [&](double along_pos, double up) {
    return map(a, ax + ux * along_pos + nx * up, ay + uy * along_pos + ny * up);
  };
  for (const TextRun& r : runs) {
    const double width = run_width(r);
    if (r.kind == TextRun::Kind::kMarker) {
      // The shape comes from the run's font and its first character, so every marker in one run
      // has the same shape.
      const MarkerShape shape = marker_shape(r.font * 1000 + (unsigned char)r.text[0]);
      for (size_t i = 0; i < r.text.size(); ++i) {
        const double centre = along + kMarkerAdvance * h * (i + 0.5);
        const DPoint c = at(centre, kMarkerRaise * h);
        if (std::isfinite(c.x) && std::isfinite(c.y) && inside(box, c))
          k.device->marker(to_float(c), shape, static_cast<float>(kMarkerSize * h * scale),
                           current_stroke(s, a));
      }
    } else if (!r.text.empty()) {
      const bool sub = r.kind == TextRun::Kind::kSubscript;
      const DPoint start = at(along, sub ? -kSubscriptDrop * h : 0.0);
      const double size = (sub ? kSubscriptSize * h : h) * scale;
      // Text whose start lies outside the safe box is dropped whole. The advance below still moves
      // on, so later runs keep their place.
      if (std::isfinite(start.x) && std::isfinite(start.y) && inside(box, start))
        k.device->text(to_float(start), static_cast<float>(angle), static_cast<float>(size), s.face,
                       r.text, colour);
    }
    along += width;
  }
}

// Decimals for the values of ticks step apart: the fewest (up to 3) that
// show every value exactly, otherwise enough to tell neighbours apart.
int label_decimals(double step) {
  // For example, a step of 0.25 needs 2 decimals, because 25 is whole at d = 2.
  step = std::fabs(step);
  if (!std::isfinite(step) || step == 0) return 0;
  for (int d = 0; d <= 3; ++d) {
    const double scaled = step * std::pow(10.0, d);
    // The tolerance grows with large scaled values, so rounding noise in a float step does not
    // call for more decimals.
    if (std::fabs(scaled - std::round(scaled)) < 1e-4 * std::max(1.0, scaled)) return d;
  }
  // A step that is never whole takes one decimal more than its magnitude needs: for 1/3,
  // ceil(0.477) + 1 = 2, and the result is capped at 3.
  return std::clamp(static_cast<int>(std::ceil(-std::log10(step))) + 1, 0, 3);
}

std::string tick_label(double value, int decimals) {
  std::string t = decimal_text(value, decimals);
  // With 0 decimals, a trailing point, if the format leaves one, is dropped from the label.
  if (decimals == 0 && !t.empty() && t.back() == '.') t.pop_back();
  return t;
}

}  // namespace

std::string decimal_text(double value, int decimals) {
  if (value == 0) value = 0;  // no "-0"
  std::string t = fortran_format("(f0." + std::to_string(std::max(0, decimals)) + ")", value);
  // f0.d leaves out the zero before the point.
  const size_t point = t.find('.');
  // Text with no point is returned unchanged. A point at index 0, or at index 1 after a minus
  // sign, lacks its leading zero: ".5" becomes "0.5" and "-.5" becomes "-0.5".
  if (point != 0 && !(point == 1 && t[0] == '-')) return t;
  std::string with_zero(t, 0, point);
  with_zero += '0';
  with_zero.append(t, point, std::string::npos);
  return with_zero;
}

KitSettings default_kit_settings() {
  KitSettings s;
  // The kit's own palette; the program redefines 0 and 31 to 34.
  static const Rgb kPalette[16] = {
      {1, 1, 1},      {0, 0, 0},    {1, 0, 0},    {0, 0.6f, 0},          {0, 0, 1},
      {1, 1, 0},      {1, 0, 1},    {0, 1, 1},    {0.75f, 0.75f, 0.75f}, {0.5f, 0.5f, 0.5f},
      {0.5f, 0, 0},   {0, 0.4f, 0}, {0, 0, 0.5f}, {0.5f, 0.5f, 0},       {0.5f, 0, 0.5f},
      {0, 0.5f, 0.5f}};
  // Indices from 16 up to kColourCount start black.
  for (int i = 0; i < kColourCount; ++i) s.colours[i] = i < 16 ? kPalette[i] : Rgb{0, 0, 0};
  return s;
}

std::vector<TextRun> parse_text_escapes(std::string_view text) {
  std::vector<TextRun> runs;
  int font = 0;  // 0: the regular font
  bool subscript = false;
  auto append = [&](char c) {
    // Only fonts 74 and 76 turn characters into markers. Every other font draws regular text, and
    // its runs record font 0.
    const bool marker = font == 74 || font == 76;
    const TextRun::Kind kind = marker      ? TextRun::Kind::kMarker
                               : subscript ? TextRun::Kind::kSubscript
                                           : TextRun::Kind::kText;
    // A new run starts whenever the kind or the marker font changes.
    if (runs.empty() || runs.back().kind != kind || runs.back().font != (marker ? font : 0))
      runs.push_back(TextRun{kind, "", marker ? font : 0});
    runs.back().text += c;
  };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < text.size(); ++i) {
    // A star that is the last character has nothing after it and is drawn as it stands.
    if (text[i] == '*' && i + 1 < text.size()) {
      const std::string_view rest = text.substr(i + 1);
      // The escapes are tried in this order, so "**F076" draws a star followed by the text "F076".
      if (rest[0] == '*') {  // "**": one star, drawn as it stands
        append('*');
        i += 1;
        continue;
      }
      if (rest.starts_with("FR")) {
        font = 0;
        i += 2;
        continue;
      }
      // *F followed by exactly three digits selects that font. With fewer digits the star falls
      // through and is drawn as text.
      if (rest.size() >= 4 && rest[0] == 'F' && digit(rest[1]) && digit(rest[2]) &&
          digit(rest[3])) {
        font = (rest[1] - '0') * 100 + (rest[2] - '0') * 10 + (rest[3] - '0');
        i += 4;
        continue;
      }
      // Any star followed by something other than these escapes draws the star, and the next
      // character is handled normally.
      if (rest[0] == 'I') {
        subscript = true;
        i += 1;
        continue;
      }
      if (rest[0] == '.') {
        subscript = false;
        i += 1;
        continue;
      }
    }
    append(text[i]);
  }
  return runs;
}

namespace kit {

void select_device(DrawKit& k, DrawDevice* device) {
  k.device = device;
  // The pen is invalidated so the next linto2 does not join a line begun on another device.
  k.settings.pen_valid = false;
  if (device == nullptr) return;
  const DeviceArea a = device->area();
  // One picture unit becomes one device unit, with the picture origin at the area's (xmin, ymin).
  k.settings.mapping = {0, 192, 0, 144, a.xmin, a.xmin + 192, a.ymin, a.ymin + 144};
}

void ginsav(DrawKit& k) { k.saved = k.settings; }

void ginres(DrawKit& k, int /*mode*/) {
  // Restores everything the last ginsav saved, including pen, mapping and axes. With nothing saved
  // it changes nothing, and the mode is not used.
  if (k.saved) k.settings = *k.saved;
}

void clear_device(DrawKit& k) {
  // Colour 0 serves as the background.
  if (k.device != nullptr) k.device->clear(colour_of(k.settings, 0));
}

std::array<float, 8> vp2enq(const DrawKit& k) { return k.settings.mapping; }

void setvp2(DrawKit& k, const std::array<float, 8>& mapping) { k.settings.mapping = mapping; }

void grbenq(const DrawKit& k, int& status, float& xmin, float& xmax, float& ymin, float& ymax) {
  // The status is set to 0, and with no device the area reads as all zeros.
  status = 0;
  const DeviceArea a = k.device != nullptr ? k.device->area() : DeviceArea{};
  xmin = a.xmin;
  xmax = a.xmax;
  ymin = a.ymin;
  ymax = a.ymax;
}

void chaswi(DrawKit& k, int on) { k.settings.char_switch = on; }
void brkswi(DrawKit& k, int on) { k.settings.broken_switch = on; }
void mixcha(DrawKit& k) { k.settings.mixed_characters = true; }
// Any non-zero mode is stored as 1.
void grfmod(DrawKit& k, int mode) { k.settings.graph_mode = mode == 0 ? 0 : 1; }

void GDEFINERGB(DrawKit& k, int index, float red, float green, float blue) {
  if (index < 0 || index >= kColourCount) return;
  // Indices outside the table are ignored, components are clamped to 0 to 1, and a non-finite
  // component becomes 0.
  auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  k.settings.colours[index] = {unit(red), unit(green), unit(blue)};
}

void lincol(DrawKit& k, int colour) { k.settings.line_colour = colour; }
void linwid(DrawKit& k, float width) { k.settings.line_width = width; }
void broken(DrawKit& k, int style) { k.settings.broken_style = style; }

void dashed(DrawKit& k, int on, float dash, float gap1, float gap2) {
  // The lengths are stored in picture units whether or not dashing is switched on.
  k.settings.dashing = on != 0;
  k.settings.dash = dash;
  k.settings.gap1 = gap1;
  k.settings.gap2 = gap2;
}

void movto2(DrawKit& k, float x, float y) {
  k.settings.pen = {x, y};
  k.settings.pen_valid = true;
}

void linto2(DrawKit& k, float x, float y) {
  // Without a valid pen, linto2 only moves, so no line starts from a stale point.
  if (k.settings.pen_valid) stroke_segment(k, k.settings.pen.x, k.settings.pen.y, x, y);
  movto2(k, x, y);
}

void symbol(DrawKit& k, int number) {
  // symbol draws at the pen, so movto2 or linto2 must come first.
  if (!k.settings.pen_valid) return;
  draw_marker_at(k, k.settings.pen.x, k.settings.pen.y, marker_shape(number),
                 kMarkerSize * k.settings.char_height);
}

void chafnt(DrawKit& k, int font) {
  k.settings.char_font = font;
  // Other font numbers are stored but leave the face as it was.
  if (font == kFontSansFace) k.settings.face = FontFamily::kSans;
  if (font == kFontSerifFace) k.settings.face = FontFamily::kSerif;
}

void chasiz(DrawKit& k, float width, float height) {
  k.settings.char_width = width;
  k.settings.char_height = height;
}

void chajus(DrawKit& k, int justification) {
  k.settings.justification = justification < 0 ? -1 : (justification == 0 ? 0 : 1);
}

void chabeg(DrawKit& k, float x, float y) { k.settings.text_start = {x, y}; }

void chastr(DrawKit& k, std::string_view text) {
  // Text from chastr is always horizontal, starting at the chabeg point; draw_text sizes it by
  // char_height alone.
  draw_text(k, text, k.settings.text_start.x, k.settings.text_start.y, 0, k.settings.justification);
}

std::string literal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Doubling each star makes parse_text_escapes draw the text exactly as written.
    if (c == '*') out += '*';
    out += c;
  }
  return out;
}

std::string strint(int value, int width) {
  // A positive width formats the value with "(iW)" in that many columns.
  if (width > 0) return fortran_format("(i" + std::to_string(width) + ")", value);
  std::string digits = fortran_format("(i0)", value);
  // A width of 0 gives the digits alone.
  if (width == 0) return digits;
  // A negative width pads the digits with blanks to -width, or gives all stars if they do not fit:
  // strint(123, -5) is "123  " and strint(123456, -5) is "*****".
  const size_t w = static_cast<size_t>(-static_cast<long>(width));
  if (digits.size() > w) return std::string(w, '*');
  digits.resize(w, ' ');
  return digits;
}

void axipos(DrawKit& k, int /*type*/, float x, float y, float length, int axis) {
  // Axis 1 is X and axis 2 is Y; other axis numbers are ignored.
  if (axis != 1 && axis != 2) return;
  KitAxis& a = k.settings.axes[axis - 1];
  a.x = x;
  a.y = y;
  a.length = length;
  a.placed = true;
}

void axisca(DrawKit& k, int /*type*/, int intervals, float minimum, float maximum, int axis) {
  if (axis != 1 && axis != 2) return;
  KitAxis& a = k.settings.axes[axis - 1];
  // At least one interval is kept, so grid never divides by a zero interval count.
  a.intervals = std::max(1, intervals);
  a.minimum = minimum;
  a.maximum = maximum;
}

void grid(DrawKit& k, int style, int /*x_ticks*/, int /*y_ticks*/) {
  const KitSettings& s = k.settings;
  const Frame f = axes_frame(s);
  // Style 1 draws only the left and bottom axes; any other style draws the full box.
  if (style == 1) {
    const DPoint axes[3] = {{f.x0, f.y1}, {f.x0, f.y0}, {f.x1, f.y0}};
    stroke_picture_polyline(k, axes);
  } else {
    const DPoint box[5] = {{f.x0, f.y0}, {f.x1, f.y0}, {f.x1, f.y1}, {f.x0, f.y1}, {f.x0, f.y0}};
    stroke_picture_polyline(k, box);
  }
  const double h = s.char_height, tick = kTickLength * h;
  const KitAxis& ax = s.axes[0];
  const KitAxis& ay = s.axes[1];
  // Ticks split the axis evenly and are labelled minimum + i * step. For example, 0 to 1 in 4
  // intervals gives 0.00, 0.25, 0.50, 0.75 and 1.00.
  const double xstep = (double(ax.maximum) - ax.minimum) / ax.intervals;
  const int xdec = label_decimals(xstep);
  for (int i = 0; i <= ax.intervals; ++i) {
    const double x = f.x0 + (double(f.x1) - f.x0) * i / ax.intervals;
    stroke_segment(k, x, f.y0, x, f.y0 - tick);
    draw_text(k, tick_label(ax.minimum + xstep * i, xdec), x, f.y0 - tick - kXLabelDrop * h, 0, 0);
  }
  const double ystep = (double(ay.maximum) - ay.minimum) / ay.intervals;
  const int ydec = label_decimals(ystep);
  for (int i = 0; i <= ay.intervals; ++i) {
    const double y = f.y0 + (double(f.y1) - f.y0) * i / ay.intervals;
    stroke_segment(k, f.x0, y, f.x0 - tick, y);
    // Y labels end just left of the tick and are lowered so that their middle sits near the tick.
    draw_text(k, tick_label(ay.minimum + ystep * i, ydec), f.x0 - tick - kLabelGap * h,
              y - kYLabelCentre * h, 0, 1);
  }
}

void axnstr(DrawKit& k, std::string_view text, float offset, int side, int justification) {
  const Frame f = axes_frame(k.settings);
  const int j = justification < 0 ? -1 : (justification == 0 ? 0 : 1);
  // Sides -1 and 1 put the text along the bottom or top edge at offset from it, and sides -2 and 2
  // put it rotated by 90 degrees at the left or right edge. Justification anchors the text at the
  // start, middle or end of the axis, and other sides draw nothing.
  if (side == -1 || side == 1) {
    const double x = j < 0 ? f.x0 : (j == 0 ? (double(f.x0) + f.x1) / 2 : f.x1);
    draw_text(k, text, x, side < 0 ? offset : 144.0 - offset, 0, j);
  } else if (side == -2 || side == 2) {
    const double y = j < 0 ? f.y0 : (j == 0 ? (double(f.y0) + f.y1) / 2 : f.y1);
    draw_text(k, text, side < 0 ? offset : 192.0 - offset, y, 90, j);
  }
}

void graspa(const DrawKit& k, float x, float y, float& xs, float& ys) {
  const DPoint p = graph_to_picture(k.settings, x, y);
  xs = static_cast<float>(p.x);
  ys = static_cast<float>(p.y);
}

void grapol(DrawKit& k, std::span<const float> x, std::span<const float> y, int n) {
  // Only as many points as both arrays hold and n allows are used, so a negative n draws nothing.
  const size_t count = std::min({x.size(), y.size(), static_cast<size_t>(std::max(0, n))});
  std::vector<DPoint> pts;
  pts.reserve(count);
  for (size_t i = 0; i < count; ++i) pts.push_back(graph_to_picture(k.settings, x[i], y[i]));
  stroke_picture_polyline(k, pts);
}

void grasym(DrawKit& k, std::span<const float> x, std::span<const float> y, int n, int marker,
            int skip) {
  const size_t count = std::min({x.size(), y.size(), static_cast<size_t>(std::max(0, n))});
  // skip points are passed over between markers: skip 2 draws points 0, 3, 6 and so on, and a
  // negative skip counts as 0.
  const size_t every = static_cast<size_t>(std::max(0, skip)) + 1;
  for (size_t i = 0; i < count; i += every) {
    const DPoint p = graph_to_picture(k.settings, x[i], y[i]);
    draw_marker_at(k, p.x, p.y, marker_shape(marker), kMarkerSize * k.settings.char_height);
  }
}

void reflin(DrawKit& k, std::string_view text, float value, int /*label_position*/,
            int /*label_style*/, int axis) {
  const Frame f = axes_frame(k.settings);
  // The value is mapped on both axes and only the chosen axis's coordinate is used: axis 1 gives a
  // vertical line at that X value, axis 2 a horizontal line at that Y value.
  const DPoint at = graph_to_picture(k.settings, value, value);
  const double xs = at.x, ys = at.y;
  const double gap = kLabelGap * k.settings.char_height;
  if (axis == 1) {
    stroke_segment(k, xs, f.y0, xs, f.y1);
    if (!text.empty()) draw_text(k, text, xs, f.y1 + gap, 0, 0);
  } else if (axis == 2) {
    stroke_segment(k, f.x0, ys, f.x1, ys);
    if (!text.empty()) draw_text(k, text, f.x1 + gap, ys, 0, -1);
  }
}

void GGADDREFERENCELINE(DrawKit& k, std::string_view text, float value, int horizontal_position,
                        int vertical_position, int style, int axis) {
  (void)vertical_position;
  // The vertical position is dropped, and reflin also ignores the horizontal position and the
  // style.
  reflin(k, text, value, horizontal_position, style, axis);
}

}  // namespace kit

}  // namespace dorek
