/*
 * Builds an Encapsulated PostScript file from drawing calls. polyline, text and marker append
 * PostScript operators to a body string, converting coordinates from millimetres to points, and
 * call extend to grow a bounding box in points around everything drawn. set_stroke and set_colour
 * write a colour, width or dash only when it differs from the last one written, so each part of
 * the body relies on the graphics state left by earlier calls. finish leaves the device unchanged;
 * it wraps the body in a header, a prolog that defines the short operators and only the Latin-1
 * faces that were used, and a trailer with the bounding box.
 */
#include "graphing/eps_device.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "graphing/draw_kit.h"
#include "graphing/font_metrics.h"
#include "numerics/fortran_format.h"

namespace dorek {

namespace {

// 72 points to the inch and 25.4 mm to the inch, so one millimetre is about 2.835 points; pt(10)
// gives "28.35".
constexpr double kPointsPerMm = 72.0 / 25.4;

// Lines of the file stay within the 80 characters that fix_eps_file
// keeps of each line.
constexpr size_t kMaxLine = 80;

// Coordinates and sizes in points with two decimals.
std::string num(double v) { return decimal_text(v, 2); }

std::string pt(double mm) { return num(mm * kPointsPerMm); }

// A PostScript string literal followed by tail, on lines of at most 80
// characters: a long one goes on over lines ending in "\\", which the
// literal does not contain. Bytes outside printable ASCII as octal, and
// "%" too, so that no line of a text can pass for a comment of the file.
std::string ps_string_lines(std::string_view text, std::string_view tail) {
  // The line starts with the opening parenthesis of the literal, which counts towards its 80
  // characters.
  std::string out, line = "(";
  for (unsigned char c : text) {
    std::string token;
    if (c == '(' || c == ')' || c == '\\') {
      token = {'\\', static_cast<char>(c)};
    } else if (c < 32 || c > 126 || c == '%') {
      // Three octal digits, high bits first: byte 233 becomes "\351" (3·64 + 5·8 + 1).
      token = {'\\', static_cast<char>('0' + ((c >> 6) & 7)),
               static_cast<char>('0' + ((c >> 3) & 7)), static_cast<char>('0' + (c & 7))};
    } else {
      token = std::string(1, static_cast<char>(c));
    }
    // The extra character leaves room for the backslash that continues the line, so no continued
    // line passes 80.
    if (line.size() + token.size() + 1 > kMaxLine) {
      out += line + "\\\n";
      line.clear();
    }
    line += token;
  }
  line += ")";
  // A tail that would overflow the last line goes on a line of its own after the closing
  // parenthesis.
  if (line.size() + tail.size() > kMaxLine) {
    out += line + "\n";
    line.clear();
  }
  return out + line + std::string(tail) + "\n";
}

const char* face_name(FontFamily f) { return f == FontFamily::kSerif ? "VTSerif" : "VTSans"; }

}  // namespace

void EpsDevice::extend(double x, double y) {
  // The first point makes a box of zero size at that point; later points only widen it.
  if (!have_box_) {
    xmin_ = xmax_ = x;
    ymin_ = ymax_ = y;
    have_box_ = true;
    return;
  }
  xmin_ = std::min(xmin_, x);
  xmax_ = std::max(xmax_, x);
  ymin_ = std::min(ymin_, y);
  ymax_ = std::max(ymax_, y);
}

void EpsDevice::set_colour(Rgb c) {
  // Repeated colours write nothing, so runs of the same colour cost no output.
  if (have_colour_ && c == colour_) return;
  body_ += num(c.r) + " " + num(c.g) + " " + num(c.b) + " RGB\n";
  colour_ = c;
  have_colour_ = true;
}

void EpsDevice::set_stroke(const Stroke& s) {
  set_colour(s.colour);
  // The comparison is exact, so any change of width, however small, writes a new width.
  if (!have_width_ || s.width != line_width_) {
    body_ += pt(s.width) + " W\n";
    line_width_ = s.width;
    have_width_ = true;
  }
  if (!have_dash_ || s.dash != dash_) {
    body_ += "[";
    for (size_t i = 0; i < s.dash.size(); ++i) {
      if (i > 0) body_ += ' ';
      body_ += pt(s.dash[i]);
    }
    // Dashes end flat, so that the gaps keep their length; solid lines
    // end round.
    body_ += s.dash.empty() ? "] 0 setdash 1 setlinecap\n" : "] 0 setdash 0 setlinecap\n";
    dash_ = s.dash;
    have_dash_ = true;
  }
}

void EpsDevice::polyline(std::span<const Point> points, const Stroke& stroke) {
  if (points.size() < 2) return;
  set_stroke(stroke);
  // Each vertex widens the box by a square of half the line width plus 0.1 mm on every side; a 0.4
  // mm line reaches 0.3 mm beyond its points, which covers round caps and joins.
  const double half = stroke.width / 2 + 0.1;
  for (size_t i = 0; i < points.size(); ++i) {
    body_ += pt(points[i].x) + " " + pt(points[i].y) + (i == 0 ? " M\n" : " L\n");
    for (double dx : {-half, half})
      for (double dy : {-half, half})
        extend((points[i].x + dx) * kPointsPerMm, (points[i].y + dy) * kPointsPerMm);
  }
  body_ += "S\n";
}

void EpsDevice::text(Point start, float angle, float size, FontFamily family, std::string_view text,
                     Rgb colour) {
  if (text.empty()) return;
  set_colour(colour);
  (family == FontFamily::kSerif ? used_serif_ : used_sans_) = true;
  body_ += pt(start.x) + " " + pt(start.y) + " M " + num(angle) + " " + pt(size) + " /" +
           face_name(family) + "\n";
  // The faces have the Latin-1 encoding.
  body_ += ps_string_lines(text_as_latin1(text), " T");
  // The box of the text from the face's widths, with a tenth to spare.
  const double length = text_width_em(family, text) * size * 1.1;
  // The box's corners run from the start to the padded text length along the baseline, and from
  // descent below it to ascent above it, rotated by the text angle.
  const double rad = angle * 3.14159265358979323846 / 180.0;
  const double ux = std::cos(rad), uy = std::sin(rad);
  for (double along : {0.0, length})
    for (double up : {-kFontDescentEm * size, kFontAscentEm * size})
      extend((start.x + ux * along - uy * up) * kPointsPerMm,
             (start.y + uy * along + ux * up) * kPointsPerMm);
}

void EpsDevice::marker(Point centre, MarkerShape shape, float size, const Stroke& stroke) {
  // Markers are always stroked solid, so a dashed line style does not break their outlines.
  Stroke solid = stroke;
  solid.dash.clear();
  set_stroke(solid);
  // size is the marker's full width: a size of 2 gives a circle of radius 1 or a square 2 wide.
  const double r = size / 2;
  const std::string x = pt(centre.x), y = pt(centre.y);
  switch (shape) {
    case MarkerShape::kFilledCircle:
      body_ += x + " " + y + " " + pt(r) + " C\n";
      break;
    case MarkerShape::kOpenSquare:
      body_ += pt(centre.x - r) + " " + pt(centre.y - r) + " " + pt(2 * r) + " " + pt(2 * r) +
               " rectstroke\n";
      break;
    case MarkerShape::kCross:
      body_ += pt(centre.x - r) + " " + pt(centre.y - r) + " M " + pt(centre.x + r) + " " +
               pt(centre.y + r) + " L " + pt(centre.x - r) + " " + pt(centre.y + r) + " M " +
               pt(centre.x + r) + " " + pt(centre.y - r) + " L S\n";
      break;
  }
  // The box takes the marker's half width, half the stroke and the same 0.1 mm margin as lines.
  const double reach = r + stroke.width / 2 + 0.1;
  extend((centre.x - reach) * kPointsPerMm, (centre.y - reach) * kPointsPerMm);
  extend((centre.x + reach) * kPointsPerMm, (centre.y + reach) * kPointsPerMm);
}

std::string EpsDevice::finish() const {
  // With nothing drawn, the bounding box is written as four zeros.
  std::string box = "0 0 0 0";
  if (have_box_) {
    // Whole points around everything drawn (the kit keeps coordinates
    // near the page, so the clamp only guards the conversion).
    auto whole = [](double v) { return static_cast<long>(std::clamp(v, -1e9, 1e9)); };
    box =
        fortran_format("(i0,1x,i0,1x,i0,1x,i0)", whole(std::floor(xmin_)), whole(std::floor(ymin_)),
                       whole(std::ceil(xmax_)), whole(std::ceil(ymax_)));
  }
  std::string fonts;
  if (used_sans_) fonts += " Helvetica";
  if (used_serif_) fonts += " Times-Roman";
  // The header defers the bounding box and page count to the trailer, which gives the real values.
  std::string out =
      "%!PS-Adobe-3.0 EPSF-3.0\n"
      "%%BoundingBox: (atend)\n"
      "%%Creator: vistel\n"
      "%%Pages: (atend)\n"
      "%%LanguageLevel: 2\n";
  if (!fonts.empty()) out += "%%DocumentNeededResources: font" + fonts + "\n";
  out +=
      "%%EndComments\n"
      "%%BeginProlog\n"
      "/vistel 30 dict def vistel begin\n"
      "/M {moveto} bind def /L {lineto} bind def /S {stroke} bind def\n"
      "/W {setlinewidth} bind def /RGB {setrgbcolor} bind def\n"
      "/C {newpath 0 360 arc fill} bind def\n"
      "% x y M angle size /face (text) T: text from x y, turned by angle\n"
      "/T {/str exch def findfont exch scalefont setfont\n"
      "  gsave rotate str show grestore} bind def\n"
      "% /new /font latin1: the font with the ISO Latin-1 encoding\n"
      "/latin1 {findfont dup length dict begin\n"
      "  {1 index /FID ne {def} {pop pop} ifelse} forall\n"
      "  /Encoding ISOLatin1Encoding def currentdict end definefont pop} bind def\n";
  // Each used face is defined under its own name as a copy of the standard font with the Latin-1
  // encoding that text writes its strings in.
  if (used_sans_) out += "/VTSans /Helvetica latin1\n";
  if (used_serif_) out += "/VTSerif /Times-Roman latin1\n";
  out +=
      "end\n"
      "%%EndProlog\n"
      "%Begin page\n"
      "vistel begin gsave\n"
      "1 setlinecap 1 setlinejoin\n";
  out += body_;
  out +=
      "grestore end\n"
      "%End page\n"
      "showpage\n"
      "%%Trailer\n"
      "%%BoundingBox: " +
      box +
      "\n"
      "%%Pages: 1\n"
      "%%EOF\n";
  return out;
}

}  // namespace dorek
