#include "projection/prj_plots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "numerics/fortran_format.h"
#include "projection/prj_report.h"
#include "shared_output/scatter_plot.h"

namespace dorek {

namespace {

// Plotted year positions: rows of the plot matrix.
constexpr int kPositions = 300;
constexpr int kPlotColumns = 5;  // year, estimate, lower and upper 80 % limit, reference line
constexpr int kPlotRows = 60;
constexpr int kPlotWidth = 105;
// Series k is drawn with symbol k.
constexpr std::string_view kSymbols = "#^v- ";
constexpr int kSeriesColumns[] = {2, 3, 4, 5};
// A value below the Y axis, which starts at 0: not drawn.
constexpr float kNoValue = -1.0f;

using PlotMatrix = std::array<float, kPositions * kPlotColumns>;

float& at(PlotMatrix& a, int position, int column) {
  return a[static_cast<size_t>((column - 1) * kPositions + (position - 1))];
}

// A remainder from 0 to 9, also for a year below 0.
int decade_offset(int year) { return ((year % 10) + 10) % 10; }

// Position p stands for the year base + p - 1, so that year column j lies
// at p = j + m.
struct PlotFrame {
  int m = 0;      // ID(1) mod 10
  int base = 0;   // ID(1) - m, the year ending in 0 at or before the first data year
  int n = 0;      // NY + NPROJ, the biomass columns
  int pad = 0;    // years from the last plotted year L to the next multiple of 10
  int ndrop = 0;  // leading data years left out
  std::array<float, 2> x{};
};

PlotFrame plot_frame(const ProjectionRun& run) {
  PlotFrame f;
  f.m = decade_offset(run.ID(1));
  f.base = run.ID(1) - f.m;
  f.n = run.NY + run.settings.NPROJ;
  const int last = run.ID(f.n);
  f.pad = 10 - decade_offset(last);
  if (f.pad == 10) f.pad = 0;
  // The control-file readers refuse a negative NDROP; none reaches a
  // column before the first.
  f.ndrop = std::max(run.settings.NDROP, 0);
  f.x = {static_cast<float>(f.base), static_cast<float>(last > 50 ? last + f.pad + 1 : last + 1)};
  return f;
}

struct Largest {
  float estimate = 0;
  float upper = 0;
};

// Fills the matrix from rows 1, 4 and 5 of the table t, whose data run
// to column last_column (n for B/Bmsy, n - 1 for F/Fmsy).
Largest fill_plot(const PlotFrame& f, const StatTable& t, int last_column, PlotMatrix& a) {
  Largest big;
  for (int p = 1; p <= kPositions; ++p) {
    float year = static_cast<float>(f.base + p - 1);
    float reference = 1.0f;
    float estimate = kNoValue, lower = kNoValue, upper = kNoValue;
    if (p <= f.ndrop + f.m) {
      // before the first data year, or dropped: the reference line only
    } else if (p > f.m + last_column && p <= f.m + f.n + f.pad) {
      // to the end of the decade: the reference line only
    } else if (p > f.m + f.n + f.pad) {
      year = static_cast<float>(f.base);
      reference = kNoValue;
    } else {
      const int j = p - f.m;
      estimate = static_cast<float>(t(1, j));
      lower = static_cast<float>(t(4, j));
      upper = static_cast<float>(t(5, j));
      if (estimate > big.estimate) big.estimate = estimate;
      if (upper > big.upper) big.upper = upper;
    }
    at(a, p, 1) = year;
    at(a, p, 2) = estimate;
    at(a, p, 3) = lower;
    at(a, p, 4) = upper;
    at(a, p, 5) = reference;
  }
  return big;
}

int draw(const PlotMatrix& a, const PlotFrame& f, float top, std::ostream& out) {
  return SCATPL(
      {.PTS = a, .NPTS = kPositions, .NVAR = kPlotColumns, .IYCOL = kSeriesColumns, .NYSER = 4},
      {.NROWS = kPlotRows, .NCOLS = kPlotWidth, .YLIM = {0.0f, top}, .XLIM = f.x,
       .MARKCH = kSymbols},
      out);
}

void write_title(std::ostream& out, std::string_view head, std::string_view interval) {
  write_record(out, "(/,/,t20,a,a1,a,a1,a1,')',/,t20,'(Dashed reference line is 1.0)',/)", head,
               kSymbols.substr(0, 1), interval, kSymbols.substr(1, 1), kSymbols.substr(2, 1));
}

void write_drop_note(std::ostream& out, int ndrop) {
  if (ndrop > 0)
    write_record(out, "(/,t10,'NOTE: The first',1x,i0,1x,'years are omitted per user request.')",
                 ndrop);
}

void write_projection_note(std::ostream& out, int year) {
  write_record(out,
               "(/,t10,'NOTE: Estimates beginning in ',i4,"
               "' depend on the user projection data listed on page 1.')",
               year);
}

}  // namespace

std::array<float, 2> prj_plot_x_range(const ProjectionRun& run) { return plot_frame(run).x; }

float brel_plot_top(float largest_estimate, float largest_upper, bool& omitted) {
  omitted = !(largest_estimate + 2.0f > largest_upper);
  const float value = omitted ? largest_estimate : largest_upper;
  return 0.5f * std::trunc(2.0f * value + 1.0f);
}

float frel_plot_top(float largest_upper) { return std::trunc(largest_upper) + 1.0f; }

bool write_prj_plots(const ProjectionRun& run, std::ostream& out, Console& console) {
  const ProjectionState& s = run.settings;
  const bool percentile = s.CITYPE == IntervalType::kPercentile;
  const PlotFrame f = plot_frame(run);
  PlotMatrix a{};

  // Page 5: B/Bmsy.
  const Largest b = fill_plot(f, run.RBOUT, f.n, a);
  bool omitted = false;
  const float btop = brel_plot_top(b.estimate, b.upper, omitted);
  write_prj_page_header(s, 5, out);
  write_title(out, "Time Plot of B/Bmsy (",
              percentile ? ") with 80% Percentile Confidence Interval ("
                         : ") with Bias-Corrected (BC) 80% Confidence Interval (");
  int ifault = draw(a, f, btop, out);
  if (omitted)
    write_record(out,
                 "(/,t10,'NOTE: At least one upper confidence limit was omitted from the "
                 "plot.')");
  write_drop_note(out, s.NDROP);
  if (s.NPROJ > 0) write_projection_note(out, run.ID(run.NY) + 1);
  if (ifault > 0) {
    console.write_line(fortran_format("(' IFAULT =',1x,i0)", ifault));
    return false;
  }

  // Page 6: F/Fmsy.
  const Largest fr = fill_plot(f, run.RFOUT, f.n - 1, a);
  const float ftop = frel_plot_top(fr.upper);
  write_prj_page_header(s, 6, out);
  write_title(out, "Time Plot of F/Fmsy (",
              percentile ? ") with 80% Percentile Confidence Interval ("
                         : ") with 80% Bias-Corrected (BC) Confidence Interval (");
  ifault = draw(a, f, ftop, out);
  write_drop_note(out, s.NDROP);
  write_projection_note(out, run.ID(run.NY));
  if (ifault > 0) {
    console.write_line(fortran_format("(' IFAULT =',1x,i0,'.  Hit <Enter> --->')", ifault));
    std::string ignored;
    console.read_line(ignored);
  }
  return true;
}

}  // namespace dorek
