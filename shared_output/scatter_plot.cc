#include "shared_output/scatter_plot.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/fortran_format.h"

namespace dorek {

// 10^m in single precision by repeated squaring, the way a REAL(4) raised
// to an integer power is computed, so that steps such as 40 * 10^-2 round
// as they always have.
float pow10i(int m) {
  unsigned n = m < 0 ? 0u - static_cast<unsigned>(m) : static_cast<unsigned>(m);
  float x = 10.0f;
  float y = (n % 2) ? x : 1.0f;
  while (n >>= 1) {
    x = x * x;
    if (n % 2) y = y * x;
  }
  return m < 0 ? 1.0f / y : y;
}

namespace {

// The nice label steps 12, 15, 20, 25, 30, 40, 50, 60, 80, 100, 120, 150
// (in units of a power of ten) continue every ten entries with ten times
// the step ten entries before (200, 250, ...), so that a very small grid
// whose axis 150 cannot span still finds a step instead of searching on
// forever.
constexpr float kUnitBase[10] = {12, 15, 20, 25, 30, 40, 50, 60, 80, 100};
float unit_step(int k) { return kUnitBase[(k - 1) % 10] * pow10i((k - 1) / 10); }
constexpr int kMaxUnitIndex = 60;  // far beyond any finite range

constexpr float kSearchThreshold = 0.7f;
constexpr float kMargin = 1e-5f;        // C
constexpr float kDegenerate = 5e-6f;    // relative width of an empty range
constexpr float kTiny = 1.1920929e-7f;  // 2^-23
constexpr int kLabelDigits = 6;         // W: an f8 field holds sign, point, 6 digits
constexpr int kRowsPerYLabel = 5;
constexpr int kColsPerXLabel = 10;
constexpr int kMinRows = 6;
constexpr int kMinCols = 11;

// "01234567899": digit d is character d + 1; the last "9" again makes a
// cell count stay at 9.
constexpr std::string_view kIntch = "01234567899";

// The decimals digit of a label format. NDEC = -1 (labels below about 1e-7
// on a two-label axis) has no digit of its own; it prints as 0 decimals.
char decimals_digit(int ndec) { return kIntch[std::clamp(ndec, 0, 10)]; }

FortranValue text_value(std::string_view s) {
  FortranValue v{};
  v.kind = FortranValue::Kind::kText;
  v.text = s;
  return v;
}
FortranValue float_value(float x) {
  FortranValue v{};
  v.kind = FortranValue::Kind::kFloat;
  v.single = x;
  return v;
}

void write_record(std::ostream& out, const FortranFormat& format,
                  std::span<const FortranValue> values) {
  out << format.write(values) << '\n';
}

}  // namespace

ScatplScale scatpl_scale(float& LO, float& HI, int N, int K) {
  ScatplScale s;
  if (LO > HI) s.IERR += 1;
  if (N < 2 || N > 10000) s.IERR += 2;
  if (K < 1 || K >= N) s.IERR += 4;
  if (!std::isfinite(LO) || !std::isfinite(HI)) s.IERR += 8;
  if (s.IERR > 0) return s;

  s.NLAB = (N - 1) / K + 1;

  if (HI - LO <= kDegenerate * std::max(std::fabs(LO), std::fabs(HI))) {
    s.IERR = -1;
    if (HI < 0) {
      HI = 0;
    } else if (HI > 0) {
      LO = 0;
    } else {
      HI = 1;
    }
  }

  const float R = static_cast<float>(N) / static_cast<float>(K);
  const float C = kMargin;
  const float half = 0.5f / static_cast<float>(K);  // half a position, in labels
  // Raw step T = (HI - LO)(1 + 2C)/R, brought into (10, 100] times 10^p.
  float T = (HI - LO) * (1.0f + 2.0f * C) / R;
  if (!(T > 0) || !std::isfinite(T)) {
    s.IERR = 8;
    return s;
  }
  int p = 0;
  int dec = 0;
  while (T <= 10) {
    T = 10 * T;
    --p;
    ++dec;
  }
  while (T > 100) {
    T = T / 10;
    ++p;
    --dec;
  }

  int k = 1;
  while (unit_step(k) < T) ++k;

  int J = 0;
  for (;;) {
    const float unit = unit_step(k);
    s.STEP = unit * pow10i(p);
    J = 0;
    bool found = false;
    for (;;) {
      // Next whole number J that divides the unit step.
      do {
        ++J;
      } while (!(std::trunc((unit + 0.1f) / static_cast<float>(J)) * static_cast<float>(J) >=
                 unit - 0.1f));
      // Align START to the finer grid S = STEP/J, at or below LO less the
      // margin.
      const float S = s.STEP / static_cast<float>(J);
      const float V = LO / S + static_cast<float>(J) * (half - R * C);
      s.START = S * std::trunc(V);
      // A start between 1800 and 2100 is a year: no fraction on it.
      if (s.START > 1800 && s.START < 2100 && s.START - std::trunc(s.START) > 0.1f) {
        s.START = std::trunc(s.START);
      }
      if (V < 0 && std::fabs(V - std::trunc(V)) > kTiny) s.START = s.START - S;
      const float END = s.START + ((1.0f - C) * R - half) * s.STEP;
      if (HI < END) {
        found = true;
        break;
      }
      if ((1.0f - 1.0f / (R * static_cast<float>(J))) * unit / unit_step(k + 1) <
          kSearchThreshold) {
        continue;  // a finer alignment of the same step may still fit
      }
      break;
    }
    if (found) break;
    if (++k > kMaxUnitIndex) {
      s.IERR = 8;
      return s;
    }
  }

  const float unit = unit_step(k);
  for (int jj : {10 * J, 100 * J}) {
    const float fj = static_cast<float>(jj);
    if (std::trunc((unit + 0.1f) / fj) * fj > unit - 0.1f) --dec;
  }
  s.DEC = dec;
  return s;
}

ScatplAxisValues scatpl_axis_values(float V0, float STEP, int NLAB, int W, int DEC,
                                    std::span<float> VALS) {
  ScatplAxisValues r;
  const int MAXV = static_cast<int>(VALS.size());
  const float VEND = V0 + static_cast<float>(NLAB - 1) * STEP;
  if (NLAB < 2) {
    r.IERR += 1;
  } else if (!(VEND > V0) || !std::isfinite(VEND) || !std::isfinite(V0)) {
    r.IERR += 2;
  }
  if (W < 2 || W > 20) r.IERR += 4;
  if (NLAB > MAXV) r.IERR += 8;
  if (DEC > 20) r.IERR += 16;
  if (r.IERR > 0) return r;

  const float P = pow10i(W);
  // e: digits before the point of the larger end; a and b keep the ends'
  // digit strings after the point.
  int e = 0;
  float a = std::fabs(VEND);
  float b = std::fabs(V0);
  while (a >= 1 || b >= 1) {
    ++e;
    a = a / 10;
    b = b / 10;
  }
  while (a < 0.1f && b < 0.1f) {
    --e;
    a = 10 * a;
    b = 10 * b;
  }
  int m = DEC + e;  // digits a label needs
  int q = m;        // of these, the digits after those both ends share
  if (V0 > 0 || VEND < 0) {
    for (;;) {
      a = 10 * (a - std::trunc(a));
      b = 10 * (b - std::trunc(b));
      if (q <= 0) {
        r.IERR = 16;
        return r;
      }
      if (std::trunc(a) != std::trunc(b)) break;
      --q;
    }
  }
  const int D = std::max(DEC, 0);

  for (;;) {
    float S = 1;
    if (D + std::max(e, 0) <= W) {
      r.NDEC = D;
      r.IPOW = 0;
      S = 1;
    } else if (m > W) {
      r.NDEC = W - 1;
      r.IPOW = std::max(q, W) - DEC - 1;
      S = pow10i(-r.IPOW);
    } else {
      r.NDEC = m - 1;
      r.IPOW = e - 1;
      S = pow10i(-r.IPOW);
    }
    float v = S * V0;
    r.OFFSET = 0;
    if (m > W) {
      r.OFFSET = 10 * std::trunc(v / 10);
      v = v - r.OFFSET;
    }
    VALS[0] = v;
    const float increment = S * STEP;
    for (int i = 1; i < NLAB; ++i) VALS[i] = VALS[i - 1] + increment;
    const float scale = pow10i(r.NDEC);
    if (std::fabs(VALS[0]) * scale + 0.5f < P && std::fabs(VALS[NLAB - 1]) * scale + 0.5f < P) {
      r.IERR = 0;
      return r;
    }
    ++e;
    ++m;
    ++q;
  }
}

namespace {

// The faults of the arguments, found before anything is drawn: the sum of
// 1, 2, 4 and 8, or 16 for a Y column outside the matrix.
int argument_fault(const ScatplPoints& p) {
  int IFAULT = 0;
  if (p.NPTS < 1) IFAULT += 1;
  if (p.NVAR < 2) IFAULT += 2;
  if (p.IXCOL < 1 || p.IXCOL > p.NVAR) IFAULT += 4;
  if (p.NYSER < 1 || p.NYSER > kScatplMaxSeries) IFAULT += 8;
  if (IFAULT > 0) return IFAULT;
  assert(static_cast<int>(p.IYCOL.size()) >= p.NYSER);
  for (int j = 0; j < p.NYSER; ++j) {
    if (p.IYCOL[j] < 1 || p.IYCOL[j] > p.NVAR) return 16;
  }
  assert(p.PTS.size() >= static_cast<size_t>(p.NPTS) * static_cast<size_t>(p.NVAR));
  return 0;
}

// Element (i, col) of the matrix, both from 1.
float value(const ScatplPoints& p, int i, int col) {
  return p.PTS[static_cast<size_t>(col - 1) * static_cast<size_t>(p.NPTS) +
               static_cast<size_t>(i - 1)];
}

// The range of an axis: the limits when they are in order, else the
// smallest and largest value of the columns cols[0..ncols-1].
void axis_range(const ScatplPoints& p, const std::array<float, 2>& limits, const int* cols,
                int ncols, float& lo, float& hi) {
  lo = limits[0];
  hi = limits[1];
  if (limits[0] < limits[1]) return;
  lo = hi = value(p, 1, cols[0]);
  for (int j = 0; j < ncols; ++j) {
    for (int i = 1; i <= p.NPTS; ++i) {
      const float v = value(p, i, cols[j]);
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
}

// Where the points fall: the grid column of each point (0 off the grid)
// and the height in cells of each Y, computed once. The tests stay in
// floating point: a point placed far off the grid to hide it (a missing
// value) is simply never in range, where converting its huge row or
// column number to an integer would overflow.
struct PointCells {
  std::vector<int> column;    // by point, from 1
  std::vector<float> height;  // by series, then point
  float at(const ScatplPoints& p, int series, int i) const {
    return height[static_cast<size_t>(series) * p.NPTS + (i - 1)];
  }
};

PointCells place_points(const ScatplPoints& p, const ScatplScale& xs, const ScatplScale& ys,
                        int Cn) {
  PointCells cells;
  const float dx = xs.STEP / 10;
  const float dy = ys.STEP / 5;
  cells.column.assign(static_cast<size_t>(p.NPTS) + 1, 0);
  for (int i = 1; i <= p.NPTS; ++i) {
    const float c = std::trunc(1.5f + (value(p, i, p.IXCOL) - xs.START) / dx);
    if (c >= 1 && c <= static_cast<float>(Cn)) cells.column[i] = static_cast<int>(c);
  }
  cells.height.resize(static_cast<size_t>(p.NPTS) * static_cast<size_t>(p.NYSER));
  for (int j = 0; j < p.NYSER; ++j) {
    for (int i = 1; i <= p.NPTS; ++i) {
      cells.height[static_cast<size_t>(j) * p.NPTS + (i - 1)] =
          (value(p, i, p.IYCOL[j]) - ys.START) / dy;
    }
  }
  return cells;
}

// The " times 10**" and " offset" lines of an axis's labels, above the
// grid for Y (indent 0) and below it for X.
void write_label_notes(std::ostream& out, const ScatplAxisValues& a, bool below) {
  if (a.IPOW != 0) {
    out << fortran_format(below ? "(' ',14x,'times 10**',i3)" : "(' times 10**',i3)", a.IPOW)
        << '\n';
  }
  if (std::fabs(a.OFFSET) > kTiny) {
    out << fortran_format(below ? "(' ',14x,'offset',f10.0)" : "(' offset',f10.0)", a.OFFSET)
        << '\n';
  }
}

// The R grid rows from the top, each labelled every kRowsPerYLabel rows
// with the next of the Y labels VALS (from the top down). A cell takes the
// series' mark, or a count of the points in it. Returns the number of
// (point, series) pairs drawn.
int draw_rows(const ScatplPoints& p, const ScatplOptions& o, const PointCells& cells, int R,
              int Cn, const ScatplScale& ys, const ScatplAxisValues& ya,
              std::span<const float> VALS, std::ostream& out) {
  std::string row_text = "(' ',f8.0,1x,152a1)";
  row_text[row_text.find("f8.") + 3] = decimals_digit(ya.NDEC);
  const FortranFormat row_format(row_text);
  const FortranFormat plain_row_format("(' ',10x,':',151a1)");

  std::string intch(kIntch);
  if (o.MODE == 0) intch[2] = ';';

  int count = 0;
  int next_label = ys.NLAB;  // labels run from the top down
  std::string iout;
  std::vector<FortranValue> items;
  for (int r = 1; r <= R; ++r) {
    const int v = R - r;
    const float fv = static_cast<float>(v);
    iout.assign(static_cast<size_t>(Cn), ' ');
    for (int i = 1; i <= p.NPTS; ++i) {
      const int c = cells.column[i];
      if (c == 0) continue;
      for (int j = 0; j < p.NYSER; ++j) {
        const float y = cells.at(p, j, i);
        if (std::trunc(0.5f + y) != fv) continue;
        ++count;
        char& cell = iout[static_cast<size_t>(c - 1)];
        if (cell == ' ') {
          if (o.MODE == 1) {
            cell = j < static_cast<int>(o.MARKCH.size()) ? o.MARKCH[j] : ' ';
          } else {
            cell = std::trunc(y) == fv ? '\'' : ',';
          }
        } else {
          const size_t k = std::string_view(intch).substr(2, 8).find(cell);
          cell = k == std::string_view::npos ? intch[2] : intch[2 + k + 1];
        }
      }
    }
    items.clear();
    if (v % kRowsPerYLabel == 0) {
      items.push_back(float_value(VALS[static_cast<size_t>(next_label - 1)]));
      --next_label;
      items.push_back(text_value("-"));
      items.push_back(text_value(":"));
      for (size_t c = 0; c < iout.size(); ++c) items.push_back(text_value({&iout[c], 1}));
      write_record(out, row_format, items);
    } else {
      for (size_t c = 0; c < iout.size(); ++c) items.push_back(text_value({&iout[c], 1}));
      write_record(out, plain_row_format, items);
    }
  }

  // Axis line.
  items.clear();
  for (int c = 0; c < Cn; ++c) items.push_back(text_value("."));
  write_record(out, plain_row_format, items);
  return count;
}

// The X axis below the grid: a tick every kColsPerXLabel columns and the
// labels under them. False when the labels fail (nothing written).
bool write_x_labels(const ScatplScale& xs, std::span<float> VALS, std::ostream& out) {
  const ScatplAxisValues xa =
      scatpl_axis_values(xs.START, xs.STEP, xs.NLAB, kLabelDigits, xs.DEC, VALS);
  if (xa.IERR > 0) return false;
  std::string label_text = "(' ',5x,16(f8.0,2x))";
  label_text[label_text.find("f8.") + 3] = decimals_digit(xa.NDEC);

  std::vector<FortranValue> items;
  for (int k = 0; k < xs.NLAB; ++k) items.push_back(text_value(":"));
  write_record(out, FortranFormat("(' ',2x,16(9x,a1))"), items);

  items.clear();
  for (int k = 0; k < xs.NLAB; ++k) items.push_back(float_value(VALS[static_cast<size_t>(k)]));
  write_record(out, FortranFormat(label_text), items);

  write_label_notes(out, xa, true);
  return true;
}

}  // namespace

int SCATPL(const ScatplPoints& points, const ScatplOptions& options, std::ostream& out) {
  const int IFAULT = argument_fault(points);
  if (IFAULT > 0) return IFAULT;

  int R = std::min(options.NROWS, kScatplPageLength - 5);
  if (R <= 5) R = kMinRows;
  int Cn = std::min(options.NCOLS, kScatplLineWidth - 11);
  if (Cn <= 10) Cn = kMinCols;

  float XLO, XHI;
  axis_range(points, options.XLIM, &points.IXCOL, 1, XLO, XHI);
  const ScatplScale xs = scatpl_scale(XLO, XHI, Cn, kColsPerXLabel);
  if (xs.IERR > 0) return IFAULT + 32;

  float YLO, YHI;
  axis_range(points, options.YLIM, points.IYCOL.data(), points.NYSER, YLO, YHI);
  const ScatplScale ys = scatpl_scale(YLO, YHI, R, kRowsPerYLabel);
  if (ys.IERR > 0) return IFAULT + 64;

  std::array<float, kScatplMaxLabels> VALS{};
  const ScatplAxisValues ya =
      scatpl_axis_values(ys.START, ys.STEP, ys.NLAB, kLabelDigits, ys.DEC, VALS);
  if (ya.IERR > 0) return IFAULT + 64;

  write_label_notes(out, ya, false);
  const PointCells cells = place_points(points, xs, ys, Cn);
  const int count = draw_rows(points, options, cells, R, Cn, ys, ya, VALS, out);
  if (!write_x_labels(xs, VALS, out)) return IFAULT + 32;
  return count - points.NPTS * points.NYSER;
}

}  // namespace dorek
