// Residual bar chart of the fitting report: one line per year with the
// year, the residual and a bar of "=" left or right of a zero line in
// column 61. The scale across the chart is +-1, +-2 or +-4, chosen from
// the largest |residual| so that the bars of a well-behaved series fit.
#ifndef DOREK_SHARED_OUTPUT_RESIDUAL_CHART_H_
#define DOREK_SHARED_OUTPUT_RESIDUAL_CHART_H_

#include <ostream>
#include <span>

namespace dorek {

// Writes 4 + residuals.size() lines to report: the axis labels, the tick
// line, the heading, one bar per value (year first_year, first_year + 1,
// ...) and the closing line. The caller passes one series' unweighted log
// residuals ln(observed/estimated); a year without an observation holds 0
// and prints an empty bar. A residual that is not a number prints an empty
// bar too.
void plot_resid(std::ostream& report, int first_year, std::span<const double> residuals);

}  // namespace dorek

#endif  // DOREK_SHARED_OUTPUT_RESIDUAL_CHART_H_
