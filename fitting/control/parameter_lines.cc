// Parameter, prior and position lines of the input file, up to "DATA".
#include <string>
#include <vector>

#include "fitting/control/input_reader.h"
#include "fitting/control/position.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"
#include "numerics/text.h"

namespace dorek {

namespace {

bool failed(const ReadResult& r) { return r.outcome != ReadOutcome::kSuccess; }

// Labels of parameter lines are compared case-sensitively.
void expect_label(const InputReader& r, const char* label) {
  if (r.word != label)
    fatal_stop(r.console, fortran_format("(\"FATAL: At start of line\",1x,i0,\", string '\",a,"
                                         "\"' was expected. Check input file!\")",
                                         r.fit.ILINE, label));
}

[[noreturn]] void param_read_error(const InputReader& r, const char* name) {
  fatal_stop(r.console, fortran_format("(\"FATAL input error:\",1x,a,1x,\"parameters, input file, "
                                       "line\",1x,i0,\". Check file and User's Guide.\")",
                                       name, r.fit.ILINE));
}

// The prior of an estimated parameter in a "MAP" run: the word "prior" (any
// case), a distribution name (any case) and its 2, 3 or 4 parameters, read
// from the character after the first "prior" on the line, or from the
// line's fifth character when the line holds none.
void read_prior(InputReader& r, PriorSpec& prior) {
  prior.nparms = 0;
  std::string copy = r.line;
  lowcase(copy);
  size_t at = copy.find("prior");
  size_t start = at == std::string::npos ? 4 : at + 5;
  std::string_view rest = start < copy.size() ? std::string_view(copy).substr(start) : "";
  // The name keeps its old value when nothing can be read (outcome not tested).
  std::string name(trim_right(keyword(prior.dist)));
  read_free_format(rest, {text_item(name, kPriorNameLength)});
  PriorDist dist = PriorDist::kNone;
  int count = 0;
  if (name == "normal") {
    dist = PriorDist::kNormal, count = 2;
  } else if (name == "lognormal") {
    dist = PriorDist::kLognormal, count = 2;
  } else if (name == "uniform") {
    dist = PriorDist::kUniform, count = 2;
  } else if (name == "triangular") {
    dist = PriorDist::kTriangular, count = 3;
  } else if (name == "beta") {
    dist = PriorDist::kBeta, count = 4;
  } else {
    fatal_stop(r.console,
               fortran_format("(\"FATAL: '\",a,\"' is invalid prior type on line\",1x,i0)", name,
                              r.fit.ILINE));
  }
  prior.dist = dist;
  prior.nparms = count;
  std::string skip;
  std::vector<FreeItem> items{text_item(skip, 12)};
  for (int k = 0; k < count; ++k) items.push_back(real_item(prior.parms[k]));
  if (failed(read_free_format(rest, items)))
    fatal_stop(
        r.console,
        fortran_format("(\"FATAL: Error reading prior parameters on line\",1x,i0)", r.fit.ILINE));
}

// The prior read for a parameter, shown in debug mode.
void show_prior(const InputReader& r, const char* what, const PriorSpec& prior) {
  if (!r.fit.DEBUGFLAG1) return;
  std::string text = what;
  text += trim_right(keyword(prior.dist));
  for (double p : prior.parms) {
    text += ' ';
    text += free_format_real(p);
  }
  r.console.write_line(text);
}

struct ParameterLine {
  const char* label;  // "MSY", "Fmsy", "q"
  const char* name;   // name in the read-error message
  const char* debug;  // text before the prior in debug mode
  double& guess;
  int& flag;
  double& min;
  double& max;
  PriorSpec& prior;
  double* weight;  // EMPH(i) of a "q" line, always read
};

// label guess flag [weight]; when the flag is not 0 also min max and, in a
// "MAP" run, the prior. A fixed parameter has both bounds at its guess.
void read_parameter_line(InputReader& r, const ParameterLine& p) {
  r.next_line();
  std::vector<FreeItem> items{text_item(r.word, kInputLineLength), real_item(p.guess),
                              int_item(p.flag)};
  if (p.weight) items.push_back(real_item(*p.weight));
  if (failed(read_free_format(r.line, items))) param_read_error(r, p.name);
  expect_label(r, p.label);
  if (p.flag == 0) {
    p.min = p.guess;
    p.max = p.guess;
    return;
  }
  p.flag = 1;  // read again below as written; clamped after "DATA"
  items.push_back(real_item(p.min));
  items.push_back(real_item(p.max));
  if (failed(read_free_format(r.line, items))) param_read_error(r, p.name);
  if (r.fit.OBJFNTYPE == ObjFnType::kMAP) {
    read_prior(r, p.prior);
    show_prior(r, p.debug, p.prior);
  }
}

// B1K guess flag, then for an estimated B1/K: min max "penalty" B1WT, or
// in a "MAP" run min max and the prior (no penalty weight).
void read_b1k_line(InputReader& r) {
  FitState& fit = r.fit;
  int& flag = fit.EFLAG(1);
  r.next_line();
  if (failed(read_free_format(
          r.line, {text_item(r.word, kInputLineLength), real_item(fit.B1KGUES), int_item(flag)})))
    param_read_error(r, "B1/K");
  expect_label(r, "B1K");
  if (flag == 0) {
    fit.B1KMIN = fit.B1KGUES;
    fit.B1KMAX = fit.B1KGUES;
    fit.B1WT = 0;
    return;
  }
  flag = 1;
  if (fit.OBJFNTYPE != ObjFnType::kMAP) {
    std::string penalty;
    if (failed(
            read_free_format(r.line, {text_item(r.word, kInputLineLength), real_item(fit.B1KGUES),
                                      int_item(flag), real_item(fit.B1KMIN), real_item(fit.B1KMAX),
                                      text_item(penalty, kInputLineLength), real_item(fit.B1WT)})))
      param_read_error(r, "B1/K");
    lowcase(penalty);
    if (penalty != "penalty")
      fatal_stop(r.console,
                 fortran_format("(\"FATAL input error: Expecting value 'penalty' on line\",1x,i0)",
                                fit.ILINE));
    if (fit.B1WT < 0) fit.B1WT = 0;
  } else {
    if (failed(read_free_format(
            r.line, {text_item(r.word, kInputLineLength), real_item(fit.B1KGUES), int_item(flag),
                     real_item(fit.B1KMIN), real_item(fit.B1KMAX)})))
      param_read_error(r, "B1/K");
    fit.B1WT = 0;
    read_prior(r, fit.PRIOR_B1K);
    show_prior(r, "B1/K prior values are: ", fit.PRIOR_B1K);
  }
}

// "POS" lines until "DATA". The "GENFIT" position flag of the first "POS"
// line is the exponent's estimate flag EFLAG(NQ + 4); the flags of later
// lines decide what those lines hold but are not stored.
void read_position_lines(InputReader& r) {
  FitState& fit = r.fit;
  bool first_pos = true;
  for (;;) {
    r.next_line();
    if (failed(read_free_format(r.line, {text_item(r.word, kInputLineLength)})))
      fatal_stop(r.console, fortran_format("(\"FATAL input error: Input file line\",1x,i0,\". Must "
                                           "start with 'POS' or 'DATA'.\")",
                                           fit.ILINE));
    lowcase(r.word);
    if (r.word == "data") return;
    if (r.word != "pos")
      fatal_stop(r.console, fortran_format("(\"FATAL input error: Unknown text at line\",1x,i0,\". "
                                           "Expecting 'POS' or 'DATA'.\")",
                                           fit.ILINE));
    if (fit.MODELTYPE == ModelType::kGenfit) {
      int later_flag = 0;
      int& flag = first_pos ? fit.EFLAG(fit.NQ + 4) : later_flag;
      first_pos = false;
      if (failed(read_free_format(r.line, {text_item(r.word, kInputLineLength),
                                           int_item(fit.POSGUES), int_item(flag)})))
        param_read_error(r, "pos");
      if (flag == 0) continue;
      flag = 1;
      if (failed(read_free_format(
              r.line, {text_item(r.word, kInputLineLength), int_item(fit.POSGUES), int_item(flag),
                       int_item(fit.POSMIN), int_item(fit.POSMAX), real_item(fit.MINMAXFACTOR)})))
        param_read_error(r, "pos");
      if (fit.OBJFNTYPE == ObjFnType::kMAP) read_prior(r, fit.PRIOR_POS);
    } else if (fit.MODELTYPE == ModelType::kGengrid) {
      if (failed(read_free_format(
              r.line, {text_item(r.word, kInputLineLength), int_item(fit.POSMIN),
                       int_item(fit.POSMAX), int_item(fit.POSSTEP), real_item(fit.MINMAXFACTOR)})))
        param_read_error(r, "pos");
      if (fit.OBJFNTYPE == ObjFnType::kMAP) read_prior(r, fit.PRIOR_POS);
    }
    // "LOGISTIC" and "FOX" have no position settings: the line is skipped.
  }
}

}  // namespace

void read_parameter_lines(InputReader& r) {
  FitState& fit = r.fit;
  read_b1k_line(r);
  read_parameter_line(r, {"MSY", "MSY", "MSY prior values are: ", fit.MSYGUES, fit.EFLAG(2),
                          fit.MSYMIN, fit.MSYMAX, fit.PRIOR_MSY, nullptr});
  read_parameter_line(r, {"Fmsy", "Fmsy", "Fmsy prior values are: ", fit.FMSYGUES, fit.EFLAG(3),
                          fit.FMSYMIN, fit.FMSYMAX, fit.PRIOR_FMSY, nullptr});
  for (int i = 1; i <= fit.NQ; ++i)
    read_parameter_line(r, {"q", "q", "q prior values are: ", fit.QGUES(i), fit.EFLAG(3 + i),
                            fit.QMIN(i), fit.QMAX(i), fit.PRIOR_Q(i), &fit.EMPH(i)});
  read_position_lines(r);

  if (fit.MODELSHAPE == ModelShape::kGeneralized) check_genboth(fit, r.console);
  for (int k = 1; k <= kMaxParms; ++k) {
    if (fit.EFLAG(k) < 0) fit.EFLAG(k) = 0;
    if (fit.EFLAG(k) >= 2) fit.EFLAG(k) = 1;
  }
  fit.NPARME = 0;
  for (int k = 1; k <= fit.NPARM; ++k) fit.NPARME += fit.EFLAG(k);
}

}  // namespace dorek
