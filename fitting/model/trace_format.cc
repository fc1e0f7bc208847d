/*
 * Writes integers, fixed-point and scientific numbers into right-aligned fields of a given width,
 * in the manner of Fortran's Iw, Fw.d and ESw.d. Each formatter builds its text with to_string or
 * snprintf and then adjusts it. The text goes to fit, which pads it on the left or fills the whole
 * field with asterisks when it is too wide.
 */
#include "fitting/model/trace_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dorek::model_detail {
namespace {

// Text exactly as wide as the field gets no padding.
std::string fit(std::string text, int width) {
  if (static_cast<int>(text.size()) > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

std::string non_finite(double value, int width) {
  if (std::isnan(value)) return fit("NaN", width);
  // "Infinity" needs 8 columns and "-Infinity" needs 9; narrower fields take the short form.
  if (value > 0) return fit(width >= 8 ? "Infinity" : "Inf", width);
  return fit(width >= 9 ? "-Infinity" : "-Inf", width);
}

}  // namespace

std::string int_field(long long value, int width) { return fit(std::to_string(value), width); }

std::string fixed_field(double value, int width, int decimals) {
  if (!std::isfinite(value)) return non_finite(value, width);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  // A leading zero before the point is optional and dropped when the field
  // is too narrow for it.
  if (static_cast<int>(text.size()) > width) {
    // For example, 0.5 at width 6 with 5 decimals gives "0.50000", 7 characters, which becomes
    // ".50000".
    if (text.rfind("0.", 0) == 0) {
      text.erase(0, 1);
    } else if (text.rfind("-0.", 0) == 0) {
      text.erase(1, 1);
    }
  }
  return fit(text, width);
}

std::string es_field(double value, int width, int decimals) {
  if (!std::isfinite(value)) return non_finite(value, width);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", decimals, value);
  std::string text = buf;
  const size_t e = text.find('E');
  // The exponent is read back from snprintf's text, so "1.5E+100" gives 100.
  const int exponent = std::atoi(text.c_str() + e + 1);
  const char sign = exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(exponent);
  char tail[16];
  if (magnitude <= 99) {
    std::snprintf(tail, sizeof tail, "E%c%02d", sign, magnitude);
  } else {
    std::snprintf(tail, sizeof tail, "%c%03d", sign, magnitude);
  }
  return fit(text.substr(0, e) + tail, width);
}

}  // namespace dorek::model_detail
