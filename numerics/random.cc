#include "numerics/random.h"

#include <cmath>

namespace dorek {

void ran_seed(RandomState& state, std::uint32_t s1, std::uint32_t s2, std::uint32_t s3,
              std::uint32_t s4) {
  // A component's update clears the lowest 1, 3, 4 or 7 bits of its word;
  // a word that would be cleared to zero would stick there.
  state.z1 = s1 < 2u ? s1 - 1023u : s1;
  state.z2 = s2 < 8u ? s2 - 1023u : s2;
  state.z3 = s3 < 16u ? s3 - 1023u : s3;
  state.z4 = s4 < 128u ? s4 - 1023u : s4;
}

double ran_uniform(RandomState& state) {
  std::uint32_t b;
  b = ((state.z1 << 6) ^ state.z1) >> 13;
  state.z1 = ((state.z1 & 4294967294u) << 18) ^ b;
  b = ((state.z2 << 2) ^ state.z2) >> 27;
  state.z2 = ((state.z2 & 4294967288u) << 2) ^ b;
  b = ((state.z3 << 13) ^ state.z3) >> 21;
  state.z3 = ((state.z3 & 4294967280u) << 7) ^ b;
  b = ((state.z4 << 3) ^ state.z4) >> 12;
  state.z4 = ((state.z4 & 4294967168u) << 13) ^ b;
  // The combined word as a two's-complement signed integer (a defined
  // conversion since C++20).
  const std::int32_t v = static_cast<std::int32_t>(state.z1 ^ state.z2 ^ state.z3 ^ state.z4);
  // The multiplier is the decimal 2.3283064365e-10, slightly above 2^-32,
  // which keeps the result away from both 0 and 1.
  return 0.5 + 2.3283064365e-10 * static_cast<double>(v);
}

namespace {

// w sqrt(-2 ln(s) / s). When both uniforms of the accepted attempt are
// exactly 0.5, w1 = w2 = 0 and s = 2^-1022, where the factor overflows to
// infinity; the deviates of that pair are 0, not 0 * infinity.
double polar_deviate(double w, double factor) { return w == 0 ? w : w * factor; }

}  // namespace

double ran_normal(RandomState& state) {
  if (state.have_spare_normal) {
    state.have_spare_normal = false;
    return polar_deviate(state.spare_w2, state.spare_factor);
  }
  state.have_spare_normal = true;
  double w1, w2, s;
  do {
    const double u1 = ran_uniform(state);
    const double u2 = ran_uniform(state);
    w1 = 2 * u1 - 1;
    w2 = 2 * u2 - 1;
    // 2^-1022 keeps s away from 0, so ln(s) is finite.
    s = (w1 * w1 + w2 * w2) + 2.2250738585072014e-308;
  } while (!(s < 1));
  state.spare_factor = std::sqrt(-2 * std::log(s) / s);
  state.spare_w2 = w2;
  return polar_deviate(w1, state.spare_factor);
}

}  // namespace dorek
