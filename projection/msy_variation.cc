/*
 * Draws each projected year's MSY around the trial MSY and redraws any value outside the allowed
 * range.
 */
#include "projection/msy_variation.h"

#include <cmath>

namespace dorek {

double vary_msy(RandomState& random, Console& console, double msy, double cv) {
  // Testing 4 * msy also rejects an msy whose upper bound would overflow to infinity.
  if (!(msy > 0 && std::isfinite(4 * msy) && cv >= 0 && cv <= 1))
    fatal_stop(console, " ERROR: MSY cannot vary: it must be a positive number and its CV 0 to 1.");
  for (;;) {
    const double z = ran_normal(random);
    const double msy_y = msy * std::exp(cv * z - cv * cv / 2);
    if (msy_y > 0.25 * msy && msy_y < 4 * msy) return msy_y;
  }
}

}  // namespace dorek
