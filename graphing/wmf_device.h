// The WMF device: a placeable Windows metafile written through libuemf.
// The drawing area is width x height millimetres, in logical units of
// 0.1 mm. Dashed lines are drawn as their dashes (metafile pens dash only
// at the thinnest width); text is Arial or Times New Roman, whose widths
// are those the kit lays text out with.
#ifndef DOREK_GRAPHING_WMF_DEVICE_H_
#define DOREK_GRAPHING_WMF_DEVICE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "graphing/draw_device.h"

namespace dorek {

class WmfDevice : public DrawDevice {
 public:
  WmfDevice(float width_mm, float height_mm);
  ~WmfDevice() override;
  WmfDevice(const WmfDevice&) = delete;
  WmfDevice& operator=(const WmfDevice&) = delete;

  DeviceArea area() const override { return {0, width_, 0, height_}; }
  void clear(Rgb) override {}
  void polyline(std::span<const Point> points, const Stroke& stroke) override;
  void text(Point start, float angle, float size, FontFamily family, std::string_view text,
            Rgb colour) override;
  void marker(Point centre, MarkerShape shape, float size, const Stroke& stroke) override;

  // Writes the metafile drawn so far whole (write_file_replacing): a
  // file that cannot be written leaves the one there before. False, with
  // error set, when it cannot be written.
  bool write(const std::string& path, std::string& error) const;

 private:
  struct Impl;
  void add(char* record);
  // Selects the object just created in place of the one of its kind
  // selected so far, which is deleted.
  void swap_in(uint32_t created, uint32_t& current, bool& have);
  void select_pen(Rgb colour, float width);
  void select_brush(bool filled, Rgb colour);
  void select_font(float size, float angle, FontFamily family);

  float width_, height_;
  Impl* impl_;
};

}  // namespace dorek

#endif  // DOREK_GRAPHING_WMF_DEVICE_H_
