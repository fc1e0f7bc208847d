// The projection report's plots, pages 5 and 6: the point estimate of
// B/Bmsy (then F/Fmsy) by year with the limits of its 80 % interval and a
// dashed reference line at 1.0, drawn by the shared scatter plot SCATPL
// (60 rows, 105 columns) with the symbols "#" (estimate), "^" (lower
// limit), "v" (upper limit) and "-" (reference line).
//
// X axis: from the year ending in 0 at or before the first data year to
// the year after the first multiple of 10 at or after the last plotted
// year L (to L + 1 when L is 50 or less); both plots share it. Years
// before the first data year and the first NDROP data years show only the
// reference line, which runs on to the end of the decade.
//
// Y axis from 0. B/Bmsy: with E the largest estimate and U the largest
// upper limit, the top is the smallest multiple of 0.5 above U, or above
// E when U >= E + 2 (the upper limits above it are then left out, and a
// note says so). F/Fmsy: the smallest whole number above U.
#ifndef DOREK_PROJECTION_PRJ_PLOTS_H_
#define DOREK_PROJECTION_PRJ_PLOTS_H_

#include <array>
#include <ostream>

#include "base/console.h"
#include "projection/projection_state.h"

namespace dorek {

// The X range of both plots, from the first data year's decade start.
std::array<float, 2> prj_plot_x_range(const ProjectionRun& run);

// Tops of the two Y axes, in single precision as the plots compute.
float brel_plot_top(float largest_estimate, float largest_upper, bool& omitted);
float frel_plot_top(float largest_upper);

// Appends pages 5 and 6 to the report text out (after write_prj_report,
// whose RUNDATE the page headers show). Returns false when the B/Bmsy
// plot failed: its page and notes are written, the console shows
// " IFAULT = code", and the F/Fmsy page is not written; the run is then to
// stop. A failed F/Fmsy plot writes " IFAULT = code.  Hit <Enter> --->",
// waits for one line of console input (the end of input goes on as well)
// and returns true.
bool write_prj_plots(const ProjectionRun& run, std::ostream& out, Console& console);

}  // namespace dorek

#endif  // DOREK_PROJECTION_PRJ_PLOTS_H_
