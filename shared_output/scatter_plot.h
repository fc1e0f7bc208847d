// Library shared_output (folder shared_output/): what dorek7 and dorekp
// write alike: the line-printer plots, the Kelvo R structure writer and the
// .bio file layout. It uses numerics/ and base/ only, knowing nothing of
// either program's state.
//
// Line-printer scatter plot: up to five series of points against one X
// variable, drawn as a grid of characters with a labelled Y axis on the
// left and a labelled X axis below. The fitting report's time plots and
// the projection report's plots both draw through SCATPL; it knows nothing
// of either program's state.
//
// All plot arithmetic is single precision: the row, column and label of a
// point depend on it, so the picture is the same character for character
// on every build.
#ifndef DOREK_SHARED_OUTPUT_SCATTER_PLOT_H_
#define DOREK_SHARED_OUTPUT_SCATTER_PLOT_H_

#include <array>
#include <ostream>
#include <span>
#include <string_view>

namespace dorek {

// 10^m in single precision by repeated squaring, as a REAL(4) raised to an
// integer power is computed.
float pow10i(int m);

inline constexpr int kScatplMaxSeries = 5;
inline constexpr int kScatplPageLength = 70;  // grid rows at most 70 - 5
inline constexpr int kScatplLineWidth = 132;  // grid columns at most 132 - 11
inline constexpr int kScatplMaxLabels = 20;   // capacity MAXV of a label list

// Start and label step of one axis, from scatpl_scale.
struct ScatplScale {
  float START = 0;  // value of position 1
  float STEP = 0;   // value between two labelled positions
  int NLAB = 0;     // number of labels
  int DEC = 0;      // decimals the labels need (negative: multiples of 10^-DEC)
  // 0 ok; -1 degenerate range widened (a warning); else the sum of
  // 1 LO > HI, 2 N outside 2..10000, 4 K < 1 or K >= N, 8 a range that is
  // not finite or too narrow or too wide for single precision.
  int IERR = 0;
};

// Chooses START and STEP of an axis of N positions with a label every K
// positions for data in [LO, HI], with few significant digits:
// position q holds START + (q - 1) STEP / K, LO lies at or after position 1
// minus half a position and HI before position N plus half a position. A
// degenerate range is widened, changing LO or HI.
ScatplScale scatpl_scale(float& LO, float& HI, int N, int K);

// Printed form of the labels V0, V0 + STEP, ..., from scatpl_axis_values.
// A printed label v stands for the axis value (v + OFFSET) 10^IPOW.
struct ScatplAxisValues {
  int NDEC = 0;  // decimals to print
  float OFFSET = 0;
  int IPOW = 0;
  // 0 ok, else the sum of 1 NLAB < 2, 2 no finite increasing range,
  // 4 W outside 2..20, 8 NLAB > VALS.size(), 16 DEC > 20; 16 alone also
  // when the first and last label agree in every digit shown.
  int IERR = 0;
};

// Fills VALS(1..NLAB) with the printed label values for fields of W digit
// positions; VALS.size() is the capacity MAXV.
ScatplAxisValues scatpl_axis_values(float V0, float STEP, int NLAB, int W, int DEC,
                                    std::span<float> VALS);

// The points of a plot: an NPTS x NVAR matrix PTS stored column by column
// (element (i, j) at PTS[(j - 1) NPTS + i - 1]), column IXCOL holding X
// and column IYCOL[s] the Y of series s + 1, for the first NYSER series.
struct ScatplPoints {
  std::span<const float> PTS;
  int NPTS = 0;
  int NVAR = 0;
  int IXCOL = 1;
  std::span<const int> IYCOL;
  int NYSER = 0;
};

// How a plot is drawn.
struct ScatplOptions {
  // Grid rows wanted, clipped to 6..65; columns, 11..121.
  int NROWS = kScatplPageLength - 5;
  int NCOLS = kScatplLineWidth - 11;
  // The Y range, used when YLIM[0] < YLIM[1], else the data's range; XLIM
  // the same for X.
  std::array<float, 2> YLIM{};
  std::array<float, 2> XLIM{};
  // 1: series s is drawn with MARKCH[s] (blank when MARKCH is shorter);
  // other values draw "'" (upper half of a cell) or "," (lower half); 0
  // also writes ";" for two points in one cell.
  int MODE = 1;
  std::string_view MARKCH;
};

// Draws the plot of points to out and returns IFAULT.
// IFAULT > 0 is a failure: the sum of 1 NPTS < 1, 2 NVAR < 2, 4 IXCOL
// outside 1..NVAR, 8 NYSER outside 1..5 (nothing written); 16 a Y column
// outside the matrix, 32 X scaling, 64 Y scaling or labelling (nothing
// written); 32 also when the X labels fail after the grid was written.
// IFAULT <= 0: the plot was drawn, and -IFAULT (point, series) pairs fell
// outside the grid and were not drawn.
int SCATPL(const ScatplPoints& points, const ScatplOptions& options, std::ostream& out);

}  // namespace dorek

#endif  // DOREK_SHARED_OUTPUT_SCATTER_PLOT_H_
