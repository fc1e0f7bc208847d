/*
 * Answers each machine-constant query from a switch over literal values rather than from the
 * compiler's limits, so every build uses the same numbers. Each selector outside a table falls to
 * the default and gives zero; the test checks every value against the standard library's limits.
 */
#include "numerics/machine_param.h"

namespace dorek {

int int_machine_param(int i) {
  switch (i) {
    case 1:
      return 2;
    case 2:
      return 31;
    case 3:
      return 2147483647;
    case 4:
      return 2;
    case 5:
      return 24;
    case 6:
      return -125;
    case 7:
      return 128;
    case 8:
      return 53;
    case 9:
      return -1021;
    case 10:
      return 1024;
    default:
      return 0;
  }
}

float sgl_machine_param(int i) {
  switch (i) {
    case 1:
      return 0x1p-23f;
    case 2:
      return 0x1p-126f;
    case 3:
      return 0x1.fffffep127f;
    default:
      return 0.0f;
  }
}

double dbl_machine_param(int i) {
  switch (i) {
    case 1:
      return 0x1p-52;
    case 2:
      return 0x1p-1022;
    case 3:
      return 0x1.fffffffffffffp1023;
    default:
      return 0.0;
  }
}

// Only l equal to 0 selects the overflow limit; every other value, negative ones included, selects
// the lower limit.
double exp_arg_limit(int l) { return l == 0 ? 709.782712893384 : -708.3964185322641; }

float sgl_exp_arg_limit(int l) { return l == 0 ? 88.72284f : -87.33655f; }

float sgl_log_eps() { return -15.942385f; }

double dbl_log_eps() { return -36.04365338911715; }

}  // namespace dorek
