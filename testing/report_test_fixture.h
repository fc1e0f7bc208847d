// Test helpers of the report tests: a small fitted state (no fit needed)
// and column-exact expected lines. Used only by the *_test.cc files.
#ifndef DOREK_TESTING_REPORT_TEST_FIXTURE_H_
#define DOREK_TESTING_REPORT_TEST_FIXTURE_H_

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fitting/control/fit_state.h"
#include "testing/test_files.h"

namespace dorek::testing {

// An expected line built from texts placed at 1-based columns, as the
// layout states them; gaps are blanks.
class Columns {
 public:
  Columns& at(size_t column, std::string_view text) {
    const size_t start = column - 1;
    if (line_.size() < start + text.size()) line_.resize(start + text.size(), ' ');
    line_.replace(start, text.size(), text);
    return *this;
  }
  // The text ending in column `last` (right-aligned there).
  Columns& ending(size_t last, std::string_view text) { return at(last + 1 - text.size(), text); }
  // Blanks up to column `last` (a line that ends with written blanks).
  Columns& pad_to(size_t last) {
    if (line_.size() < last) line_.resize(last, ' ');
    return *this;
  }
  const std::string& str() const { return line_; }
  operator std::string() const { return line_; }

 private:
  std::string line_;
};

// Index of the first line that starts with prefix, or -1.
inline int find_line(const std::vector<std::string>& lines, std::string_view prefix, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[static_cast<size_t>(i)].starts_with(prefix)) return i;
  return -1;
}

inline std::string dashes(size_t n, char c = '-') { return std::string(n, c); }

// A logistic "FIT" run by least squares under yield conditioning: five
// years 1991-1995, series 1 "CE" and series 2 "I1", every parameter
// estimated. Values are round so that their printed forms are plain.
inline std::unique_ptr<FitState> make_fit_state() {
  auto s = std::make_unique<FitState>();
  s->TITLE = "Test stock: two series";
  s->RUNTYPE = RunType::kFit;
  s->MODELTYPE = ModelType::kLogistic;
  s->MODELSHAPE = ModelShape::kLogistic;
  s->CONDTYPE = CondType::kYield;
  s->OBJFNTYPE = ObjFnType::kSSE;
  s->MODCONTYPE = ModConType::kLogYld;
  s->VERBOSE = 1;
  s->NYR = 5;
  s->NQ = 2;
  s->NPARM = 5;
  s->NPARME = 5;
  s->NBOOT = 500;
  s->IPCTL = 50;
  s->EPS1 = 1e-8;
  s->EPS2 = 3e-8;
  s->EPS3 = 1e-4;
  s->MAXF = 8;
  s->ISEARCH = 1;
  s->NSEARCH = 20000;
  s->NSEARCH_INPUT = 20000;
  s->USRSEED = 9360214;
  s->NRNEED0 = 5;
  for (int k = 1; k <= 5; ++k) s->EFLAG(k) = 1;

  s->B1KGUES = 0.8, s->B1KGUES2 = 0.7, s->B1KMIN = 0.1, s->B1KMAX = 1.5;
  s->B1WT = 1;
  s->MSYGUES = 1000, s->MSYGUES2 = 1200, s->MSYMIN = 100, s->MSYMAX = 5000;
  s->FMSYGUES = 0.3, s->FMSYGUES2 = 0.25, s->FMSYMIN = 0.01, s->FMSYMAX = 2;
  s->QGUES(1) = 1e-3, s->QGUES2(1) = 2e-3, s->QMIN(1) = 1e-6, s->QMAX(1) = 1;
  s->QGUES(2) = 1e-4, s->QGUES2(2) = 3e-4, s->QMIN(2) = 1e-7, s->QMAX(2) = 0.1;
  s->EMPH(1) = 1, s->EMPH(2) = 1;
  s->POSGUES = 50, s->POSMIN = 50, s->POSMAX = 50;

  s->QTITLE(1) = "Commercial fleet";
  s->QTYPE(1) = SeriesType::kCE;
  s->QTITLE(2) = "Survey";
  s->QTYPE(2) = SeriesType::kI1;
  for (int t = 1; t <= 6; ++t) s->YEAR(t) = 1990 + t;

  s->K = 10000;
  s->BMSY = 5000;
  for (int t = 1; t <= 5; ++t) {
    // Series 1: effort 100 t, catch 500, CPUE 5/t; series 2: index 0.5 B.
    s->EFFORT(1, t) = 100.0 * t;
    s->OBS(1, t) = 500;
    s->CPUE(1, t) = 5.0 / t;
    s->CPUEHAT(1, t) = 4.0 / t;
    s->EST(1, t) = 400;
    s->FMORT(1, t) = 0.1;
    s->EFFORT(2, t) = 1;
    s->OBS(2, t) = 2000;
    s->CPUE(2, t) = 2000;
    s->EST(2, t) = 2500;
    s->CPUEHAT(2, t) = 2500;
    s->RESID(1, t) = 0.125;
    s->RESID(2, t) = -0.25;
    s->OBS(0, t) = 500;
    s->EST(0, t) = 400;
    s->FMORT(0, t) = 0.1;
    s->BIOMASS(t) = 5000;
    s->BAVG(t) = 4000;
    s->SURPLUS(t) = 250;
  }
  s->BIOMASS(6) = 4000;
  s->LOSS(-1) = 0.5;
  s->LOSS(0) = 0;
  s->LOSS(1) = 0.3;
  s->LOSS(2) = 0.6;
  s->NOBS(1, 1) = 5, s->NOBS(2, 2) = 5, s->NOBS(2, 1) = 5, s->NOBS(0, 0) = 10;
  s->CORR(1, 1) = 1, s->CORR(2, 2) = 1, s->CORR(2, 1) = 0.5;
  s->RSQUARE(1) = 0.8, s->RSQUARE(2) = 0.6;
  s->CONTRAST = 0.55, s->NEARNESS = 0.9;
  s->EMSY(1) = 250, s->EMSY(2) = 2500;
  return s;
}

}  // namespace dorek::testing

#endif  // DOREK_TESTING_REPORT_TEST_FIXTURE_H_
