#include "numerics/bootstrap_limits.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/text.h"
#include "numerics/normal.h"
#include "numerics/sort.h"

namespace dorek {

namespace {

// A double in free format for a console line: the shortest text that reads
// back as the same value.
std::string free_format(double x) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

}  // namespace

void bc_limits(Console& console, std::span<const double> xra, std::span<double, 11> out, int n,
               int level, std::string_view method) {
  const int ntrial = n - 1;
  // Without a trial the sort ends the program; that check is made before
  // xra is read, since an n below 1 leaves no estimate either.
  std::vector<double> xtmp(ntrial > 0 ? ntrial : 0);
  if (ntrial < 1) SSORT(console, xtmp, {}, ntrial, 1);
  assert(xra.size() >= static_cast<size_t>(n));

  const std::string how = fixed_length(method, 2);
  const bool bias_corrected = how != "PC";

  const double estimate = xra[0];
  double sum = 0;
  for (int i = 0; i < ntrial; ++i) {
    xtmp[i] = xra[i + 1];
    sum += xtmp[i];
  }
  const double mean = sum / ntrial;
  out[0] = estimate;
  out[1] = mean - estimate;
  out[2] = 100 * out[1] / (estimate + 1e-50);

  SSORT(console, xtmp, {}, ntrial, 1);

  // 1-based position of the sorted trial nearest the estimate; the first
  // of equally near ones. 0 when no distance compares (estimate not a
  // number).
  int nearest = 0;
  double dmin = 1e300;
  for (int i = 0; i < ntrial; ++i) {
    const double d = std::fabs(estimate - xtmp[i]);
    if (d < dmin) {
      dmin = d;
      nearest = i + 1;
    }
  }

  const double alpha = (100 - level) / 200.0;
  // The nominal lower points and their upper partners.
  const double lower[4] = {alpha, 0.25, 0.1, 0.159};
  const double upper[4] = {1 - alpha, 0.75, 0.9, 0.841};
  double p_lower[4], p_upper[4];
  if (bias_corrected) {
    double c0 = static_cast<double>(nearest) / ntrial;
    if (c0 > 0.999) c0 = 0.9999;
    double z0 = -3.0;
    if (c0 > 0) {
      int ifault;
      z0 = inverse_normal(c0, ifault);
      if (ifault != 0) {
        console.write_line(" ERROR in Inverse-Normal routine.");
        console.write_line("c0 = " + free_format(c0));
        fatal_stop(console, "z0 = " + free_format(z0));
      }
    }
    for (int k = 0; k < 4; ++k) {
      int ifault;  // the nominal points are inside (0, 1)
      const double zk = inverse_normal(lower[k], ifault);
      p_lower[k] = normal_cdf(2 * z0 + zk);
      p_upper[k] = normal_cdf(2 * z0 - zk);
    }
  } else {
    for (int k = 0; k < 4; ++k) {
      p_lower[k] = lower[k];
      p_upper[k] = upper[k];
    }
  }

  // Value at probability p: xs(nint(p (n - 1))) clamped to 1..n-1.
  auto value_at = [&](double p) {
    double k = std::round(p * ntrial);  // halves away from zero
    if (!(k >= 1)) k = 1;
    if (k > ntrial) k = ntrial;
    return xtmp[static_cast<int>(k) - 1];
  };

  out[3] = value_at(p_lower[2]);
  out[4] = value_at(p_upper[2]);
  out[5] = value_at(p_lower[0]);
  out[6] = value_at(p_upper[0]);
  out[7] = value_at(p_upper[1]) - value_at(p_lower[1]);
  out[8] = out[7] / (estimate + 1e-50);
  double ss = 0;
  for (int i = 0; i < ntrial; ++i) ss += (xtmp[i] - mean) * (xtmp[i] - mean);
  out[9] = std::sqrt(ss / (n - 2));
  out[10] = value_at(p_upper[3]) - value_at(p_lower[3]);
}

}  // namespace dorek
