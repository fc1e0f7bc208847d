#include "fitting/report/time_plots.h"

#include <array>
#include <cmath>
#include <string>

#include "base/text.h"
#include "numerics/fortran_format.h"
#include "shared_output/scatter_plot.h"

namespace dorek {
namespace {

constexpr int kPlotYears = 90;  // rows of the plot matrix
constexpr int kPlotRows = 32;
constexpr int kPlotCols = 104;
constexpr float kHidden = -10000;  // marks a value that must not appear

// Rows of the plot matrix, counted from the decade start x0 = YEAR(1) - c:
// rows 1..c lead in, rows c+1..c+NYR are the data years, row c+NYR+1 the
// year after, the next d rows complete its decade, later rows are idle.
struct DecadeFrame {
  int c = 0;
  int x0 = 0;
  int d = 0;
  int xend = 0;  // YEAR(NYR+1) + d, the end of the X axis
};

DecadeFrame decade_frame(const FitState& fs) {
  DecadeFrame f;
  f.c = fs.YEAR(1) % 10;
  f.x0 = fs.YEAR(1) - f.c;
  f.d = 10 - fs.YEAR(fs.NYR + 1) % 10;
  if (f.d == 10) f.d = 0;
  f.xend = fs.YEAR(fs.NYR + 1) + f.d;
  return f;
}

void new_page_heading(FitState& fs, std::ostream& report) {
  ++fs.IPAGE;
  report << fortran_format("(a1,a110,t114,'Page',i3)", "\f", fixed_length(fs.TITLE, kTitleLength),
                           fs.IPAGE)
         << '\n';
  report << '\n';
}

void same_page_heading(std::ostream& report) { report << "\n\n\n"; }

float& at(std::array<float, kPlotYears * 4>& a, int row, int col) {
  return a[static_cast<size_t>((col - 1) * kPlotYears + (row - 1))];
}

// Every negative value, in any column, goes to -1e6 times the largest
// value plotted: far below the Y axis, so SCATPL draws nothing there.
void hide_negatives(std::array<float, kPlotYears * 4>& a, int ncols, float largest) {
  const float hidden = -1.0e6f * largest;
  for (int k = 0; k < ncols * kPlotYears; ++k) {
    if (a[static_cast<size_t>(k)] < 0) a[static_cast<size_t>(k)] = hidden;
  }
}

void report_failure(std::ostream& report, int ifault) {
  if (ifault > 0) {
    report << fortran_format("('Plotting failure in SCATPL -- code is ',I6)", ifault) << '\n';
  }
}


}  // namespace

void plot_cpue_fit(FitState& fs, std::ostream& report) {
  const DecadeFrame f = decade_frame(fs);
  const int data_end = f.c + fs.NYR;  // last row of a data year
  for (int i = 1; i <= fs.NQ; ++i) {
    if (i % 2 == 1) {
      new_page_heading(fs, report);
    } else {
      same_page_heading(report);
    }
    report << fortran_format(
                  "(t17,'Observed (O) and Estimated (*) CPUE for Data Series #',i2,' -- ',a40)", i,
                  fixed_length(fs.QTITLE(i), kSeriesTitleLength))
           << '\n';

    std::array<float, kPlotYears * 4> pts{};
    float largest = 0;
    float smallest = 1e36f;
    for (int k = 1; k <= kPlotYears; ++k) {
      const bool idle = k > data_end + 1 + f.d;
      at(pts, k, 1) = static_cast<float>(idle ? f.x0 : f.x0 + k - 1);
      float observed = kHidden;
      float estimated = kHidden;
      if (k > f.c && k <= data_end) {
        const int y = k - f.c;
        observed = static_cast<float>(fs.CPUE(i, y));
        estimated = static_cast<float>(fs.CPUEHAT(i, y));
        if (observed < 0) observed = kHidden;
        if (estimated < 0) estimated = kHidden;
        for (float v : {observed, estimated}) {
          if (v > largest) largest = v;
          if (v > 0 && v < smallest) smallest = v;
        }
      }
      at(pts, k, 2) = observed;
      at(pts, k, 3) = estimated;
    }
    hide_negatives(pts, 3, largest);

    const float top = cpue_plot_top(largest);
    const float bottom = cpue_plot_bottom(smallest, top);
    static constexpr int kSeriesColumns[] = {2, 3};
    const int ifault = SCATPL(
        {.PTS = pts, .NPTS = kPlotYears, .NVAR = 3, .IYCOL = kSeriesColumns, .NYSER = 2},
        {.NROWS = kPlotRows,
         .NCOLS = kPlotCols,
         .YLIM = {bottom, top},
         .XLIM = {static_cast<float>(f.x0), static_cast<float>(f.xend)},
         .MARKCH = "O*?  "},
        report);
    report_failure(report, ifault);
  }
}

void plot_ratio_series(FitState& fs, int iswitch, std::ostream& report, double fmsy) {
  if (iswitch == 0) return;
  const DecadeFrame f = decade_frame(fs);
  const int data_end = f.c + fs.NYR;

  if (fs.NQ % 2 == 0) {
    new_page_heading(fs, report);
  } else {
    same_page_heading(report);
  }
  report << fortran_format("(t36,'Time Plot of Estimated F/Fmsy and B/Bmsy (dashed line = 1.0)')")
         << '\n';

  // Columns: year; F/Fmsy; B/Bmsy; the line at 1.0. Ratios in double,
  // stored in single precision.
  std::array<float, kPlotYears * 4> pts{};
  float largest = 0;
  for (int k = 1; k <= kPlotYears; ++k) {
    float frel = kHidden;
    float brel = kHidden;
    float line = 1;
    float year = static_cast<float>(f.x0 + k - 1);
    if (k > f.c && k <= data_end) {
      const int y = k - f.c;
      frel = static_cast<float>(fs.FMORT(0, y) / (fmsy + 1e-30));
      brel = static_cast<float>(fs.BIOMASS(y) / (fs.BMSY + 1e-30));
    } else if (k == data_end + 1) {  // the year after the data: no F
      brel = static_cast<float>(fs.BIOMASS(fs.NYR + 1) / (fs.BMSY + 1e-30));
    } else if (k > data_end + 1 + f.d) {  // idle
      line = kHidden;
      year = static_cast<float>(f.x0);
    }
    at(pts, k, 1) = year;
    at(pts, k, 2) = frel;
    at(pts, k, 3) = brel;
    at(pts, k, 4) = line;
    if (frel > largest) largest = frel;
    if (brel > largest) largest = brel;
  }
  hide_negatives(pts, 4, largest);

  const float top = ratio_plot_top(largest);
  static constexpr int kSeriesColumns[] = {2, 3, 4};
  const int ifault =
      SCATPL({.PTS = pts, .NPTS = kPlotYears, .NVAR = 4, .IYCOL = kSeriesColumns, .NYSER = 3},
             {.NROWS = kPlotRows,
              .NCOLS = kPlotCols,
              .YLIM = {0.0f, top},
              .XLIM = {static_cast<float>(f.x0), static_cast<float>(f.xend)},
              .MARKCH = "FB-  "},
             report);
  report_failure(report, ifault);
}

}  // namespace dorek
