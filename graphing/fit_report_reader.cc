#include "graphing/fit_report_reader.h"

#include <cmath>
#include <string>

#include "base/text.h"
#include "graphing/column_reader.h"
#include "numerics/fixed_array.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

// The number formats of the report's fields.
struct Formats {
  FortranFormat count{"(i8)"};     // the sizes, columns 46 to 53
  FortranFormat year{"(g6.0)"};    // a trajectory year
  FortranFormat trend{"(g13.6)"};  // F/Fmsy and B/Bmsy of a trajectory row
  FortranFormat value{"(g13.5)"};  // a series table value
};

// One read of the report: the stream, the formats and the state it fills.
// Every step returns false when the read is over (file_status 4).
class FitReportRead {
 public:
  FitReportRead(GraphState& g, std::istream& in) : g_(g), lines_(in) {}

  bool run() {
    // Line 1: the run title; line 2 (date and time) is passed over.
    if (!lines_.next()) return false;
    // Titles in UTF-8 as dorek7 writes them from a UTF-8 input, or in
    // Latin-1 as older files have them: held in UTF-8.
    g_.run_title = text_as_utf8(trim_right(columns(lines_.line(), 1, kRunTitleLength)));
    if (!lines_.next()) return false;
    if (!read_sizes()) return false;
    allocate();
    if (!read_trajectory()) return false;
    for (int j = 1; j <= g_.NQ; ++j)
      if (!read_series(j)) return false;
    g_.projection_years = 0;
    return true;
  }
  // A line refused for what it holds, or the count beyond what vistel
  // draws; empty otherwise.
  const std::string& refusal() const { return limit_.empty() ? lines_.refusal() : limit_; }
  std::string end_text() const { return report_end_text(lines_, place_); }

 private:
  // The size lines: "Number of years analyzed:" and the line after it, the
  // number of data series, each number in columns 46 to 53. The counts are
  // bounded before anything is allocated: 1 to 300 years (the fitting
  // program writes 5 to 150) and 1 to 10 series, as many as the program can
  // show; a report beyond them is refused whole rather than shown in part,
  // with the count and the limit.
  bool read_sizes() {
    if (!lines_.find_anchor("Number of ye")) return false;
    const std::optional<int> nyr = read_integer(f_.count, columns(lines_.line(), 46, 53));
    const int nyr_line = lines_.line_number();
    if (!nyr || !lines_.next()) return false;
    const std::optional<int> nq = read_integer(f_.count, columns(lines_.line(), 46, 53));
    if (!nq) return false;
    if (*nyr > kMaxGraphYears) return beyond_limit(*nyr, "years", nyr_line, kMaxGraphYears);
    if (*nq > kMaxGraphSeries)
      return beyond_limit(*nq, "data series", lines_.line_number(), kMaxGraphSeries);
    if (*nyr < 1 || *nq < 1) return false;
    g_.NYR = *nyr;
    g_.NQ = *nq;
    return true;
  }

  // Ends the read of a report that holds more of what than vistel draws.
  bool beyond_limit(int count, std::string_view what, int line, int most) {
    limit_ =
        fortran_format("('the report holds ',i0,1x,a,' (line ',i0,'); vistel draws at most ',i0)",
                       count, std::string(what), line, most);
    return false;
  }

  void allocate() {
    release_arrays(g_);
    const int nyr = g_.NYR, nq = g_.NQ;
    g_.PLOTEST.allocate(nyr);
    g_.PLOTOBS.allocate(nyr);
    g_.YEAR.allocate(nyr + 1);
    g_.RELF.allocate(nyr);
    g_.RELB.allocate(nyr + 1);
    g_.CAT.allocate(nyr, nq);
    g_.CPUEHAT.allocate(nyr, nq);
    g_.CPUE.allocate(nyr, nq);
    g_.EHAT.allocate(nyr, nq);
    g_.EFF.allocate(nyr, nq);
  }

  // A trajectory value: a finite number, or the read fails (the relative
  // plot has no gap for a value it cannot draw).
  bool trend_value(int first, int last, float& out) {
    const std::optional<float> v = read_real(f_.trend, columns(lines_.line(), first, last));
    if (!v || !std::isfinite(*v)) return false;
    out = *v;
    return true;
  }

  // The year of a trajectory row stands in columns 6 to 11 (format item i6
  // from column 5); column 12 already belongs to the estimated total F,
  // whose leading digit stands there once F reaches 10000.
  bool year_value(float& out) {
    const std::optional<float> v = read_real(f_.year, columns(lines_.line(), 6, 11));
    if (!v || !std::isfinite(*v)) return false;
    out = *v;
    return true;
  }

  // After the header "Obs  or ID  " and one blank line: NYR rows of data
  // years, with F/Fmsy in columns 87 to 99 and B/Bmsy in 100 to 112, then
  // the row of the year after the last data year.
  bool read_trajectory() {
    place_.at("before the population trajectory table (its heading line \"Obs  or ID\" expected)");
    if (!lines_.find_anchor("Obs  or ID  ")) return false;
    place_.at("in the heading of the population trajectory table");
    if (!lines_.skip(1)) return false;
    place_.at("in the population trajectory table");
    place_.rows = g_.NYR + 1;
    for (int i = 1; i <= g_.NYR; ++i) {
      place_.row = i;
      if (!lines_.next() || !year_value(g_.YEAR(i)) || !trend_value(87, 99, g_.RELF(i)) ||
          !trend_value(100, 112, g_.RELB(i)))
        return false;
    }
    place_.row = g_.NYR + 1;
    return lines_.next() && year_value(g_.YEAR(g_.NYR + 1)) &&
           trend_value(100, 112, g_.RELB(g_.NYR + 1));
  }

  // The heading lines of series j, then its table.
  bool read_series(int j) {
    place_.at(
        fortran_format("('before the results for data series ',i0,' of ',i0,' (a line "
                       "\"RESULTS FOR DATA SERIES\" expected)')",
                       j, g_.NQ));
    if (!lines_.find_anchor("RESULTS FOR ")) return false;
    place_.at(fortran_format("('in the heading of the results for data series ',i0)", j));
    // "RESULTS FOR DATA SERIES #", the number in columns 26 and 27, the
    // title in columns 80 to 119 (77 to 119 are read).
    g_.series_number_text = columns(lines_.line(), 26, 27);
    const std::string title = text_as_utf8(trim(columns(lines_.line(), 77, 119)));
    g_.STITLE(j) = std::string(trim_right(
        utf8_first_characters("Series" + g_.series_number_text + ": " + title, kStitleLength)));
    // The line of hyphens, then the "Data type " line: column 11 holds the
    // first letter of the series code, "C" for the catch-and-effort series.
    if (!lines_.skip(1) || !lines_.next()) return false;
    const bool catch_effort = columns(lines_.line(), 11, 11) == "C";
    // A blank line, the two-line table header (columns 21 to 24 of its
    // second line say "CPUE" when the table gives CPUE values) and a blank
    // line.
    if (!lines_.skip(3)) return false;
    cpueflag_(j) = columns(lines_.line(), 21, 24);
    if (!lines_.skip(1)) return false;
    place_.at(fortran_format("('in the table of data series ',i0)", j));
    place_.rows = g_.NYR;
    return catch_effort ? read_catch_effort_table(j) : read_index_table(j);
  }

  // A series value that is no number ends the read; one too large for a
  // 4-byte real, or not finite, is stored as missing, which the index plot
  // shows as a gap.
  bool series_value(std::string_view text, float& out) {
    const std::optional<float> v = read_real(f_.value, text);
    if (!v) return false;
    out = std::isfinite(*v) ? *v : kMissingValue;
    return true;
  }

  // A CPUE computed from catch and effort in 4-byte reals; missing when an
  // operand is missing or the quotient is not finite (zero effort).
  static float quotient(float c, float e) {
    if (c == kMissingValue || e == kMissingValue) return kMissingValue;
    const float q = c / e;
    return std::isfinite(q) ? q : kMissingValue;
  }

  // The table of a "CE" or "CC" series: NYR rows.
  bool read_catch_effort_table(int j) {
    const bool cpue_layout = cpueflag_(j) == "CPUE";
    for (int i = 1; i <= g_.NYR; ++i) {
      place_.row = i;
      if (!lines_.next()) return false;
      const std::string& row = lines_.line();
      if (cpue_layout) {
        // Observed CPUE in columns 14 to 26, a "*" when it or the observed
        // yield is missing; the estimate in columns 28 to 39. Column 40
        // begins the estimated F, whose first digit stands there once F
        // reaches 10, so it is not part of the estimate.
        const std::string obs = columns(row, 14, 26);
        const std::string est = columns(row, 28, 39);
        if (marks_missing(obs)) {
          g_.CPUE(i, j) = kMissingValue;
        } else if (!series_value(obs, g_.CPUE(i, j))) {
          return false;
        }
        if (marks_missing(est)) {
          g_.CPUEHAT(i, j) = kMissingValue;
        } else {
          if (!series_value(est, g_.CPUEHAT(i, j))) return false;
          if (g_.CPUEHAT(i, j) < 0) g_.CPUEHAT(i, j) = kMissingValue;
        }
      } else {
        // Effort layout: observed effort in columns 14 to 25, estimated
        // effort in 26 to 38, observed catch in 48 to 60; both CPUE values
        // are computed from them.
        const std::string obs = columns(row, 14, 25);
        if (!series_value(columns(row, 26, 38), g_.EHAT(i, j)) ||
            !series_value(columns(row, 48, 60), g_.CAT(i, j)))
          return false;
        if (marks_missing(obs)) {
          g_.EFF(i, j) = kMissingValue;
          g_.CPUE(i, j) = kMissingValue;
        } else {
          if (!series_value(obs, g_.EFF(i, j))) return false;
          g_.CPUE(i, j) = quotient(g_.CAT(i, j), g_.EFF(i, j));
        }
        g_.CPUEHAT(i, j) = quotient(g_.CAT(i, j), g_.EHAT(i, j));
      }
    }
    return true;
  }

  // The table of an index series ("B0" to "I2"): NYR rows, the observed
  // value in columns 48 to 60 (a "*" when it is missing), the estimate in
  // 62 to 74.
  bool read_index_table(int j) {
    for (int i = 1; i <= g_.NYR; ++i) {
      place_.row = i;
      if (!lines_.next()) return false;
      const std::string& row = lines_.line();
      const std::string obs = columns(row, 48, 60);
      if (!series_value(columns(row, 62, 74), g_.CPUEHAT(i, j))) return false;
      if (marks_missing(obs)) {
        g_.CPUE(i, j) = kMissingValue;
      } else if (!series_value(obs, g_.CPUE(i, j))) {
        return false;
      }
    }
    return true;
  }

  GraphState& g_;
  ReportLines lines_;
  // What the read looks for, once the counts have shown a report of the
  // fitting program.
  ReportPlace place_;
  Formats f_;
  std::string limit_;
  // Columns 21 to 24 of the second table-header line of each series.
  Array1<std::string, 1, kMaxGraphSeries> cpueflag_;
};

}  // namespace

void readafile(GraphState& g, std::istream& in) {
  g.file_status = 0;
  FitReportRead read(g, in);
  if (!read.run()) {
    g.file_status = 4;
    g.read_end = read.end_text();
  }
  g.read_refusal = read.refusal();
}

}  // namespace dorek
