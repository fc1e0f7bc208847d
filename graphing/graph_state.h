// Library graphing (folder graphing/): vistel's plain C++ part: graph state,
// report readers, the drawing kit and plot frame, the plots, the display-
// list, EPS and WMF devices. It uses numerics/ and base/; no Qt.
//
// The graphing program's one state: the data read from the open report
// (years, relative biomass and fishing mortality, index series, percentile
// limits), the counts that size them, the outcome of the last open, the plot
// on show, the colour slots, the axis limits of the plot being drawn and the
// shared texts. One record, owned by the run and passed by reference; it
// starts as the program starts: every count 0, every text empty, no array
// allocated.
//
// Counting follows the reports: data year i = 1..NYR (element NYR+1 of
// YEAR and RELB is the year after the last data year), series j = 1..NQ.
// Texts are held in UTF-8 without trailing blanks; their fixed widths (the
// run title's 110 columns of the report line, the series title's 60
// characters) are applied when they are set.
//
// The case routines that go with this state are upcase and lowcase of
// base/text.h (a..z and A..Z only, every other byte unchanged).
#ifndef DOREK_GRAPHING_GRAPH_STATE_H_
#define DOREK_GRAPHING_GRAPH_STATE_H_

#include <cassert>
#include <span>
#include <string>
#include <vector>

#include "numerics/fixed_array.h"

namespace dorek {

// Series the program shows (menu entries "Series 1" to "Series 10").
inline constexpr int kMaxGraphSeries = 10;
// Years a report may hold: 300 in all, as the projection program allows.
inline constexpr int kMaxGraphYears = 300;
inline constexpr int kRunTitleLength = 110;
inline constexpr int kStitleLength = 60;

// Missing value of the series arrays: the 4-byte real nearest to -1.0E30.
// The index plot leaves a gap at every value below -1.
inline constexpr float kMissingValue = -1.0E30f;

// A one-dimensional array of 4-byte reals with lower bound 1, allocated at
// run time. "Allocated with extent 0" and "not allocated" differ, as the
// readers and release_arrays tell them apart.
class RealArray {
 public:
  bool allocated() const { return allocated_; }
  // A negative extent gives an empty (but allocated) array. Elements start
  // at 0.
  void allocate(int extent) {
    assert(!allocated_);
    v_.assign(extent > 0 ? static_cast<size_t>(extent) : 0, 0.0f);
    allocated_ = true;
  }
  void release() {
    v_.clear();
    v_.shrink_to_fit();
    allocated_ = false;
  }
  int size() const { return static_cast<int>(v_.size()); }
  float& operator()(int i) {
    assert(i >= 1 && i <= size());
    return v_[static_cast<size_t>(i - 1)];
  }
  float operator()(int i) const {
    assert(i >= 1 && i <= size());
    return v_[static_cast<size_t>(i - 1)];
  }
  // Elements 1..size() in order, for routines that take a run of values.
  std::span<float> values() { return v_; }
  std::span<const float> values() const { return v_; }

 private:
  std::vector<float> v_;
  bool allocated_ = false;
};

// A two-dimensional array (year index i, series index j) of 4-byte reals
// with lower bounds 1, allocated at run time; column j (one series) is
// contiguous.
class RealTable {
 public:
  bool allocated() const { return allocated_; }
  void allocate(int rows, int cols) {
    assert(!allocated_);
    rows_ = rows > 0 ? rows : 0;
    cols_ = cols > 0 ? cols : 0;
    v_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), 0.0f);
    allocated_ = true;
  }
  void release() {
    v_.clear();
    v_.shrink_to_fit();
    rows_ = cols_ = 0;
    allocated_ = false;
  }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  float& operator()(int i, int j) {
    assert(i >= 1 && i <= rows_ && j >= 1 && j <= cols_);
    return v_[static_cast<size_t>(j - 1) * static_cast<size_t>(rows_) + static_cast<size_t>(i - 1)];
  }
  float operator()(int i, int j) const {
    assert(i >= 1 && i <= rows_ && j >= 1 && j <= cols_);
    return v_[static_cast<size_t>(j - 1) * static_cast<size_t>(rows_) + static_cast<size_t>(i - 1)];
  }
  // Rows 1..rows() of series j.
  std::span<const float> column(int j) const {
    assert(j >= 1 && j <= cols_);
    return std::span<const float>(v_).subspan(static_cast<size_t>(j - 1) * rows_, rows_);
  }

 private:
  std::vector<float> v_;
  int rows_ = 0, cols_ = 0;
  bool allocated_ = false;
};

struct GraphState {
  // Counts, status and plot selection.
  int NYR = 0;  // data years of the open file (a projection report: B/Bmsy rows - 1)
  // Index series of a fitting report, 1 to 10; -1 a projection report is
  // open; 0 nothing may be drawn (whatever is still allocated).
  int NQ = 0;
  int projection_years = 0;  // projected years of a projection report; 0 for a fitting report
  // Outcome of the last open: 0 read, 2 file not found, 3 extension not
  // FIT, BOT or PRJ, 4 the report could not be read.
  int file_status = 0;
  // With file_status 4: the line a reader refused for a control character
  // and what it holds ("line 3 holds a control character (code 0) in
  // column 7"), or why the file was not read ("NAME is empty", "NAME
  // cannot be opened for reading: ..."); empty when the report simply did
  // not hold what it must.
  std::string read_refusal;
  // With file_status 4: where a report cut short ends and what the reader
  // expected there (report_end_text); empty for a file that shows no
  // report's counts, or that holds what a report cannot.
  std::string read_end;
  bool file_exists = false;  // result of the last existence test
  std::string file_type;     // upper-cased 3-character extension of the last existing file examined
  // The plot last drawn: 1 to 10 the index plot of that series, 0 relative
  // biomass and F, -1 relative biomass with its band, -2 relative F with
  // its band.
  int current_plot = 0;

  // Colour slots: colour numbers of the drawing kit. The screen values are
  // 31, 32, 34, 33; printing uses 1, 1, 34, 1.
  int colour_main = 0;        // relative biomass, observed index, band centre line
  int colour_second = 0;      // relative fishing mortality, estimated index
  int colour_band = 0;        // 10th and 90th percentile lines of a band
  int colour_projection = 0;  // projected years of a band's centre line

  // Texts.
  std::string run_title;  // run title (fitting report) or projection title, at most 110
  // Element j: "Series", the number in two characters, ": " and the series
  // title, at most 60 characters; only 1..NQ belong to the open file.
  Array1<std::string, 1, kMaxGraphSeries> STITLE;
  std::string label_text;          // shared working text of the window code, at most 40
  std::string series_number_text;  // series number of the last series heading read

  // Axis limits of the plot being drawn.
  float year_min = 0, year_max = 0;
  float value_min = 0, value_max = 0;

  // Arrays of a fitting report (allocated together by readafile).
  RealArray YEAR;              // NYR+1: year of each row, as a real
  RealArray RELB;              // NYR+1: B/Bmsy at the start of each year
  RealArray RELF;              // NYR: F/Fmsy of each data year
  RealTable CPUE, CPUEHAT;     // NYR x NQ: observed and estimated index; kMissingValue
  RealTable CAT, EFF, EHAT;    // NYR x NQ: catch, effort, estimated effort (effort layout)
  RealArray PLOTOBS, PLOTEST;  // NYR: the series the index plot draws
  // Arrays of a projection report (allocated together by readpfile, which
  // also allocates YEAR, RELB and RELF).
  RealArray RELBC10, RELBC90;  // NYR+1: 10th and 90th percentile of B/Bmsy
  RealArray RELFC10, RELFC90;  // NYR: 10th and 90th percentile of F/Fmsy
};

// Releases whichever array set is allocated: the projection set when
// RELBC10 is allocated, then the fitting set when RELB (still) is. With
// nothing allocated it does nothing.
void release_arrays(GraphState& g);

// Colour slots for the screen and files, and for the printer.
void set_screen_colours(GraphState& g);
void set_print_colours(GraphState& g);

}  // namespace dorek

#endif  // DOREK_GRAPHING_GRAPH_STATE_H_
