// The output devices of the drawing kit. The kit (draw_kit.h) keeps the
// drawing state in picture units and hands each device finished pieces in
// the device's own units: polylines with a stroke, single-font text runs
// with their baseline start, and markers. A device only paints; layout,
// mapping and clipping are the kit's.
//
// Device units: millimetres for the printer and the files, the 192 x 144
// units of the graphics frame for the screen. y runs upwards.
#ifndef DOREK_GRAPHING_DRAW_DEVICE_H_
#define DOREK_GRAPHING_DRAW_DEVICE_H_

#include <span>
#include <string_view>
#include <vector>

namespace dorek {

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Colour as fractions 0 to 1 of red, green and blue.
struct Rgb {
  float r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// How a line is drawn. width and dash are in device units; an empty dash
// is a solid line, otherwise the lengths alternate drawn, gap, drawn, ...
// from the start of each polyline.
struct Stroke {
  Rgb colour;
  float width = 0;
  std::vector<float> dash;
  bool operator==(const Stroke&) const = default;
};

// The devices' two text faces: sans serif (Helvetica, Arial and their
// metric twins) and serif (Times).
enum class FontFamily { kSans, kSerif };

enum class MarkerShape { kFilledCircle, kOpenSquare, kCross };

// The drawing area of a device, in its own units.
struct DeviceArea {
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool operator==(const DeviceArea&) const = default;
};

class DrawDevice {
 public:
  virtual ~DrawDevice() = default;
  virtual DeviceArea area() const = 0;
  // Blanks the drawing area in the background colour (the screen; the
  // paper devices ignore it).
  virtual void clear(Rgb background) = 0;
  // At least two points, all finite.
  virtual void polyline(std::span<const Point> points, const Stroke& stroke) = 0;
  // One run of text in one face and size (the em, in device units); start
  // is the left end of its baseline and angle the baseline's direction in
  // degrees anticlockwise from the x axis.
  virtual void text(Point start, float angle, float size, FontFamily family, std::string_view text,
                    Rgb colour) = 0;
  // A marker centred at centre; size is its width. Lines of open and cross
  // markers are drawn with the stroke (its dash ignored).
  virtual void marker(Point centre, MarkerShape shape, float size, const Stroke& stroke) = 0;
};

// Splits a polyline into the drawn pieces of a dash pattern (see Stroke),
// for devices that have no dash patterns of their own. A solid pattern (or
// one whose lengths are not all positive) gives the polyline back whole.
std::vector<std::vector<Point>> dash_pieces(std::span<const Point> points,
                                            std::span<const float> dash);

// Shortens a drawn piece by amount at each end along its path, for devices
// whose lines end in round caps: drawn with a pen of width 2 * amount, the
// dash then covers its own length and the gaps stay open. A piece no
// longer than 2 * amount becomes the point halfway along it.
void trim_piece_ends(std::vector<Point>& piece, float amount);

}  // namespace dorek

#endif  // DOREK_GRAPHING_DRAW_DEVICE_H_
