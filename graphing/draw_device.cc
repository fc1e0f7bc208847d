#include "graphing/draw_device.h"

#include <cmath>

namespace dorek {

std::vector<std::vector<Point>> dash_pieces(std::span<const Point> points,
                                            std::span<const float> dash) {
  std::vector<std::vector<Point>> pieces;
  bool usable = !dash.empty();
  for (float d : dash) usable = usable && d > 0 && std::isfinite(d);
  if (!usable) {
    if (points.size() >= 2) pieces.emplace_back(points.begin(), points.end());
    return pieces;
  }
  size_t index = 0;            // the dash element we are in
  double left = dash[0];       // length left in it
  std::vector<Point> current;  // the drawn piece being built
  if (points.empty()) return pieces;
  current.push_back(points[0]);
  for (size_t i = 1; i < points.size(); ++i) {
    double x0 = points[i - 1].x, y0 = points[i - 1].y;
    const double dx = points[i].x - x0, dy = points[i].y - y0;
    double length = std::hypot(dx, dy);
    const double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
    while (length > 0) {
      const double step = std::min(length, left);
      x0 += ux * step;
      y0 += uy * step;
      length -= step;
      left -= step;
      const Point p{static_cast<float>(x0), static_cast<float>(y0)};
      const bool drawing = index % 2 == 0;
      if (drawing) current.push_back(p);
      if (left <= 0) {
        if (drawing && current.size() >= 2) pieces.push_back(current);
        current.clear();
        index = (index + 1) % (dash.size() % 2 == 0 ? dash.size() : 2 * dash.size());
        left = dash[index % dash.size()];
        if (index % 2 == 0) current.push_back(p);
      }
    }
  }
  if (index % 2 == 0 && current.size() >= 2) pieces.push_back(current);
  return pieces;
}

}  // namespace dorek
