// Parameter, prior and position lines of the input file, up to "DATA".
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "fitting/control/input_reader.h"
#include "fitting/control/model_form.h"
#include "fitting/control/parameter_slots.h"
#include "fitting/control/position.h"
#include "fitting/control/prior_terms.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"

namespace dorek {

namespace {

bool failed(const ReadResult& r) { return r.outcome != ReadOutcome::kSuccess; }

// Labels of parameter lines are compared case-sensitively. note: the
// line after the message, none when empty.
void expect_label(const InputReader& r, const char* label, const std::string& note = {}) {
  if (r.word != label)
    fatal_stop(r.console,
               fortran_format("(\"FATAL: At start of line\",1x,i0,\", string '\",a,"
                              "\"' was expected. Check input file!\")",
                              r.fit.ILINE, label),
               note);
}

[[noreturn]] void param_read_error(const InputReader& r, const char* name,
                                   const std::string& note = {}) {
  fatal_stop(r.console,
             fortran_format("(\"FATAL input error:\",1x,a,1x,\"parameters, input file, "
                            "line\",1x,i0,\". Check file and User's Guide.\")",
                            name, r.fit.ILINE),
             note);
}

// What a parameter or "POS" line holds, in order, for the note after a
// message that names the line: the label and the values always read, and
// those read in addition when the flag is not 0 (nullptr for a line
// without a flag). A "MAP" run reads a prior after them.
struct LineFields {
  const char* line;        // "the B1K line", "a q line"
  const char* always;      // "B1K guess flag"
  const char* estimated;   // "lower upper penalty weight"
  const char* after = "";  // said after the fields: " (the series weight comes ...)"
};

// The note after the message of a line that cannot be read as its fields
// f: what the line holds (holds, or the line as read when empty), and the
// fields it must hold; flag_read: its flag was read and is not 0. A "#"
// on the line is said to start no comment.
std::string fields_note(const InputReader& r, const LineFields& f, bool flag_read,
                        const std::string& holds = {}) {
  const bool map = r.fit.OBJFNTYPE == ObjFnType::kMAP;
  const std::string prior = map ? " prior distribution parameters" : "";
  std::string fields;
  if (f.estimated == nullptr)
    fields = std::string(f.line) + " holds, in order: " + f.always + prior;
  else if (flag_read)
    fields = std::string("with a flag other than 0 ") + f.line + " holds, in order: " + f.always +
             " " + f.estimated + prior;
  else
    fields = std::string(f.line) + " holds, in order: " + f.always +
             ", and when its flag is not 0 also " + f.estimated + prior;
  const std::string hash = r.line.find('#') != std::string::npos
                               ? " A # after a value starts no comment: notes go on lines of their "
                                 "own."
                               : "";
  return fortran_format("('NOTE:  Line',1x,i0,1x,'holds',1x,a,';',1x,a,a,'.',a)", r.fit.ILINE,
                        holds.empty() ? "\"" + std::string(trim_right(r.line)) + "\"" : holds,
                        fields, f.after, hash);
}

// The fields of the B1K line: a penalty weight after the bounds, or under
// "MAP" a prior.
LineFields b1k_fields(const InputReader& r) {
  return {"the B1K line", "B1K guess flag",
          r.fit.OBJFNTYPE == ObjFnType::kMAP ? "lower upper" : "lower upper penalty weight"};
}

// The note after the message of a "q" line that is no "q" line at all:
// the sizes line gives more series than the file has "q" lines, and the
// line after the last one (a "POS" line, "DATA") was read as the next.
// Empty for a line that starts with "q" in any case.
std::string q_count_note(const InputReader& r, int series) {
  std::string first;
  read_free_format(r.line, {text_item(first, kInputLineLength)});
  std::string label = first;
  lowcase(label);
  if (label == "q") return {};
  const int read = series - 1;
  const std::string lines_read = read == 0 ? "no q line was"
                                 : read == 1
                                     ? "only 1 q line was"
                                     : fortran_format("('only',1x,i0,1x,'q lines were')", read);
  return fortran_format(
      "('NOTE:  Line',1x,i0,1x,'gives',1x,i0,1x,'series, but',1x,a,1x,'read before line',1x,"
      "i0,1x,'(\"',a,'\"); each series needs its own q line, in series order.')",
      r.sizes_line, r.fit.NQ, lines_read, r.fit.ILINE, first);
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
  for (PriorDist d : {PriorDist::kNormal, PriorDist::kLognormal, PriorDist::kUniform,
                      PriorDist::kTriangular, PriorDist::kBeta})
    if (name == trim_right(keyword(d))) dist = d;
  if (dist == PriorDist::kNone)
    fatal_stop(r.console,
               fortran_format("(\"FATAL: '\",a,\"' is invalid prior type on line\",1x,i0)", name,
                              r.fit.ILINE));
  const int count = prior_parameter_count(dist);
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

// The bounds of an estimated parameter span a finite range: the simplex
// and the Monte Carlo search draw values across it.
void check_bound_span(const InputReader& r, const char* name, double lo, double hi) {
  if (!std::isfinite(hi - lo))
    fatal_stop(
        r.console,
        fortran_format("(\"FATAL input error:\",1x,a,1x,\"bounds on line\",1x,i0,1x,\"(\",a,1x,"
                       "\"and\",1x,a,\") are too far apart:\"/t8,\"their difference is no "
                       "finite number.\")",
                       name, r.fit.ILINE, free_format_real(lo), free_format_real(hi)));
}

}  // namespace

void check_fixed_value(const InputReader& r, const char* name, int flag, double value, int line) {
  if (flag > 0) return;
  if (value < -kZeroMagnitude || (flag == 0 && !(value > kZeroMagnitude)))
    fatal_stop(r.console,
               fortran_format("(\"FATAL input error:\",1x,a,1x,\"on line\",1x,i0,1x,"
                              "\"is not estimated, and its value\",1x,a,1x,\"is not above "
                              "0:\"/t8,\"give a value above 0 or estimate it.\")",
                              name, line, free_format_real(value)));
}

namespace {

// A series weight: never negative, never so large that the weighted count
// of observations overflows; and above 0 where the objective or the
// bootstrap divides by it.
void check_series_weight(const InputReader& r, double weight) {
  const FitState& fit = r.fit;
  const char* reason = nullptr;
  if (!(weight >= 0)) {
    reason = "it must not be negative.";
  } else if (weight > kMaxSeriesWeight) {
    reason = "it must not be above 1e+300.";
  } else if (weight == 0 && likelihood_objective(fit.OBJFNTYPE)) {
    reason = "the MLE and MAP objectives divide the CV by it, so it must be above 0.";
  } else if (weight == 0 && fit.RUNTYPE == RunType::kBot) {
    reason = "a bootstrap scales the residuals of the series by it, so it must be above 0.";
  }
  if (reason != nullptr)
    fatal_stop(r.console,
               fortran_format("(\"FATAL input error: Series weight\",1x,a,1x,\"on line\","
                              "1x,i0,\":\",1x,a)",
                              free_format_real(weight), fit.ILINE, reason));
}

// The guess, flag, bounds, prior and line of the parameter are those of
// its slot's row (parameter_slots.h).
struct ParameterLine {
  const char* label;  // "MSY", "Fmsy", "q"
  const char* debug;  // text before the prior in debug mode
  LineFields fields;  // what the line holds, for the notes
  int slot;
  double* weight = nullptr;  // EMPH(i) of a "q" line, always read
};

// After an MSY or Fmsy line with the flag 0 that goes on with a number
// (items: what the line has given so far): a note that the parameter is
// fixed, most often a 0 where 1 was meant. The B1K and q lines are left
// out: a fixed B1/K of 1 and a fixed q are written with their bounds
// kept, in the shipped examples and by dorek5to7, and are meant as they
// stand.
void note_bounds_not_read(const InputReader& r, const char* name, double guess,
                          std::vector<FreeItem> items) {
  double after = 0;
  items.push_back(real_item(after));
  const ReadResult read = read_free_format(r.line, items);
  if (read.outcome != ReadOutcome::kSuccess || read.values < static_cast<int>(items.size())) return;
  r.console.write_line(fortran_format(
      "('NOTE:  Line',1x,i0,1x,'gives',1x,a,1x,'the flag 0, which fixes it at its guess (',a,'); "
      "the bounds after the flag are not read. Flag 1 estimates it.')",
      r.fit.ILINE, name, free_format_real(guess)));
}

// label guess flag [weight]; when the flag is not 0 also min max and, in a
// "MAP" run, the prior. A fixed parameter has both bounds at its guess.
// The prior of an estimated MSY or Fmsy is checked here; that of a q once
// its series' type is known (a biomass series' q is never estimated).
void read_parameter_line(InputReader& r, const ParameterLine& line) {
  const ParameterRow<FitState> p = parameter_row(r.fit, line.slot);
  r.next_line();
  p.line = r.fit.ILINE;
  std::vector<FreeItem> items{text_item(r.word, kInputLineLength), real_item(p.guess),
                              int_item(p.flag)};
  if (line.weight) items.push_back(real_item(*line.weight));
  // Where a "q" line should stand, a line that is none: the note says why.
  const auto note = [&] {
    const std::string count = p.series > 0 ? q_count_note(r, p.series) : std::string();
    return count.empty() ? fields_note(r, line.fields, false) : count;
  };
  if (failed(read_free_format(r.line, items))) param_read_error(r, p.name, note());
  if (r.word != line.label)
    expect_label(r, line.label, p.series > 0 ? q_count_note(r, p.series) : std::string());
  if (line.weight) check_series_weight(r, *line.weight);
  if (p.flag == 0) {
    p.lower = p.guess;
    p.upper = p.guess;
    if (line.slot == kMSYSlot || line.slot == kFmsySlot)
      note_bounds_not_read(r, p.name, p.guess, items);
    return;
  }
  p.flag = 1;  // read again below as written; clamped after "DATA"
  items.push_back(real_item(p.lower));
  items.push_back(real_item(p.upper));
  if (failed(read_free_format(r.line, items)))
    param_read_error(r, p.name, fields_note(r, line.fields, true));
  if (p.flag > 0) check_bound_span(r, p.name, p.lower, p.upper);
  if (r.fit.OBJFNTYPE == ObjFnType::kMAP) {
    read_prior(r, p.prior);
    show_prior(r, line.debug, p.prior);
    if (p.series == 0) check_used_prior(r, line.slot, line.label, r.fit.ILINE);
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
    param_read_error(r, "B1/K", fields_note(r, b1k_fields(r), false));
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
      param_read_error(r, "B1/K", fields_note(r, b1k_fields(r), true));
    if (flag > 0) check_bound_span(r, "B1/K", fit.B1KMIN, fit.B1KMAX);
    const std::string written = penalty;
    lowcase(penalty);
    if (penalty != "penalty")
      fatal_stop(r.console,
                 fortran_format("(\"FATAL input error: Expecting value 'penalty' on line\",1x,i0)",
                                fit.ILINE),
                 fields_note(r, b1k_fields(r), true,
                             "\"" + written + "\" where the word penalty belongs"));
    if (fit.B1WT < 0) fit.B1WT = 0;
  } else {
    if (failed(read_free_format(
            r.line, {text_item(r.word, kInputLineLength), real_item(fit.B1KGUES), int_item(flag),
                     real_item(fit.B1KMIN), real_item(fit.B1KMAX)})))
      param_read_error(r, "B1/K", fields_note(r, b1k_fields(r), true));
    if (flag > 0) check_bound_span(r, "B1/K", fit.B1KMIN, fit.B1KMAX);
    fit.B1WT = 0;
    read_prior(r, fit.PRIOR_B1K);
    show_prior(r, "B1/K prior values are: ", fit.PRIOR_B1K);
    check_used_prior(r, kB1KSlot, "B1K", fit.ILINE);
  }
}

// The note after the "Unknown text" message of a line that starts with
// "q" where a "POS" or "DATA" line belongs: the sizes line gives fewer
// series than the file has "q" lines (and series).
std::string extra_q_line_note(const InputReader& r) {
  const int n = r.fit.NQ;
  return fortran_format(
      "('NOTE:  Line',1x,i0,1x,'gives',1x,i0,1x,'series, and so',1x,i0,1x,a,'; line',1x,i0,1x,"
      "'is one more q line. Give the number of data series on line',1x,i0,'.')",
      r.sizes_line, n, n, n == 1 ? "q line" : "q lines", r.fit.ILINE, r.sizes_line);
}

// The fields of a "pos" line whose read stopped at a position (the
// read's items positions, from 0: the label is item 0) written as a
// number that is not whole, such as a Bmsy/K fraction (0.5 for 50 %):
// the note then says what a position is.
LineFields with_positions_rule(const InputReader& r, LineFields fields, const ReadResult& read,
                               std::initializer_list<int> positions) {
  if (std::find(positions.begin(), positions.end(), read.next_item) == positions.end())
    return fields;
  double value = 0;
  const std::string_view rest = std::string_view(r.line).substr(read.end);
  if (read_free_format(rest, {real_item(value)}).outcome != ReadOutcome::kSuccess) return fields;
  fields.after = "; the positions are whole per cents of K (10 to 90)";
  return fields;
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
      fatal_stop(r.console,
                 fortran_format("(\"FATAL input error: Unknown text at line\",1x,i0,\". "
                                "Expecting 'POS' or 'DATA'.\")",
                                fit.ILINE),
                 r.word == "q" ? extra_q_line_note(r) : std::string());
    if (fit.MODELTYPE == ModelType::kGenfit) {
      int later_flag = 0;
      int& flag = first_pos ? fit.EFLAG(fit.NQ + 4) : later_flag;
      first_pos = false;
      const LineFields fields{"a pos line of GENFIT", "pos guess flag", "lower upper factor"};
      const ReadResult start = read_free_format(
          r.line, {text_item(r.word, kInputLineLength), int_item(fit.POSGUES), int_item(flag)});
      if (failed(start))
        param_read_error(r, "pos",
                         fields_note(r, with_positions_rule(r, fields, start, {1}), false));
      fit.POSGUES_LINE = fit.ILINE;
      if (flag == 0) continue;
      flag = 1;
      const ReadResult whole = read_free_format(
          r.line, {text_item(r.word, kInputLineLength), int_item(fit.POSGUES), int_item(flag),
                   int_item(fit.POSMIN), int_item(fit.POSMAX), real_item(fit.MINMAXFACTOR)});
      if (failed(whole))
        param_read_error(r, "pos",
                         fields_note(r, with_positions_rule(r, fields, whole, {1, 3, 4}), true));
      fit.LINES(position_slot(fit.NQ)) = fit.ILINE;
      if (fit.OBJFNTYPE == ObjFnType::kMAP) read_prior(r, fit.PRIOR_POS);
    } else if (fit.MODELTYPE == ModelType::kGengrid) {
      const ReadResult grid = read_free_format(
          r.line, {text_item(r.word, kInputLineLength), int_item(fit.POSMIN), int_item(fit.POSMAX),
                   int_item(fit.POSSTEP), real_item(fit.MINMAXFACTOR)});
      if (failed(grid))
        param_read_error(
            r, "pos",
            fields_note(r,
                        with_positions_rule(
                            r, {"a pos line of GENGRID", "pos lower upper step factor", nullptr},
                            grid, {1, 2, 3}),
                        false));
      fit.LINES(position_slot(fit.NQ)) = fit.ILINE;
      if (fit.OBJFNTYPE == ObjFnType::kMAP) read_prior(r, fit.PRIOR_POS);
    }
    // "LOGISTIC" and "FOX" have no position settings: the line is skipped.
  }
}

// The bounds factor of a generalized run: 0, or one that narrows the MSY
// and Fmsy bounds (position.h). The fits use it only after the logistic
// start fit; it is checked as read, with its line named.
void check_bounds_factor(const InputReader& r) {
  const FitState& fit = r.fit;
  if (bounds_factor_allowed(fit.MINMAXFACTOR)) return;
  r.console.write_line(
      " FATAL: Incorrect factor for setting min and max parameters in generalized fit.");
  fatal_stop(
      r.console,
      fortran_format("(t9,'Factor must be zero or at least 3.0.  Value in input file =',f7.2)",
                     fit.MINMAXFACTOR),
      fortran_format("('NOTE:  The factor is read from line',1x,i0,1x,'(',a,'); 0 keeps "
                     "the MSY and Fmsy bounds as given.')",
                     fit.LINES(position_slot(fit.NQ)),
                     fit.MODELTYPE == ModelType::kGengrid ? "pos lower upper step factor"
                                                          : "pos guess flag lower upper factor"));
}

// The series weights must leave some observation a weight above 0: the
// fits divide by the weighted number of observations. Each weight is
// checked on its own line; under SSE and LAV a "FIT" run may give 0, but
// not to every series.
void check_some_weight(const InputReader& r) {
  const FitState& fit = r.fit;
  for (int i = 1; i <= fit.NQ; ++i)
    if (fit.EMPH(i) != 0) return;
  fatal_stop(r.console,
             "FATAL: The series weights give no weighted observations; at least one series needs "
             "a positive weight.",
             fit.NQ == 1 ? fortran_format("('NOTE:  The q line, line',1x,i0,', gives the series "
                                          "the weight 0 (its fourth value).')",
                                          fit.LINES(q_slot(1)))
                         : fortran_format("('NOTE:  The q lines, lines',1x,i0,1x,'to',1x,i0,', "
                                          "give every series the weight 0 (their fourth value).')",
                                          fit.LINES(q_slot(1)), fit.LINES(q_slot(fit.NQ))));
}

// The ordinal of a prior's value k (1 to 4) in the messages.
const char* value_ordinal(int k) {
  static const char* const kOrdinals[] = {"first", "second", "third", "fourth"};
  return kOrdinals[k - 1];
}

std::string square_fault(const char* what, double sd) {
  const double square = sd * sd;
  if (square > 0 && std::isfinite(square)) return {};
  return std::string("its ") + what + " is " + free_format_real(sd) +
         ": its square is no finite number above 0.";
}

// Ends that must be in order, lower below upper, with a finite difference
// (the densities scale by it). lo, hi: their values' numbers (1 to 4).
std::string ends_fault(const PriorSpec& prior, int lo, int hi) {
  const double a = prior.parms[lo - 1], b = prior.parms[hi - 1];
  if (!(a < b))
    return fortran_format(
        "('its lower end, the',1x,a,1x,'value (',a,'), is not below its upper "
        "end, the',1x,a,1x,'value (',a,').')",
        value_ordinal(lo), free_format_real(a), value_ordinal(hi), free_format_real(b));
  if (!std::isfinite(b - a))
    return "its ends " + free_format_real(a) + " and " + free_format_real(b) +
           " are too far apart: their difference is no finite number.";
  return {};
}

std::string positive_fault(const PriorSpec& prior, int k, const char* what, const char* rule) {
  const double v = prior.parms[k - 1];
  if (v > 0) return {};
  return fortran_format("('its',1x,a,', the',1x,a,1x,'value, is',1x,a,';',1x,a)", what,
                        value_ordinal(k), free_format_real(v), rule);
}

}  // namespace

std::string prior_fault(const PriorSpec& prior) {
  for (int k = 1; k <= prior.nparms; ++k)
    if (!std::isfinite(prior.parms[k - 1]))
      return std::string("its ") + value_ordinal(k) + " value is not a finite number.";
  const double* par = prior.parms;
  std::string fault;
  switch (prior.dist) {
    case PriorDist::kNormal:
      // -(x - mean)^2 / (2 (CV mean)^2)
      fault = positive_fault(prior, 2, "CV", "it must be above 0.");
      if (fault.empty() && par[0] == 0)
        fault = "its mean, the first value, is 0, and so is its standard deviation, CV times mean.";
      if (fault.empty())
        fault = square_fault("standard deviation, CV times mean,", par[1] * par[0]);
      break;
    case PriorDist::kLognormal:
      // -((ln x - ln mode - s^2)^2 / (2 s^2) + ln x)
      fault = positive_fault(prior, 1, "mode", "it must be above 0.");
      if (fault.empty())
        fault = positive_fault(prior, 2, "standard deviation of ln x", "it must be above 0.");
      if (fault.empty()) fault = square_fault("standard deviation of ln x", par[1]);
      break;
    case PriorDist::kUniform:
      fault = ends_fault(prior, 1, 2);
      break;
    case PriorDist::kTriangular:
      fault = ends_fault(prior, 1, 3);
      if (fault.empty() && (par[1] < par[0] || par[1] > par[2]))
        fault = "its mode, the second value (" + free_format_real(par[1]) +
                "), lies outside its ends " + free_format_real(par[0]) + " and " +
                free_format_real(par[2]) + ".";
      break;
    case PriorDist::kBeta:
      fault = positive_fault(prior, 1, "shape a", "both shapes must be above 0.");
      if (fault.empty())
        fault = positive_fault(prior, 2, "shape b", "both shapes must be above 0.");
      if (fault.empty()) fault = ends_fault(prior, 3, 4);
      break;
    case PriorDist::kNone:
      break;  // the reader accepts no such prior
  }
  return fault;
}

void check_prior(const InputReader& r, const std::string& parameter, const PriorSpec& prior,
                 int line) {
  const std::string fault = prior_fault(prior);
  if (fault.empty()) return;
  fatal_stop(
      r.console,
      fortran_format("(\"FATAL: Input error on line\",1x,i0,1x,\"of input file\",1x,a,"
                     "\".\"/t8,\"The\",1x,a,1x,\"prior of\",1x,a,1x,\"defines no "
                     "density:\"/t8,a)",
                     line, r.files.INFILE, trim_right(keyword(prior.dist)), parameter, fault));
}

namespace {

// A standard deviation of ln x above this is far above any real prior's:
// it spreads the prior over a factor of e^3 = 20 either way of its mode,
// as a CV above 3 does an observation; one written in per cent (50 for
// 0.5) lies above it.
constexpr double kLargestLikelySdOfLn = 3;

// The run goes on with the prior as read, which then hardly weighs on the
// fit.
void warn_of_wide_lognormal(const InputReader& r, const std::string& parameter,
                            const PriorSpec& prior, int line) {
  if (prior.dist != PriorDist::kLognormal || !(prior.parms[1] > kLargestLikelySdOfLn)) return;
  r.console.write_line(fortran_format(
      "('WARNING: Line',1x,i0,1x,'gives the lognormal prior of',1x,a,1x,'a standard deviation of "
      "ln x of',1x,a,', above 3: it is a standard deviation of the log (0.5 for about 50 %), "
      "not a per cent.')",
      line, parameter, free_format_real(prior.parms[1])));
  r.console.write_line(
      "NOTE:  The run goes on with the prior as read, which spreads over so many orders of "
      "magnitude that it hardly weighs on the estimates.");
}

}  // namespace

void check_used_prior(const InputReader& r, int k, const std::string& parameter, int line) {
  const FitState& fit = r.fit;
  if (!run_uses_prior(fit, k)) return;
  const ParameterRow<const FitState> p = parameter_row(fit, k);
  const PriorSpec& prior = p.prior;
  check_prior(r, parameter, prior, line);
  warn_of_wide_lognormal(r, parameter, prior, line);
  if (!prior_narrows_bounds(fit, k)) return;
  // A bound at or below 2^-51 may still be replaced by a default from the
  // starting guesses; that side is checked with it before the fit.
  const double lower = p.lower;
  const double upper = p.upper;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (support_place(prior, lower > kZeroMagnitude ? lower : -kInf,
                    upper > kZeroMagnitude ? upper : kInf) == SupportPlace::kMeets)
    return;
  const std::string name = parameter_name(fit, k);
  fatal_stop(r.console, prior_outside_bounds_message(name),
             prior_outside_bounds_note(fortran_format("('Line',1x,i0,1x,'gives',1x,a)", line, name),
                                       prior, lower, upper));
}

// The value the estimated parameter of row p can take at one end, or its
// fixed value: a bound at or below 2^-51 is one the starting guesses
// replace by a default, and a fixed value of 0 one they replace by a guess
// from the data (returned as 0: not known here).
double largest_value(const ParameterRow<const FitState>& p) {
  return p.flag > 0 ? p.upper : p.guess;
}
double smallest_value(const ParameterRow<const FitState>& p) {
  return p.flag > 0 ? p.lower : p.guess;
}

// After the Fmsy line: the bounds (or fixed values) of B1/K, MSY and Fmsy
// must leave the model's biomass within kMaxBiomass, and under yield
// conditioning the maximum F must lie above the smallest Fmsy.
void check_scale_and_maximum_f(const InputReader& r) {
  const FitState& fit = r.fit;
  const ParameterRow<const FitState> b1k_row = parameter_row(fit, kB1KSlot);
  const ParameterRow<const FitState> msy_row = parameter_row(fit, kMSYSlot);
  const ParameterRow<const FitState> fmsy_row = parameter_row(fit, kFmsySlot);
  for (const ParameterRow<const FitState>* p : {&b1k_row, &msy_row, &fmsy_row})
    check_fixed_value(r, p->name, p->flag, p->guess, p->line);
  const double b1k = largest_value(b1k_row);
  double msy = largest_value(msy_row);
  if (msy_row.flag > 0 && msy <= kZeroMagnitude) msy = 100 * msy_row.guess;  // the default bound
  double fmsy = smallest_value(fmsy_row);
  if (fmsy_row.flag > 0 && fmsy <= kZeroMagnitude) fmsy = 0.01;  // the default bound
  // K of the run's shape at the largest MSY and the smallest Fmsy, for the
  // generalized model (whose runs start with a logistic fit) at its
  // smallest Bmsy/K.
  if (msy > kZeroMagnitude && fmsy > kZeroMagnitude) {
    const double k = carrying_capacity_at(fit.MODELSHAPE, msy, fmsy, kSmallestPosition);
    const double biomass = std::max(1.0, b1k) * k;
    if (!(biomass <= kMaxBiomass))
      fatal_stop(
          r.console,
          fortran_format("(\"FATAL input error: The bounds of B1/K, MSY and Fmsy on lines\","
                         "1x,i0,\",\",1x,i0,1x,\"and\",1x,i0,1x,\"allow a biomass above 1e+100\"/"
                         "t8,\"(K at the largest MSY and the smallest Fmsy, times the larger "
                         "of 1 and the largest B1/K).\"/t8,\"Give catches and biomass in "
                         "larger units, or narrow the bounds.\")",
                         b1k_row.line, msy_row.line, fmsy_row.line));
  }
  if (fit.CONDTYPE == CondType::kYield && fmsy > kZeroMagnitude && !(fit.MAXF > fmsy))
    fatal_stop(r.console,
               fortran_format("(\"FATAL input error: Maximum F on line\",1x,i0,1x,\"(\",a,\") is "
                              "not above the smallest Fmsy on line\",1x,i0,1x,\"(\",a,\"):\"/t8,"
                              "\"no year could be fished at Fmsy.\")",
                              r.maxf_line, free_format_real(fit.MAXF), fmsy_row.line,
                              free_format_real(fmsy)));
}

void read_parameter_lines(InputReader& r) {
  FitState& fit = r.fit;
  read_b1k_line(r);
  fit.LINES(kB1KSlot) = fit.ILINE;
  read_parameter_line(r, {"MSY",
                          "MSY prior values are: ",
                          {"the MSY line", "MSY guess flag", "lower upper"},
                          kMSYSlot});
  read_parameter_line(r, {"Fmsy",
                          "Fmsy prior values are: ",
                          {"the Fmsy line", "Fmsy guess flag", "lower upper"},
                          kFmsySlot});
  check_scale_and_maximum_f(r);
  for (int i = 1; i <= fit.NQ; ++i) {
    // A fixed q, and the prior of an estimated one, are checked once its
    // series' type is known.
    read_parameter_line(r, {"q",
                            "q prior values are: ",
                            {"a q line", "q guess flag weight", "lower upper",
                             " (the series weight comes before the bounds)"},
                            q_slot(i),
                            &fit.EMPH(i)});
  }
  check_some_weight(r);
  read_position_lines(r);

  if (fit.MODELSHAPE == ModelShape::kGeneralized) {
    check_genboth(fit, r.console);
    check_bounds_factor(r);
  }
  for (int k = 1; k <= kMaxParms; ++k) {
    if (fit.EFLAG(k) < 0) fit.EFLAG(k) = 0;
    if (fit.EFLAG(k) >= 2) fit.EFLAG(k) = 1;
  }
  check_used_prior(r, position_slot(fit.NQ), "pos", fit.LINES(position_slot(fit.NQ)));
  fit.NPARME = 0;
  for (int k = 1; k <= fit.NPARM; ++k) fit.NPARME += fit.EFLAG(k);
}

}  // namespace dorek
