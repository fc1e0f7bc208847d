// Number fields of the model routines' trace and note lines, as the
// Fortran edit descriptors Iw, Fw.d and ESw.d write them: right-aligned in
// w columns, asterisks when too wide, "Infinity" / "Inf" / "NaN" for
// values that are not finite, an exponent of three digits without its "E".
//
// A stand-in for numerics/fortran_format, whose implementation is written
// on another branch: once it is here these lines are written with
// fortran_format("(3x,'Iter:',i4,...)", ...) and this file goes.
#ifndef DOREK_FITTING_MODEL_TRACE_FORMAT_H_
#define DOREK_FITTING_MODEL_TRACE_FORMAT_H_

#include <string>

namespace dorek::model_detail {

std::string int_field(long long value, int width);               // Iw
std::string fixed_field(double value, int width, int decimals);  // Fw.d
std::string es_field(double value, int width, int decimals);     // ESw.d

}  // namespace dorek::model_detail

#endif  // DOREK_FITTING_MODEL_TRACE_FORMAT_H_
