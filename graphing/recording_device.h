// The recording device: keeps every piece drawn as a display list, in
// order. It is the tests' view of a plot, and the window keeps the plot
// on show as one, to paint it again whenever the window needs it.
#ifndef DOREK_GRAPHING_RECORDING_DEVICE_H_
#define DOREK_GRAPHING_RECORDING_DEVICE_H_

#include <string>
#include <vector>

#include "graphing/draw_device.h"

namespace dorek {

struct DisplayItem {
  enum class Kind { kClear, kPolyline, kText, kMarker } kind = Kind::kPolyline;
  std::vector<Point> points;  // polyline: its points; text: its start; marker: its centre
  Stroke stroke;              // polyline, marker
  Rgb colour;                 // clear: background; text: its colour
  std::string text;
  float angle = 0, size = 0;  // text: angle and em; marker: width
  FontFamily family = FontFamily::kSans;
  MarkerShape shape = MarkerShape::kCross;
};

using DisplayList = std::vector<DisplayItem>;

class RecordingDevice : public DrawDevice {
 public:
  // A device of the given drawing area (the graphics frame's by default).
  explicit RecordingDevice(DeviceArea area = {0, 192, 0, 144}) : area_(area) {}

  DeviceArea area() const override { return area_; }
  // Clearing starts the list afresh with the clear item.
  void clear(Rgb background) override;
  void polyline(std::span<const Point> points, const Stroke& stroke) override;
  void text(Point start, float angle, float size, FontFamily family, std::string_view text,
            Rgb colour) override;
  void marker(Point centre, MarkerShape shape, float size, const Stroke& stroke) override;

  const DisplayList& items() const { return items_; }
  DisplayList& items() { return items_; }

 private:
  DeviceArea area_;
  DisplayList items_;
};

// Draws the items again on another device, in order, scaled from the area
// they were recorded on to the device's area.
void replay(const DisplayList& items, DeviceArea recorded_on, DrawDevice& device);

}  // namespace dorek

#endif  // DOREK_GRAPHING_RECORDING_DEVICE_H_
