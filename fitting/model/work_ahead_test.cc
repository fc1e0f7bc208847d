#include "fitting/model/work_ahead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fitting/model/fit.h"
#include "numerics/random.h"
#include "testing/model_test_data.h"

namespace dorek {
namespace {

using testing_data::make_state;
using testing_data::make_vector;

// Model, conditioning, objective and series of one data set; every model
// routine, objective type and series type is among them.
struct DataSet {
  const char* what;
  ModelType model;
  CondType cond;
  ObjFnType objfn;
  std::vector<SeriesType> types;
  double grid_exponent = 1.6;  // "GENGRID": the exponent of the grid's fit
};

const DataSet kDataSets[] = {
    {"LOGYLD SSE CC", ModelType::kLogistic, CondType::kYield, ObjFnType::kSSE, {SeriesType::kCC}},
    {"LOGYLD LAV CE I1",
     ModelType::kLogistic,
     CondType::kYield,
     ObjFnType::kLAV,
     {SeriesType::kCE, SeriesType::kI1}},
    {"LOGEFT MLE CE B0 I2",
     ModelType::kLogistic,
     CondType::kEffort,
     ObjFnType::kMLE,
     {SeriesType::kCE, SeriesType::kB0, SeriesType::kI2}},
    {"LOGEFT SSE CC I0",
     ModelType::kLogistic,
     CondType::kEffort,
     ObjFnType::kSSE,
     {SeriesType::kCC, SeriesType::kI0}},
    {"GENYLD MAP CC I1",
     ModelType::kGenfit,
     CondType::kYield,
     ObjFnType::kMAP,
     {SeriesType::kCC, SeriesType::kI1}},
    {"GENEFT SSE CE B2",
     ModelType::kGenfit,
     CondType::kEffort,
     ObjFnType::kSSE,
     {SeriesType::kCE, SeriesType::kB2}},
    {"FOXYLD MLE CC", ModelType::kFox, CondType::kYield, ObjFnType::kMLE, {SeriesType::kCC}},
    {"FOXEFT LAV CE I1",
     ModelType::kFox,
     CondType::kEffort,
     ObjFnType::kLAV,
     {SeriesType::kCE, SeriesType::kI1}},
    {"GENGRID YLD MAP CC B1",
     ModelType::kGengrid,
     CondType::kYield,
     ObjFnType::kMAP,
     {SeriesType::kCC, SeriesType::kB1}},
    {"GENGRID EFT SSE CE",
     ModelType::kGengrid,
     CondType::kEffort,
     ObjFnType::kSSE,
     {SeriesType::kCE}},
    // Integrated as 1.001, with the K of 1.0005 (Bmsy/K 1/e).
    {"GENGRID YLD MAP CC, exponent 1.0005",
     ModelType::kGengrid,
     CondType::kYield,
     ObjFnType::kMAP,
     {SeriesType::kCC},
     1.0005},
};

std::unique_ptr<FitState> setup_state(const DataSet& c) {
  auto s = make_state(c.model, c.cond, c.objfn, 25, c.types);
  s->B1WT = 2.0;  // the penalty on B1/K above 1
  s->PRIOR_B1K = {2, {0.2, 1.6}, PriorDist::kUniform};
  s->PRIOR_MSY = {2, {130.0, 0.5}, PriorDist::kLognormal};
  s->PRIOR_FMSY = {2, {0.25, 0.5}, PriorDist::kNormal};
  for (int j = 1; j <= s->NQ; ++j) s->PRIOR_Q(j) = {3, {1e-6, 0.001, 0.1}, PriorDist::kTriangular};
  s->PRIOR_POS = {4, {2.0, 2.0, 0.1, 0.9}, PriorDist::kBeta};
  testing_data::prepare(*s);
  return s;
}

// The fit of a data set: the run's, a grid's at its exponent.
FitChoice data_choice(const DataSet& c, const FitState& s) {
  FitChoice choice = run_choice(s);
  if (c.model == ModelType::kGengrid) choice.exponent = c.grid_exponent;
  return choice;
}

// Points around the data's stock, scattered widely: many are admissible,
// some draw a penalty (a parameter at or beyond a bound, K <= MSY), some
// make the stock collapse or, under effort conditioning, make |r - F|
// exceed 500.
std::vector<std::vector<double>> random_points(const FitState& s, int count) {
  RandomState rng;
  const std::vector<double> base = make_vector(s, 0.75, 130.0, 0.26, 0.0011, 1.8);
  std::vector<std::vector<double>> points;
  for (int k = 0; k < count; ++k) {
    std::vector<double> x = base;
    for (double& v : x) v *= std::exp(0.6 * ran_normal(rng));
    if (k % 17 == 3) x[1] = s.MSYMAX;  // at a bound
    if (k % 23 == 5) x[2] = 1.2;       // K near MSY
    if (k % 29 == 7) x[3] = 8.0;       // a huge q: F far beyond r
    if (k % 31 == 11) x[1] = 5.0;      // catches the stock cannot give
    if (k % 37 == 13) x[0] = -0.1;     // not positive
    points.push_back(x);
  }
  return points;
}

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The parts of the fit state and the model's working values that an
// evaluation writes, compared bit for bit.
void expect_same_model_state(const FitState& a, const ModelWork& wa, const FitState& b,
                             const ModelWork& wb) {
  EXPECT_EQ(bits(a.K), bits(b.K));
  EXPECT_EQ(std::memcmp(&a.BIOMASS, &b.BIOMASS, sizeof a.BIOMASS), 0);
  EXPECT_EQ(std::memcmp(&a.BAVG, &b.BAVG, sizeof a.BAVG), 0);
  EXPECT_EQ(std::memcmp(&a.FMORT, &b.FMORT, sizeof a.FMORT), 0);
  EXPECT_EQ(std::memcmp(&a.EST, &b.EST, sizeof a.EST), 0);
  EXPECT_EQ(std::memcmp(&a.EFFHAT, &b.EFFHAT, sizeof a.EFFHAT), 0);
  EXPECT_EQ(std::memcmp(&a.SURPLUS, &b.SURPLUS, sizeof a.SURPLUS), 0);
  EXPECT_EQ(std::memcmp(&a.RESID, &b.RESID, sizeof a.RESID), 0);
  EXPECT_EQ(std::memcmp(&a.LOSS, &b.LOSS, sizeof a.LOSS), 0);
  EXPECT_EQ(bits(wa.B1K_MOD), bits(wb.B1K_MOD));
  EXPECT_EQ(bits(wa.MSY_MOD), bits(wb.MSY_MOD));
  EXPECT_EQ(bits(wa.FMSY_MOD), bits(wb.FMSY_MOD));
  EXPECT_EQ(bits(wa.PHI_MOD), bits(wb.PHI_MOD));
  EXPECT_EQ(std::memcmp(&wa.Q_MOD, &wb.Q_MOD, sizeof wa.Q_MOD), 0);
  EXPECT_EQ(std::memcmp(&wa.HITMAXF, &wb.HITMAXF, sizeof wa.HITMAXF), 0);
}

// Every lane, in batches of 1 to 4, gives bit for bit the model routine's
// value at its vector; the fit state is left as it was.
TEST(BatchLanes, ValuesAreThoseOfTheModelRoutineBitForBit) {
  for (const DataSet& c : kDataSets) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<FitState> prepared = setup_state(c);
    const FitChoice choice = data_choice(c, *prepared);
    ASSERT_TRUE(lanes_match_model(*prepared, choice));
    const auto points = random_points(*prepared, 240);
    auto scalar_state = std::make_unique<FitState>(*prepared);
    auto lane_state = std::make_unique<FitState>(*prepared);
    StringConsole console;
    Objective objective(*scalar_state, choice, console, "bad code");
    int complete = 0, rejected = 0, cut = 0;
    for (size_t k = 0; k < points.size();) {
      const int n = std::min<int>(1 + k % kBatchLanes, static_cast<int>(points.size() - k));
      const double* x[kBatchLanes];
      double f[kBatchLanes];
      int end[kBatchLanes];
      for (int l = 0; l < n; ++l) x[l] = points[k + l].data();
      evaluate_lanes(*lane_state, choice, console, n, x, f, end);
      for (int l = 0; l < n; ++l) {
        const double expected = objective(x[l]);
        EXPECT_EQ(bits(f[l]), bits(expected))
            << "point " << k + l << ": " << f[l] << " against " << expected;
        if (end[l] == kEndComplete) ++complete;
        if (end[l] == kEndRejected) ++rejected;
        if (end[l] > 0) {
          // Cut at the first year whose |r - F| exceeds 500.
          EXPECT_EQ(bits(f[l]), bits(1e28));
          EXPECT_LE(end[l], lane_state->NYR);
          ++cut;
        }
      }
      k += n;
    }
    // The lanes wrote nothing.
    const ModelWork untouched;
    expect_same_model_state(*lane_state, untouched, *prepared, untouched);
    EXPECT_GT(complete, 100);
    EXPECT_GT(rejected, 5);
    if (c.cond == CondType::kEffort && c.model == ModelType::kLogistic) {
      EXPECT_GT(cut, 3);
    } else {
      EXPECT_EQ(cut, 0);
    }
    EXPECT_EQ(console.output(), "");
  }
}

// Evaluating in batches and taking some lanes, then settling, leaves the
// fit state and the working values exactly as evaluating only the taken
// vectors one after another does; the count is that of the taken ones.
TEST(BatchObjective, SettledStateIsThatOfTheSequentialEvaluations) {
  for (const DataSet& c : kDataSets) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<FitState> prepared = setup_state(c);
    const auto points = random_points(*prepared, 120);
    for (int pattern = 0; pattern < 3; ++pattern) {
      SCOPED_TRACE(pattern);
      auto seq = std::make_unique<FitState>(*prepared);
      auto bat = std::make_unique<FitState>(*prepared);
      StringConsole console;
      Objective seq_objective(*seq, data_choice(c, *seq), console, "bad code");
      Objective bat_objective(*bat, data_choice(c, *bat), console, "bad code");
      long count = 0;
      BatchObjective batch(*bat, console, bat_objective, &count);
      ASSERT_TRUE(batch.ready());
      long taken = 0;
      for (size_t k = 0; k + 3 <= points.size(); k += 3) {
        const double* x[3] = {points[k].data(), points[k + 1].data(), points[k + 2].data()};
        double f[3];
        int end[3];
        batch.evaluate(3, x, f, end);
        for (int l = 0; l < 3; ++l) {
          // Pattern 0 takes every lane, 1 the first only, 2 the last two.
          const bool take = pattern == 0 || (pattern == 1 && l == 0) || (pattern == 2 && l > 0);
          if (!take) continue;
          batch.take(x[l], f[l], end[l], 0);
          ++taken;
          EXPECT_EQ(bits(f[l]), bits(seq_objective(x[l])));
        }
        if (k % 30 == 0) {
          // A sequential call in between settles first.
          EXPECT_EQ(bits(batch(points[k].data())), bits(seq_objective(points[k].data())));
          ++taken;
        }
      }
      batch.settle();
      EXPECT_EQ(count, taken);
      expect_same_model_state(*seq, seq_objective.work(), *bat, bat_objective.work());
    }
  }
}

// A watch hears of every evaluation before it is made, a sequential one
// or a batch, and may end the fit there: nothing of the evaluation it
// ended is made or counted.
TEST(BatchObjective, AWatchEndsTheFitBeforeAnEvaluation) {
  struct Watch : FitWatch {
    void restart(int, int) override {}
    void evaluating() override {
      ++told;
      if (cancel) throw FitCancelled{};
    }
    int told = 0;
    bool cancel = false;
  };
  const DataSet& c = kDataSets[0];
  const std::unique_ptr<FitState> s = setup_state(c);
  const auto points = random_points(*s, 3);
  const double* x[3] = {points[0].data(), points[1].data(), points[2].data()};
  double f[3];
  int end[3];
  StringConsole console;
  Objective objective(*s, data_choice(c, *s), console, "bad code");
  long count = 0;
  BatchObjective batch(*s, console, objective, &count);
  Watch watch;
  batch.set_watch(&watch);
  batch(x[0]);
  batch.evaluate(3, x, f, end);
  batch.take(x[1], f[1], end[1], 0);
  EXPECT_EQ(watch.told, 2);
  EXPECT_EQ(count, 2);
  watch.cancel = true;
  f[0] = -1;
  EXPECT_THROW(batch.evaluate(3, x, f, end), FitCancelled);
  EXPECT_EQ(f[0], -1);
  EXPECT_THROW(batch(x[2]), FitCancelled);
  EXPECT_EQ(watch.told, 4);
  EXPECT_EQ(count, 2);
}

// Batching waits where the model routine would write to the console; a
// grid exponent within 0.001 of 1, which the routines integrate as 1.001,
// does not keep it waiting.
TEST(BatchObjective, ReadyOnlyWhereTheLanesGiveTheSequentialRun) {
  struct Case {
    const char* what;
    ModelType model;
    CondType cond;
    RunType run;
    int verbose;
    double exponent;
    bool ready;
  };
  const Case cases[] = {
      {"LOGEFT, verbosity 2", ModelType::kLogistic, CondType::kEffort, RunType::kFit, 2, 2.0, true},
      {"LOGEFT, verbosity 3 (F = r note)", ModelType::kLogistic, CondType::kEffort, RunType::kFit,
       3, 2.0, false},
      {"LOGYLD, verbosity 3", ModelType::kLogistic, CondType::kYield, RunType::kFit, 3, 2.0, true},
      {"LOGYLD, verbosity 4 (traces)", ModelType::kLogistic, CondType::kYield, RunType::kBot, 4,
       2.0, false},
      {"GENEFT, verbosity 4", ModelType::kGenfit, CondType::kEffort, RunType::kFit, 4, 2.0, true},
      {"GENYLD, verbosity 3 in a fit (Iter lines)", ModelType::kGenfit, CondType::kYield,
       RunType::kFit, 3, 2.0, false},
      {"GENYLD, verbosity 3 in a bootstrap", ModelType::kGenfit, CondType::kYield, RunType::kBot, 3,
       2.0, true},
      {"GENGRID exponent 1.0005", ModelType::kGengrid, CondType::kYield, RunType::kFit, 1, 1.0005,
       true},
      {"GENGRID exponent 1.001", ModelType::kGengrid, CondType::kYield, RunType::kFit, 1, 1.001,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = make_state(c.model, c.cond, ObjFnType::kSSE, 10, {SeriesType::kCE});
    testing_data::prepare(*s);
    s->RUNTYPE = c.run;
    s->VERBOSE = c.verbose;
    FitChoice choice = run_choice(*s);
    choice.exponent = c.exponent;
    StringConsole console;
    Objective objective(*s, choice, console, "bad code");
    BatchObjective batch(*s, console, objective);
    EXPECT_EQ(batch.ready(), c.ready);
  }
}

// Checking: a value taken from the work ahead that is not the model
// routine's stops the program, whether taken at once (chain 0) or with a
// chain when it is committed; the model routine's own values pass.
TEST(BatchObjectiveDeathTest, CheckingStopsAtAValueThatIsNotTheModelRoutines) {
  const std::unique_ptr<FitState> prepared = setup_state(kDataSets[1]);
  const auto points = random_points(*prepared, 4);
  const double* x[1] = {points[0].data()};
  for (int chain : {0, 1}) {
    SCOPED_TRACE(chain);
    auto s = std::make_unique<FitState>(*prepared);
    StringConsole console;
    Objective objective(*s, run_choice(*s), console, "bad code");
    BatchObjective batch(*s, console, objective);
    batch.set_check_ahead(true);
    double f[1];
    int end[1];
    batch.evaluate(1, x, f, end);
    batch.take(x[0], f[0], end[0], chain);
    if (chain != 0) {
      EXPECT_TRUE(batch.commit_chain(chain));
    }
    const double wrong = std::nextafter(f[0], HUGE_VAL);
    EXPECT_DEATH(
        {
          batch.take(x[0], wrong, end[0], chain);
          if (chain != 0) batch.commit_chain(chain);
        },
        "FATAL: a point evaluated ahead has the value .*, evaluated again .*");
  }
}

}  // namespace
}  // namespace dorek
