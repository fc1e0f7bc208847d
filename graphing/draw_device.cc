/*
 * Splits polylines for devices that cannot dash and for devices that draw round caps. dash_pieces
 * walks each segment along its length, using up the dash lengths in turn, and closes a piece
 * wherever a drawn element ends. trim_piece_ends shortens one such piece at both ends by running
 * the same start-cutting helper on the piece and on its reverse. Both work in whatever units the
 * points are given in.
 */
#include "graphing/draw_device.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dorek {

std::vector<std::vector<Point>> dash_pieces(std::span<const Point> points,
                                            std::span<const float> dash) {
  std::vector<std::vector<Point>> pieces;
  // A single non-positive or non-finite length makes the whole pattern unusable. The polyline then
  // comes back as one piece, or as none if it has fewer than two points.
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
      // Each step ends either at the segment's end or at the end of the current dash element,
      // whichever is nearer.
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
        // Even indices are drawn and odd ones are gaps. An odd-length pattern is walked twice so
        // that the roles alternate: with {2, 1, 3} the index runs 0 to 5 and reads 2, 1, 3, 2, 1,
        // 3, drawing 2, 3 and 1 with gaps of 1, 2 and 3.
        index = (index + 1) % (dash.size() % 2 == 0 ? dash.size() : 2 * dash.size());
        left = dash[index % dash.size()];
        // A new drawn element starts at the point where the gap ended.
        if (index % 2 == 0) current.push_back(p);
      }
    }
  }
  // A drawn element that is still open at the polyline's end is kept.
  if (index % 2 == 0 && current.size() >= 2) pieces.push_back(current);
  return pieces;
}

namespace {

// Cuts length from the start of piece (its points in order).
void cut_from_start(std::vector<Point>& piece, double length) {
  size_t i = 0;
  while (i + 1 < piece.size()) {
    const double dx = piece[i + 1].x - piece[i].x, dy = piece[i + 1].y - piece[i].y;
    const double segment = std::hypot(dx, dy);
    if (segment > length) {
      // The cut ends inside this segment, so its first point moves forward by the length that is
      // left.
      const double t = segment > 0 ? length / segment : 0;
      piece[i] = {static_cast<float>(piece[i].x + t * dx), static_cast<float>(piece[i].y + t * dy)};
      break;
    }
    length -= segment;
    ++i;
  }
  // Used-up segments are removed; when length reaches past the path's end, only the last point
  // stays.
  piece.erase(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(i));
}

double path_length(const std::vector<Point>& piece) {
  double total = 0;
  for (size_t i = 1; i < piece.size(); ++i)
    total += std::hypot(double(piece[i].x) - piece[i - 1].x, double(piece[i].y) - piece[i - 1].y);
  return total;
}

}  // namespace

void trim_piece_ends(std::vector<Point>& piece, float amount) {
  if (piece.size() < 2 || !(amount > 0)) return;
  const double total = path_length(piece);
  // A piece too short to lose 2 * amount collapses to its midpoint. The midpoint is kept as two
  // equal points so the piece still has two points.
  if (total <= 2.0 * amount) {
    cut_from_start(piece, total / 2);
    piece.resize(1);
    piece.push_back(piece[0]);
    return;
  }
  cut_from_start(piece, amount);
  // Reversing the piece lets the same helper cut its far end.
  std::reverse(piece.begin(), piece.end());
  cut_from_start(piece, amount);
  std::reverse(piece.begin(), piece.end());
}

}  // namespace dorek
