#include "fitting/model/trials_ahead_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "fitting/model/trial_draw.h"
#include "numerics/random.h"
#include "testing/model_test_data.h"

namespace dorek {
namespace {

// A refit that takes no time: one uniform draw, a console line and an
// outcome and reference points from its pseudo data and that draw; one
// that fails throws after its console line.
class StubFit : public LaneFit {
 public:
  StubFit(FitState& s, RandomState& rng, Console& console, bool fails = false)
      : s_(s), rng_(rng), console_(console), fails_(fails) {}
  void fit(const FitChoice&, FitOutcome& fit) override {
    const double u = ran_uniform(rng_);
    console_.write_line("Stub fit, draw " + std::to_string(u));
    if (fails_) throw std::runtime_error("a stub fault");
    fit.objfn = s_.EFFORT(1, 1) + u;
    fit.restarts = 4;
    fit.evaluations = 100;
    fit.result_code = 0;
    s_.BMSY = 100 + u;
    s_.K = 2 * s_.BMSY;
    s_.EMSY(1) = fit.est.fmsy / fit.est.q(1);
    for (int j = 1; j <= s_.NYR + 1; ++j) s_.BIOMASS(j) = s_.K * (0.5 + 0.01 * j);
  }
  void replay_draws(const FitChoice&, const FitOutcome&, int) override {}
  void hand_over() override {}

 private:
  FitState& s_;
  RandomState& rng_;
  Console& console_;
  bool fails_;
};

// One draw as a lane makes it, on stores of its own.
struct Made {
  FitState s;
  RandomState start, end;
  StringConsole console;
  TrialDraw result;
};

// The checking mode stops the program at the first difference between a
// draw taken from a lane and its fit one after another, naming the draw
// and what differs, and lets a draw that is the same pass.
TEST(TrialsAheadCheckDeathTest, ADrawThatDiffersStopsTheProgram) {
  auto s = testing_data::make_state(ModelType::kLogistic, CondType::kYield, ObjFnType::kSSE, 10,
                                    {SeriesType::kCC});
  testing_data::prepare(*s);
  s->RUNTYPE = RunType::kBot;
  s->trial_counter = 2;
  ResampleBase base;
  for (int j = 1; j <= s->NYR; ++j) base.fitted(1, j) = 100.0 + j;
  base.residuals = {-0.1, 0.0, 0.1};
  TrialValues start;
  start.b1k = 0.8, start.msy = 120, start.fmsy = 0.25, start.n = 2;
  start.q(1) = 0.001;
  const std::function<void(FitState&)> no_sum_catch;
  const TrialFit no_fit;
  const MakeLaneFit stub_fits = [](FitState& ls, RandomState& rng, Console& console, FitWatch*) {
    return std::unique_ptr<LaneFit>(std::make_unique<StubFit>(ls, rng, console));
  };
  const DrawPlan plan{base, run_choice(*s), start, no_sum_catch, no_fit, stub_fits};
  // The checker's fit fails where the lane's did not.
  const MakeLaneFit failing_fits = [](FitState& ls, RandomState& rng, Console& console,
                                      FitWatch*) {
    return std::unique_ptr<LaneFit>(std::make_unique<StubFit>(ls, rng, console, true));
  };
  const DrawPlan failing_plan{base, run_choice(*s), start, no_sum_catch, no_fit, failing_fits};
  RandomState random;
  ran_seed(random, 9360214u, 3535945074u, 128850317u, 4123163889u);
  const FitOutcome handed;

  // The draw on a lane of its own, from the same start.
  auto made = std::make_unique<Made>();
  made->s = *s;
  made->start = made->end = random;
  const std::unique_ptr<LaneFit> lane = stub_fits(made->s, made->end, made->console, nullptr);
  made->result.fit = handed;
  fit_draw(
      plan, made->s, made->end,
      [&lane](const FitChoice& choice, FitOutcome& fit) { lane->fit(choice, fit); },
      made->result.fit);
  take_results(made->s, 2, made->result);
  ASSERT_TRUE(made->result.accepted);

  struct Case {
    const char* what;  // as the message names it; "": the same draw
    std::function<void(Made& m)> change;
  };
  const Case cases[] = {
      {"", [](Made&) {}},
      {"its start is not where the draw before it ended", [](Made& m) { ran_uniform(m.start); }},
      {"console text", [](Made& m) { m.console.write_line("another line"); }},
      {"fault", [](Made&) {}},
      {"stream at its end", [](Made& m) { ran_uniform(m.end); }},
      {"fit outcome", [](Made& m) { m.result.fit.restarts += 1; }},
      {"fit state", [](Made& m) { m.s.BMSY = std::nextafter(m.s.BMSY, HUGE_VAL); }},
      {"records", [](Made& m) { m.result.records.det_row += " "; }},
      {"trial values", [](Made& m) { m.result.values.k = std::nextafter(m.result.values.k, 0.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = std::make_unique<Made>(*made);
    c.change(*m);
    const bool fault = std::string(c.what) == "fault";
    const LaneDraw d{6, m->start, m->end, m->s, m->console.output(), m->result};
    TrialsAheadCheck checker(*s, random, handed, fault ? failing_plan : plan);
    if (*c.what == '\0') {
      checker.check(d, 2);
    } else {
      EXPECT_DEATH(checker.check(d, 2),
                   "FATAL: bootstrap draw 7, fitted ahead, differs from its fit one after "
                   "another: " +
                       std::string(c.what) + "\\.");
    }
  }
}

}  // namespace
}  // namespace dorek
