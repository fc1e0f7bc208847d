/*
 * Records drawing calls as a display list and replays them onto another device, scaled to that
 * device's area. Each RecordingDevice call appends one DisplayItem. `replay` walks the list in
 * order: it maps every point linearly from the recorded area to the target area, and it scales
 * line widths, dash lengths, text sizes and marker sizes by a single factor.
 */
#include "graphing/recording_device.h"

#include <cmath>

namespace dorek {

// Drops everything recorded so far, so the list holds only what follows the latest clear, led by
// this kClear item.
void RecordingDevice::clear(Rgb background) {
  items_.clear();
  DisplayItem item;
  item.kind = DisplayItem::Kind::kClear;
  item.colour = background;
  items_.push_back(item);
}

void RecordingDevice::polyline(std::span<const Point> points, const Stroke& stroke) {
  DisplayItem item;
  item.kind = DisplayItem::Kind::kPolyline;
  item.points.assign(points.begin(), points.end());
  item.stroke = stroke;
  items_.push_back(std::move(item));
}

void RecordingDevice::text(Point start, float angle, float size, FontFamily family,
                           std::string_view text, Rgb colour) {
  DisplayItem item;
  item.kind = DisplayItem::Kind::kText;
  item.points = {start};
  item.angle = angle;
  item.size = size;
  item.family = family;
  item.text = text;
  item.colour = colour;
  items_.push_back(std::move(item));
}

void RecordingDevice::marker(Point centre, MarkerShape shape, float size, const Stroke& stroke) {
  DisplayItem item;
  item.kind = DisplayItem::Kind::kMarker;
  item.points = {centre};
  item.shape = shape;
  item.size = size;
  item.stroke = stroke;
  items_.push_back(std::move(item));
}

// Scales sizes by s, the square root of |sx·sy|. Example: replaying from a 100×50 area to a
// 200×200 one gives sx 2, sy 4 and s about 2.83.
void replay(const DisplayList& items, DeviceArea from, DrawDevice& device) {
  const DeviceArea to = device.area();
  const float fw = from.xmax - from.xmin, fh = from.ymax - from.ymin;
  // A source area of zero width or height keeps that axis unscaled (factor 1) instead of dividing
  // by zero.
  const float sx = fw != 0 ? (to.xmax - to.xmin) / fw : 1.0f;
  const float sy = fh != 0 ? (to.ymax - to.ymin) / fh : 1.0f;
  // fabs keeps the root real when one axis runs the other way on the target, making sx·sy
  // negative.
  const float s = std::sqrt(std::fabs(sx * sy));
  auto map = [&](Point p) {
    return Point{to.xmin + (p.x - from.xmin) * sx, to.ymin + (p.y - from.ymin) * sy};
  };
  auto scaled = [&](Stroke st) {
    st.width *= s;
    for (float& d : st.dash) d *= s;
    return st;
  };
  for (const DisplayItem& item : items) {
    switch (item.kind) {
      case DisplayItem::Kind::kClear:
        device.clear(item.colour);
        break;
      case DisplayItem::Kind::kPolyline: {
        std::vector<Point> pts;
        pts.reserve(item.points.size());
        for (Point p : item.points) pts.push_back(map(p));
        device.polyline(pts, scaled(item.stroke));
        break;
      }
      case DisplayItem::Kind::kText:
        device.text(map(item.points[0]), item.angle, item.size * s, item.family, item.text,
                    item.colour);
        break;
      case DisplayItem::Kind::kMarker:
        device.marker(map(item.points[0]), item.shape, item.size * s, scaled(item.stroke));
        break;
    }
  }
}

}  // namespace dorek
