/*
 * Builds the .prn table from a FitState: a header row, one row per data year, and a last row for
 * the year after. Every row goes through Fortran-style formats whose repeat counts are spliced in
 * from NQ. write_prn_file decides whether the table is written at all, then opens, fills and
 * finishes the OutputFile. write_prn_table does the layout alone on any stream, so tests can
 * compare its output with the written file.
 */
#include "fitting/report/prn_file.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "numerics/fortran_format.h"

namespace dorek {

namespace {

// Each helper wraps a text, integer or real as a tagged FortranValue for FortranFormat::write.
FortranValue text_value(std::string_view text) {
  FortranValue v{};
  v.kind = FortranValue::Kind::kText;
  v.text = text;
  return v;
}
FortranValue int_value(int x) {
  FortranValue v{};
  v.kind = FortranValue::Kind::kInteger;
  v.integer = x;
  return v;
}
FortranValue real_value(double x) {
  FortranValue v{};
  v.kind = FortranValue::Kind::kDouble;
  v.real = x;
  return v;
}

}  // namespace

void write_prn_table(std::ostream& out, const FitState& s, double fmsy) {
  const int nq = s.NQ;
  const int y = s.NYR;
  // The formats are built for the series count: n written "(i2)", the
  // number of "NA" fields of the last row "(i2.2)".
  const std::string n = fortran_format("(i2)", nq);
  // For nq = 2 the last row needs 5 "NA" fields (two observed, two estimated, F/Fmsy), so "05" is
  // spliced in.
  const std::string all = fortran_format("(i2.2)", 2 * nq + 1);

  std::vector<FortranValue> items;
  items.push_back(text_value("year"));
  for (std::string_view kind : {".obs", ".est"})
    for (int i = 1; i <= nq; ++i) {
      items.push_back(text_value("cpue"));
      items.push_back(int_value(i));
      items.push_back(text_value(kind));
    }
  items.push_back(text_value("f.fmsy"));
  items.push_back(text_value("b.bmsy"));
  // Each label is 1x, "cpue", a two-digit number, the kind and 1x, which makes 12 columns. With nq
  // = 2, "cpue01.obs" ends at column 17, and f.fmsy, after 5x, ends at column 65.
  out << FortranFormat("(1x,a,t7,2(" + n + "(1x,a,i2.2,a,1x)),5x,a,6x,a)").write(items) << '\n';

  const FortranFormat row("(1x,i4," + n + "(1x,A11)," + n + "(1x,es11.4), 2(1x,es11.4))");
  const FortranFormat observed("(es11.4)");
  std::vector<std::string> texts(static_cast<size_t>(nq));
  for (int t = 1; t <= y; ++t) {
    items.clear();
    items.push_back(int_value(s.YEAR(t)));
    for (int i = 1; i <= nq; ++i) {
      const double v = s.CPUE(i, t);
      std::string& text = texts[static_cast<size_t>(i - 1)];
      // Observed values go through A11 so that a value of 0 or less can print as "NA". For
      // example, 5.0 becomes "5.0000E+00" and gets one leading blank; min keeps the pad count from
      // going below zero.
      text = v > 0 ? fortran_write(observed, v) : std::string("NA");
      text = std::string(11 - std::min<size_t>(11, text.size()), ' ') + text;
      items.push_back(text_value(text));
    }
    for (int i = 1; i <= nq; ++i) items.push_back(real_value(s.CPUEHAT(i, t)));
    // Adding 1e-50 keeps the divisor non-zero when fmsy or BMSY is 0.
    items.push_back(real_value(s.FMORT(0, t) / (fmsy + 1e-50)));
    items.push_back(real_value(s.BIOMASS(t) / (s.BMSY + 1e-50)));
    out << row.write(items) << '\n';
  }
  // Reads YEAR and BIOMASS at NYR + 1, so the state must hold one year past the data.
  out << fortran_format("(1x,i4," + all + "(10x,'NA'), 1x, es11.4)", s.YEAR(y + 1),
                        s.BIOMASS(y + 1) / (s.BMSY + 1e-50))
      << '\n';
}

void write_prn_file(const FitState& s, const RunFileNames& files, double fmsy, OutputFile& out,
                    Console& console) {
  if (!s.DO_SFILE || s.RUNTYPE == RunType::kBot) return;
  out.open(std::string(trim_right(files.PRNFILE)), console);
  write_prn_table(out, s, fmsy);
  out.finish();
}

}  // namespace dorek
