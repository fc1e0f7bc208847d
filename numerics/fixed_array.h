// Fixed-size arrays indexed over a closed range [Lo, Hi], as the fit state's
// tables are counted (years and series from 1, a total row 0). No
// allocation: the arrays live inside the records that own them.
#ifndef DOREK_NUMERICS_FIXED_ARRAY_H_
#define DOREK_NUMERICS_FIXED_ARRAY_H_

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace dorek {

template <class T, int Lo, int Hi>
class Array1 {
 public:
  static constexpr int kSize = Hi - Lo + 1;
  Array1() : v_{} {}
  explicit Array1(const T& value) { fill(value); }

  T& operator()(int i) {
    assert(i >= Lo && i <= Hi);
    return v_[i - Lo];
  }
  const T& operator()(int i) const {
    assert(i >= Lo && i <= Hi);
    return v_[i - Lo];
  }
  void fill(const T& value) { std::fill(v_, v_ + kSize, value); }
  // Pointer to element i, for routines that take a contiguous run of
  // elements (element i, i+1, ...).
  T* at(int i) { return &(*this)(i); }
  const T* at(int i) const { return &(*this)(i); }
  T* data() { return v_; }
  const T* data() const { return v_; }

 private:
  T v_[kSize];
};

// A table (i, j) for i in [Lo1, Hi1], j in [Lo2, Hi2], with i varying
// fastest in memory: element (i, j) of series i and year j, and the column
// of one year is contiguous.
template <class T, int Lo1, int Hi1, int Lo2, int Hi2>
class Array2 {
 public:
  static constexpr int kRows = Hi1 - Lo1 + 1;
  static constexpr int kCols = Hi2 - Lo2 + 1;
  Array2() : v_{} {}
  explicit Array2(const T& value) { fill(value); }

  T& operator()(int i, int j) {
    assert(i >= Lo1 && i <= Hi1 && j >= Lo2 && j <= Hi2);
    return v_[(j - Lo2) * kRows + (i - Lo1)];
  }
  const T& operator()(int i, int j) const {
    assert(i >= Lo1 && i <= Hi1 && j >= Lo2 && j <= Hi2);
    return v_[(j - Lo2) * kRows + (i - Lo1)];
  }
  void fill(const T& value) { std::fill(v_, v_ + kRows * kCols, value); }

 private:
  T v_[kRows * kCols];
};

}  // namespace dorek

#endif  // DOREK_NUMERICS_FIXED_ARRAY_H_
