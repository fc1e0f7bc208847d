/*
 * Writes the parts shared by the fit and bootstrap R files through the `wrt_r_*` calls on a
 * `KelvoState`, plus small text helpers for the info list. Each vector writer opens its vector
 * with `wrt_r_begin_vector` and then writes its items in a fixed order. Exactly one item is marked
 * `.last`: the final optional member when its flag asks for it, otherwise the member just before
 * it. The callers choose the order of the vectors and the flags.
 */
#include "rdata/rfile_inputs.h"

#include "numerics/fortran_format.h"

namespace dorek {

// The format pads with zeros to two digits, so 3 becomes "03" and 12 stays "12".
std::string series_number(int i) { return fortran_format("(i2.2)", i); }

// Two decimals in a field four wide, so 7.05 reads "7.05".
std::string version_text(float version) { return fortran_format("(F4.2)", version); }

std::string input_file_text(const RunFileNames& files) {
  std::string path = files.INFILE;
  // A Windows path such as `C:\runs\alb.d7inp` becomes `C:/runs/alb.d7inp`, the form the fit R
  // test expects in the info list.
  kelvo_replace_chars(path, '\\', '/');
  return path;
}

int exponent_estimate_flag(const FitState& fit) {
  if (fit.MODELTYPE != ModelType::kGenfit) return 0;
  // Flags 1 to 3 belong to B1/K, MSY and Fmsy and flags 4 to NQ + 3 to the series' q's, so the
  // exponent's flag comes next; with NQ = 2 it is `EFLAG(6)`.
  return fit.EFLAG(fit.NQ + 4);
}

void write_int_settings(KelvoState& st, const FitState& fit, bool with_verb) {
  wrt_r_begin_vector(st, "int");
  wrt_r_item(st, "nyr", {.ival = fit.NYR});
  wrt_r_item(st, "nboot", {.ival = fit.NBOOT});
  wrt_r_item(st, "nq", {.ival = fit.NQ});
  wrt_r_item(st, "MC.mode", {.ival = fit.ISEARCH});
  wrt_r_item(st, "MC.n", {.ival = fit.NSEARCH});
  wrt_r_item(st, "nconv", {.ival = fit.NRNEED0});
  // The verbosity as written in the input, the R, table and summary digits
  // included.
  if (with_verb) wrt_r_item(st, "verb", {.ival = fit.VERBOSE_USER});
  // The seed always ends this vector, whether or not `verb` is written.
  wrt_r_item(st, "seed", {.ival = fit.USRSEED, .last = true});
}

void write_estimate_flags(KelvoState& st, const FitState& fit, bool with_annual_cv) {
  wrt_r_begin_vector(st, "bool");
  wrt_r_item(st, "est.B1K", {.ival = fit.EFLAG(1)});
  wrt_r_item(st, "est.MSY", {.ival = fit.EFLAG(2)});
  wrt_r_item(st, "est.Fmsy", {.ival = fit.EFLAG(3)});
  for (int i = 1; i <= fit.NQ; ++i)
    wrt_r_item(st, "est.q" + series_number(i), {.ival = fit.EFLAG(3 + i)});
  // `est.phi` ends the vector only when `annual.cv` does not follow it.
  wrt_r_item(st, "est.phi", {.ival = exponent_estimate_flag(fit), .last = !with_annual_cv});
  if (with_annual_cv) {
    // Under "MLE" and "MAP" each observation carries its own CV.
    const bool annual_cv = likelihood_objective(fit.OBJFNTYPE);
    wrt_r_item(st, "annual.cv", {.ival = annual_cv ? 1 : 0, .last = true});
  }
}

void write_real_settings(KelvoState& st, const FitState& fit, bool with_b1k) {
  wrt_r_begin_vector(st, "real");
  wrt_r_item(st, "eps.fit", {.rval = fit.EPS1});
  wrt_r_item(st, "eps.restart", {.rval = fit.EPS2});
  wrt_r_item(st, "eps.effort", {.rval = fit.EPS3});
  // The largest F bounds the effort iteration of yield conditioning only.
  wrt_r_item(st, "F.max", {.rval = fit.MAXF, .missing = fit.CONDTYPE == CondType::kEffort});
  wrt_r_item(st, "MSY.guess", {.rval = fit.MSYGUES});
  wrt_r_item(st, "MSY.min", {.rval = fit.MSYMIN});
  wrt_r_item(st, "MSY.max", {.rval = fit.MSYMAX});
  wrt_r_item(st, "Fmsy.guess", {.rval = fit.FMSYGUES});
  wrt_r_item(st, "Fmsy.min", {.rval = fit.FMSYMIN});
  // Fmsy.max ends the vector when the B1/K members are left out.
  wrt_r_item(st, "Fmsy.max", {.rval = fit.FMSYMAX, .last = !with_b1k});
  if (with_b1k) {
    wrt_r_item(st, "B1.K.guess", {.rval = fit.B1KGUES});
    wrt_r_item(st, "B1.K.min", {.rval = fit.B1KMIN});
    wrt_r_item(st, "B1.K.max", {.rval = fit.B1KMAX, .last = true});
  }
}

void write_cpu_time(KelvoState& st, const ElapsedTime& elapsed) {
  wrt_r_begin_vector(st, "cpu.time");
  // The hours and minutes are converted to doubles so that all three items fit in one real vector.
  wrt_r_item(st, "hr", {.rval = static_cast<double>(elapsed.hours)});
  wrt_r_item(st, "min", {.rval = static_cast<double>(elapsed.minutes)});
  wrt_r_item(st, "sec", {.rval = elapsed.seconds, .last = true});
}

}  // namespace dorek
