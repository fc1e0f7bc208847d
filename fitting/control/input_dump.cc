// The settings dump of the second debug mode.
#include <string>

#include "base/text.h"
#include "fitting/control/input_reader.h"
#include "numerics/free_format.h"

namespace dorek {

namespace {

// Trailing blanks are dropped and each embedded double quote is doubled, so `Say "hi"` becomes
// `"Say ""hi"""`, as the debug-dump test expects.
std::string quoted(std::string_view text) {
  std::string s = "\"";
  for (char c : trim_right(text)) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

// Logical values print as a single letter, T or F.
std::string logical(bool v) { return v ? "T" : "F"; }

// Elements 1 to n of a one-based array, each in free format, separated by single blanks; the dump
// passes kMaxSeries, so unused series print as 0.
template <class Array>
std::string reals(const Array& a, int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) s += ' ';
    s += free_format_real(a(i));
  }
  return s;
}

}  // namespace

// Writes a block that opens with &INPUT_DATA, then one "name = value" line per setting, in a fixed
// order, and closes with "/". It reads only the fit state; the caller decides when it runs.
void write_input_dump(const FitState& f, Console& console) {
  auto item = [&](const char* name, const std::string& value) {
    console.write_line(std::string(name) + " = " + value);
  };
  auto integer = [&](const char* name, int v) { item(name, std::to_string(v)); };
  auto real = [&](const char* name, double v) { item(name, free_format_real(v)); };
  console.write_line("&INPUT_DATA");
  integer("ILINE", f.ILINE);
  item("TITLE", quoted(f.TITLE));
  item("RUNTYPE", quoted(keyword(f.RUNTYPE)));
  integer("VERBOSE_USER", f.VERBOSE_USER);
  integer("VERBOSE", f.VERBOSE);
  item("DO_RFILE", logical(f.DO_RFILE));
  item("DO_SUMFILE", logical(f.DO_SUMFILE));
  item("DO_SFILE", logical(f.DO_SFILE));
  integer("NBOOT", f.NBOOT);
  integer("IPCTL", f.IPCTL);
  item("MODELTYPE", quoted(keyword(f.MODELTYPE)));
  item("CONDTYPE", quoted(keyword(f.CONDTYPE)));
  item("OBJFNTYPE", quoted(keyword(f.OBJFNTYPE)));
  integer("POSMIN", f.POSMIN);
  integer("POSMAX", f.POSMAX);
  integer("POSSTEP", f.POSSTEP);
  integer("POSGUES", f.POSGUES);
  real("MINMAXFACTOR", f.MINMAXFACTOR);
  item("MODELSHAPE", quoted(keyword(f.MODELSHAPE)));
  item("MODCONTYPE", quoted(keyword(f.MODCONTYPE)));
  integer("NPARM", f.NPARM);
  integer("NQ", f.NQ);
  integer("NYR", f.NYR);
  integer("ISEARCH", f.ISEARCH);
  // The count as read is shown under the name NSEARCH, not the count in effect, which is 0 when
  // ISEARCH is below 1.
  integer("NSEARCH", f.NSEARCH_INPUT);
  real("EPS1", f.EPS1);
  real("EPS2", f.EPS2);
  real("EPS3", f.EPS3);
  real("MAXF", f.MAXF);
  integer("NRNEED0", f.NRNEED0);
  integer("NSTEP", f.NSTEP);
  integer("USRSEED", f.USRSEED);
  real("B1KGUES", f.B1KGUES);
  real("B1WT", f.B1WT);
  real("MSYGUES", f.MSYGUES);
  real("MSYMIN", f.MSYMIN);
  real("MSYMAX", f.MSYMAX);
  real("FMSYGUES", f.FMSYGUES);
  real("FMSYMIN", f.FMSYMIN);
  real("FMSYMAX", f.FMSYMAX);
  item("QGUES", reals(f.QGUES, kMaxSeries));
  item("QMIN", reals(f.QMIN, kMaxSeries));
  item("QMAX", reals(f.QMAX, kMaxSeries));
  item("EMPH", reals(f.EMPH, kMaxSeries));
  // Every one of the kMaxParms flags is written as an integer, not only the first NPARM, so slots
  // past the model's parameters show 0.
  std::string flags;
  for (int k = 1; k <= kMaxParms; ++k) {
    if (k > 1) flags += ' ';
    flags += std::to_string(f.EFLAG(k));
  }
  item("EFLAG", flags);
  integer("NPARME", f.NPARME);
  console.write_line("/");
}

}  // namespace dorek
