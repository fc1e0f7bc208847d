/*
 * Checks the report text of WRT_OUT and its section writers line by line against lines built with
 * Columns, which puts text starting at, or ending at, a 1-based column and pads to a column.
 * make_fit_state gives two series, "Commercial fleet" (CE) and "Survey" (I1), over the data years
 * 1991 to 1995, with B(1996) = 4000, Bmsy 5000 and K 10000. Each test changes a few fields and
 * looks at the lines they affect. run_wrt_out feeds WRT_OUT the estimates below, a console that
 * records its output, and a yield function returning B times F. Section writers are also called on
 * their own.
 */
#include "fitting/report/fit_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "numerics/fortran_format.h"
#include "shared_output/residual_chart.h"
#include "testing/fit_records.h"
#include "testing/report_test_fixture.h"

namespace dorek {

namespace {

using testing::Columns;
using testing::dashes;
using testing::find_line;
using testing::make_fit_state;
using testing::split_lines;

// Stand-in for the model's yield at F: a simple formula whose results the
// expected lines state.
double fake_yield_at_f(double b, double f, double, double, ModelShape) { return b * f; }

// Estimates handed to WRT_OUT with the fixture.
constexpr double kB1k = 0.75, kMsy = 1000, kFmsy = 0.2, kObjfn = 0.9;
// One catchability per series of make_fit_state; single-series calls use only the first.
const std::vector<double> kQ = {0.002, 0.0004};

// Everything a WRT_OUT call leaves behind: the report split into lines, the console text and the
// yield at Fmsy handed back.
struct Written {
  std::vector<std::string> lines;
  std::string console;
  double yfmsy = 0;
};

// The defaults describe a clean fit: result code 0, no negative correlations, three restarts and
// the objective kObjfn.
Written run_wrt_out(FitState& s, int err = 0, int negcorr = 0, int restarts = 3,
                    double objfn = kObjfn) {
  std::ostringstream out;
  StringConsole console;
  Written w;
  WRT_OUT(
      out, console, s, fake_yield_at_f,
      testing::outcome(testing::estimates(kB1k, kMsy, kFmsy, {kQ[0], kQ[1]}), objfn, err, restarts),
      negcorr, w.yfmsy);
  w.lines = split_lines(out.str());
  w.console = console.output();
  return w;
}

// A series' residual chart as the chart routine draws it.
std::vector<std::string> chart_lines(int first_year, const std::vector<double>& residuals) {
  // The expected chart comes from the same plot_resid, so these tests check where the chart goes,
  // not how it is drawn.
  std::ostringstream out;
  plot_resid(out, first_year, residuals);
  return split_lines(out.str());
}
// The chart's heading line ("Year", "Residual" and the axis).
constexpr std::string_view kChartHeading = "Year   Residual";

// A page-break line: form feed and run title from column 1, "Page" at column 114, and the page
// number ending in column 119.
std::string page_line(const FitState& s, int page) {
  return Columns().at(1, "\f" + s.TITLE).at(114, "Page").ending(119, std::to_string(page));
}

// The whole report of the fixture, section after section.
TEST(WrtOut, FixtureReportLineByLine) {
  auto s = make_fit_state();
  const Written w = run_wrt_out(*s);
  EXPECT_EQ(w.yfmsy, 4000 * 0.2);  // B(Y+1) Fmsy from the stand-in
  EXPECT_EQ(w.console, "");
  EXPECT_EQ(s->IPAGE, 4);

  // Each section heading starts with two empty lines from the leading "//" of its format.
  std::vector<std::string> e = {
      "",
      "",
      Columns()
          .at(1, "PROGRAM STATUS INFORMATION (NON-BOOTSTRAPPED ANALYSIS)")
          .at(106, "error code")
          .ending(119, "0"),
      dashes(120),
      "Normal convergence",
      Columns().at(1, "Number of restarts required for convergence:").ending(51, "3"),
      // Correlations.
      "",
      "",
      "CORRELATION AMONG INPUT SERIES EXPRESSED AS CPUE (NUMBER OF PAIRWISE OBSERVATIONS BELOW)",
      dashes(120),
      Columns().at(40, "|"),
      // The repeat group ends its row with the blanks before the next value.
      Columns().ending(2, "1").at(5, "Commercial fleet").at(40, "|").ending(48, "1.000").pad_to(50),
      Columns().at(40, "|").ending(48, "5").pad_to(50),
      Columns().at(40, "|"),
      Columns()
          .ending(2, "2")
          .at(5, "Survey")
          .at(40, "|")
          .ending(48, "0.500")
          .ending(56, "1.000")
          .pad_to(58),
      Columns().at(40, "|").ending(48, "5").ending(56, "5").pad_to(58),
      Columns().at(40, dashes(50)),
      Columns().ending(48, "1").ending(56, "2"),
      // Goodness of fit.
      "",
      "",
      "GOODNESS-OF-FIT AND WEIGHTING (NON-BOOTSTRAPPED ANALYSIS)",
      dashes(120),
      Columns()
          .at(1, "Objective function component: label and")
          .ending(61, "Weighted")
          .at(73, "Weighted")
          .at(87, "Current")
          .at(98, "Inv. var.")
          .at(111, "R-squared"),
      Columns()
          .at(1, "source of variance")
          .ending(61, "SSE")
          .at(67, "N")
          .at(78, "MSE")
          .at(88, "weight")
          .at(101, "weight")
          .at(113, "in CPUE"),
      "",
      Columns().at(1, "Loss(-1)").at(11, "Unmatched yield").ending(61, "5.000E-01"),
      Columns()
          .at(1, "Loss(0)")
          .at(11, "Penalty on B1 > K")
          .ending(61, "0.000E+00")
          .at(67, "1")
          .at(78, "N/A")
          .ending(93, "1.000E+00")
          .at(104, "N/A"),
      // MSE = L/(N-2); W = EMPH/MSE scaled to sum(W N) = 10: 10 and 5 become
      // 10*10/75 and 5*10/75.
      Columns()
          .at(1, "Loss(1)")
          .at(11, "Commercial fleet")
          .ending(61, "3.000E-01")
          .ending(67, "5")
          .ending(80, "1.000E-01")
          .ending(93, "1.000E+00")
          .ending(106, "1.333E+00")
          .ending(119, "0.800"),
      Columns()
          .at(1, "Loss(2)")
          .at(11, "Survey")
          .ending(61, "6.000E-01")
          .ending(67, "5")
          .ending(80, "2.000E-01")
          .ending(93, "1.000E+00")
          .ending(106, "6.667E-01")
          .ending(119, "0.600"),
      dashes(93, '.'),
      // MSE = 0.9 / (10 - 5), RMSE its square root.
      Columns()
          .at(1, "TOTAL OBJECTIVE FUNCTION, MSE, RMSE:")
          .ending(61, "9.00000000E-01")
          .ending(80, "1.800E-01")
          .ending(93, "4.243E-01"),
      "",
      Columns()
          .at(1, "Estimated contrast index (good=0.5, best=1.0):")
          .ending(61, "0.5500")
          .at(63, ".....")
          .at(69, "Mean of B coverage proportions > and < Bmsy"),
      Columns()
          .at(1, "Estimated nearness index (best=1.0):")
          .ending(61, "0.9000")
          .at(63, ".....")
          .at(69, "Proportional closeness of any B to Bmsy"),
      // Parameter estimates, on page 2 (more than one series).
      page_line(*s, 2),
      "",
      "",
      "MODEL PARAMETER ESTIMATES (NON-BOOTSTRAPPED)",
      dashes(120),
      Columns()
          .at(1, "Parameter")
          .at(54, "Estimate")
          .at(65, "User guess")
          .at(78, "2nd guess")
          .at(91, "Min bound")
          .at(103, "Max bound")
          .at(114, "Estim?"),
      "",
      Columns()
          .at(1, "B1/K")
          .at(11, "Starting relative biomass (in 1991)")
          .ending(61, "7.500E-01")
          .ending(74, "8.000E-01")
          .ending(86, "7.000E-01")
          .ending(99, "1.000E-01")
          .ending(111, "1.500E+00")
          .at(118, "1"),
      Columns()
          .at(1, "MSY")
          .at(11, "Maximum sustainable yield")
          .ending(61, "1.000E+03")
          .ending(74, "1.000E+03")
          .ending(86, "1.200E+03")
          .ending(99, "1.000E+02")
          .ending(111, "5.000E+03")
          .at(118, "1"),
      Columns()
          .at(1, "Fmsy")
          .at(11, "Fishing mortality rate at MSY")
          .ending(61, "2.000E-01")
          .ending(74, "3.000E-01")
          .ending(86, "2.500E-01")
          .ending(99, "1.000E-02")
          .ending(111, "2.000E+00")
          .at(118, "1"),
      Columns()
          .at(1, "phi")
          .at(11, "Shape of production curve (Bmsy/K)")
          .ending(61, "0.5000")
          .ending(74, "0.5000")
          .at(82, "-----")
          .at(95, "-----")
          .at(107, "-----")
          .at(118, "0"),
      Columns()
          .at(1, "q(1)")
          .at(11, "Commercial fleet")
          .ending(61, "2.000E-03")
          .ending(74, "1.000E-03")
          .ending(86, "2.000E-03")
          .ending(99, "1.000E-06")
          .ending(111, "1.000E+00")
          .at(118, "1"),
      Columns()
          .at(1, "q(2)")
          .at(11, "Survey")
          .ending(61, "4.000E-04")
          .ending(74, "1.000E-04")
          .ending(86, "3.000E-04")
          .ending(99, "1.000E-07")
          .ending(111, "1.000E-01")
          .at(118, "1"),
      // Management quantities.
      "",
      "",
      "MANAGEMENT and DERIVED PARAMETER ESTIMATES (NON-BOOTSTRAPPED)",
      dashes(120),
      Columns()
          .at(1, "Parameter")
          .at(54, "Estimate")
          .at(78, "Logistic formula")
          .at(105, "General formula"),
      "",
      Columns()
          .at(1, "MSY")
          .at(11, "Maximum sustainable yield")
          .ending(61, "1.000E+03")
          .at(90, "----")
          .at(116, "----"),
      Columns()
          .at(1, "Bmsy")
          .at(11, "Stock biomass giving MSY")
          .ending(61, "5.000E+03")
          .at(91, "K/2")
          .at(106, "K*n**(1/(1-n))"),
      Columns()
          .at(1, "K")
          .at(11, "Carrying capacity")
          .ending(61, "1.000E+04")
          .at(88, "2*Bmsy")
          .at(112, "Bmsy/phi"),
      "",
      Columns()
          .at(1, "n")
          .at(11, "Exponent in production function")
          .ending(58, "2.0000")
          .at(90, "----")
          .at(116, "----"),
      // g = n^(n/(n-1)) / (n-1) = 4 for n = 2.
      Columns()
          .at(1, "g")
          .at(11, "Fletcher's gamma")
          .ending(61, "4.000E+00")
          .at(90, "----")
          .at(100, "[n**(n/(n-1))]/[n-1]"),
      "",
      // B(1996)/Bmsy = 4000/5000, F(1995)/Fmsy = 0.1/0.2.
      Columns()
          .at(1, "B./Bmsy")
          .at(11, "Ratio: B(1996)/Bmsy")
          .ending(61, "8.000E-01")
          .at(90, "----")
          .at(116, "----"),
      Columns()
          .at(1, "F./Fmsy")
          .at(11, "Ratio: F(1995)/Fmsy")
          .ending(61, "5.000E-01")
          .at(90, "----")
          .at(116, "----"),
      Columns()
          .at(1, "Fmsy/F.")
          .at(11, "Ratio: Fmsy/F(1995)")
          .ending(61, "2.000E+00")
          .at(90, "----")
          .at(116, "----"),
      "",
      Columns()
          .at(1, "Y.(Fmsy)")
          .at(11, "Approx. yield available at Fmsy in 1996")
          .ending(61, "8.000E+02")
          .at(83, "MSY*B./Bmsy")
          .at(109, "MSY*B./Bmsy"),
      Columns()
          .at(11, "...as proportion of MSY")
          .ending(61, "8.000E-01")
          .at(90, "----")
          .at(116, "----"),
      // p = B(1996)/K = 0.4: Ye/MSY = 4 (p - p^2) = 0.96.
      Columns()
          .at(1, "Ye.")
          .at(11, "Equilibrium yield available in 1996")
          .ending(61, "9.600E+02")
          .at(74, "4*MSY*(B/K-(B/K)**2)")
          .at(100, "g*MSY*(B/K-(B/K)**n)"),
      Columns()
          .at(11, "...as proportion of MSY")
          .ending(61, "9.600E-01")
          .at(90, "----")
          .at(116, "----"),
      "",
      dashes(9) + " Fishing effort rate at MSY in units of each CE or CC series " + dashes(9),
      Columns()
          .at(1, "fmsy(1)")
          .at(11, "Commercial fleet")
          .ending(61, "2.500E+02")
          .at(84, "Fmsy/q( 1)")
          .at(110, "Fmsy/q( 1)"),
      // Trajectory, page 3.
      page_line(*s, 3),
      "",
      "",
      "ESTIMATED POPULATION TRAJECTORY (NON-BOOTSTRAPPED)",
      dashes(120),
      "",
      Columns()
          .at(12, "Estimated")
          .at(24, "Estimated")
          .at(37, "Estimated")
          .at(51, "Observed")
          .at(67, "Model")
          .at(76, "Estimated")
          .at(90, "Ratio of")
          .at(103, "Ratio of"),
      Columns()
          .at(7, "Year")
          .at(16, "total")
          .at(25, "starting")
          .at(39, "average")
          .at(54, "total")
          .at(67, "total")
          .at(78, "surplus")
          .at(92, "F mort")
          .at(104, "biomass"),
      Columns()
          .at(1, "Obs")
          .at(6, "or ID")
          .at(15, "F mort")
          .at(26, "biomass")
          .at(39, "biomass")
          .at(54, "yield")
          .at(67, "yield")
          .at(75, "production")
          .at(91, "to Fmsy")
          .at(104, "to Bmsy"),
      "",
  };
  // The rows are alike each year: F 0.1, starting biomass 5000, average 4000, observed yield 500,
  // model yield 400, surplus 250, F/Fmsy = 0.1/0.2 = 0.5 and B/Bmsy = 5000/5000 = 1.0. The i3, 1x,
  // i6, 1x, f9.3 fields end at columns 3, 10 and 20, and each es12.3 follows 13 columns on; the
  // trailing 1x pads to 111.
  for (int t = 1; t <= 5; ++t)
    e.push_back(Columns()
                    .ending(3, std::to_string(t))
                    .ending(10, std::to_string(1990 + t))
                    .ending(20, "0.100")
                    .ending(32, "5.000E+03")
                    .ending(45, "4.000E+03")
                    .ending(58, "5.000E+02")
                    .ending(71, "4.000E+02")
                    .ending(84, "2.500E+02")
                    .ending(97, "5.000E-01")
                    .ending(110, "1.000E+00")
                    .pad_to(111));
  // The row of 1996 carries only B(Y+1) = 4000 and its ratio 4000/5000 = 0.8.
  e.push_back(
      Columns().ending(3, "6").ending(10, "1996").ending(32, "4.000E+03").ending(110, "8.000E-01"));
  // Series results, page 4; both short tables share it.
  const std::vector<std::string> headings1 = {
      Columns()
          .at(17, "Observed")
          .at(29, "Estimated")
          .at(42, "Estim")
          .at(52, "Observed")
          .at(68, "Model")
          .at(77, "Resid in")
          .ending(97, "Statist"),
  };
  // Series 1 opens page 4 after its break. Its header shows the title right-aligned to column 119,
  // the type label, and the series weight EMPH 1.000.
  const std::vector<std::string> series1 = {
      page_line(*s, 4),
      "",
      "",
      Columns()
          .at(1, "RESULTS FOR DATA SERIES # 1 (NON-BOOTSTRAPPED)")
          .ending(119, "Commercial fleet"),
      dashes(120),
      Columns()
          .at(1, "Data type CE: Effort-catch series")
          .at(99, "Series weight:")
          .ending(119, "1.000"),
      "",
      headings1[0],
      Columns()
          .at(1, "Obs")
          .at(8, "Year")
          .at(21, "CPUE")
          .at(34, "CPUE")
          .at(46, "F")
          .at(55, "yield")
          .at(68, "yield")
          .at(76, "log scale")
          .ending(97, "weight"),
      "",
  };
  e.insert(e.end(), series1.begin(), series1.end());
  // Observed and estimated CPUE of the commercial series for each year in turn.
  const char* cpue[] = {"5.000E+00", "2.500E+00", "1.667E+00", "1.250E+00", "1.000E+00"};
  const char* cpuehat[] = {"4.000E+00", "2.000E+00", "1.333E+00", "1.000E+00", "8.000E-01"};
  // Each catch row also shows F 0.1000, yields 500 and 400, residual 0.12500 and CV 1.000E+00. The
  // unfilled second value of the final repeat still writes its two blanks, hence pad_to(99).
  for (int t = 1; t <= 5; ++t)
    e.push_back(Columns()
                    .ending(3, std::to_string(t))
                    .ending(11, std::to_string(1990 + t))
                    .ending(24, cpue[t - 1])
                    .ending(37, cpuehat[t - 1])
                    .ending(46, "0.1000")
                    .ending(59, "5.000E+02")
                    .ending(72, "4.000E+02")
                    .ending(84, "0.12500")
                    .ending(97, "1.000E+00")
                    .pad_to(99));
  e.push_back("");
  e.push_back("UNWEIGHTED LOG RESIDUAL PLOT FOR DATA SERIES # 1");
  // Five residuals of 0.125 from 1991, as collected from the table's years.
  for (const std::string& line : chart_lines(1991, std::vector<double>(5, 0.125)))
    e.push_back(line);
  // The two blanks come from the "(2x)" record: series 2 is even-numbered and spans only five
  // years, so it shares page 4 with series 1.
  const std::vector<std::string> series2 = {
      "  ",
      "",
      "",
      Columns().at(1, "RESULTS FOR DATA SERIES # 2 (NON-BOOTSTRAPPED)").ending(119, "Survey"),
      dashes(120),
      Columns()
          .at(1, "Data type I1: Abundance index (annual average)")
          .at(99, "Series weight:")
          .ending(119, "1.000"),
      "",
      headings1[0],
      Columns()
          .at(1, "Obs")
          .at(8, "Year")
          .at(19, "effort")
          .at(32, "effort")
          .at(46, "F")
          .at(55, "index")
          .at(68, "index")
          .at(76, "log index")
          .ending(97, "weight"),
      "",
  };
  e.insert(e.end(), series2.begin(), series2.end());
  // Index rows print effort 1.0 twice and "--" for F at column 45, then observed index 2000, model
  // index 2500 and residual -0.25.
  for (int t = 1; t <= 5; ++t)
    e.push_back(Columns()
                    .ending(3, std::to_string(t))
                    .ending(11, std::to_string(1990 + t))
                    .ending(24, "1.000E+00")
                    .ending(37, "1.000E+00")
                    .at(45, "--")
                    .ending(59, "2.000E+03")
                    .ending(72, "2.500E+03")
                    .ending(84, "-0.25000")
                    .ending(97, "1.000E+00"));
  e.push_back("");
  e.push_back("UNWEIGHTED LOG RESIDUAL PLOT FOR DATA SERIES # 2");
  for (const std::string& line : chart_lines(1991, std::vector<double>(5, -0.25)))
    e.push_back(line);
  // After the last series comes the success note framed by empty lines.
  e.push_back("");
  e.push_back(" NOTE: The output file was written successfully.");
  e.push_back("");

  // Checking the count first stops on a missing or extra line, instead of reporting every
  // following line as shifted.
  ASSERT_EQ(w.lines.size(), e.size());
  for (size_t i = 0; i < e.size(); ++i) EXPECT_EQ(w.lines[i], e[i]) << "line " << i + 1;
}

// The lines after the status heading and its dashes, by result code.
TEST(WrtOut, StatusLinesOfEveryResultCode) {
  const std::string trivial = Columns().at(8, "Solution may be trivial--examine carefully.");
  // A bound message ends with the bound in es9.3 form, as set in the test state's MSYMIN, MSYMAX,
  // FMSYMIN and the other bounds.
  const auto bound = [](const char* what, const char* end, const char* value) {
    return std::string("ERROR: Estimate of ") + what + " is at or near " + end + " bound, " + value;
  };
  const std::string bmsyk1 =
      "WARNING: Minimum SSE found at lowest or highest Bmsy/K in user range.";
  const std::string bmsyk2 = Columns().at(
      10, "This is not a true minimum. You might try a wider range of values and refit.");
  const std::string qline = "ERROR: Estimate of q is at bound. See details below.";
  // An unknown code is echoed through i0, so any width prints without blanks.
  const auto unknown = [](int code) {
    return "ERROR: Unknown error code (" + std::to_string(code) +
           ") in wrt_out. Please notify program author.";
  };
  // Message lines written by WRTMSG come padded with blanks to column 77.
  const auto msg = [](const char* text) { return Columns().at(1, text).pad_to(77).str(); };
  const std::vector<std::string> no_convergence = {
      msg("ERROR: Unable to converge on parameter estimates."),
      msg("WARNING: In this condition, results are not valid."),
      msg("Another run with new starting estimates and/or seed is recommended."),
  };
  // Codes 35, 3 and 100 lie between or beyond the handled codes and get the unknown-code line;
  // code 2 is the not-finite case.
  const struct {
    int code;
    std::vector<std::string> lines;
  } cases[] = {
      {0, {"Normal convergence"}},
      {1, no_convergence},
      {10, {bound("MSY", "minimum", "1.000E+02"), trivial}},
      {11, {bound("MSY", "maximum", "5.000E+03"), trivial}},
      {20, {qline, trivial}},
      {21, {qline, trivial}},
      {30, {bound("Fmsy", "minimum", "1.000E-02"), trivial}},
      {31, {bound("Fmsy", "maximum", "2.000E+00"), trivial}},
      {35, {unknown(35)}},
      {40, {bmsyk1, bmsyk2}},
      {41, {bmsyk1, bmsyk2}},
      {50, {bound("B1/K", "minimum", "1.000E-01"), trivial}},
      {51, {bound("B1/K", "maximum", "1.500E+00"), trivial}},
      {2,
       {"ERROR: The objective function or an estimate is not a finite number.",
        msg("WARNING: In this condition, results are not valid."),
        "Check the data, bounds and fixed values for magnitudes that overflow."}},
      {3, {unknown(3)}},
      {100, {unknown(100)}},
  };
  auto s = make_fit_state();
  for (const auto& c : cases) {
    std::ostringstream out;
    StringConsole console;
    write_status_section(out, console, *s, c.code);
    const auto lines = split_lines(out.str());
    ASSERT_GE(lines.size(), 4u);
    // The heading's i3 field starts at column 117, after "error code " from column 106.
    EXPECT_EQ(lines[2].substr(105), "error code " + fortran_format("(i3)", c.code)) << c.code;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), c.lines) << c.code;
    // Only the no-convergence messages go to the console too.
    std::string expected_console;
    if (c.code == 1)
      for (const std::string& line : no_convergence) expected_console += line + "\n";
    EXPECT_EQ(console.output(), expected_console) << c.code;
  }
}

TEST(WrtOut, NegativeCorrelationWarningAndBootRunWithoutRestarts) {
  auto s = make_fit_state();
  s->RUNTYPE = RunType::kBot;
  const Written w = run_wrt_out(*s, 0, 1);
  EXPECT_EQ(w.lines[5], "");
  EXPECT_EQ(w.lines[6],
            "WARNING: Negative correlations detected between some indices.  A fundamental "
            "assumption of DOREK is that all indices");
  EXPECT_EQ(w.lines[7], Columns()
                            .at(10,
                                "represent the abundance of the stock. That assumption "
                                "should be checked.")
                            .str());
  EXPECT_EQ(find_line(w.lines, "Number of restarts"), -1);
  // No residual chart in a bootstrap report.
  EXPECT_EQ(find_line(w.lines, "UNWEIGHTED LOG RESIDUAL PLOT"), -1);
  EXPECT_EQ(find_line(w.lines, kChartHeading), -1);
}

// Two ways to get no correlation section: no pair of series shares a year, or only one series is
// left. Both calls write to the same stream, so the final empty check covers both.
TEST(Correlation, WrittenOnlyWhenTwoSeriesShareAYear) {
  auto s = make_fit_state();
  std::ostringstream out;
  s->NOBS(2, 1) = 0;  // never observed in the same year
  write_correlation_section(out, *s);
  EXPECT_EQ(out.str(), "");
  s->NQ = 1;
  s->NOBS(2, 1) = 5;
  write_correlation_section(out, *s);
  EXPECT_EQ(out.str(), "");
}

// A title of exactly 32 characters prints whole; 33 characters are cut to 32 and followed by
// "...". The row lines are at indexes 5 and 8, after two empty lines, the heading, the dashes and
// each series' bar line.
TEST(Correlation, LongTitlesAreCutWithEllipsis) {
  auto s = make_fit_state();
  s->QTITLE(1) = std::string(32, 'a');
  s->QTITLE(2) = std::string(32, 'b') + "c";
  std::ostringstream out;
  write_correlation_section(out, *s);
  const auto lines = split_lines(out.str());
  EXPECT_EQ(lines[5], Columns()
                          .ending(2, "1")
                          .at(5, std::string(32, 'a'))
                          .at(40, "|")
                          .ending(48, "1.000")
                          .pad_to(50)
                          .str());
  EXPECT_EQ(lines[8], Columns()
                          .ending(2, "2")
                          .at(5, std::string(32, 'b') + "...")
                          .at(40, "|")
                          .ending(48, "0.500")
                          .ending(56, "1.000")
                          .pad_to(58)
                          .str());
}

// Eleven series with correlation 0.25 off the diagonal and 4 observations per pair. Row 11 has
// eleven values, so its correlation line and its count line each wrap once. The numbering under
// the dashes likewise puts 1 to 10 on one line and 11 on the next.
TEST(Correlation, SevenAndElevenSeriesNumbering) {
  auto s = make_fit_state();
  s->NQ = 11;
  for (int i = 1; i <= 11; ++i) {
    s->QTITLE(i) = std::string("S").append(std::to_string(i));
    for (int j = 1; j <= i; ++j) {
      s->CORR(i, j) = i == j ? 1.0 : 0.25;
      s->NOBS(i, j) = 4;
    }
  }
  std::ostringstream out;
  write_correlation_section(out, *s);
  auto lines = split_lines(out.str());
  // Heading (4 lines), three lines per series, one extra for the rows of
  // series 11 with eleven values, then the dashes and two number lines.
  ASSERT_EQ(lines.size(), 4u + 3 * 11 + 2 + 3);
  Columns row11;
  row11.ending(2, "11").at(5, "S11").at(40, "|");
  for (int j = 1; j <= 10; ++j) row11.ending(40 + 8 * j, "0.250");
  // Index 4 + 3*10 is the bar line of series 11. The row follows, with values 1 to 10 ending 8
  // columns apart starting at column 48.
  EXPECT_EQ(lines[4 + 3 * 10 + 1], row11.str());
  // The wrapped eleventh value, the diagonal 1.000, begins the next line and ends in column 8
  // after its 2x.
  EXPECT_EQ(lines[4 + 3 * 10 + 2], Columns().ending(8, "1.000").pad_to(10).str());
  EXPECT_EQ(lines[4 + 3 * 10 + 4], Columns().ending(8, "4").pad_to(10).str());
  EXPECT_EQ(lines[lines.size() - 3], Columns().at(40, dashes(81)).str());
  Columns numbers;
  for (int j = 1; j <= 10; ++j) numbers.ending(40 + 8 * j, std::to_string(j));
  EXPECT_EQ(lines[lines.size() - 2], numbers.str());
  EXPECT_EQ(lines.back(), Columns().ending(8, "11").str());

  // Seven series need no wrapping but already use the 81-dash rule and the ten-number layout, so
  // all numbers fit one line.
  s->NQ = 7;
  std::ostringstream out7;
  write_correlation_section(out7, *s);
  lines = split_lines(out7.str());
  ASSERT_EQ(lines.size(), 4u + 3 * 7 + 2);
  EXPECT_EQ(lines[lines.size() - 2], Columns().at(40, dashes(81)).str());
  Columns numbers7;
  for (int j = 1; j <= 7; ++j) numbers7.ending(40 + 8 * j, std::to_string(j));
  EXPECT_EQ(lines.back(), numbers7.str());
}

// Runs only the goodness-of-fit section, with a recording console.
std::vector<std::string> goodness_lines(const FitState& s, double objfn = kObjfn) {
  std::ostringstream out;
  StringConsole console;
  write_goodness_of_fit(out, console, s, objfn);
  return split_lines(out.str());
}

// The first label is right-aligned in columns 52 to 61 of the first heading line. The second line
// joins "source of" with the source word and ends the second label in column 61.
TEST(GoodnessOfFit, LabelsByObjective) {
  const struct {
    ObjFnType type;
    const char* first;
    const char* source;
    const char* second;
  } cases[] = {
      {ObjFnType::kSSE, "Weighted", "variance", "SSE"},
      {ObjFnType::kLAV, "Weighted", "deviation", "LAV"},
      {ObjFnType::kMLE, "Component", "likelihood", "neg LL"},
      {ObjFnType::kMAP, "Posterior", "likelihood", "neg LL"},
  };
  auto s = make_fit_state();
  for (const auto& c : cases) {
    s->OBJFNTYPE = c.type;
    const auto lines = goodness_lines(*s);
    EXPECT_EQ(lines[4].substr(51, 10), std::string(10 - std::strlen(c.first), ' ') + c.first);
    EXPECT_EQ(lines[5].substr(0, 61),
              Columns().at(1, std::string("source of ") + c.source).ending(61, c.second).str());
  }
}

// The stop is raised before anything reaches the report, so the report stays empty while the
// console gets the message.
TEST(GoodnessOfFit, UnknownObjectiveIsFatal) {
  auto s = make_fit_state();
  s->OBJFNTYPE = ObjFnType::kNone;
  std::ostringstream out;
  StringConsole console;
  try {
    write_goodness_of_fit(out, console, *s, kObjfn);
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.status(), 1);
  }
  EXPECT_EQ(console.output(), "ERROR: unknown objfntype in WRT_OUT.\n");
  EXPECT_EQ(out.str(), "");
}

// Effort conditioning removes the unmatched-yield line, so the penalty line moves up to index 7.
// Series 1 with one observation gets the short line, which ends after the blanks before R-squared.
// Series 2 under MLE shows N/A for MSE and weight but keeps its R-squared.
TEST(GoodnessOfFit, LikelihoodLinesWithShortSeriesAndAicc) {
  auto s = make_fit_state();
  s->OBJFNTYPE = ObjFnType::kMLE;
  s->CONDTYPE = CondType::kEffort;
  s->NOBS(1, 1) = 1;  // one observation: no MSE, no r-square
  const auto lines = goodness_lines(*s, 12.5);
  // No unmatched-yield line under effort conditioning.
  EXPECT_TRUE(lines[7].starts_with("Loss(0) ")) << lines[7];
  EXPECT_EQ(lines[8], Columns()
                          .at(1, "Loss(1)")
                          .at(11, "Commercial fleet")
                          .ending(61, "3.000E-01")
                          .ending(67, "1")
                          .at(78, "N/A")
                          .ending(93, "1.000E+00")
                          .at(104, "N/A")
                          .pad_to(108)
                          .str());
  EXPECT_EQ(lines[9], Columns()
                          .at(1, "Loss(2)")
                          .at(11, "Survey")
                          .ending(61, "6.000E-01")
                          .ending(67, "5")
                          .at(78, "N/A")
                          .ending(93, "1.000E+00")
                          .at(104, "N/A")
                          .ending(119, "0.600")
                          .str());
  EXPECT_EQ(lines[10], dashes(120, '.'));
  // AIC_c = 2*12.5 + 2*5 + 2*5*6/(10-5-1) = 50.
  EXPECT_EQ(lines[11], Columns()
                           .at(1, "TOTAL OBJECTIVE FUNCTION:")
                           .ending(61, "1.25000000E+01")
                           .at(85, "AIC_c:")
                           .ending(119, "5.0000E+01")
                           .str());

  // A grid run counts the exponent: 25 + 12 + 2*6*7/3 = 65.
  s->MODELTYPE = ModelType::kGengrid;
  // substr(106) starts at column 107, where the es13.4 AIC_c field begins.
  EXPECT_EQ(goodness_lines(*s, 12.5)[11].substr(106), "   6.5000E+01");
}

// One observation in series 2, and six observations in total for the weight scaling.
TEST(GoodnessOfFit, SeriesWithOneObservationUnderLeastSquares) {
  auto s = make_fit_state();
  s->NOBS(2, 2) = 1;
  s->NOBS(0, 0) = 6;
  const auto lines = goodness_lines(*s);
  // MSE(2) = 0 (two or fewer observations), so W(2) = 1/1e-50 and the
  // scaling T / sum(W N) = 6 / (10*5 + 1e50) leaves W(1) = 10 * 6e-50.
  EXPECT_EQ(lines[9].substr(95, 11), "  6.000E-49");
  // Series 2's own line is the short form, with no MSE, weight or R-squared.
  EXPECT_EQ(lines[10], Columns()
                           .at(1, "Loss(2)")
                           .at(11, "Survey")
                           .ending(61, "6.000E-01")
                           .ending(67, "1")
                           .at(78, "N/A")
                           .ending(93, "1.000E+00")
                           .at(104, "N/A")
                           .pad_to(108)
                           .str());
}

// LAV shows N/A in place of MSE like the likelihood types and closes with 62 dots and the
// objective alone, without MSE or AIC_c.
TEST(GoodnessOfFit, LeastAbsoluteValuesTotal) {
  auto s = make_fit_state();
  s->OBJFNTYPE = ObjFnType::kLAV;
  const auto lines = goodness_lines(*s);
  EXPECT_EQ(lines[10], Columns()
                           .at(1, "Loss(2)")
                           .at(11, "Survey")
                           .ending(61, "6.000E-01")
                           .ending(67, "5")
                           .at(78, "N/A")
                           .ending(93, "1.000E+00")
                           .at(104, "N/A")
                           .ending(119, "0.600")
                           .str());
  EXPECT_EQ(lines[11], dashes(62, '.'));
  EXPECT_EQ(lines[12],
            Columns().at(1, "TOTAL OBJECTIVE FUNCTION:").ending(61, "9.00000000E-01").str());
}

// Under MAP only priors that take part get a line. MSY is fixed here, so no p2 line appears
// between p1 and p3, and the q lines continue the numbering after the position label.
TEST(GoodnessOfFit, PriorLinesOfEstimatedParameters) {
  auto s = make_fit_state();
  s->OBJFNTYPE = ObjFnType::kMAP;
  s->EFLAG(2) = 0;  // MSY fixed
  s->NPARME = 4;
  s->PRIOR_B1K = {2, {0.8, 0.3, 0, 0}, PriorDist::kLognormal};
  s->PRIOR_MSY = {2, {1000, 0.5, 0, 0}, PriorDist::kNormal};
  s->PRIOR_FMSY = {2, {0.3, 0.5, 0, 0}, PriorDist::kNormal};
  s->PRIOR_Q(1) = {2, {1e-6, 1, 0, 0}, PriorDist::kUniform};
  s->PRIOR_Q(2) = {4, {2, 3, 0, 1}, PriorDist::kBeta};
  s->PRIOR_POS = {2, {0.4, 0.2, 0, 0}, PriorDist::kNormal};
  // Components: series 1..2, then B1/K, MSY, Fmsy, q(1), q(2), exponent.
  const double loss[] = {1.5, 9, 2.5, 0.25, 0.125, 0.75};
  // LOSS(3) onward are the prior components after the two series losses, in the order described
  // above.
  for (int k = 0; k < 6; ++k) s->LOSS(3 + k) = loss[k];

  const auto prior = [](const char* label, const char* on, const char* value, const char* dist,
                        std::vector<const char*> parms) {
    Columns c;
    c.at(1, label).at(11, std::string("Negative log posterior on ") + on).ending(61, value);
    c.at(64, dist).at(75, "pars:");
    for (size_t k = 0; k < parms.size(); ++k) c.ending(89 + 10 * k, parms[k]);
    // Fewer than four parameters: the blank before the next one is written.
    if (parms.size() < 4) c.pad_to(90 + 10 * (parms.size() - 1));
    return c.str();
  };
  const std::string p1 =
      prior("Loss(p1)", "B1/K", "1.500E+00", "lognormal", {"8.00E-01", "3.00E-01"});
  const std::string p3 = prior("Loss(p3)", "Fmsy", "2.500E+00", "normal", {"3.00E-01", "5.00E-01"});
  const std::string phi = prior("Loss(p4)", "phi", "7.500E-01", "normal", {"4.00E-01", "2.00E-01"});
  const auto q = [&](int k, int i, const char* value, const char* dist,
                     std::vector<const char*> parms) {
    return prior(("Loss(p" + std::to_string(k) + ")").c_str(),
                 ("q(" + std::to_string(i) + ")").c_str(), value, dist, parms);
  };

  // Index 10 is the dot line that opens the prior block, after the headings, the empty line,
  // Loss(-1) and the two series lines.
  auto lines = goodness_lines(*s);
  // No penalty line under "MAP": the series lines follow the unmatched yield.
  EXPECT_TRUE(lines[8].starts_with("Loss(1)"));
  EXPECT_TRUE(lines[9].starts_with("Loss(2)"));
  std::vector<std::string> expected = {
      dashes(120, '.'),
      p1,
      p3,
      q(4, 1, "2.500E-01", "uniform", {"1.00E-06", "1.00E+00"}),
      q(5, 2, "1.250E-01", "beta", {"2.00E+00", "3.00E+00", "0.00E+00", "1.00E+00"}),
      dashes(120, '.')};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 16), expected);

  // An estimated exponent adds the "phi" line and numbers the q lines on.
  s->MODELTYPE = ModelType::kGenfit;
  s->EFLAG(2 + 4) = 1;
  s->EFLAG(1 + 3) = 0;  // q(1) fixed: its number is skipped
  lines = goodness_lines(*s);
  expected = {dashes(120, '.'),
              p1,
              p3,
              phi,
              q(6, 2, "1.250E-01", "beta", {"2.00E+00", "3.00E+00", "0.00E+00", "1.00E+00"}),
              dashes(120, '.')};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 16), expected);

  // A grid run always has the "phi" line.
  s->MODELTYPE = ModelType::kGengrid;
  s->EFLAG(6) = 0;
  lines = goodness_lines(*s);
  EXPECT_EQ(lines[13], phi);
}

// kPenaltyZero itself does not count as nonzero, while a negative penalty does through its
// magnitude. Between the total and the empty line before the contrast index come the empty line,
// the note, and then either an empty line (SSE, LAV) or the AIC_c caveat (MLE, MAP).
TEST(GoodnessOfFit, PenaltyNoteByObjective) {
  const std::string note =
      "NOTE: Penalty on B1 > K is nonzero. Sensitivity analysis advised with several fixed B1/K.";
  const struct {
    ObjFnType type;
    double penalty;
    std::vector<std::string> lines;  // after the totals, before the contrast lines
  } cases[] = {
      {ObjFnType::kSSE, 0.0, {}},
      {ObjFnType::kSSE, 8.881784197001252e-16, {}},
      {ObjFnType::kSSE, -1e-3, {"", note, ""}},
      {ObjFnType::kLAV, 1e-3, {"", note, ""}},
      {ObjFnType::kMLE, 1e-3, {"", note, " AIC_c not formally valid."}},
      {ObjFnType::kMAP, 1e-3, {"", note, " AIC_c not formally valid."}},
  };
  for (const auto& c : cases) {
    auto s = make_fit_state();
    s->OBJFNTYPE = c.type;
    s->LOSS(0) = c.penalty;
    const auto lines = goodness_lines(*s);
    const int total = find_line(lines, "TOTAL OBJECTIVE FUNCTION");
    const int contrast = find_line(lines, "Estimated contrast index");
    ASSERT_GT(total, 0);
    ASSERT_GT(contrast, total);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + total + 1, lines.begin() + contrast - 1),
              c.lines)
        << c.penalty;
    // The contrast lines always start with an empty line from their leading "/".
    EXPECT_EQ(lines[static_cast<size_t>(contrast - 1)], "");
  }
}

// The lines of the estimates of a fit at the exponent n.
std::vector<std::string> parameter_lines(FitState& s, double n = 2.0) {
  std::ostringstream out;
  // The estimates carry the exponent n, which only the generalized shape line prints, as its phi.
  write_parameter_estimates(out, s, testing::estimates(kB1k, kMsy, kFmsy, {kQ[0], kQ[1]}, n));
  return split_lines(out.str());
}

// Only a grid run or more than one series puts the parameter table on a new page. IPAGE reset to 1
// shows whether a break was counted.
TEST(ParameterEstimates, PageBreakForGridOrSeveralSeries) {
  const struct {
    ModelType model;
    int nq;
    bool page;
  } cases[] = {
      {ModelType::kLogistic, 1, false},
      {ModelType::kLogistic, 2, true},
      {ModelType::kGengrid, 1, true},
      {ModelType::kFox, 1, false},
  };
  for (const auto& c : cases) {
    auto s = make_fit_state();
    s->MODELTYPE = c.model;
    s->NQ = c.nq;
    s->IPAGE = 1;
    const auto lines = parameter_lines(*s);
    EXPECT_EQ(lines[0] == page_line(*s, 2), c.page);
    EXPECT_EQ(s->IPAGE, c.page ? 2 : 1);
  }
}

// Fox is a fixed shape: its position appears in the estimate and guess columns, dashes fill the
// second guess and bounds, and the flag is 0.
TEST(ParameterEstimates, ShapeLineByModelShape) {
  auto s = make_fit_state();
  s->NQ = 1;
  s->MODELSHAPE = ModelShape::kFox;
  auto lines = parameter_lines(*s);
  const int phi = find_line(lines, "phi ");
  ASSERT_GT(phi, 0);
  EXPECT_EQ(lines[phi].substr(50), Columns()
                                       .ending(11, "0.3679")
                                       .ending(24, "0.3679")
                                       .at(32, "-----")
                                       .at(45, "-----")
                                       .at(57, "-----")
                                       .at(68, "0")
                                       .str());

  // Generalized: phi of the exponent, the guesses and bounds as fractions,
  // and the exponent's own estimate flag.
  s->MODELSHAPE = ModelShape::kGeneralized;
  s->MODELTYPE = ModelType::kGenfit;
  s->NPARM = 5;
  s->POSGUES = 40, s->POSMIN = 20, s->POSMAX = 80;
  s->PHIGUES2 = 0.45;
  s->EFLAG(5) = 1;
  lines = parameter_lines(*s, 2.5);  // phi = 2.5^(1/(1-2.5)) = 0.54288
  EXPECT_EQ(lines[phi], Columns()
                            .at(1, "phi")
                            .at(11, "Shape of production curve (Bmsy/K)")
                            .ending(58, "0.5429")
                            .ending(71, "0.4000")
                            .ending(83, "0.4500")
                            .ending(96, "0.2000")
                            .ending(108, "0.8000")
                            .at(118, "1")
                            .str());
  // A grid run does not estimate the exponent by the simplex: flag 0, not
  // the flag of the last q.
  s->MODELTYPE = ModelType::kGengrid;
  s->NPARM = 4;
  s->EFLAG(5) = 0;
  s->EFLAG(4) = 1;
  lines = parameter_lines(*s);
  EXPECT_EQ(lines[phi + 1].substr(117), "0");  // after the page break
}

// With PRIORFLAG set, the table ends with an empty line and the bound note.
TEST(ParameterEstimates, PriorBoundNote) {
  auto s = make_fit_state();
  s->PRIORFLAG = true;
  const auto lines = parameter_lines(*s);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(),
            "NOTE: Some parameter bound(s) were changed to coincide with bounds implied by the "
            "priors.");
}

// Three series of types I0, CC and B1. Only the CC series gets an effort-at-MSY line, so the
// heading and that one line close the section; EMSY 1234.4 prints as 1.234E+03.
TEST(ManagementEstimates, EffortAtMsyOnlyForCatchSeries) {
  auto s = make_fit_state();
  s->NQ = 3;
  s->QTYPE(1) = SeriesType::kI0;
  s->QTYPE(2) = SeriesType::kCC;
  s->QTITLE(2) = "Longline";
  s->QTYPE(3) = SeriesType::kB1;
  s->EMSY(2) = 1234.4;
  std::ostringstream out;
  write_management_estimates(
      out, *s,
      derived_estimates(*s, fake_yield_at_f, testing::estimates(kB1k, kMsy, kFmsy, {kQ[0]})), kMsy);
  const auto lines = split_lines(out.str());
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("--------- Fishing effort rate"));
  EXPECT_EQ(lines.back(), Columns()
                              .at(1, "fmsy(2)")
                              .at(11, "Longline")
                              .ending(61, "1.234E+03")
                              .at(84, "Fmsy/q( 2)")
                              .at(110, "Fmsy/q( 2)")
                              .str());
}

// Fmsy/F of the last data year when its F is 0 (a closed fishery, or a fit
// whose stock collapsed): no number but words, from the column of the
// numbers' digits, within the columns before "----". F/Fmsy is 0; a ratio
// that is no number (a fit that failed) stays "NaN".
TEST(ManagementEstimates, FmsyOverFOfAZeroFIsNotDefined) {
  const struct {
    const char* name;
    double f;
    const char* f_over_fmsy;  // from column 53 on
    const char* fmsy_over_f;
  } cases[] = {
      {"ZeroF", 0.0, "0.000E+00", "not defined: F is 0"},
      {"FNoNumber", std::numeric_limits<double>::quiet_NaN(), "      NaN", "      NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = make_fit_state();
    // Only F of the last data year changes; Fmsy stays 0.2 from kFmsy.
    s->FMORT(0, s->NYR) = c.f;
    std::ostringstream out;
    write_management_estimates(
        out, *s,
        derived_estimates(*s, fake_yield_at_f, testing::estimates(kB1k, kMsy, kFmsy, {kQ[0]})),
        kMsy);
    const auto lines = split_lines(out.str());
    const int at = find_line(lines, "F./Fmsy");
    ASSERT_GT(at, 0);
    EXPECT_EQ(lines[at], Columns()
                             .at(1, "F./Fmsy")
                             .at(11, "Ratio: F(1995)/Fmsy")
                             .at(53, c.f_over_fmsy)
                             .at(90, "----")
                             .at(116, "----")
                             .str());
    EXPECT_EQ(lines[at + 1], Columns()
                                 .at(1, "Fmsy/F.")
                                 .at(11, "Ratio: Fmsy/F(1995)")
                                 .at(53, c.fmsy_over_f)
                                 .at(90, "----")
                                 .at(116, "----")
                                 .str());
  }
}

// Year 2's total yield is missing, so its observed-yield column becomes an asterisk at column 54
// and the note follows the table. Starting from IPAGE 2, the trajectory's page break makes it 3.
TEST(Trajectory, MissingTotalYieldIsAnAsteriskWithTheNote) {
  auto s = make_fit_state();
  s->OBS(0, 2) = -1;
  s->IPAGE = 2;
  std::ostringstream out;
  write_trajectory(out, *s, kFmsy);
  const auto lines = split_lines(out.str());
  EXPECT_EQ(s->IPAGE, 3);
  const int first = find_line(lines, "  1   1991");
  ASSERT_GT(first, 0);
  EXPECT_EQ(lines[first + 1], Columns()
                                  .ending(3, "2")
                                  .ending(10, "1992")
                                  .ending(20, "0.100")
                                  .ending(32, "5.000E+03")
                                  .ending(45, "4.000E+03")
                                  .at(54, "*")
                                  .ending(71, "4.000E+02")
                                  .ending(84, "2.500E+02")
                                  .ending(97, "5.000E-01")
                                  .ending(110, "1.000E+00")
                                  .pad_to(111)
                                  .str());
  // From the first row on come five data rows, the 1996 row, an empty line and the note: eight
  // lines.
  ASSERT_EQ(lines.size(), static_cast<size_t>(first + 8));
  EXPECT_TRUE(lines[first + 5].starts_with("  6   1996"));
  EXPECT_EQ(lines[first + 6], "");
  EXPECT_EQ(lines[first + 7], "* Asterisk indicates missing value(s).");
}

std::vector<std::string> series_lines(FitState& s) {
  std::ostringstream out;
  write_series_results(out, s);
  return split_lines(out.str());
}

// Rows of series i: the lines after its table header.
std::vector<std::string> rows_of(const std::vector<std::string>& lines, int i, int nyr) {
  // Row lines start seven lines after the header, past the dashes, the data type, an empty line,
  // two heading lines and another empty line.
  const int at = find_line(lines, "RESULTS FOR DATA SERIES #" + fortran_format("(i2)", i));
  EXPECT_GT(at, 0);
  return std::vector<std::string>(lines.begin() + at + 7, lines.begin() + at + 7 + nyr);
}

// MLE with effort conditioning: the last heading reads Input over CV, and catch residuals are in
// log yield. Series 1 has yield 0 but no CPUE in year 2 and a missing catch in year 3; series 2
// has a missing index with effort 0 in year 4.
TEST(SeriesResults, MissingObservationsByTypeAndConditioning) {
  auto s = make_fit_state();
  s->CONDTYPE = CondType::kEffort;
  s->OBJFNTYPE = ObjFnType::kMLE;
  s->CPUE(1, 2) = -1;  // zero effort and zero catch: no CPUE
  s->OBS(1, 2) = 0;
  s->CPUE(1, 3) = -1;  // missing catch under effort conditioning
  s->OBS(1, 3) = -1;
  s->CV(1, 3) = 0.2;
  s->OBS(2, 4) = -1;  // missing index value
  s->CPUE(2, 4) = -1;
  s->EFFORT(2, 4) = 0;
  const auto lines = series_lines(*s);

  const int header = find_line(lines, "RESULTS FOR DATA SERIES # 1");
  EXPECT_EQ(lines[header + 4].substr(89), "   Input");
  EXPECT_EQ(lines[header + 5], Columns()
                                   .at(1, "Obs")
                                   .at(8, "Year")
                                   .at(21, "CPUE")
                                   .at(34, "CPUE")
                                   .at(46, "F")
                                   .at(55, "yield")
                                   .at(68, "yield")
                                   .at(76, "log yield")
                                   .ending(97, "CV")
                                   .str());
  const auto rows1 = rows_of(lines, 1, 5);
  EXPECT_EQ(rows1[1], Columns()
                          .ending(3, "2")
                          .ending(11, "1992")
                          .at(20, "*")
                          .ending(37, "2.000E+00")
                          .ending(46, "0.1000")
                          .ending(59, "0.000E+00")
                          .ending(72, "4.000E+02")
                          .ending(84, "0.12500")
                          .ending(97, "1.000E+00")
                          .pad_to(99)
                          .str());
  // Year 3 stars both CPUE and yield and prints the residual as 0, while the CV 0.2 still comes
  // from CV(1,3).
  EXPECT_EQ(rows1[2], Columns()
                          .ending(3, "3")
                          .ending(11, "1993")
                          .at(20, "*")
                          .ending(37, "1.333E+00")
                          .ending(46, "0.1000")
                          .at(55, "*")
                          .ending(72, "4.000E+02")
                          .ending(84, "0.00000")
                          .ending(97, "2.000E-01")
                          .str());
  // The note follows the rows, before the chart's title.
  const int chart1 = find_line(lines, "UNWEIGHTED LOG RESIDUAL PLOT FOR DATA SERIES # 1");
  ASSERT_GT(chart1, 4);
  EXPECT_EQ(lines[chart1 - 1], "");
  EXPECT_EQ(lines[chart1 - 2], "* Asterisk indicates missing value(s).");
  EXPECT_EQ(lines[chart1 - 3], "");
  EXPECT_TRUE(lines[chart1 - 4].starts_with("  5    1995 "));

  const auto rows2 = rows_of(lines, 2, 5);
  // The missing index is starred at column 52, but its residual -0.25 is still printed.
  EXPECT_EQ(rows2[3], Columns()
                          .ending(3, "4")
                          .ending(11, "1994")
                          .ending(24, "0.000E+00")
                          .ending(37, "0.000E+00")
                          .at(45, "--")
                          .at(52, "*")
                          .ending(72, "2.500E+03")
                          .ending(84, "-0.25000")
                          .ending(97, "1.000E+00")
                          .str());
  const int chart2 = find_line(lines, "UNWEIGHTED LOG RESIDUAL PLOT FOR DATA SERIES # 2");
  EXPECT_EQ(lines[chart2 - 2], "* Asterisk indicates missing value(s).");
  EXPECT_TRUE(lines[chart2 - 4].starts_with("  5    1995 "));
}

// A B0 series gets the start-of-year abundance label and the "log B" residual heading.
TEST(SeriesResults, BiomassSeriesHeader) {
  auto s = make_fit_state();
  s->QTYPE(2) = SeriesType::kB0;
  const auto lines = series_lines(*s);
  const int header = find_line(lines, "RESULTS FOR DATA SERIES # 2");
  EXPECT_EQ(lines[header + 2].substr(0, 50),
            fixed_length("Data type B0: Abundance estimate (start of year)", 50));
  EXPECT_EQ(lines[header + 5], Columns()
                                   .at(1, "Obs")
                                   .at(8, "Year")
                                   .at(19, "effort")
                                   .at(32, "effort")
                                   .at(46, "F")
                                   .at(53, "biomass")
                                   .at(66, "biomass")
                                   .at(80, "log B")
                                   .ending(97, "weight")
                                   .str());
}

// Which pages the series tables and charts start, by years and series.
TEST(SeriesResults, Paging) {
  const struct {
    int nyr;
    RunType run;
    std::vector<int> series_pages;  // page of each series table
    int charts_on_own_page;         // page breaks before charts
  } cases[] = {
      {16, RunType::kFit, {2, 2, 3}, 0},  // series 2 shares the page of series 1
      {17, RunType::kFit, {2, 3, 4}, 0},
      {33, RunType::kFit, {2, 4, 6}, 3},
      {33, RunType::kBot, {2, 3, 4}, 0},
  };
  for (const auto& c : cases) {
    auto s = make_fit_state();
    s->RUNTYPE = c.run;
    s->NYR = c.nyr;
    s->NQ = 3;
    s->QTITLE(3) = "Third";
    s->QTYPE(3) = SeriesType::kI2;
    for (int t = 1; t <= c.nyr + 1; ++t) s->YEAR(t) = 1950 + t;
    s->IPAGE = 1;
    const auto lines = series_lines(*s);
    std::vector<int> pages;
    // Pages are counted from the form-feed lines. A break whose second following line is the chart
    // title (page line, empty line from "/", title) is a break before a chart.
    int page = 1, breaks_before_charts = 0, two_blank_lines = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].starts_with("\f")) {
        ++page;
        EXPECT_EQ(lines[k], page_line(*s, page));
        if (k + 2 < lines.size() && lines[k + 2].starts_with("UNWEIGHTED")) ++breaks_before_charts;
      }
      if (lines[k].starts_with("RESULTS FOR DATA SERIES")) pages.push_back(page);
      // The "  " line is the two-blank separator, present only when series 2 shares a page.
      if (lines[k] == "  ") ++two_blank_lines;
    }
    EXPECT_EQ(pages, c.series_pages) << c.nyr;
    EXPECT_EQ(breaks_before_charts, c.charts_on_own_page) << c.nyr;
    EXPECT_EQ(two_blank_lines, c.nyr <= 16 ? 1 : 0) << c.nyr;
    EXPECT_EQ(s->IPAGE, page);
    EXPECT_EQ(find_line(lines, kChartHeading) >= 0, c.run == RunType::kFit);
  }
}

// The title is right-aligned in the a54 field from column 66, so the header line ends at column
// 119 even for a one-character title.
TEST(SeriesResults, ShortTitleEndsInColumn119) {
  auto s = make_fit_state();
  s->QTITLE(1) = "A";
  const auto lines = series_lines(*s);
  const int header = find_line(lines, "RESULTS FOR DATA SERIES # 1");
  EXPECT_EQ(lines[header].size(), 119u);
  EXPECT_EQ(lines[header].back(), 'A');
}

}  // namespace
}  // namespace dorek
