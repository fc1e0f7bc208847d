// Machine constants of the IEEE arithmetic that the incomplete beta ratio
// consults: integer and floating-point bases, digits, exponent ranges, the
// relative precision eps, the smallest normal and largest finite numbers and
// the range of arguments whose exponential is finite and normal. The values
// are fixed, not measured, so every build computes with the same constants.
#ifndef DOREK_NUMERICS_MACHINE_PARAM_H_
#define DOREK_NUMERICS_MACHINE_PARAM_H_

namespace dorek {

// Integer machine constants, by selector i:
//   1 integer base (2)                    2 base digits of an integer (31)
//   3 largest integer (2147483647)        4 floating-point base (2)
//   5 single-precision digits (24)        6 smallest single exponent (-125)
//   7 largest single exponent (128)       8 double-precision digits (53)
//   9 smallest double exponent (-1021)   10 largest double exponent (1024)
// No caller passes another selector; such a selector gives 0.
int int_machine_param(int i);

// Single precision: 1 eps = 2^-23, 2 smallest normal 2^-126, 3 largest
// finite (2 - 2^-23) 2^127. Another selector gives 0.
float sgl_machine_param(int i);

// Double precision: 1 eps = 2^-52, 2 smallest normal 2^-1022, 3 largest
// finite 1.7976931348623157e+308. Another selector gives 0.
double dbl_machine_param(int i);

// l = 0: 1024 ln 2, the largest w whose exp(w) is finite; l not 0:
// -1022 ln 2, the smallest w whose exp(w) is a normal number.
double exp_arg_limit(int l);

// The same limits for single precision: 88.72284 (l = 0), -87.33655.
float sgl_exp_arg_limit(int l);

// ln eps: -15.942385 in single precision (ln 2^-23), -36.04365338911715 in
// double precision (ln 2^-52).
float sgl_log_eps();
double dbl_log_eps();

}  // namespace dorek

#endif  // DOREK_NUMERICS_MACHINE_PARAM_H_
