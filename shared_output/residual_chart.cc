#include "shared_output/residual_chart.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "numerics/fortran_format.h"

namespace dorek {
namespace {

constexpr int kZeroColumn = 61;  // the "|" of the zero line
constexpr int kMaxBar = 40;      // characters on either side of it

// Axis-label lines of the three scales; the label texts stand at fixed
// columns so that each lies under its tick.
constexpr const char* kLabelsScale1 =
    "(t20,'-1',t29,'-0.75',t39,'-0.5',t49,'-0.25',t61,'0',t70,'0.25',t80,'0.5',t90,'0.75',"
    "t101,'1')";
constexpr const char* kLabelsScale2 =
    "(t20,'-2',t29,'-1.5',t40,'-1',t49,'-0.5',t61,'0',t70,'0.5',t81,'1',t90,'1.5',t101,'2')";
constexpr const char* kLabelsScale4 =
    "(t20,'-4',t30,'-3',t40,'-2',t50,'-1',t61,'0',t71,'1',t81,'2',t91,'3',t101,'4')";

// Bar length b = nint(10 r f), rounding halves away from zero, clipped to
// -41..41, where 41 means "longer than the chart" (drawn with an arrow).
// Rounding and clipping stay in floating point, so a huge residual cannot
// overflow the conversion; a NaN gives no bar.
int bar_length(double residual, double f) {
  const double t = std::round(10.0 * residual * f);
  if (std::isnan(t)) return 0;
  if (t > kMaxBar + 1) return kMaxBar + 1;
  if (t < -(kMaxBar + 1)) return -(kMaxBar + 1);
  return static_cast<int>(t);
}

void pad_to_column(std::string& line, int column) {  // next character goes to column
  if (static_cast<int>(line.size()) < column - 1) line.resize(static_cast<size_t>(column - 1), ' ');
}

}  // namespace

void plot_resid(std::ostream& report, int first_year, std::span<const double> residuals) {
  double rmax = 0;
  for (double r : residuals) {
    if (std::fabs(r) > rmax) rmax = std::fabs(r);
  }
  // Characters per unit 10 f: 40 on the +-1 scale, 20 on +-2, 10 on +-4.
  double f = 4;
  const char* labels = kLabelsScale1;
  if (rmax > 2) {
    f = 1;
    labels = kLabelsScale4;
  } else if (rmax > 1) {
    f = 2;
    labels = kLabelsScale2;
  }

  report << fortran_format(labels) << '\n';
  report << fortran_format("(t21,'|',8(4x,'.',4x,'|'))") << '\n';
  report << fortran_format("('Year',t8,'Residual',t20,84('-'))") << '\n';

  const FortranFormat prefix_format("(i4,3x,f8.4)");
  int year = first_year;
  for (double r : residuals) {
    std::string line = fortran_write(prefix_format, year, r);
    const int b = bar_length(r, f);
    if (b >= 0) {
      pad_to_column(line, kZeroColumn);
      line += '|';
      line.append(static_cast<size_t>(std::min(b, kMaxBar)), '=');
      if (b > kMaxBar) line += '>';
    } else if (b >= -kMaxBar) {
      pad_to_column(line, kZeroColumn + b);
      line.append(static_cast<size_t>(-b), '=');
      line += '|';
    } else {
      pad_to_column(line, kZeroColumn - kMaxBar - 1);
      line += '<';
      line.append(static_cast<size_t>(kMaxBar), '=');
      line += '|';
    }
    report << line << '\n';
    ++year;
  }

  report << fortran_format("(t20,84('-'))") << '\n';
}

}  // namespace dorek
