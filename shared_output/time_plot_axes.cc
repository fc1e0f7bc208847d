#include "shared_output/time_plot_axes.h"

#include <cmath>

#include "shared_output/scatter_plot.h"

namespace dorek {

float cpue_plot_top(float largest) {
  // log10 as the single-precision natural logarithm times 0.4342945, exact
  // at powers of ten. Truncated toward zero: L = 0 for 0.1 < largest < 10.
  // The power stays in floating point until it is known to be in range (a
  // largest value of 0 has L = -infinity).
  const float l = std::trunc(std::log(largest) * 0.4342945f);
  const int L = l < -60 ? -60 : (l > 60 ? 60 : static_cast<int>(l));
  const float P = pow10i(L);
  const float q = largest / (P + 1e-30f);
  if (q < 1) return P;
  static constexpr float kFactor[] = {1.2f, 1.6f, 2.0f, 2.4f, 3.2f, 4.0f, 5.0f, 6.0f, 8.0f};
  for (float factor : kFactor) {
    if (q < factor) return factor * P;
  }
  return pow10i(L + 1);
}

float cpue_plot_bottom(float smallest_positive, float top) {
  if (smallest_positive > 0.75f * top) return 0.75f * top;
  if (smallest_positive > 0.5f * top) return 0.5f * top;
  if (smallest_positive > 0.25f * top) return 0.25f * top;
  return 0;
}

float ratio_plot_top(float largest) { return 0.5f * std::trunc(2.0f * largest + 1.0f); }

}  // namespace dorek
