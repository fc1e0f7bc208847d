// Library graphing_qt (folder graphing_qt/): the drawing kit's Qt devices
// for the screen and the printer. It uses graphing/ and Qt.
//
// Qt painting for the screen and the printer. QtPainterDevice paints the
// kit's pieces with a QPainter; the graphics frame keeps the plot on show
// as a display list and paints it whenever the window needs it; a printed
// page is drawn straight onto the printer.
#ifndef DOREK_GRAPHING_QT_QT_DEVICES_H_
#define DOREK_GRAPHING_QT_QT_DEVICES_H_

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <string>

#include "graphing/draw_device.h"
#include "graphing/draw_kit.h"
#include "graphing/recording_device.h"

class QPainter;
class QPrinter;

namespace dorek {

// Paints onto painter: the device area (y up, device units) is mapped onto
// the target rectangle of the painter (y down).
class QtPainterDevice : public DrawDevice {
 public:
  QtPainterDevice(QPainter& painter, DeviceArea area, QRectF target);

  DeviceArea area() const override { return area_; }
  void clear(Rgb background) override;
  void polyline(std::span<const Point> points, const Stroke& stroke) override;
  void text(Point start, float angle, float size, FontFamily family, std::string_view text,
            Rgb colour) override;
  void marker(Point centre, MarkerShape shape, float size, const Stroke& stroke) override;

 private:
  QPointF map(Point p) const;
  QPainter& painter_;
  DeviceArea area_;
  QRectF target_;
  double sx_, sy_;
};

// The window's graphics frame: a drawing area of 192 x 144 units. Plots
// draw into its recording device; painting replays the list scaled to the
// widget.
class GraphicsFrame : public QWidget {
 public:
  explicit GraphicsFrame(QWidget* parent = nullptr);
  RecordingDevice& device() { return device_; }
  // Repaints the window from the list (the kit's flush).
  void flush() { update(); }
  // The picture on show at the given size in pixels.
  QImage picture(QSize size) const;
  // Puts the picture on show, at the frame's size, on the clipboard.
  void copy_to_clipboard() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RecordingDevice device_;
};

// Draws one page on the printer: the kit's device is the printer's
// printable area (millimetres) while draw runs, and the device it had
// afterwards. False, with error set, when the printer cannot be started.
bool print_page(QPrinter& printer, DrawKit& kit, const std::function<void()>& draw,
                std::string& error);

}  // namespace dorek

#endif  // DOREK_GRAPHING_QT_QT_DEVICES_H_
