// Library numerics (folder numerics/): the numerical routines: the Fortran-
// style formatter, the free-format reader, random numbers, the normal and F
// distributions, the incomplete beta, bootstrap limits, sorting and the
// simplex. It uses base/ only.
//
// Fortran-style formatted output: a format string as a Fortran program
// writes it, "(i4,18(1x,es15.8))", "(a,t114,'Page 1')", and a list of
// values give the text of one or more records. Every report and data file
// of the suite is written through it.
//
// Items: iW, iW.M, i0, fW.D, f0.D, esW.D, esW.DeE, eW.D, eW.DeE, dW.D,
// gW.D, gW.DeE, lW, aW, a, nX (x alone is 1x), tN, tlN, trN, /, n(...), 'literal' and
// "literal", sp, ss, s, bn, bz, the colon, and reversion to the last
// top-level group when values remain after the format is used up. Repeat
// counts go before data items, groups and "/" (152a1, 18(1x,es15.8), 2/).
// Descriptors are case-insensitive; blanks outside literals are ignored.
//
// Numbers are written as gfortran writes them: the exact binary value is
// rounded to the digits shown, ties to even (0.125 in f5.2 is " 0.12");
// a float is written from its own single-precision value; a negative value
// that rounds to zero keeps its sign ("-0.00"); a value too wide for its
// field is asterisks; infinities are "Infinity" or "Inf" and NaN "NaN"
// as the width allows; a three-digit exponent drops its "E" when the item
// has no Ee ("1.23456789+100" in es15.8). gW.D chooses between its fixed
// and exponent forms with gfortran's magnitude bounds, computed in the
// value's own precision: 9.95 (binary 9.9499...) in g10.2 is "   10.    ".
//
// Two points differ from gfortran: nX and tN write blanks even at the end
// of a record ("(625(2x))" is a line of 1250 blanks), and tab positions
// count from the start of the line, also on a line continued from an
// earlier write (write_to).
//
// Caller bugs throw std::invalid_argument: a malformed format, a value of
// the wrong kind for its item (an integer for f, es or g, a real for i, a
// text for anything but a, a logical for anything but l), eW.0 or gW.0
// for a real (gfortran refuses them too), values left over when the
// format has no data item to take them. The P scale factor, Hollerith,
// g0, en, b, o and z are not supported.
#ifndef DOREK_NUMERICS_FORTRAN_FORMAT_H_
#define DOREK_NUMERICS_FORTRAN_FORMAT_H_

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <ranges>
#include <span>
#include <stdexcept>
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
  // Appends the records to out, continuing its last line (the text after
  // its last "\n"), as a write after a non-advancing write does: tab
  // positions count from the start of that line, and a tab to the left
  // may overwrite what an earlier write put there. No "\n" is added after
  // the last record.
  void write_to(std::string& out, std::span<const FortranValue> values) const;

  // Reads count fields from records (lines without their line end),
  // starting at records[0], as a READ statement with count items does: a
  // "/" and reversion go on to the next record, and the items after the
  // last field are processed up to the next data item, colon or the end.
  // count == kOnePass reads each data item of one pass through the format,
  // without reversion. Throws FortranReadError for a field that cannot be
  // read and when the format needs a record beyond the last one.
  static constexpr size_t kOnePass = static_cast<size_t>(-1);
  struct ReadResult;
  ReadResult read(std::span<const std::string_view> records, size_t count = kOnePass) const;
  ReadResult read(std::span<const std::string> records, size_t count = kOnePass) const;
  ReadResult read(std::string_view record, size_t count = kOnePass) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// One field of a formatted read. Its kind is that of the data item: iW
// gives an integer; fW.D, eW.D, esW.D, dW.D and gW.D a real; aW and a a
// text; lW a logical.
//
// Numeric fields follow Fortran's rules with blanks ignored (bn, the
// default; bz reads them as zeros): an empty field is 0; a real without a
// decimal point takes its last D digits as decimals ("12345" in f8.2 is
// 123.45); the exponent may be written "E+05", "e5", "D-3" or "+05";
// "Inf", "Infinity" and "NaN" are read in any case. aW gives exactly W
// characters (the record is blank-padded beyond its end); a without W
// gives the rest of the record. lW takes an optional "." and then "T" or
// "F" in either case.
struct FortranField {
  enum class Kind { kInteger, kReal, kText, kLogical } kind = Kind::kText;
  int64_t integer = 0;
  double real = 0;   // the field's decimal value rounded to double
  float single = 0;  // the same rounded directly to float, as a REAL(4) reads it
  std::string text;
  bool logical = false;
};

struct FortranFormat::ReadResult {
  std::vector<FortranField> fields;
  size_t records = 0;  // records used: the statement ends after records[records - 1]
};

// A formatted read that failed: a field that is not a number of its kind,
// or the end of the records reached (end_of_file()).
class FortranReadError : public std::runtime_error {
 public:
  FortranReadError(const std::string& message, bool end_of_file)
      : std::runtime_error(message), end_of_file_(end_of_file) {}
  bool end_of_file() const { return end_of_file_; }

 private:
  bool end_of_file_;
};

namespace fortran_detail {
inline void add(std::vector<FortranValue>& v, bool x) {
  FortranValue f{};
  f.kind = FortranValue::Kind::kLogical;
  f.logical = x;
  v.push_back(f);
}
inline void add(std::vector<FortranValue>& v, double x) {
  FortranValue f{};
  f.kind = FortranValue::Kind::kDouble;
  f.real = x;
  v.push_back(f);
}
inline void add(std::vector<FortranValue>& v, float x) {
  FortranValue f{};
  f.kind = FortranValue::Kind::kFloat;
  f.single = x;
  v.push_back(f);
}
inline void add(std::vector<FortranValue>& v, std::string_view x) {
  FortranValue f{};
  f.kind = FortranValue::Kind::kText;
  f.text = x;
  v.push_back(f);
}
inline void add(std::vector<FortranValue>& v, const char* x) { add(v, std::string_view(x)); }
inline void add(std::vector<FortranValue>& v, const std::string& x) { add(v, std::string_view(x)); }
template <class T>
requires std::is_integral_v<T> &&
    (!std::is_same_v<T, bool>)&&(!std::is_same_v<T, char>)void add(std::vector<FortranValue>& v,
                                                                   T x) {
  FortranValue f{};
  f.kind = FortranValue::Kind::kInteger;
  f.integer = static_cast<int64_t>(x);
  v.push_back(f);
}
// A range (std::span, std::vector, an array) adds each element in order, as
// an array in a Fortran output list does.
template <std::ranges::input_range R>
requires(!std::is_convertible_v<const R&, std::string_view>) void add(std::vector<FortranValue>& v,
                                                                      const R& range) {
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

// Appends the values to out, continuing its last line (see write_to).
template <class... Args>
void fortran_append(std::string& out, const FortranFormat& format, const Args&... args) {
  std::vector<FortranValue> values;
  values.reserve(sizeof...(Args));
  (fortran_detail::add(values, args), ...);
  format.write_to(out, values);
}

// Writes the records of one formatted write to out and ends the last one.
template <class... Args>
void write_record(std::ostream& out, std::string_view format, const Args&... args) {
  out << fortran_format(format, args...) << '\n';
}

namespace fortran_detail {
// Stores one field into an output of the matching kind; a mismatch (a real
// field into an int) is a caller bug.
void store(const FortranField& field, std::string& out);
void store(const FortranField& field, bool& out);
void store(const FortranField& field, double& out);
void store(const FortranField& field, float& out);
void store_integer(const FortranField& field, int64_t& out);
template <class T>
requires std::is_integral_v<T> &&
    (!std::is_same_v<T, bool>)void store(const FortranField& field, T& out) {
  int64_t v = 0;
  store_integer(field, v);
  if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
      (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
    throw FortranReadError("integer field too large for its variable", false);
  out = static_cast<T>(v);
}

template <class Records, class... Outs>
size_t read_into(const FortranFormat& format, const Records& records, Outs&... outs) {
  FortranFormat::ReadResult r = format.read(records, sizeof...(Outs));
  [[maybe_unused]] size_t i = 0;
  (store(r.fields[i++], outs), ...);
  return r.records;
}
}  // namespace fortran_detail

// Reads one field into each output (an integer type, double, float,
// std::string or bool, matching its data item) from records[0] on, and
// returns the number of records used:
//   i += fortran_read(format, std::span(lines).subspan(i), year, relf, relb);
// Throws FortranReadError as FortranFormat::read does.
template <class... Outs>
size_t fortran_read(const FortranFormat& format, std::span<const std::string> records,
                    Outs&... outs) {
  return fortran_detail::read_into(format, records, outs...);
}
template <class... Outs>
size_t fortran_read(const FortranFormat& format, std::span<const std::string_view> records,
                    Outs&... outs) {
  return fortran_detail::read_into(format, records, outs...);
}
// Reads from a single record; a format that needs a second record throws.
template <class... Outs>
void fortran_read(const FortranFormat& format, std::string_view record, Outs&... outs) {
  fortran_detail::read_into(format, record, outs...);
}
template <class... Outs>
void fortran_read(std::string_view format, std::string_view record, Outs&... outs) {
  fortran_detail::read_into(FortranFormat(format), record, outs...);
}

}  // namespace dorek

#endif  // DOREK_NUMERICS_FORTRAN_FORMAT_H_
