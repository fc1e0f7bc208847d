// The Y axes of the line-printer time plots, which the fitting report's
// plots and the projection report's plots share. Single precision, as the
// plots compute.
#ifndef DOREK_SHARED_OUTPUT_TIME_PLOT_AXES_H_
#define DOREK_SHARED_OUTPUT_TIME_PLOT_AXES_H_

namespace dorek {

// Y axis of an index plot, in single precision. The top is the first of
// P, 1.2P, 1.6P, 2P, 2.4P, 3.2P, 4P, 5P, 6P, 8P, 10P at or above the
// largest value (above it from 1.2P on), P = 10^trunc(log10(largest)).
float cpue_plot_top(float largest);
// The bottom is 0.75, 0.5 or 0.25 times the top when every positive value
// lies above it, else 0.
float cpue_plot_bottom(float smallest_positive, float top);
// Top of a relative-quantity axis (F/Fmsy and B/Bmsy of the fitting
// report, B/Bmsy of the projection report): the first multiple of 0.5
// above the largest ratio, 0.5 trunc(2 largest + 1).
float ratio_plot_top(float largest);

}  // namespace dorek

#endif  // DOREK_SHARED_OUTPUT_TIME_PLOT_AXES_H_
