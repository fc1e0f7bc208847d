// Fortran-style formatted output: a format string as a Fortran program
// writes it, "(i4,18(1x,es15.8))", "(a,t114,'Page 1')", and a list of
// values give the text of one or more records. Every report and data file
// of the suite is written through it.
//
// Items: iW, iW.M, i0, fW.D, esW.D, esW.DeE, eW.D, gW.D, lW, aW, a, nX,
// tN, /, n(...), 'literal' and "literal", sp, ss, s, the colon, and
// reversion to the last top-level group when values remain after the
// format is used up. Numbers too wide for their field are asterisks.
// Unlike gfortran, nX and tN write blanks even at the end of a record, and
// tab positions count from the start of the line.
#ifndef DOREK_NUMERICS_FORTRAN_FORMAT_H_
#define DOREK_NUMERICS_FORTRAN_FORMAT_H_

#include <cstdint>
#include <memory>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dorek {

// One value of an output list. A float keeps its single precision: it is
// written from its own binary value, as a REAL(4) is.
struct FortranValue {
  enum class Kind { kInteger, kDouble, kFloat, kText, kLogical } kind;
  int64_t integer = 0;
  double real = 0;
  float single = 0;
  std::string_view text;
  bool logical = false;
};

// A parsed format, reusable for many writes (parse once in hot loops).
class FortranFormat {
 public:
  // Throws std::invalid_argument on a malformed format string (a bug in
  // the caller, never input data).
  explicit FortranFormat(std::string_view format);
  ~FortranFormat();
  FortranFormat(FortranFormat&&) noexcept;
  FortranFormat& operator=(FortranFormat&&) noexcept;

  // The records written for values, separated by "\n", with no "\n" after
  // the last one.
  std::string write(std::span<const FortranValue> values) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

namespace fortran_detail {
inline void add(std::vector<FortranValue>& v, bool x) {
  FortranValue f{FortranValue::Kind::kLogical};
  f.logical = x;
  v.push_back(f);
}
inline void add(std::vector<FortranValue>& v, double x) {
  FortranValue f{FortranValue::Kind::kDouble};
  f.real = x;
  v.push_back(f);
}
inline void add(std::vector<FortranValue>& v, float x) {
  FortranValue f{FortranValue::Kind::kFloat};
  f.single = x;
  v.push_back(f);
}
inline void add(std::vector<FortranValue>& v, std::string_view x) {
  FortranValue f{FortranValue::Kind::kText};
  f.text = x;
  v.push_back(f);
}
inline void add(std::vector<FortranValue>& v, const char* x) { add(v, std::string_view(x)); }
inline void add(std::vector<FortranValue>& v, const std::string& x) {
  add(v, std::string_view(x));
}
template <class T>
  requires std::is_integral_v<T> && (!std::is_same_v<T, bool>) && (!std::is_same_v<T, char>)
void add(std::vector<FortranValue>& v, T x) {
  FortranValue f{FortranValue::Kind::kInteger};
  f.integer = static_cast<int64_t>(x);
  v.push_back(f);
}
// A range (std::span, std::vector, an array) adds each element in order, as
// an array in a Fortran output list does.
template <std::ranges::input_range R>
  requires(!std::is_convertible_v<const R&, std::string_view>)
void add(std::vector<FortranValue>& v, const R& range) {
  for (const auto& x : range) add(v, x);
}
}  // namespace fortran_detail

// Writes the values with a parsed format.
template <class... Args>
std::string fortran_write(const FortranFormat& format, const Args&... args) {
  std::vector<FortranValue> values;
  values.reserve(sizeof...(Args));
  (fortran_detail::add(values, args), ...);
  return format.write(values);
}

// Parses format and writes the values: fortran_format("(i4,2f8.3)", y, a, b).
template <class... Args>
std::string fortran_format(std::string_view format, const Args&... args) {
  return fortran_write(FortranFormat(format), args...);
}

}  // namespace dorek

#endif  // DOREK_NUMERICS_FORTRAN_FORMAT_H_
