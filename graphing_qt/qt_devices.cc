/*
 * Draws on Qt. QtPainterDevice maps a device area onto a rectangle of a QPainter, y flipped, and
 * draws lines, text and markers there. GraphicsFrame replays its recorded display list through
 * such a device on each paint event, or into an image for the clipboard. print_page points the kit
 * at a device on a printer page while draw runs, then points it back. Widths, text sizes and
 * marker sizes scale by the geometric mean of the x and y scales, so stretching one axis changes
 * them moderately.
 */
#include "graphing_qt/qt_devices.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "base/text.h"

namespace dorek {

namespace {

QColor to_qcolor(Rgb c) {
  // Channels are clamped to 0–1, the range fromRgbF takes.
  auto unit = [](float v) { return std::clamp(static_cast<double>(v), 0.0, 1.0); };
  return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b));
}

// The text is UTF-8 when it is, else Latin-1 (text_as_utf8); the EPS and
// WMF files take the same characters in Latin-1.
QString to_qstring(std::string_view text) {
  const std::string utf8 = text_as_utf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

QtPainterDevice::QtPainterDevice(QPainter& painter, DeviceArea area, QRectF target)
    : painter_(painter), area_(area), target_(target) {
  const double w = double(area.xmax) - area.xmin, h = double(area.ymax) - area.ymin;
  // Pixels per area unit; a zero-width or zero-height area gives 1 instead of dividing by zero. An
  // area 192 wide on a 960-pixel target gives sx 5.
  sx_ = w != 0 ? target.width() / w : 1.0;
  sy_ = h != 0 ? target.height() / h : 1.0;
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

QPointF QtPainterDevice::map(Point p) const {
  // Area y grows upward and pixel y downward, so ymin maps to the target's bottom edge.
  return {target_.left() + (p.x - area_.xmin) * sx_, target_.bottom() - (p.y - area_.ymin) * sy_};
}

void QtPainterDevice::clear(Rgb background) { painter_.fillRect(target_, to_qcolor(background)); }

void QtPainterDevice::polyline(std::span<const Point> points, const Stroke& stroke) {
  // A single point draws nothing.
  if (points.size() < 2) return;
  // With sx 5 and sy 4, widths scale by √20, about 4.47.
  const double scale = std::sqrt(std::fabs(sx_ * sy_));
  const double width = stroke.width * scale;
  QPen pen(to_qcolor(stroke.colour));
  pen.setWidthF(width);
  pen.setJoinStyle(Qt::RoundJoin);
  if (!stroke.dash.empty()) {
    // Qt counts dash lengths in pen widths (a thin pen counts as 1 pixel).
    const double unit = std::max(width, 1.0);
    QList<qreal> pattern;
    for (float d : stroke.dash) pattern.push_back(std::max(d * scale / unit, 0.01));
    // Qt needs an even count, so an odd pattern is doubled: {2,1,3} becomes {2,1,3,2,1,3}.
    if (pattern.size() % 2 != 0) pattern.append(pattern);
    // Flat caps keep dashes at their lengths; solid lines get round caps and joins.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(pattern);
  } else {
    pen.setCapStyle(Qt::RoundCap);
  }
  painter_.setPen(pen);
  painter_.setBrush(Qt::NoBrush);
  QPainterPath path(map(points[0]));
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(map(points[i]));
  painter_.drawPath(path);
}

void QtPainterDevice::text(Point start, float angle, float size, FontFamily family,
                           std::string_view text, Rgb colour) {
  if (text.empty()) return;
  const double pixels = size * std::sqrt(std::fabs(sx_ * sy_));
  // Zero, negative, NaN or infinite sizes draw nothing.
  if (!(pixels > 0) || !std::isfinite(pixels)) return;
  QFont font(family == FontFamily::kSerif ? "Times" : "Helvetica");
  font.setStyleHint(family == FontFamily::kSerif ? QFont::Times : QFont::Helvetica);
  constexpr int kDesignPixels = 100;  // drawn at 100 pixels and scaled, for fractional sizes
  font.setPixelSize(kDesignPixels);
  painter_.save();
  painter_.translate(map(start));
  // The angle is negated because y is flipped between area and pixels.
  painter_.rotate(-angle);
  // Scaling after translate and rotate brings the 100-pixel font to the wanted size: 17.5 px gives
  // 0.175.
  painter_.scale(pixels / kDesignPixels, pixels / kDesignPixels);
  painter_.setFont(font);
  painter_.setPen(to_qcolor(colour));
  painter_.drawText(QPointF(0, 0), to_qstring(text));
  // restore undoes the transform, font and pen for the calls that follow.
  painter_.restore();
}

void QtPainterDevice::marker(Point centre, MarkerShape shape, float size, const Stroke& stroke) {
  const double scale = std::sqrt(std::fabs(sx_ * sy_));
  const double r = size / 2 * scale;
  const QPointF c = map(centre);
  QPen pen(to_qcolor(stroke.colour));
  pen.setWidthF(stroke.width * scale);
  painter_.setPen(pen);
  switch (shape) {
    case MarkerShape::kFilledCircle:
      painter_.setBrush(to_qcolor(stroke.colour));
      painter_.drawEllipse(c, r, r);
      break;
    case MarkerShape::kOpenSquare:
      painter_.setBrush(Qt::NoBrush);
      painter_.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
      break;
    case MarkerShape::kCross:
      painter_.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
      painter_.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
      break;
  }
}

GraphicsFrame::GraphicsFrame(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole widget itself, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphicsFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // The recorded area is mapped onto the whole widget, so the plot stretches with the window.
  QtPainterDevice device(painter, device_.area(), QRectF(rect()));
  replay(device_.items(), device_.area(), device);
}

QImage GraphicsFrame::picture(QSize size) const {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QtPainterDevice device(painter, device_.area(), QRectF(QPointF(0, 0), QSizeF(size)));
  replay(device_.items(), device_.area(), device);
  return image;
}

void GraphicsFrame::copy_to_clipboard() const {
  // The clipboard gets the picture at the widget's current size.
  QGuiApplication::clipboard()->setImage(picture(size()));
}

bool print_page(QPrinter& printer, DrawKit& kit, const std::function<void()>& draw,
                std::string& error) {
  QPainter painter;
  if (!painter.begin(&printer)) {
    error = "The printer could not be started.";
    return false;
  }
  const QRectF mm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
  const QRect pixels = printer.pageLayout().paintRectPixels(printer.resolution());
  // The area is the printable rectangle in millimetres and the target its size in printer pixels,
  // so the kit draws in millimetres on paper.
  QtPainterDevice device(
      painter, DeviceArea{0, static_cast<float>(mm.width()), 0, static_cast<float>(mm.height())},
      QRectF(0, 0, pixels.width(), pixels.height()));
  // The kit's device is put back after draw, so later drawing goes where it went before.
  DrawDevice* previous = kit.device;
  kit::select_device(kit, &device);
  draw();
  kit::select_device(kit, previous);
  // end reports whether the page was finished; the device is dropped after.
  const bool ok = painter.end();
  if (!ok) error = "The page could not be printed.";
  return ok;
}

}  // namespace dorek
