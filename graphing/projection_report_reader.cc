#include "graphing/projection_report_reader.h"

#include <cmath>
#include <optional>
#include <string>

#include "base/text.h"
#include "graphing/column_reader.h"
#include "numerics/free_format.h"

namespace dorek {
namespace {

// The last line of every bootstrapped table's header.
constexpr std::string_view kTableHeader = "Year      es";

class ProjectionReportRead {
 public:
  ProjectionReportRead(GraphState& g, std::istream& in) : g_(g), lines_(in) {}

  bool run() { return count() && fill(); }
  const std::string& refusal() const { return lines_.refusal(); }
  std::string end_text() const { return report_end_text(lines_, place_); }

 private:
  // First pass: the title, the number of projected years and the number of
  // B/Bmsy rows. The counts are bounded before anything is allocated: at
  // most 300 years and at least one row (NYR 0 to 300), and 0 to NYR+1
  // projected years.
  bool count() {
    // Lines 1 and 2 are passed over, line 3 is the projection title, line 4
    // is passed over.
    if (!lines_.skip(2) || !lines_.next()) return false;
    const std::string title = text_as_utf8(trim_right(columns(lines_.line(), 1, kRunTitleLength)));
    if (!lines_.next()) return false;
    g_.run_title = title;
    g_.NQ = -1;

    // "Number of years of projections:" with the number in columns 97 to
    // 100: the first value from column 40 on.
    if (!lines_.find_anchor("Number of ye")) return false;
    int nproj = 0;
    const ReadResult r = read_free_format(columns(lines_.line(), 40, 120), {int_item(nproj)});
    if (r.outcome != ReadOutcome::kSuccess || r.values != 1) return false;

    // The B/Bmsy table: its header, the line after it, then rows up to the
    // first line whose first 12 characters are blank.
    place_.at(table_expected("B/Bmsy"));
    if (!lines_.find_anchor(kTableHeader)) return false;
    place_.at("in the heading of the table of B/Bmsy");
    if (!lines_.skip(1)) return false;
    place_.at("in the table of B/Bmsy (a blank line after its rows expected)");
    int rows = 0;
    while (true) {
      if (!lines_.next()) return false;
      if (begins_with_anchor(lines_.line(), "            ")) break;
      if (++rows > kMaxGraphYears + 1) return false;
    }
    const int nyr = rows - 1;
    if (nyr < 0 || nproj < 0 || nproj > nyr + 1) return false;
    g_.projection_years = nproj;
    g_.NYR = nyr;

    release_arrays(g_);
    for (RealArray* a : {&g_.YEAR, &g_.RELB, &g_.RELBC10, &g_.RELBC90}) a->allocate(nyr + 1);
    for (RealArray* a : {&g_.RELF, &g_.RELFC10, &g_.RELFC90}) a->allocate(nyr);
    return true;
  }

  // A table value: a finite number, or the read fails (the band plots have
  // no gap for a value they cannot draw).
  bool value(const FortranFormat& format, int first, int last, float& out) {
    const std::optional<float> v = read_real(format, columns(lines_.line(), first, last));
    if (!v || !std::isfinite(*v)) return false;
    out = *v;
    return true;
  }

  // Second pass: the rows of the B/Bmsy table (year, estimate and the two
  // 80 % limits) and the first NYR rows of the F/Fmsy table, whose years
  // are those of the B/Bmsy rows.
  bool fill() {
    if (!lines_.rewind()) return false;
    if (!lines_.find_anchor(kTableHeader) || !lines_.skip(1)) return false;
    for (int i = 1; i <= g_.NYR + 1; ++i) {
      if (!lines_.next() || !value(year_, 1, 6, g_.YEAR(i)) ||
          !value(estimate_, 9, 20, g_.RELB(i)) || !value(estimate_, 46, 57, g_.RELBC10(i)) ||
          !value(estimate_, 59, 70, g_.RELBC90(i)))
        return false;
    }
    place_.at(table_expected("F/Fmsy"));
    if (!lines_.find_anchor(kTableHeader)) return false;
    place_.at("in the heading of the table of F/Fmsy");
    if (!lines_.skip(1)) return false;
    place_.at("in the table of F/Fmsy");
    place_.rows = g_.NYR;
    for (int i = 1; i <= g_.NYR; ++i) {
      place_.row = i;
      if (!lines_.next() || !value(estimate_, 9, 20, g_.RELF(i)) ||
          !value(estimate_, 46, 57, g_.RELFC10(i)) || !value(estimate_, 59, 70, g_.RELFC90(i)))
        return false;
    }
    return true;
  }

  // Before the heading of the table of quantity (B/Bmsy, F/Fmsy).
  static std::string table_expected(std::string_view quantity) {
    return "before the table of " + std::string(quantity) +
           " (its heading line \"Year      estimate\" expected)";
  }

  GraphState& g_;
  ReportLines lines_;
  // What the read looks for, once the line of the projected years has
  // shown a report of the projection program.
  ReportPlace place_;
  const FortranFormat year_{"(g6.0)"};
  const FortranFormat estimate_{"(g12.6)"};
};

}  // namespace

void readpfile(GraphState& g, std::istream& in) {
  g.file_status = 0;
  ProjectionReportRead read(g, in);
  if (!read.run()) {
    g.file_status = 4;
    g.read_end = read.end_text();
  }
  g.read_refusal = read.refusal();
}

}  // namespace dorek
