// The EPS device: PostScript in the kit's EPS output form. The drawing
// area is a page of the given size in millimetres; the file carries
// "%%BoundingBox: (atend)" and "%%Pages: (atend)" in its header, the
// drawing between "%Begin page" and "%End page" lines, and the box and the
// page count in its trailer. fix_eps_file (fix_eps.h) turns that into an
// EPS file with its box in the header, as importing programs want it.
#ifndef DOREK_GRAPHING_EPS_DEVICE_H_
#define DOREK_GRAPHING_EPS_DEVICE_H_

#include <string>

#include "graphing/draw_device.h"

namespace dorek {

class EpsDevice : public DrawDevice {
 public:
  EpsDevice(float width_mm, float height_mm) : width_(width_mm), height_(height_mm) {}

  DeviceArea area() const override { return {0, width_, 0, height_}; }
  void clear(Rgb) override {}
  void polyline(std::span<const Point> points, const Stroke& stroke) override;
  void text(Point start, float angle, float size, FontFamily family, std::string_view text,
            Rgb colour) override;
  void marker(Point centre, MarkerShape shape, float size, const Stroke& stroke) override;

  // The whole file: header, prolog, the drawing so far and the trailer.
  std::string finish() const;

 private:
  void set_colour(Rgb c);
  void set_stroke(const Stroke& s);
  void extend(double x, double y);  // bounding box, in points

  float width_, height_;
  std::string body_;
  bool have_colour_ = false, have_width_ = false, have_dash_ = false;
  Rgb colour_;
  float line_width_ = 0;
  std::vector<float> dash_;
  bool used_sans_ = false, used_serif_ = false;
  bool have_box_ = false;
  double xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0;
};

}  // namespace dorek

#endif  // DOREK_GRAPHING_EPS_DEVICE_H_
