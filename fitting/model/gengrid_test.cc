#include "fitting/model/gengrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fitting/control/position.h"
#include "fitting/model/gen_report.h"
#include "numerics/fortran_format.h"
#include "testing/fit_records.h"
#include "testing/gen_test_engine.h"

namespace dorek {
namespace {

using testing_gen::driver_state;
using testing_gen::DriverHarness;
using testing_gen::FitAnswer;
using testing_gen::FitCall;
using testing_gen::lines_of;

// A line made of texts that start at the given columns (1-based).
std::string columns(std::initializer_list<std::pair<int, std::string>> items) {
  std::string line;
  for (const auto& [col, text] : items) {
    if (line.size() < static_cast<size_t>(col - 1)) line.resize(col - 1, ' ');
    line.replace(col - 1, std::string::npos, text);
  }
  return line;
}

std::vector<int> order_of(const GenDriverState& g) {
  std::vector<int> order;
  for (int j = 1; j <= g.NGENFITS; ++j) order.push_back(g.ORDER(j));
  return order;
}

// The positions (percent) of the grid fits, in the order the engine saw
// them, read back from the exponent of each call.
std::vector<int> fitted_positions(const std::vector<FitCall>& fits, size_t first) {
  std::vector<int> out;
  for (size_t i = first; i < fits.size(); ++i)
    out.push_back(static_cast<int>(std::lround(100.0 * exp2pos(fits[i].exponent))));
  return out;
}

// ---------------------------------------------------------------------------
// Grid and order of evaluation

struct GridCase {
  int posmin, posmax, posstep;
  int layout;
  std::vector<int> positions;  // IPOSVEC
  std::vector<int> order;
  int ifirst0, ifirst1, i50;
};

TEST(GridOrder, ByLayoutOfThePositionsAround50) {
  const GridCase cases[] = {
      // Both sides with 50: down from 40, then up from 60; 50 not fitted.
      {20, 80, 10, 3, {20, 30, 40, 50, 60, 70, 80}, {3, 2, 1, 5, 6, 7}, 3, 5, 4},
      // Every position at or below 50: from the top down, 50 fitted.
      {20, 50, 10, 1, {20, 30, 40, 50}, {4, 3, 2, 1}, 0, 0, 0},
      // Both sides without 50.
      {25, 85, 20, 3, {25, 45, 65, 85}, {2, 1, 3, 4}, 2, 3, 0},
      // All below 50.
      {30, 45, 5, 1, {30, 35, 40, 45}, {4, 3, 2, 1}, 0, 0, 0},
      // All at or above 50: from the bottom up, 50 fitted.
      {50, 90, 20, 2, {50, 70, 90}, {1, 2, 3}, 0, 0, 0},
      {55, 85, 10, 2, {55, 65, 75, 85}, {1, 2, 3, 4}, 0, 0, 0},
      // Three positions, the middle one 50.
      {10, 90, 40, 3, {10, 50, 90}, {1, 3}, 1, 3, 2},
      // The step does not reach POSMAX: the last position lies below it.
      {20, 79, 15, 3, {20, 35, 50, 65}, {2, 1, 4}, 2, 4, 3},
      // Twenty positions.
      {10,
       86,
       4,
       3,
       {10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58, 62, 66, 70, 74, 78, 82, 86},
       {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       10,
       12,
       11},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.posmin << ".." << c.posmax << " by " << c.posstep);
    auto s = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
    s->POSMIN = c.posmin;
    s->POSMAX = c.posmax;
    s->POSSTEP = c.posstep;
    auto g = std::make_unique<GenDriverState>();
    StringConsole console;
    const GridLayout lay = make_grid(*g, *s, console);
    EXPECT_EQ(lay.layout, c.layout);
    ASSERT_EQ(g->NPWR, static_cast<int>(c.positions.size()));
    for (int k = 1; k <= g->NPWR; ++k) {
      EXPECT_EQ(g->IPOSVEC(k), c.positions[k - 1]);
      EXPECT_EQ(g->POSVEC(k), c.positions[k - 1] / 100.0);
      EXPECT_EQ(g->PWRVEC(k), pos2exp(c.positions[k - 1] / 100.0));
    }
    EXPECT_EQ(order_of(*g), c.order);
    EXPECT_EQ(lay.IFIRST0, c.ifirst0);
    EXPECT_EQ(lay.IFIRST1, c.ifirst1);
    EXPECT_EQ(lay.I50, c.i50);
    EXPECT_EQ(console.output(), "");  // notes need VERBOSE > 2
  }
}

TEST(GridOrder, LayoutNotesAndCheckLines) {
  struct Note {
    int posmin, posmax, posstep;
    const char* text;
  };
  const Note notes[] = {
      {20, 50, 10, " NOTE: In SUBROUTINE GENGRID, all powers <= 2.0.\n"},
      {50, 90, 20, " NOTE: In SUBROUTINE GENGRID, all powers >= 2.0.\n"},
      {20, 80, 10, " NOTE: In SUBROUTINE GENGRID, powers are both > and < 2.\n"},
  };
  for (const Note& n : notes) {
    auto s = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
    s->POSMIN = n.posmin;
    s->POSMAX = n.posmax;
    s->POSSTEP = n.posstep;
    s->VERBOSE = 3;
    auto g = std::make_unique<GenDriverState>();
    StringConsole console;
    make_grid(*g, *s, console);
    EXPECT_EQ(console.output(), n.text);
  }
  // At VERBOSE 4 the check lines follow, the powers ten to a line.
  auto s = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
  s->POSMIN = 10;
  s->POSMAX = 80;
  s->POSSTEP = 5;
  s->VERBOSE = 4;
  auto g = std::make_unique<GenDriverState>();
  StringConsole console;
  make_grid(*g, *s, console);
  const auto lines = lines_of(console.output());
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[1], " At GENGRID line 82, NPWR=15");
  EXPECT_EQ(lines[2], " NGENFITS=14");
  EXPECT_EQ(lines[6], " IFIRST0 =  8");
  EXPECT_EQ(lines[7], " IFIRST1 =  10");
  EXPECT_EQ(lines[8], " I50     =  9");
  EXPECT_EQ(lines[10], " Positions are:        10 15 20 25 30 35 40 45 50 55 60 65 70 75 80");
  EXPECT_EQ(lines[11], " Order of evaluation:  8 7 6 5 4 3 2 1 10 11 12 13 14 15");
  std::string powers = " Powers to evaluate: ";
  for (int k : {8, 7, 6, 5, 4, 3, 2, 1, 10, 11}) powers += fortran_format("(f5.2)", g->PWRVEC(k));
  EXPECT_EQ(lines[12], powers);
  std::string rest;
  for (int k : {12, 13, 14, 15}) rest += fortran_format("(f5.2)", g->PWRVEC(k));
  EXPECT_EQ(lines[13], rest);
}

// ---------------------------------------------------------------------------
// The .gen table

TEST(GenFile, HeaderColumns) {
  EXPECT_EQ(gen_header_line(), columns({{1, "exponent"},
                                        {11, "posn"},
                                        {23, "B1.K"},
                                        {36, "MSY"},
                                        {50, "Fmsy"},
                                        {61, "q1"},
                                        {71, "Bmsy"},
                                        {81, "B.Bmsy"},
                                        {93, "F.Fmsy"},
                                        {109, "Ye"},
                                        {120, "objfn"},
                                        {128, "ierr"}}));
  EXPECT_EQ(gen_header_line().size(), 131u);
}

TEST(GenFile, RowColumnByColumn) {
  auto s = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
  s->BMSY = 400.0;
  s->K = 800.0;
  s->BIOMASS(s->NYR + 1) = 600.0;
  s->FMORT(0, s->NYR) = 0.2;

  struct RowCase {
    double n, posn;
    std::string ye;  // columns 101-110
  };
  // Ye = gamma MSY (x - x^n), x = 600/800 = 0.75:
  //   n = 2: gamma = 4, Ye = 400 (0.75 - 0.5625) = 75;
  //   n = 3: gamma = 3^1.5 / 2 = 2.598076..., Ye = 259.8076 (0.75 - 0.421875) = 85.25...
  const double gamma3 = std::pow(3.0, 1.5) / 2.0;
  const RowCase cases[] = {
      {2.0, 0.5, " 7.500E+01"},
      {3.0, 0.577, fortran_format("(es10.3)", gamma3 * 100.0 * (0.75 - 0.421875))},
  };
  for (const RowCase& c : cases) {
    const std::string row = gen_row_line(
        *s, c.posn,
        testing::outcome(testing::estimates(0.8, 100.0, 0.25, {0.001}, c.n), 12.345678, 40));
    ASSERT_EQ(row.size(), 130u);
    EXPECT_EQ(row.substr(0, 2), "  ");
    EXPECT_EQ(row.substr(2, 6), fortran_format("(f6.2)", c.n));     // 3-8 exponent
    EXPECT_EQ(row.substr(8, 6), fortran_format("(f6.2)", c.posn));  // 9-14 posn
    EXPECT_EQ(row.substr(16, 10), " 8.000E-01");                    // 17-26 B1/K
    EXPECT_EQ(row.substr(28, 10), " 1.000E+02");                    // 29-38 MSY
    EXPECT_EQ(row.substr(40, 10), " 2.500E-01");                    // 41-50 Fmsy
    EXPECT_EQ(row.substr(52, 10), " 1.000E-03");                    // 53-62 q1
    EXPECT_EQ(row.substr(64, 10), " 4.000E+02");                    // 65-74 Bmsy
    EXPECT_EQ(row.substr(76, 10), " 1.500E+00");                    // 77-86 B/Bmsy = 600/400
    EXPECT_EQ(row.substr(88, 10), " 8.000E-01");                    // 89-98 F/Fmsy = 0.2/0.25
    EXPECT_EQ(row.substr(100, 10), c.ye);                           // 101-110 Ye
    EXPECT_EQ(row.substr(112, 12), " 1.23457E+01");                 // 113-124 objective
    EXPECT_EQ(row.substr(124, 6), "    40");                        // 128-130 result code
  }
  EXPECT_EQ(fortran_format("(es10.3)", gamma3 * 100.0 * (0.75 - 0.421875)), " 8.525E+01");
}

// ---------------------------------------------------------------------------
// GENGRID with a stand-in fit

// An objective that depends on the position of the fit's exponent only:
// (position - best)^2 + base, and code 0.
std::function<FitAnswer(const FitCall&)> bowl(double best, double base) {
  return [best, base](const FitCall& c) {
    // The grid position in whole percent (pos2exp inverts to 1e-5).
    const double pos = std::round(100.0 * exp2pos(c.exponent));
    FitAnswer a;
    a.fval = (pos - best) * (pos - best) / 100.0 + base;
    a.msy = 100.0 + pos;  // marks the fit in the estimates
    return a;
  };
}

// The grid's fits get their settings as values (a search mode lower); the
// fit state keeps the run's, as read, during every fit and after the
// driver, also when a grid fit stops the run. So do the MSY and Fmsy
// bounds, narrowed for the grid's fits only.
TEST(Gengrid, FitsTakeTheirSettingsAndTheRunKeepsItsOwn) {
  for (size_t stopping_fit : {size_t{0}, size_t{3}}) {
    auto state = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
    state->POSMIN = 30;
    state->POSMAX = 70;
    state->POSSTEP = 20;
    state->ISEARCH = 2;
    state->MINMAXFACTOR = 8.0;
    DriverHarness h(std::move(state));
    const FitChoice read = run_choice(*h.s);
    const auto answer = bowl(70.0, 10.0);
    h.engine.rule = [&](const FitCall& call) {
      if (h.engine.fits.size() == stopping_fit) throw ProgramStop(1);
      return answer(call);
    };
    h.start_from_guesses();
    if (stopping_fit == 0) {
      GENGRID(h.ctx, read, h.fit);
    } else {
      EXPECT_THROW(GENGRID(h.ctx, read, h.fit), ProgramStop);
    }
    // The logistic start fit, then 30, 70 (the best, fitted last).
    ASSERT_EQ(h.engine.fits.size(), stopping_fit == 0 ? 3u : stopping_fit);
    EXPECT_EQ(h.engine.fits[0].modeltype, ModelType::kLogistic);
    EXPECT_EQ(h.engine.fits[0].isearch, 1);
    for (size_t i = 1; i < h.engine.fits.size(); ++i) {
      EXPECT_EQ(h.engine.fits[i].modeltype, ModelType::kGengrid);
      EXPECT_EQ(h.engine.fits[i].isearch, 1);
      EXPECT_EQ(h.engine.fits[i].nsearch, read.NSEARCH);
      EXPECT_LT(h.engine.fits[i].msymax, 5000.0);  // narrowed
    }
    for (const FitCall& f : h.engine.fits) EXPECT_EQ(f.state, read);
    EXPECT_EQ(run_choice(*h.s), read);
    EXPECT_EQ(h.engine.fits[0].msymax, 5000.0);
    EXPECT_EQ(h.s->MSYMIN, 10.0);
    EXPECT_EQ(h.s->MSYMAX, 5000.0);
    EXPECT_EQ(h.s->FMSYMIN, 0.01);
    EXPECT_EQ(h.s->FMSYMAX, 1.0);
  }
}

TEST(Gengrid, MixedLayoutWith50FitsOutwardsAndWritesTheLogisticRowFirst) {
  auto state = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
  state->POSMIN = 20;
  state->POSMAX = 80;
  state->POSSTEP = 10;
  state->MINMAXFACTOR = 8.0;
  DriverHarness h(std::move(state));
  h.engine.script = {{0, 50.0, 0.8, 100.0, 0.25, 0.001}};  // the logistic start fit
  h.engine.rule = bowl(57.0, 10.0);
  h.start_from_guesses();
  GENGRID(h.ctx, run_choice(*h.s), h.fit);

  // Logistic, then 40, 30, 20, 60, 70, 80, then the refit at the best (60).
  ASSERT_EQ(h.engine.fits.size(), 8u);
  EXPECT_EQ(h.engine.fits[0].modeltype, ModelType::kLogistic);
  EXPECT_EQ(fitted_positions(h.engine.fits, 1), (std::vector<int>{40, 30, 20, 60, 70, 80, 60}));
  // The first fit on each side of 50 starts from the logistic estimates,
  // the others from the fit before.
  EXPECT_EQ(h.engine.fits[1].msy, 100.0);
  EXPECT_EQ(h.engine.fits[2].msy, 140.0);
  EXPECT_EQ(h.engine.fits[4].msy, 100.0);
  EXPECT_EQ(h.engine.fits[5].msy, 160.0);
  // The objective each fit is judged against: the fit made just before.
  EXPECT_EQ(h.engine.fits[1].fval, 50.0);
  EXPECT_DOUBLE_EQ(h.engine.fits[2].fval, 0.17 * 17 + 10.0);
  EXPECT_DOUBLE_EQ(h.engine.fits[4].fval, 0.37 * 37 + 10.0);
  // The grid fits run with ISEARCH one lower and the narrowed bounds.
  for (size_t i = 1; i < h.engine.fits.size(); ++i) {
    EXPECT_EQ(h.engine.fits[i].isearch, 1);
    EXPECT_EQ(h.engine.fits[i].msymax, 800.0);
    EXPECT_EQ(h.engine.fits[i].modcontype, ModConType::kGenYld);
    EXPECT_EQ(h.engine.fits[i].nparm, 4);
  }
  EXPECT_EQ(h.s->ISEARCH, 2);
  EXPECT_EQ(h.s->MSYMAX, 5000.0);
  EXPECT_EQ(h.fit.est.exponent, pos2exp(0.6));

  const auto console = h.console.output();
  size_t at40 =
      console.find("(Bmsy/K = 0.400)....\nNOTE: Initializing with logistic estimates....");
  size_t at60 =
      console.find("(Bmsy/K = 0.600)....\nNOTE: Initializing with logistic estimates....");
  EXPECT_NE(at40, std::string::npos);
  EXPECT_NE(at60, std::string::npos);
  size_t notes = 0;
  for (size_t at = console.find("NOTE: Initializing"); at != std::string::npos;
       at = console.find("NOTE: Initializing", at + 1))
    ++notes;
  EXPECT_EQ(notes, 2u);
  EXPECT_NE(console.find("\nRe-fitting with exponent:" + fortran_format("(f6.3)", pos2exp(0.6))),
            std::string::npos);

  // .gen: the logistic row (2.00, 0.50), then 40, 30, 20, 60, 70, 80.
  const auto gen = lines_of(h.gen.str());
  ASSERT_EQ(gen.size(), 8u);
  EXPECT_EQ(gen[0], gen_header_line());
  const char* posn[] = {"  0.50", "  0.40", "  0.30", "  0.20", "  0.60", "  0.70", "  0.80"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(gen[i + 1].substr(8, 6), posn[i]);
  EXPECT_EQ(gen[1].substr(2, 6), "  2.00");
  EXPECT_EQ(gen[1].substr(112, 12), " 5.00000E+01");

  // The best position, 60, lies inside the grid: code 0, F test "SSE".
  EXPECT_EQ(h.ierr, 0);
  // The logistic record from the start fit, then the grid's record.
  ASSERT_EQ(h.engine.stores.size(), 2u);
  EXPECT_EQ(h.engine.stores[0].shape, ModelShape::kLogistic);
  EXPECT_EQ(h.engine.stores[0].objfn, 50.0);
  EXPECT_EQ(h.engine.stores[0].msy, 100.0);
  EXPECT_EQ(h.engine.stores[0].fprob, -1.0);
  EXPECT_EQ(h.engine.stores[0].aic, 0.0);
  EXPECT_EQ(h.engine.stores[0].exponent, 2.0);
  const auto& rec = h.engine.stores[1];
  EXPECT_EQ(rec.shape, ModelShape::kGeneralized);
  EXPECT_EQ(rec.err, 0);
  EXPECT_EQ(rec.aic, 0.0);
  EXPECT_EQ(h.g->IDF2, 24 - 4);
  const double best = 0.03 * 3 + 10.0;
  EXPECT_DOUBLE_EQ(h.g->FSTAT, (50.0 - best) / (best / 20));
  EXPECT_EQ(rec.fprob, h.g->FPROB);
  EXPECT_GT(h.g->FPROB, 0.0);
  EXPECT_LT(h.g->FPROB, 1e-6);
}

TEST(Gengrid, TableSseColumnByColumn) {
  auto state = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
  state->POSMIN = 20;
  state->POSMAX = 80;
  state->POSSTEP = 30;
  state->MINMAXFACTOR = 0.0;
  DriverHarness h(std::move(state));
  h.engine.script = {{0, 20.0, 0.8, 100.0, 0.25, 0.001},   // logistic
                     {0, 25.0, 0.7, 110.0, 0.3, 0.002},    // 20
                     {11, 10.0, 0.6, 120.0, 0.35, 0.003},  // 80: rejected by its code
                     {11, 9.0, 0.6, 120.0, 0.35, 0.003},   // first refit: still 11
                     {0, 16.0, 0.5, 130.0, 0.4, 0.004}};   // second refit taken as it is
  h.start_from_guesses();
  GENGRID(h.ctx, run_choice(*h.s), h.fit);

  // Two refit notes with the code, searches of max(a 8000, NSEARCH/2).
  EXPECT_NE(
      h.console.output().find("Possible fitting problem (code: 11).  Refitting this exponent...\n"),
      std::string::npos);
  ASSERT_EQ(h.engine.montes.size(), 2u);
  EXPECT_EQ(h.engine.montes[0].ntrials, 8000);
  EXPECT_EQ(h.engine.montes[1].ntrials, 16000);
  // Each search starts at the logistic estimates against the rejected fit.
  EXPECT_EQ(h.engine.montes[0].x, (std::vector<double>{0.8, 100.0, 0.25, 0.001}));
  EXPECT_EQ(h.engine.montes[0].fbest, 10.0);
  EXPECT_EQ(h.engine.montes[1].fbest, 9.0);
  EXPECT_EQ(h.engine.fits[3].b1k, 0.8);

  // 80 (16.0) beats 20 (25.0) and the logistic fit (20.0); it is the last
  // position fitted: no refit; an end of the grid: code 40.
  EXPECT_EQ(h.engine.fits.size(), 5u);
  EXPECT_EQ(h.ierr, 40);
  EXPECT_EQ(h.fval, 16.0);
  EXPECT_EQ(h.msy, 130.0);

  const double fprob = h.g->FPROB;
  EXPECT_EQ(h.g->IDF2, 20);
  EXPECT_DOUBLE_EQ(h.g->FSTAT, (20.0 - 16.0) / (16.0 / 20));

  const auto r = lines_of(h.report.str());
  ASSERT_EQ(r.size(), 14u);
  EXPECT_EQ(r[0], "");
  EXPECT_EQ(r[1], "");
  EXPECT_EQ(r[2], "RESULTS OF GRID SEARCH FOR EXPONENT -- GENERALIZED MODEL");
  EXPECT_EQ(r[3], std::string(120, '-'));
  EXPECT_EQ(r[4], columns({{1, "Exponent"},
                           {11, "Bmsy/K"},
                           {21, "Error"},
                           {30, "B1/K"},
                           {42, "MSY"},
                           {52, "Fmsy"},
                           {66, "q1"},
                           {80, "SSE"},
                           {90, "Rel. diff."},
                           {104, "Best"},
                           {113, "Pr(>F)"}}));
  EXPECT_EQ(r[5], std::string(18, '-') + "  " + std::string(51, '-') + "  " + std::string(47, '-'));
  EXPECT_EQ(r[6], columns({{1, " 2.00"},
                           {10, "  0.50"},
                           {21, "  0"},
                           {25, "   0.80000"},
                           {35, "   1.000E+02"},
                           {47, "   2.500E-01"},
                           {59, "   1.000E-03"},
                           {73, "  2.00000E+01"},
                           {92, "(Basis)"}}));
  EXPECT_EQ(r[7], "");
  const std::string pwr20 = fortran_format("(f5.2)", pos2exp(0.2));
  const std::string pwr50 = fortran_format("(f5.2)", pos2exp(0.5));
  const std::string pwr80 = fortran_format("(f5.2)", pos2exp(0.8));
  EXPECT_EQ(pwr50, " 2.00");
  EXPECT_EQ(r[8], columns({{1, pwr20},
                           {10, "  0.20"},
                           {21, "  0"},
                           {25, "   0.70000"},
                           {35, "   1.100E+02"},
                           {47, "   3.000E-01"},
                           {59, "   2.000E-03"},
                           {73, "  2.50000E+01"},
                           {87, "    +25.000%"},
                           {106, "-"}}));
  // The position 50 is not fitted: the logistic fit stands for it.
  EXPECT_EQ(r[9], columns({{1, pwr50},
                           {10, "  0.50"},
                           {21, "  0"},
                           {25, "   0.80000"},
                           {35, "   1.000E+02"},
                           {47, "   2.500E-01"},
                           {59, "   1.000E-03"},
                           {73, "  2.00000E+01"},
                           {87, "     +0.000%"},
                           {106, "-"}}));
  EXPECT_EQ(r[10], columns({{1, pwr80},
                            {10, "  0.80"},
                            {21, "  0"},
                            {25, "   0.50000"},
                            {35, "   1.300E+02"},
                            {47, "   4.000E-01"},
                            {59, "   4.000E-03"},
                            {73, "  1.60000E+01"},
                            {87, "    -20.000%"},
                            {106, "*"},
                            {107, "     " + fortran_format("(f8.4)", fprob)}}));
  EXPECT_EQ(r[11], std::string(120, '-'));
  EXPECT_EQ(r[12], " * F-statistic is 5.0000 with 1 and 20 degrees of freedom.");
  EXPECT_EQ(r[13], " * The best fitting NON-LOGISTIC model is described in the following report.");
}

// Which position is best, and what the final refit does with the code.
struct BestCase {
  double best_position;  // of the bowl
  int refit_code;        // returned by the refit, if one runs
  bool refit;
  int ierr;
};

TEST(Gengrid, FinalRefitAndResultCodeOfTheBestPosition) {
  // Positions 30, 35, 40, 45 (layout 1), fitted from 45 down to 30.
  const BestCase cases[] = {
      {30.0, 0, false, 40},  // lowest at 30, the last fitted: no refit
      {45.0, 0, true, 40},   // lowest at 45, the first fitted: refit, 40 survives
      {45.0, 31, true, 31},  // ... unless the refit ends with another code
      {35.0, 0, true, 0},    // inside the grid
      {35.0, 11, true, 11},
  };
  for (const BestCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.best_position << " refit code " << c.refit_code);
    auto state = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
    state->POSMIN = 30;
    state->POSMAX = 45;
    state->POSSTEP = 5;
    DriverHarness h(std::move(state));
    h.engine.script = {{0, 50.0}};
    auto rule = bowl(c.best_position, 10.0);
    const size_t grid_fits = 1 + 4;
    h.engine.rule = [&, rule, grid_fits](const FitCall& call) {
      FitAnswer a = rule(call);
      if (h.engine.fits.size() > grid_fits) a.ierr = c.refit_code;
      return a;
    };
    h.start_from_guesses();
    GENGRID(h.ctx, run_choice(*h.s), h.fit);
    EXPECT_EQ(h.engine.fits.size(), c.refit ? 6u : 5u);
    EXPECT_EQ(fitted_positions(h.engine.fits, 1).front(), 45);
    if (c.refit) {
      EXPECT_EQ(fitted_positions(h.engine.fits, 5).back(), static_cast<int>(c.best_position));
      // The refit starts from the best row, judged against the last grid fit.
      EXPECT_EQ(h.engine.fits[5].msy, 100.0 + c.best_position);
      EXPECT_DOUBLE_EQ(h.engine.fits[5].fval, std::pow(30.0 - c.best_position, 2) / 100 + 10.0);
    }
    EXPECT_EQ(h.ierr, c.ierr);
    EXPECT_EQ(h.engine.stores.back().err, c.ierr);
    EXPECT_EQ(h.fit.est.exponent, pos2exp(c.best_position / 100.0));
    EXPECT_EQ(h.engine.stores.back().exponent, pos2exp(c.best_position / 100.0));
    // Refit or not, the .gen file has one row per grid fit.
    EXPECT_EQ(lines_of(h.gen.str()).size(), 5u);
  }
}

TEST(Gengrid, TiesKeepThePositionFittedFirst) {
  auto state = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
  state->POSMIN = 30;
  state->POSMAX = 45;
  state->POSSTEP = 5;
  DriverHarness h(std::move(state));
  // Fitted 45, 40, 35, 30: 40 and 35 share the lowest value.
  h.engine.script = {{0, 50.0}, {0, 12.0}, {0, 10.0}, {0, 10.0}, {0, 11.0}};
  h.start_from_guesses();
  GENGRID(h.ctx, run_choice(*h.s), h.fit);
  ASSERT_EQ(h.engine.fits.size(), 6u);
  EXPECT_EQ(fitted_positions(h.engine.fits, 5), (std::vector<int>{40}));
  const auto r = lines_of(h.report.str());
  // Rows in position order 30, 35, 40, 45 follow the logistic row and the
  // empty line.
  EXPECT_EQ(r[10].substr(105, 1), "*");
  EXPECT_EQ(r[9].substr(105, 1), "-");
}

TEST(Gengrid, SseWorseThanLogisticEverywhere) {
  auto state = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
  state->POSMIN = 30;
  state->POSMAX = 45;
  state->POSSTEP = 5;
  DriverHarness h(std::move(state));
  h.engine.script = {{0, 10.0}};
  h.engine.rule = bowl(40.0, 11.0);
  h.start_from_guesses();
  GENGRID(h.ctx, run_choice(*h.s), h.fit);
  const auto r = lines_of(h.report.str());
  ASSERT_EQ(r.size(), 15u);
  for (int i = 8; i <= 11; ++i) {
    EXPECT_EQ(r[i].size(), 106u);
    EXPECT_EQ(r[i].substr(105), "-");
  }
  EXPECT_EQ(r[13], " * The logistic (Schaefer) model provides the best fit.");
  EXPECT_EQ(r[14], " * The best fitting NON-LOGISTIC model is described in the following report.");
  EXPECT_EQ(h.g->FPROB, -1.0);
  EXPECT_EQ(h.engine.stores.back().fprob, -1.0);
}

TEST(Gengrid, LavBestRowEndsAfterTheMark) {
  auto state = driver_state(ModelType::kGengrid, ObjFnType::kLAV);
  state->POSMIN = 30;
  state->POSMAX = 45;
  state->POSSTEP = 5;
  DriverHarness h(std::move(state));
  h.engine.script = {{0, 20.0}};
  h.engine.rule = bowl(40.0, 11.0);
  h.start_from_guesses();
  GENGRID(h.ctx, run_choice(*h.s), h.fit);
  const auto r = lines_of(h.report.str());
  ASSERT_EQ(r.size(), 14u);
  EXPECT_EQ(r[4].substr(79, 3), "LAV");
  EXPECT_EQ(r[10].size(), 106u);
  EXPECT_EQ(r[10].substr(105), "*");
  // No F test for "LAV": no foot line about it.
  EXPECT_EQ(r[12], std::string(120, '-'));
  EXPECT_EQ(r[13], " * The best fitting NON-LOGISTIC model is described in the following report.");
  EXPECT_EQ(h.g->FPROB, 0.0);
}

TEST(Gengrid, MleTableShowsNllAndAicc) {
  auto state = driver_state(ModelType::kGengrid, ObjFnType::kMLE);
  state->POSMIN = 30;
  state->POSMAX = 45;
  state->POSSTEP = 5;
  DriverHarness h(std::move(state));
  // The logistic fit is better than every grid fit; the best grid row
  // carries "*" all the same.
  h.engine.script = {{0, -40.0}};
  h.engine.rule = bowl(35.0, -30.0);
  h.start_from_guesses();
  GENGRID(h.ctx, run_choice(*h.s), h.fit);
  const auto aicc_formula = [](double nll, int k, int n) {
    return 2.0 * k * (k + 1) / (n - k - 1.0) + 2.0 * nll + 2.0 * k;
  };
  const auto r = lines_of(h.report.str());
  ASSERT_EQ(r.size(), 15u);
  EXPECT_EQ(r[4], columns({{1, "Exponent"},
                           {11, "Bmsy/K"},
                           {21, "Error"},
                           {30, "B1/K"},
                           {42, "MSY"},
                           {52, "Fmsy"},
                           {66, "q1"},
                           {80, "NLL"},
                           {94, "AIC_c"},
                           {104, "Best"}}));
  EXPECT_EQ(r[5], std::string(18, '-') + "  " + std::string(100, '-'));
  EXPECT_EQ(r[6].substr(72),
            " -4.00000E+01   " + fortran_format("(es12.3)", aicc_formula(-40, 4, 24)));
  EXPECT_EQ(r[9].substr(88), fortran_format("(es12.3)", aicc_formula(-30.0, 5, 24)) + "     *");
  EXPECT_EQ(r[8].substr(105), "-");
  EXPECT_EQ(r[13], " * AIC_c for initial logistic fit uses k = 4. Other values use k = 5.");
  ASSERT_EQ(h.engine.stores.size(), 2u);
  EXPECT_DOUBLE_EQ(h.engine.stores[0].aic, aicc_formula(-40.0, 4, 24));
  EXPECT_DOUBLE_EQ(h.engine.stores[1].aic, aicc_formula(-30.0, 5, 24));
  EXPECT_EQ(h.engine.stores[1].fprob, 0.0);
}

TEST(Gengrid, FitFarAboveThePreviousOneOrAtABoundIsRefitted) {
  // Relative rise limits: "SSE" 4, "MLE" 1.4, "LAV" 1.8. Codes 0 and 50
  // (B1/K at its lower bound) are accepted, any other is refitted.
  struct RiseCase {
    ObjFnType objfn;
    double first, second;  // objective of the logistic fit and of the first grid fit
    int code;              // of the first grid fit
    bool refit;
  };
  const RiseCase cases[] = {
      {ObjFnType::kSSE, 10.0, 49.9, 0, false},  {ObjFnType::kSSE, 10.0, 50.0, 0, true},
      {ObjFnType::kLAV, 10.0, 27.9, 0, false},  {ObjFnType::kLAV, 10.0, 28.0, 0, true},
      {ObjFnType::kMLE, 10.0, 23.9, 0, false},  {ObjFnType::kMLE, 10.0, 24.0, 0, true},
      {ObjFnType::kSSE, 10.0, 12.0, 50, false}, {ObjFnType::kSSE, 10.0, 12.0, 51, true},
      {ObjFnType::kSSE, 10.0, 12.0, 35, true},
  };
  for (const RiseCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.second << " code " << c.code);
    auto state = driver_state(ModelType::kGengrid, c.objfn);
    state->POSMIN = 30;
    state->POSMAX = 45;
    state->POSSTEP = 5;
    state->NSEARCH = 30000;
    DriverHarness h(std::move(state));
    h.engine.script = {{0, c.first}, {c.code, c.second}};
    // Every later fit comes back at the logistic value.
    h.engine.rule = [&c](const FitCall&) { return FitAnswer{0, c.first}; };
    h.start_from_guesses();
    GENGRID(h.ctx, run_choice(*h.s), h.fit);
    EXPECT_EQ(h.engine.montes.size(), c.refit ? 1u : 0u);
    if (c.refit) {
      EXPECT_EQ(h.engine.montes[0].ntrials, 15000);  // NSEARCH/2 above 8000
    }
  }
}

TEST(Gengrid, FailedLogisticStartStillRunsTheGrid) {
  auto state = driver_state(ModelType::kGengrid, ObjFnType::kSSE);
  state->POSMIN = 30;
  state->POSMAX = 45;
  state->POSSTEP = 5;
  state->MINMAXFACTOR = 8.0;
  DriverHarness h(std::move(state));
  h.engine.script = {{1, 10.0, 0.8, 100.0, 0.25, 0.001}};
  h.engine.rule = bowl(40.0, 5.0);
  h.start_from_guesses();
  GENGRID(h.ctx, run_choice(*h.s), h.fit);
  EXPECT_EQ(h.engine.fits.size(), 6u);
  // Narrowed whatever the logistic code; its code in the logistic row.
  EXPECT_EQ(h.engine.fits[1].msymax, 800.0);
  const auto r = lines_of(h.report.str());
  EXPECT_NE(h.report.str().find(" WARNING: Logistic fit encountered a problem."),
            std::string::npos);
  const auto head =
      std::find(r.begin(), r.end(), "RESULTS OF GRID SEARCH FOR EXPONENT -- GENERALIZED MODEL");
  ASSERT_NE(head, r.end());
  EXPECT_EQ((head + 4)->substr(20, 3), "  1");
}

}  // namespace
}  // namespace dorek
