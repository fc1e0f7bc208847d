/*
 * Checks write_boot_results by comparing its output line by line with lines built column by column
 * with the Columns helper. make_table fills every cell with a value naming its row and column, so
 * a number in the wrong place shows at once. es and fixed3 format expected numbers with the C
 * library, apart from the writer's own formatting. The tests cover a logistic fit with two series,
 * a generalized fit with twelve, a single series, and reference points that cannot be computed.
 */
#include "fitting/report/boot_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "testing/report_test_fixture.h"

namespace dorek {
namespace {

using testing::Columns;
using testing::dashes;
using testing::find_line;
using testing::make_fit_state;
using testing::split_lines;

// Printed forms computed with the C library, as an independent reference
// for the es and f fields (two-digit exponents).
std::string es(double x) {
  // %.3E gives four significant digits and a two-digit exponent, for example 2.140E+01, the form
  // es10.3 prints for these values.
  char text[32];
  std::snprintf(text, sizeof text, "%.3E", x);
  return text;
}
std::string fixed3(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", x);
  return text;
}

// Statistic s of row k is k + s/10, so every printed value names its cell.
std::unique_ptr<BootTable> make_table() {
  // Row 21, statistic 4 holds 21.4, printed 2.140E+01; statistics 2 and 3 are never printed.
  auto r = std::make_unique<BootTable>();
  for (int k = 1; k <= kBootRows; ++k)
    for (int s = 1; s <= kBootCols; ++s) (*r)(k, s) = k + s / 10.0;
  return r;
}

// Field ends follow the format: t10 es10.3 fills 10-19, the leading 2x plus 2x es11.3 ends at 34,
// each further 2x es11.3 adds 13 (47, 60, 73), 4x es11.3 ends at 88 and 3x f7.3 at 98.
std::string full_row(const std::string& name, int k, size_t relative_iq_end = 98) {
  return Columns()
      .at(1, name)
      .ending(19, es(k + 0.1))
      .ending(34, es(k + 0.4))
      .ending(47, es(k + 0.5))
      .ending(60, es(k + 0.6))
      .ending(73, es(k + 0.7))
      .ending(88, es(k + 0.8))
      .ending(relative_iq_end, fixed3(k + 0.9));
}

// The NA form writes each NA at a tab two columns before these ends, for example t33 giving
// columns 33-34.
std::string fixed_row(const std::string& name, int k) {
  Columns c;
  c.at(1, name).ending(19, es(k + 0.1));
  for (size_t end : {34, 47, 60, 73, 88, 98}) c.ending(end, "NA");
  return c;
}

// The default reference point and CV print as 2.500 and 0.125.
std::vector<std::string> boot_lines(FitState& s, const BootCounters& counters,
                                    double fratio_ref = 2.5, double fratio_cv = 0.125) {
  auto table = make_table();
  std::ostringstream out;
  write_boot_results(out, s, counters, *table, fratio_ref, fratio_cv);
  return split_lines(out.str());
}

TEST(BootResults, LogisticTwoSeriesLineByLine) {
  auto s = make_fit_state();
  s->RUNTYPE = RunType::kBot;
  // With EFLAG(1) at 0 the B1/K row is the NA form of row 9.
  s->EFLAG(1) = 0;  // B1/K held fixed
  s->IPAGE = 5;
  // f12.4 at t37 rounds this to 1.3416, ending at column 48.
  s->RESIDFAC = 1.3416407865;
  // Six distinct counts show where each lands: 3 convergence, 4 B1/K, 5 Fmsy, 6 MSY, 8 q, and 7
  // phi, which this logistic fit never prints.
  const BootCounters counters{3, 4, 5, 6, 7, 8};
  const auto lines = boot_lines(*s, counters);
  EXPECT_EQ(s->IPAGE, 6);
  // The state has two series and IPCTL 50, so the q rows are 21 and 22, the fmsy rows 23 and 24
  // and the one ratio row 25; the empty line before INFORMATION comes from its leading slash.
  const std::vector<std::string> expected = {
      Columns().at(1, "\f" + s->TITLE).at(114, "Page 6"),
      "",
      Columns()
          .at(1, "ESTIMATES FROM BOOTSTRAP ANALYSIS")
          .at(79, "(Notation X. means terminal estimate of X)"),
      dashes(120),
      Columns().at(28, "Bias-corrected approximate confidence limits").at(83, "Inter-"),
      Columns()
          .at(1, "Param")
          .at(15, "Point")
          .at(26, dashes(48))
          .at(81, "quartile")
          .at(92, "Relative"),
      Columns()
          .at(1, "name")
          .at(12, "estimate")
          .at(26, "80% lower")
          .at(39, "80% upper")
          .at(52, "50% lower")
          .at(65, "50% upper")
          .at(84, "range")
          .at(92, "IQ range"),
      "",
      fixed_row("B1/K", 9),
      full_row("MSY", 1),
      full_row("Fmsy", 3),
      " ",
      full_row("q(1)", 21),
      full_row("q(2)", 22),
      " ",
      full_row("Ye(1996)", 11),
      full_row("Y.(Fmsy)", 12),
      " ",
      full_row("Bmsy", 2),
      " ",
      full_row("fmsy(1)", 23),
      full_row("fmsy(2)", 24),
      " ",
      full_row("B./Bmsy", 4),
      full_row("F./Fmsy", 5),
      full_row("Ye./MSY", 6),
      " ",
      full_row("q2/q1", 25, 98),
      " ",
      "",
      "INFORMATION FOR TIVMAR (Caddy, J.F., and R. Mahon. 1995. Reference points for fisheries "
      "management. FAO Fish. Tech. Pap. 347)",
      dashes(120),
      Columns()
          .at(1, "Unitless limit reference point in F (Fmsy/F.):")
          .ending(66, "2.500")
          .pad_to(70),
      Columns().at(1, "CV of above (from bootstrap distribution):").ending(66, "0.125"),
      "",
      "",
      "NOTES ON BOOTSTRAPPED ESTIMATES:",
      dashes(120),
      "- Bootstrap results were computed from 500 trials.",
      "- Results are conditional on parameter bounds in the input file.",
      "- If many trials were replaced, consider relaxing bounds and re-running.",
      "- All bootstrapped intervals are approximate. The statistical literature recommends "
      "using at least 1000 trials",
      "  for accurate 95% intervals. The default 80% intervals used by DOREK should require "
      "fewer trials for equivalent",
      "  accuracy. Using at least 500 trials is recommended.",
      "",
      Columns()
          .at(1, "Trials replaced for lack of convergence:")
          .ending(48, "3")
          .at(60, "Trials replaced for MSY at bound or MSY >= K:")
          .ending(115, "6"),
      Columns()
          .at(1, "Trials replaced for q at bound:")
          .ending(48, "8")
          .at(60, "Trials replaced for B1/K at bound:")
          .ending(115, "4"),
      Columns().at(1, "Trials replaced for Fmsy at bound:").ending(48, "5"),
      Columns().at(1, "Residual inflation factor:").ending(48, "1.3416"),
  };
  ASSERT_EQ(lines.size(), expected.size());
  // The line number in the message counts from 1.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

TEST(BootResults, GeneralizedModelWithTwelveSeries) {
  auto s = make_fit_state();
  s->MODELSHAPE = ModelShape::kGeneralized;
  s->NQ = 12;
  // IPCTL 30 must appear in both heading fields.
  s->IPCTL = 30;
  // Only q(11) is held fixed.
  for (int i = 1; i <= 12; ++i) s->EFLAG(3 + i) = i == 11 ? 0 : 1;
  const BootCounters counters{3, 4, 5, 6, 7, 8};
  const auto lines = boot_lines(*s, counters);

  // substr is zero-based, so offset 51 is column 52, where the first i2.2 field starts.
  EXPECT_EQ(lines[6].substr(51, 9), "30% lower");
  EXPECT_EQ(lines[6].substr(64, 9), "30% upper");
  // q rows: series numbers of two digits inside the parentheses, values
  // in the same columns; q(11) fixed.
  const int q1 = find_line(lines, "q(1)");
  // Two-digit series numbers widen only the label; the values keep their columns, and q(10) is row
  // 30.
  EXPECT_EQ(lines[q1 + 9], full_row("q(10)", 30));
  EXPECT_EQ(lines[q1 + 10], fixed_row("q(11)", 31));
  EXPECT_EQ(lines[q1 + 11], full_row("q(12)", 32));
  // fmsy(i) rows 32+i; ratio rows 44+i-1 after n and phi.
  EXPECT_EQ(lines[find_line(lines, "fmsy(12)")], full_row("fmsy(12)", 44));
  const int n = find_line(lines, "n ");
  ASSERT_GT(n, 0);
  EXPECT_EQ(lines[n - 1], " ");
  EXPECT_EQ(lines[n], full_row("n", 7));
  EXPECT_EQ(lines[n + 1], full_row("phi", 8));
  EXPECT_EQ(lines[n + 2], " ");
  // Ratio rows start at 20+24+1 = 45 and run eleven lines to q12/q1 at row 55.
  EXPECT_EQ(lines[n + 3], full_row("q2/q1", 45));
  EXPECT_EQ(lines[n + 13], full_row("q12/q1", 55));
  EXPECT_EQ(lines[n + 14], " ");
  EXPECT_EQ(lines[n + 15], "");
  EXPECT_TRUE(lines[n + 16].starts_with("INFORMATION FOR TIVMAR"));

  // The generalized model adds the phi count, 7, after the Fmsy count on the same line.
  const int fmsy_count = find_line(lines, "Trials replaced for Fmsy at bound:");
  EXPECT_EQ(lines[fmsy_count], Columns()
                                   .at(1, "Trials replaced for Fmsy at bound:")
                                   .ending(48, "5")
                                   .at(60, "Trials replaced for phi at bound:")
                                   .ending(115, "7")
                                   .str());
}

TEST(BootResults, OneSeriesHasNoRatioRows) {
  auto s = make_fit_state();
  s->NQ = 1;
  const auto lines = boot_lines(*s, BootCounters{});
  const int ye = find_line(lines, "Ye./MSY");
  ASSERT_GT(ye, 0);
  // With NQ 1 the ratio block and its spacer are absent, so the spacer after the relative values
  // is followed by the empty line before INFORMATION.
  EXPECT_EQ(lines[ye + 1], " ");
  EXPECT_EQ(lines[ye + 2], "");
  EXPECT_TRUE(lines[ye + 3].starts_with("INFORMATION FOR TIVMAR"));
}

// Fmsy/F. is infinite when F of the last data year is 0 (a closed
// fishery: every trial's F is 0 then), and its CV no number; a trial's F
// of 0 alone makes the CV infinite or no number. Words stand in place of
// the numbers, from the column of the numbers' digits.
TEST(BootResults, ReferencePointInFOfAZeroFIsNotDefined) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // A null ref_words means the reference is finite and prints as a number; every case sets
  // cv_words because every CV here is undefined.
  const struct {
    const char* name;
    double ref, cv;
    const char* ref_words;  // nullptr: the number 2.500
    const char* cv_words;
  } cases[] = {
      {"ClosedFishery", kInf, kNaN, "not defined: F is 0", "not defined: F is 0"},
      {"ATrialInfinite", 2.5, kInf, nullptr, "not defined: F is 0 in a trial"},
      {"ATrialNoNumber", 2.5, kNaN, nullptr, "not defined: F is 0 in a trial"},
  };
  const std::string ref_label = "Unitless limit reference point in F (Fmsy/F.):";
  const std::string cv_label = "CV of above (from bootstrap distribution):";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = make_fit_state();
    const auto lines = boot_lines(*s, BootCounters{}, c.ref, c.cv);
    const int at = find_line(lines, ref_label);
    ASSERT_GT(at, 0);
    // A number ends at column 66 and the line is padded to 70; words instead start at column 62.
    EXPECT_EQ(lines[at], c.ref_words
                             ? Columns().at(1, ref_label).at(62, c.ref_words).str()
                             : Columns().at(1, ref_label).ending(66, "2.500").pad_to(70).str());
    EXPECT_EQ(lines[at + 1], Columns().at(1, cv_label).at(62, c.cv_words).str());
    EXPECT_EQ(lines[at + 2], "");
  }
}

}  // namespace
}  // namespace dorek
