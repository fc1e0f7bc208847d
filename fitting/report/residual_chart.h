// The residual bar chart of one data series in the fitting report.
#ifndef DOREK_FITTING_REPORT_RESIDUAL_CHART_H_
#define DOREK_FITTING_REPORT_RESIDUAL_CHART_H_

#include <ostream>

namespace dorek {

// Writes the chart of n consecutive years from first_year: the residuals
// residuals[0..n-1] as horizontal bars of "=" about a zero line, on a
// scale of +-1, +-2 or +-4 chosen from the largest |residual|.
void plot_resid(std::ostream& out, int first_year, int n, const double* residuals);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_RESIDUAL_CHART_H_
