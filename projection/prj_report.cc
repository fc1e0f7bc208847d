/*
 * Writes pages 1 to 4 of the projection report from a ProjectionRun: write_prj_report fills in
 * RUNDATE, then writes each page's header through write_prj_page_header, followed by that page's
 * blocks. Page 1 holds the control block, the projection inputs and the B/Bmsy table; pages 2 to 4
 * hold the other trajectory tables and, when yields were estimated, the yields table. Text is laid
 * out by Fortran-style formats passed to write_record and fortran_write, so columns come from the
 * tN tabs and the field widths. The F tables have one column fewer than the B tables.
 */
#include "projection/prj_report.h"

#include <string>
#include <string_view>

#include "base/text.h"
#include "numerics/fortran_format.h"

namespace dorek {

namespace {

// The switch has no default, so kLogistic and any value not named in a case fall out of it and
// reach the final return of "Logistic".
std::string_view model_text(ProjShape shape) {
  switch (shape) {
    case ProjShape::kGeneralized:
      return "Generalized";
    case ProjShape::kFox:
      return "Fox";
    case ProjShape::kLogistic:
      break;
  }
  return "Logistic";
}

// Every interval type other than kPercentile is reported as the bias-corrected kind.
std::string_view interval_text(IntervalType t) {
  return t == IntervalType::kPercentile ? "Percentile (uncorrected)" : "Bias-corrected percentile";
}

// "---..." of n hyphens.
void write_rule(std::ostream& out, int n) {
  out << std::string(static_cast<size_t>(n), '-') << '\n';
}

// The rule is as wide as one 119-column table row.
constexpr int kTableRule = 119;

void write_user_control(const ProjectionState& s, std::ostream& out) {
  write_record(out, "(/,/,'USER CONTROL INFORMATION (FROM INPUT FILE)')");
  write_rule(out, 101);
  // The short names end in column 100.
  write_record(out, "('Control (CTL) file read:',t37,a)",
               right_align(s.CTLSHORT, kShortNameLength));
  write_record(out, "('Biomass (BIO) file read:',t37,a)",
               right_align(s.BIOSHORT, kShortNameLength));
  write_record(out, "('Output file (this file):',t37,a)",
               right_align(s.PRJSHORT, kShortNameLength));
  // The name is right-aligned in 11 columns from column 90, so it always ends in column 100; for
  // example, "Fox" starts in column 98.
  write_record(out, "('Production-model type:',t90,a)", right_align(model_text(s.SHAPE), 11));
  write_record(out, "('Number of years of projections:',t97,i4)", s.NPROJ);
  // After 2x, the interval text takes columns 32 to 56, and CV of MSY takes f8.4 in columns 93 to
  // 100.
  write_record(out, "('Type of confidence intervals:',2x,a,t78,'CV of MSY:',t93,f8.4)",
               right_align(interval_text(s.CITYPE), 25), s.CVMSY);
  // Right-aligned in three columns from 98, so "ON" starts in 99 and "OFF" in 98; like the other
  // values, it ends in column 100.
  write_record(out, "('Confidence interval smoothing: ',t98,a)",
               right_align(s.DO_SMOOTH ? "ON" : "OFF", 3));
}

// WRITE_DATA: the year, the value and what it stands for, for every
// projection year.
void write_data(const ProjectionRun& run, std::ostream& out, Console& console) {
  const ProjectionState& s = run.settings;
  // The leading "/" of the note's format writes an empty line before the note.
  if (s.NPROJ == 0) {
    write_record(out, "(/,'Note: No projections were specified.')");
    return;
  }
  write_record(out, "(/,'Year',t15,'Input data',t35,'User data type')");
  write_record(out, "('----',t15,'-----------',t35,'--------------')");
  const FortranFormat plain("(i4,t15,es10.3,t36,a)");
  const FortranFormat relative("(i4,t15,es10.3,t36,a,i4,a)");
  // Column NY holds the first projection year, so column NY - 1 is the last data year. With data
  // from 1987 to 1991 and NY = 6, ID(6) is 1992 and this value is 1991, which gives "Y/Y(1991)".
  const int last_data_year = run.ID(run.NY - 1);
  for (int i = 1; i <= s.NPROJ; ++i) {
    const int year = run.ID(run.NY + i - 1);
    const double value = s.DATA(i);
    switch (s.ptype(i)) {
      case ProjType::kYabs:
        out << fortran_write(plain, year, value, "Yield") << '\n';
        break;
      case ProjType::kMsy:
        out << fortran_write(plain, year, value, "Yield/MSY") << '\n';
        break;
      case ProjType::kYrel:
        out << fortran_write(relative, year, value, "Y/Y(", last_data_year, ")") << '\n';
        break;
      case ProjType::kFrel:
        out << fortran_write(relative, year, value, "F/F(", last_data_year, ")") << '\n';
        break;
      case ProjType::kFmsy:
        out << fortran_write(plain, year, value, "F/Fmsy") << '\n';
        break;
      case ProjType::kInvalid:
        fatal_stop(console, "Bad data type in WRITE_DATA.");
    }
  }
}

void write_table_header(std::ostream& out) {
  write_record(out,
               "(t103,'Inter-',/,"
               "t14,'Point',t23,'Estimated',t36,'Relative',t47,'Approx 80%',t60,'Approx 80%',"
               "t73,'Approx 50%',t86,'Approx 50%',t101,'quartile',t112,'Relative',/,"
               "'Year',t11,'estimate',t28,'bias',t40,'bias',t49,'lower CL',t62,'upper CL',"
               "t75,'lower CL',t88,'upper CL',t104,'range',t112,'IQ range',/)");
}

// Rows of columns first..last of a table of statistics, the year of
// column j being years(j).
template <class Table, class Years>
void write_rows(const Table& t, int first, int last, Years years, std::ostream& out) {
  // Rows 1 to 9 of column j fill the nine fields in order, with row 3 as the relative bias and row
  // 9 as the relative interquartile range. A value too wide for f8.2 or f7.3 fills its field with
  // asterisks.
  const FortranFormat row("(i4,3x,es11.3,2x,es11.3,3x,f8.2,'%',5(2x,es11.3),4x,f7.3)");
  for (int j = first; j <= last; ++j) {
    out << fortran_write(row, years(j), t(1, j), t(2, j), t(3, j), t(4, j), t(5, j), t(6, j),
                         t(7, j), t(8, j), t(9, j))
        << '\n';
  }
}

void write_closing_notes(std::ostream& out) {
  write_record(out,
               "(/,'NOTE: Confidence intervals are approximate.',/,"
               "'At least 500 to 1000 trials are recommended when estimating confidence "
               "intervals.')");
}

// A trajectory table of columns 1..ncols: its title line, the rule, the
// header and the rows.
void write_trajectory_table(const ProjectionRun& run, std::string_view title, const StatTable& t,
                            int ncols, std::ostream& out) {
  out << title << '\n';
  write_rule(out, kTableRule);
  write_table_header(out);
  // Column j of a trajectory table is shown with year ID(j), starting at the first data year.
  write_rows(
      t, 1, ncols, [&](int j) { return run.ID(j); }, out);
}

}  // namespace

std::string run_date_text(const LocalDateTime& t) {
  return fortran_format("(i2.2,1x,a3,1x,i4,' at ',i2.2,':',i2.2,'.',i2.2)", t.day,
                        month_abbreviation(t.month), t.year, t.hour, t.minute, t.second);
}

// The i1 field holds a single digit, so page numbers must stay below 10. Page 1 passes an empty
// string where later pages pass the form feed.
void write_prj_page_header(const ProjectionState& s, int page, std::ostream& out) {
  // The form feed counts as column 1, so the tab positions hold on every page.
  write_record(out, "(a,'Results from DOREKP.EXE, version',1x,f4.2,t97,a,/,a,t114,'Page ',i1,/,a)",
               page == 1 ? "" : "\f", kDorekpVersion, s.RUNDATE,
               fixed_length(s.BIOTITLE, kProjTitleLength), page,
               fixed_length(s.PRJTITLE, kProjTitleLength));
}

void write_prj_report(ProjectionRun& run, const LocalDateTime& now, std::ostream& out,
                      Console& console) {
  ProjectionState& s = run.settings;
  // RUNDATE must be set before the first page header, because every header reads it, including the
  // headers of the plot pages written later.
  s.RUNDATE = run_date_text(now);
  // For example, NY = 6 with 5 projection years gives 11 B rows and 10 F rows.
  const int nb = run.NY + s.NPROJ;  // biomass columns; the F tables have one fewer

  // Page 1: control block, inputs, B/Bmsy.
  write_prj_page_header(s, 1, out);
  write_user_control(s, out);
  write_data(run, out, console);
  // Two newlines, giving two empty lines between the inputs and the first table title.
  out << "\n\n";
  write_trajectory_table(run, "TRAJECTORY OF RELATIVE BIOMASS B/Bmsy (BOOTSTRAPPED)", run.RBOUT, nb,
                         out);
  write_closing_notes(out);

  // Page 2: F/Fmsy and the projected yields.
  write_prj_page_header(s, 2, out);
  out << '\n';
  write_trajectory_table(run, "TRAJECTORY OF RELATIVE FISHING MORTALITY RATE F/Fmsy (BOOTSTRAPPED)",
                         run.RFOUT, nb - 1, out);
  if (s.YLDEST) {
    out << "\n\nTABLE OF PROJECTED YIELDS\n";
    write_rule(out, kTableRule);
    // The yields table has one row per projection year, and row k takes the year of column NY + k
    // - 1.
    write_rows(
        run.YOUT, 1, s.NPROJ, [&](int k) { return run.ID(run.NY + k - 1); }, out);
  } else {
    write_record(out, "(/,'Note: no yield(s) were estimated in the projection.',/)");
  }
  write_closing_notes(out);

  // Page 3: B.
  write_prj_page_header(s, 3, out);
  out << '\n';
  write_trajectory_table(run, "TRAJECTORY OF ABSOLUTE BIOMASS (BOOTSTRAPPED)", run.BOUT, nb, out);
  write_closing_notes(out);

  // Page 4: F.
  write_prj_page_header(s, 4, out);
  out << '\n';
  write_trajectory_table(run, "TRAJECTORY OF ABSOLUTE FISHING MORTALITY RATE (BOOTSTRAPPED)",
                         run.FOUT, nb - 1, out);
  write_closing_notes(out);
}

}  // namespace dorek
