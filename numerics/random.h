// Uniform and normal random numbers: the four-component combined
// Tausworthe generator LFSR113, mapped to the open interval (0, 1), and
// standard normal deviates from it by the polar method.
//
// Every random draw of a run comes from one RandomState that the program
// seeds once from its input; the order of draws is part of the results,
// so a run is reproducible from its seed. The state is a plain value: copy
// it to replay a sequence.
#ifndef DOREK_NUMERICS_RANDOM_H_
#define DOREK_NUMERICS_RANDOM_H_

#include <cstdint>

namespace dorek {

struct RandomState {
  // State words of the four components (unsigned 32-bit arithmetic with
  // wrap-around). The initial values are the generator's defaults; the
  // programs seed only word 1 and pass words 2 to 4 back unchanged.
  std::uint32_t z1 = 153587801u;
  std::uint32_t z2 = 3535945074u;
  std::uint32_t z3 = 128850317u;
  std::uint32_t z4 = 4123163889u;
  // Normal deviates come in pairs: the second one of the last accepted
  // polar pair waits here as spare_w2 * spare_factor.
  bool have_spare_normal = false;
  double spare_w2 = 0;
  double spare_factor = 0;
};

// Sets the four state words. A signed seed is taken as its two's-complement
// bit pattern. A word below the smallest value its component keeps
// (2, 8, 16, 128 for words 1 to 4) is replaced by word - 1023 modulo 2^32;
// each word is tested on its own. The waiting normal deviate, if any, is
// kept.
void ran_seed(RandomState& state, std::uint32_t s1, std::uint32_t s2, std::uint32_t s3,
              std::uint32_t s4);

// Advances the state and returns 0.5 + 2.3283064365e-10 v, where v is the
// combined word read as a signed 32-bit integer: a double strictly between
// 0 and 1 (from about 8.31e-12 to 0.99999999975886).
double ran_uniform(RandomState& state);

// A standard normal deviate (polar method). Deviates come in pairs; the
// first of a pair draws uniform pairs (u1, u2) until
// s = w1^2 + w2^2 + 2^-1022 < 1 with w = 2u - 1, and returns
// w1 sqrt(-2 ln(s) / s); the next call returns w2 times the same factor.
double ran_normal(RandomState& state);

}  // namespace dorek

#endif  // DOREK_NUMERICS_RANDOM_H_
