// A stand-in for the restart-driven fit and the Monte Carlo search in the
// tests of the generalized-model drivers: each fit call is recorded with
// the settings it was given and those in the fit state, and answered by a
// rule (a scripted sequence, or a function of the exponent), so the
// drivers' order of fits, their refit rules and their report lines can be
// checked without running the model.
#ifndef DOREK_TESTING_GEN_TEST_ENGINE_H_
#define DOREK_TESTING_GEN_TEST_ENGINE_H_

#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/control/model_form.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/genfit.h"

namespace dorek::testing_gen {

// What one fit call saw on entry: the settings it was given, the fit
// state's bounds, the exponent it fits at, its start point, and the fit
// state's own settings (run_choice), which are the run's.
struct FitCall {
  ModelType modeltype;
  ModConType modcontype;
  ModelShape modelshape;
  int nparm;
  int isearch;
  int nsearch;
  double msymin, msymax, fmsymin, fmsymax;
  double exponent;  // the start point's for "GENFIT", else the choice's
  double b1k, msy, fmsy, q1;
  double fval;
  FitChoice state;
};

// The answer of one fit: result code, objective and estimates; the fit
// state's BMSY, K, B(NYR+1) and F(NYR) are derived from them as a
// logistic-like stock at B(NYR+1) = 0.6 K with F(NYR) = 0.8 Fmsy.
struct FitAnswer {
  int ierr = 0;
  double fval = 1.0;
  double b1k = 0.8;
  double msy = 100.0;
  double fmsy = 0.25;
  double q1 = 0.001;
};

struct MonteCall {
  std::vector<double> x;
  double fbest;
  int ntrials;
  FitChoice choice;  // the settings it was given
  FitChoice state;   // the fit state's
};

struct StoreCall {
  ModelShape shape;
  double b1r, fmsy, msy, q1, objfn, fprob, aic;
  int err;
  double exponent;  // the fit's
};

class TestEngine : public FitEngine {
 public:
  explicit TestEngine(FitState& s) : s_(s) {}

  // Answers fit calls from the front of a script; once it is used up,
  // from rule (when set) or by returning the start point with code 0.
  std::deque<FitAnswer> script;
  std::function<FitAnswer(const FitCall&)> rule;
  // Makes a Monte Carlo search find a better point: every element times
  // monte_factor, fbest times monte_gain (1: nothing better found).
  double monte_factor = 1.0;
  double monte_gain = 1.0;

  std::vector<FitCall> fits;
  std::vector<MonteCall> montes;
  std::vector<StoreCall> stores;

  void fit(const FitChoice& choice, FitOutcome& fit) override {
    FitEstimates& e = fit.est;
    const double exponent = choice.MODELTYPE == ModelType::kGenfit ? e.exponent : choice.exponent;
    FitCall c{choice.MODELTYPE,
              choice.MODCONTYPE,
              choice.MODELSHAPE,
              choice.NPARM,
              choice.ISEARCH,
              choice.NSEARCH,
              s_.MSYMIN,
              s_.MSYMAX,
              s_.FMSYMIN,
              s_.FMSYMAX,
              exponent,
              e.b1k,
              e.msy,
              e.fmsy,
              e.q(1),
              fit.objfn,
              run_choice(s_)};
    fits.push_back(c);
    FitAnswer a{0, fit.objfn, e.b1k, e.msy, e.fmsy, e.q(1)};
    if (!script.empty()) {
      a = script.front();
      script.pop_front();
    } else if (rule) {
      a = rule(c);
    }
    fit.restarts = static_cast<int>(fits.size());
    fit.evaluations = 100 * fit.restarts;
    fit.result_code = a.ierr;
    fit.objfn = a.fval;
    e.b1k = a.b1k;
    e.msy = a.msy;
    e.fmsy = a.fmsy;
    for (int j = 1; j <= s_.NQ; ++j) e.q(j) = a.q1 * j;
    e.exponent = exponent;
    s_.BMSY = e.msy / e.fmsy;
    s_.K = 2.0 * s_.BMSY;
    s_.BIOMASS(s_.NYR + 1) = 0.6 * s_.K;
    s_.FMORT(0, s_.NYR) = 0.8 * e.fmsy;
  }

  void monte(const FitChoice& choice, std::span<double> x, double& fbest, int ntrials) override {
    montes.push_back(
        {std::vector<double>(x.begin(), x.end()), fbest, ntrials, choice, run_choice(s_)});
    for (double& v : x) v *= monte_factor;
    fbest *= monte_gain;
  }

  void store_results(ModelShape shape, const FitOutcome& fit, double fprob, double aic) override {
    stores.push_back({shape, fit.est.b1k, fit.est.fmsy, fit.est.msy, fit.est.q(1), fit.objfn, fprob,
                      aic, fit.result_code, fit.est.exponent});
  }

 private:
  FitState& s_;
};

// A fit state for the drivers: one CC series of 25 years (24 observed),
// every parameter estimated, wide bounds, the given model and objective,
// "FIT" run, VERBOSE 1.
inline std::unique_ptr<FitState> driver_state(ModelType model, ObjFnType objfn) {
  auto s = std::make_unique<FitState>();
  s->RUNTYPE = RunType::kFit;
  s->VERBOSE = 1;
  s->MODELTYPE = model;
  s->CONDTYPE = CondType::kYield;
  s->OBJFNTYPE = objfn;
  s->MODELSHAPE = shape_of(model);
  s->MODCONTYPE = model_and_conditioning(s->MODELSHAPE, s->CONDTYPE);
  if (model == ModelType::kFox) s->MINMAXFACTOR = 8.0;
  s->NQ = 1;
  s->NYR = 25;
  s->NPARM = model == ModelType::kGenfit ? 5 : 4;
  for (int i = 1; i <= s->NPARM; ++i) s->EFLAG(i) = 1;
  s->NPARME = s->NPARM;
  s->NOBS(0, 0) = 24;
  s->NOBS(1, 1) = 24;
  s->QTYPE(1) = SeriesType::kCC;
  s->ISEARCH = 2;
  s->NSEARCH = 10000;
  s->NRNEED0 = 5;
  s->MAXRESTART = 4000;
  s->NSTEP = 48;
  s->B1KGUES = 0.9;
  s->B1KMIN = 0.1;
  s->B1KMAX = 1.5;
  s->MSYGUES = 300.0;
  s->MSYMIN = 10.0;
  s->MSYMAX = 5000.0;
  s->FMSYGUES = 0.2;
  s->FMSYMIN = 0.01;
  s->FMSYMAX = 1.0;
  s->QGUES(1) = 0.002;
  s->QMIN(1) = 1e-6;
  s->QMAX(1) = 0.1;
  s->POSMIN = 25;
  s->POSMAX = 75;
  s->POSGUES = 45;
  return s;
}

// The driver context over a state, an engine and in-memory outputs.
struct DriverHarness {
  explicit DriverHarness(std::unique_ptr<FitState> state)
      : s(std::move(state)), g(std::make_unique<GenDriverState>()), engine(*s) {
    g->gen_out = &gen;
  }
  std::unique_ptr<FitState> s;
  std::unique_ptr<GenDriverState> g;
  TestEngine engine;
  StringConsole console;
  std::ostringstream report;
  std::ostringstream gen;
  GenDriverContext ctx{*s, *g, engine, console, report, "unused.gen"};

  // The driver's fit: the starting point of the main program (the
  // guesses) before the call, its outcome after it; the names below are
  // its fields.
  FitOutcome fit;
  int& nrest = fit.restarts;
  int& nfunk = fit.evaluations;
  int& ierr = fit.result_code;
  double& b1k = fit.est.b1k;
  double& msy = fit.est.msy;
  double& fmsy = fit.est.fmsy;
  double& fval = fit.objfn;
  SeriesArray<double>& q = fit.est.q;
  void start_from_guesses() {
    b1k = s->B1KGUES;
    msy = s->MSYGUES;
    fmsy = s->FMSYGUES;
    for (int j = 1; j <= s->NQ; ++j) q(j) = s->QGUES(j);
  }
};

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace dorek::testing_gen

#endif  // DOREK_TESTING_GEN_TEST_ENGINE_H_
