#include "rdata/fit_rfile.h"

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "fitting/control/model_form.h"
#include "fitting/control/parameter_slots.h"
#include "fitting/control/position.h"
#include "fitting/control/prior_terms.h"
#include "numerics/fortran_format.h"
#include "rdata/rfile_inputs.h"

namespace dorek {

namespace {

// A missing-value mask over the rows of one column.
template <size_t N>
std::span<const bool> first(const std::array<bool, N>& mask, int n) {
  return std::span<const bool>(mask.data(), static_cast<size_t>(n));
}

// The rows of "t.series": one a data year and one for the year after the
// last, YEAR(1) to YEAR(NYR+1).
class YearlyColumns {
 public:
  explicit YearlyColumns(const FitState& fit)
      : nyr_(fit.NYR), years_{fit.YEAR(1), fit.YEAR(fit.NYR + 1)} {
    data_na_[nyr_] = true;
  }

  int rows() const { return nyr_ + 1; }

  // value(j) for the data years j = 1..NYR; the row of year NYR+1 is NA.
  template <class F>
  void data_years(KelvoState& st, std::string_view name, F value) {
    std::vector<double> v(rows(), 0.0);
    for (int j = 1; j <= nyr_; ++j) v[j - 1] = value(j);
    wrt_r_df_col(st, name, {.rdata = v, .isna = first(data_na_, rows())});
  }

  // value(j) for every row j = 1..NYR+1.
  template <class F>
  void all_years(KelvoState& st, std::string_view name, F value) {
    std::vector<double> v(rows());
    for (int j = 1; j <= rows(); ++j) v[j - 1] = value(j);
    wrt_r_df_col(st, name, {.rdata = v});
  }

  // value(j) for the data years, NA where missing(j) holds and in the row
  // of year NYR+1; last closes the frame with the years as row names.
  template <class F, class M>
  void masked(KelvoState& st, std::string_view name, F value, M missing, bool last) {
    std::vector<double> v(rows(), 0.0);
    std::array<bool, kMaxYears + 1> na{};
    for (int j = 1; j <= nyr_; ++j) {
      v[j - 1] = value(j);
      na[j - 1] = missing(j);
    }
    na[nyr_] = true;
    RColumn column{.rdata = v, .isna = first(na, rows()), .last = last};
    if (last) column.rowbounds = years_;
    wrt_r_df_col(st, name, column);
  }

 private:
  int nyr_;
  std::array<int, 2> years_;  // first and last row's year
  std::array<bool, kMaxYears + 1> data_na_{};
};

void write_info(KelvoState& st, const RFileRun& run, float version) {
  wrt_r_begin_info(st, "info");
  wrt_r_item(st, "program", {.cval = "DOREK"});
  const std::string version_str = version_text(version);
  wrt_r_item(st, "version", {.cval = version_str});
  wrt_r_item(st, "title.main", {.cval = run.fit.TITLE});
  const std::string input = input_file_text(run.files);
  wrt_r_item(st, "input.file", {.cval = input, .last = true});
}

void write_keywords(KelvoState& st, const FitState& fit) {
  wrt_r_begin_vector(st, "char");
  wrt_r_item(st, "run.type", {.cval = trim_right(keyword(fit.RUNTYPE))});
  wrt_r_item(st, "model.type", {.cval = trim_right(keyword(fit.MODELTYPE))});
  wrt_r_item(st, "cond.type", {.cval = trim_right(keyword(fit.CONDTYPE))});
  wrt_r_item(st, "obj.fn", {.cval = trim_right(keyword(fit.OBJFNTYPE)), .last = true});
}

// "qspecs": one row a series, row names 1..NQ.
void write_qspecs(KelvoState& st, const FitState& fit) {
  const int nq = fit.NQ;
  std::vector<int> qnum(nq), estflag(nq);
  std::vector<std::string> title(nq), type(nq);
  std::vector<double> weight(nq), guess(nq), min(nq), max(nq);
  for (int i = 1; i <= nq; ++i) {
    qnum[i - 1] = i;
    title[i - 1] = fit.QTITLE(i);
    type[i - 1] = std::string(trim_right(keyword(fit.QTYPE(i))));
    weight[i - 1] = fit.EMPH(i);
    estflag[i - 1] = fit.EFLAG(3 + i);
    guess[i - 1] = fit.QGUES(i);
    min[i - 1] = fit.QMIN(i);
    max[i - 1] = fit.QMAX(i);
  }
  wrt_r_begin_df(st, "qspecs");
  wrt_r_df_col(st, "qnum", {.idata = qnum});
  wrt_r_df_col(st, "title", {.cdata = title});
  wrt_r_df_col(st, "type", {.cdata = type});
  wrt_r_df_col(st, "weight", {.rdata = weight});
  wrt_r_df_col(st, "estflag", {.idata = estflag});
  wrt_r_df_col(st, "guess", {.rdata = guess});
  wrt_r_df_col(st, "min", {.rdata = min});
  wrt_r_df_col(st, "max", {.rdata = max, .last = true});
}

// "priors" ("MAP" runs): rows B1/K, MSY, Fmsy, the Bmsy/K position and
// q(1..NQ). A parameter that is not estimated shows the text "NA" as its
// distribution and NA for all four parameters.
void write_priors(KelvoState& st, const FitState& fit, Console& console) {
  struct Row {
    std::string name;
    const PriorSpec* prior;
    bool in_use;
  };
  // The priors of the run's objective (prior_terms.h).
  const auto make_row = [&](std::string name, int k) {
    return Row{std::move(name), &parameter_row(fit, k).prior, run_uses_prior(fit, k)};
  };
  std::vector<Row> rows = {make_row("B1.K", kB1KSlot), make_row("MSY", kMSYSlot),
                           make_row("Fmsy", kFmsySlot), make_row("phi", position_slot(fit.NQ))};
  for (int i = 1; i <= fit.NQ; ++i) rows.push_back(make_row("q." + series_number(i), q_slot(i)));

  const size_t n = rows.size();
  std::vector<std::string> estname(n), distrib(n);
  std::array<std::vector<double>, 4> par;
  std::array<std::array<bool, kMaxSeries + 4>, 4> na{};
  for (auto& p : par) p.assign(n, 0.0);
  for (size_t r = 0; r < n; ++r) {
    const Row& row = rows[r];
    estname[r] = row.name;
    int used = 0;
    if (row.in_use) {
      used = prior_parameter_count(row.prior->dist);
      if (used == 0)
        fatal_stop(console,
                   fortran_format("(\"FATAL: Unknown prior distribution '\",a,\"' for \",a,"
                                  "\" in wrt_rfile.\")",
                                  trim_right(keyword(row.prior->dist)), row.name));
      distrib[r] = std::string(trim_right(keyword(row.prior->dist)));
    } else {
      distrib[r] = "NA";  // the text, not R's missing value
    }
    for (int k = 0; k < 4; ++k) {
      par[k][r] = row.prior->parms[k];
      na[k][r] = k >= used;
    }
  }
  wrt_r_begin_df(st, "priors");
  wrt_r_df_col(st, "estname", {.cdata = estname});
  wrt_r_df_col(st, "distrib", {.cdata = distrib});
  wrt_r_df_col(st, "par1", {.rdata = par[0], .isna = first(na[0], static_cast<int>(n))});
  wrt_r_df_col(st, "par2", {.rdata = par[1], .isna = first(na[1], static_cast<int>(n))});
  wrt_r_df_col(st, "par3", {.rdata = par[2], .isna = first(na[2], static_cast<int>(n))});
  wrt_r_df_col(st, "par4",
               {.rdata = par[3], .isna = first(na[3], static_cast<int>(n)), .last = true});
}

void write_inputs(KelvoState& st, const FitState& fit, Console& console) {
  wrt_r_begin_list(st, "inputs");
  write_int_settings(st, fit, /*with_verb=*/true);
  write_estimate_flags(st, fit, /*with_annual_cv=*/false);
  write_real_settings(st, fit, /*with_b1k=*/true);
  write_keywords(st, fit);
  write_qspecs(st, fit);
  if (objective_has_priors(fit.OBJFNTYPE)) write_priors(st, fit, console);
  wrt_r_end_list(st);
}

void write_diagnostics(KelvoState& st, const FitState& fit, double objfn, int err,
                       const ElapsedTime& elapsed) {
  const int nq = fit.NQ;
  wrt_r_begin_list(st, "diagnostics");
  wrt_r_item(st, "error.code", {.ival = err});
  wrt_r_item(st, "error.text", {.cval = rfile_error_text(err)});
  wrt_r_item(st, "contrast", {.rval = fit.CONTRAST});
  wrt_r_item(st, "nearness", {.rval = fit.NEARNESS});
  wrt_r_truevector(st, "rsquare",
                   {.rdata = std::span<const double>(fit.RSQUARE.at(1), static_cast<size_t>(nq))});
  wrt_r_item(st, "obj.fn.value", {.rval = objfn});
  write_cpu_time(st, elapsed);
  if (nq >= 2) {
    // Only the lower triangle and the diagonal are computed; the entries
    // above the diagonal (row < column) are NA.
    std::vector<double> corr(nq * nq);
    std::vector<int> nobs(nq * nq);
    std::array<bool, kMaxSeries * kMaxSeries> upper{};
    for (int j = 1; j <= nq; ++j) {
      for (int i = 1; i <= nq; ++i) {
        const int at = (i - 1) + (j - 1) * nq;
        corr[at] = fit.CORR(i, j);
        nobs[at] = fit.NOBS(i, j);
        upper[at] = i < j;
      }
    }
    const RMatrixRef<bool> mask{std::span<const bool>(upper.data(), nq * nq), nq, nq};
    wrt_r_matrix(st, "index.corr", {.rdata = RMatrixRef<double>{corr, nq, nq}, .isna = mask});
    wrt_r_matrix(st, "index.n", {.idata = RMatrixRef<int>{nobs, nq, nq}, .isna = mask});
  }
  wrt_r_end_list(st);
}

void write_estimates(KelvoState& st, const FitState& fit, const FitEstimates& est, double yfmsy) {
  const double msy = est.msy, fmsy = est.fmsy;
  const int nyr = fit.NYR;
  const double n = est.exponent;
  const bool logistic = fit.MODELTYPE == ModelType::kLogistic;
  // Equilibrium yield at the biomass of year NYR+1: gamma MSY (x - x^n),
  // x = B/K, Fletcher's gamma = n^(n/(n-1)) / (n-1).
  const double x = fit.BIOMASS(nyr + 1) / fit.K;
  const double gamma = std::pow(n, n / (n - 1)) / (n - 1);
  const double y_eq = gamma * msy * (x - std::pow(x, n));

  wrt_r_begin_vector(st, "estimates");
  wrt_r_item(st, "power", {.rval = n});
  wrt_r_item(st, "B1.K", {.rval = est.b1k});
  wrt_r_item(st, "MSY", {.rval = msy});
  wrt_r_item(st, "Fmsy", {.rval = fmsy});
  wrt_r_item(st, "Bmsy", {.rval = fit.BMSY});
  wrt_r_item(st, "K", {.rval = fit.K});
  // r = 2 Fmsy holds for the logistic model only.
  wrt_r_item(st, "r", {.rval = 2.0 * fmsy, .missing = !logistic});
  wrt_r_item(st, "phi", {.rval = logistic ? 0.5 : exp2pos(n)});
  for (int i = 1; i <= fit.NQ; ++i) wrt_r_item(st, "q." + series_number(i), {.rval = est.q(i)});
  wrt_r_item(st, "B.Bmsy", {.rval = fit.BIOMASS(nyr + 1) / (fit.BMSY + 1e-50)});
  wrt_r_item(st, "F.Fmsy", {.rval = fit.FMORT(0, nyr) / (fmsy + 1e-50)});
  wrt_r_item(st, "Y.eq", {.rval = y_eq});
  wrt_r_item(st, "Y.Fmsy", {.rval = yfmsy, .last = true});
}

// "t.series": one row a year, YEAR(1) to YEAR(NYR+1); values that belong
// to a data year only are NA in the row of year NYR+1.
void write_time_series(KelvoState& st, const FitState& fit, double fmsy) {
  const int nq = fit.NQ;
  YearlyColumns c(fit);
  std::vector<int> years(c.rows());
  for (int j = 1; j <= c.rows(); ++j) years[j - 1] = fit.YEAR(j);

  wrt_r_begin_df(st, "t.series");
  wrt_r_df_col(st, "year", {.idata = years});
  c.data_years(st, "F.total", [&](int j) { return fit.FMORT(0, j); });
  c.all_years(st, "B", [&](int j) { return fit.BIOMASS(j); });
  c.data_years(st, "B.bar", [&](int j) { return fit.BAVG(j); });
  // -1 in a year with a missing catch: a number, not NA.
  c.data_years(st, "Y.tot.obs", [&](int j) { return fit.OBS(0, j); });
  c.data_years(st, "Y.tot.est", [&](int j) { return fit.EST(0, j); });
  for (int i = 1; i <= nq; ++i) {
    if (!is_catch_series(fit.QTYPE(i))) continue;
    // As read: a missing catch keeps its negative mark.
    c.data_years(st, "Y." + series_number(i), [&](int j) { return fit.OBS(i, j); });
  }
  c.data_years(st, "sp", [&](int j) { return fit.SURPLUS(j); });
  c.data_years(st, "F.Fmsy", [&](int j) { return fit.FMORT(0, j) / (fmsy + 1e-30); });
  c.all_years(st, "B.Bmsy", [&](int j) { return fit.BIOMASS(j) / (fit.BMSY + 1e-50); });
  const bool annual_cv = likelihood_objective(fit.OBJFNTYPE);
  for (int i = 1; i <= nq; ++i) {
    const std::string nn = series_number(i);
    // A value of 0 or less is a missing observation.
    c.masked(
        st, "U." + nn + ".ob", [&](int j) { return fit.CPUE(i, j); },
        [&](int j) { return fit.CPUE(i, j) <= 0; }, false);
    c.data_years(st, "U." + nn + ".pr", [&](int j) { return fit.CPUEHAT(i, j); });
    // The CVs of the observations weigh the fit under "MLE" and "MAP" only.
    c.masked(
        st, "cv." + nn, [&](int j) { return fit.CV(i, j); }, [&](int) { return !annual_cv; },
        i == nq);
  }
}

}  // namespace

std::string_view rfile_error_text(int code) {
  switch (code) {
    case 0:
      return "Normal convergence";
    case 1:
      return "Maximum restarts in optimizer";
    case kNotFiniteCode:
      return "Objective or estimate not finite";
    case 10:
      return "MSY at minimum bound";
    case 11:
      return "MSY at maximum bound";
    case 20:
      return "q at minimum bound";
    case 21:
      return "q at maximum bound";
    case 30:
      return "Fmsy at minimum bound";
    case 31:
      return "Fmsy at maximum bound";
    case 40:
      return "Bmsy/K at minimum bound";
    case 41:
      return "Bmsy/K at maximum bound";
    case 50:
      return "B1/K at minimum bound";
    case 51:
      return "B1/K at maximum bound";
    default:
      break;
  }
  return "Unknown error code";
}

void write_fit_rdata(KelvoState& st, const RFileRun& run, float version, const FitOutcome& fit,
                     double yfmsy, const ElapsedTime& elapsed) {
  const FitState& s = run.fit;
  wrt_r_open(st, run.files.RDATFILE);
  write_info(st, run, version);
  write_inputs(st, s, st.console);
  write_diagnostics(st, s, fit.objfn, fit.result_code, elapsed);
  write_estimates(st, s, fit.est, yfmsy);
  write_time_series(st, s, fit.est.fmsy);
  wrt_r_close(st);
}

void wrt_rfile(const RFileRun& run, OutputFile& out, Console& console, float version,
               const FitOutcome& fit, double yfmsy, const ElapsedTime& elapsed) {
  if (!run.fit.DO_RFILE) return;
  out.open(run.files.RDATFILE, console);
  KelvoState st(out, console);
  write_fit_rdata(st, run, version, fit, yfmsy, elapsed);
  out.finish();
}

}  // namespace dorek
