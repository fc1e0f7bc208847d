#include "projection/trial_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "projection/producg.h"
#include "projection/producl.h"
#include "testing/projection_test_support.h"

namespace dorek {
namespace {

using projection_test::BioTrial;
using projection_test::make_run;
using projection_test::TrialVectors;

// Three logistic trials over data years 1990..1993 (NY = 5 with 1994).
const std::vector<BioTrial> kLogistic = {
    {1000, 0.30, 0, {1800, 1500, 1200, 1000, 950}, {0.2, 0.3, 0.35, 0.33}},
    {1200, 0.25, 0, {2000, 1700, 1400, 1150, 1100}, {0.18, 0.27, 0.3, 0.29}},
    {900, 0.40, 0, {1600, 1300, 1000, 800, 700}, {0.25, 0.35, 0.4, 0.0}},
};

// A projection year as a control-file line gives it.
struct Year {
  double value;
  const char* type;
  int line;
};

// The projection years of the run, each with its control-file line.
void set_projection_years(ProjectionRun& run, const std::vector<Year>& years) {
  ProjectionState& s = run.settings;
  for (const Year& y : years) {
    set_projection_year(s, ++s.NPROJ, y.value, y.type);
    s.data_line(s.NPROJ) = y.line;
  }
}

// Each trial's schedule as project_trials hands it to the step, checked
// through the year's F (F types) or yield (yield types).
TEST(ProjectTrials, ValuesBecomeAbsoluteYieldsAndFsPerTrial) {
  auto run = make_run(ProjShape::kLogistic, kLogistic,
                      {{0.8, "FMSY"}, {1.1, "FREL"}, {150, "YABS"}, {0.5, "MSY "}, {0.9, "YREL"}});
  run->reference_yield = 220;
  StringConsole console;
  project_trials(*run, console);
  EXPECT_EQ(console.output(), "Working...");
  const int ny = run->NY;
  const double msy1 = 2 * 1000 * 2 * 0.30 * 0.25;  // K r/4 of trial 1
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(run->EFF(i, ny), 0.30 * 0.8) << i;                     // trial 1's Fmsy
    EXPECT_EQ(run->EFF(i, ny + 1), 1.1 * run->EFF(i, ny - 1)) << i;  // its own last F
    EXPECT_EQ(run->YIELD(i, 3), 150) << i;
    EXPECT_EQ(run->YIELD(i, 4), msy1 * 0.5) << i;  // trial 1's MSY
    EXPECT_EQ(run->YIELD(i, 5), 0.9 * 220) << i;
  }
  EXPECT_EQ(run->EFF(3, ny + 1), 0);  // a last data-year F of 0 stays 0
}

// The arrays receive what the step returns for each trial, from the
// trial's biomass in the year after the last data year; trial 1 is
// projected like the others.
TEST(ProjectTrials, TrialsGoThroughTheirShapesStep) {
  struct Case {
    ProjShape shape;
    std::vector<BioTrial> trials;
  } cases[] = {
      {ProjShape::kLogistic, kLogistic},
      {ProjShape::kGeneralized,
       {{800, 0.3, 3.0, {1500, 1300, 1100, 900}, {0.2, 0.3, 0.3}},
        {700, 0.35, 1.6, {1400, 1200, 1000, 850}, {0.2, 0.25, 0.3}}}},
      // Fox: the generalized step with n = 1.001 (single precision).
      {ProjShape::kFox,
       {{800, 0.3, 0, {1500, 1300, 1100, 900}, {0.2, 0.3, 0.3}},
        {700, 0.35, 0, {1400, 1200, 1000, 850}, {0.2, 0.25, 0.3}}}},
  };
  for (const Case& c : cases) {
    auto run = make_run(c.shape, c.trials, {{300, "YABS"}, {0.3, "FREL"}, {1.2, "FMSY"}});
    StringConsole console;
    project_trials(*run, console);
    const ProjectionState& s = run->settings;
    const int ny = run->NY;
    for (int i = 1; i <= run->NTRIAL; ++i) {
      const BioTrial& t = c.trials[i - 1];
      TrialVectors v(s, t.bio.back());
      v.data_in(2) = 0.3 * t.eff.back();
      v.data_in(3) = 1.2 * c.trials[0].fmsy;
      RandomState random;
      if (c.shape == ProjShape::kLogistic) {
        PRODUCL(s, random, console, LogisticTrial{.r = 2 * t.fmsy, .K = 2 * t.bmsy}, v);
      } else {
        const double n = run->BPWR(i);
        PRODUCG(s, random, console,
                GeneralizedTrial{.n = n,
                                 .MSY = t.bmsy * t.fmsy,
                                 .K = t.bmsy / std::pow(n, 1 / (1 - n)),
                                 .Bmsy = t.bmsy},
                v);
      }
      for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(run->BIO(i, ny + j), v.bio(j + 1)) << i << " " << j;
        EXPECT_EQ(run->EFF(i, ny + j - 1), v.eff(j)) << i << " " << j;
        EXPECT_EQ(run->YIELD(i, j), v.yield(j)) << i << " " << j;
      }
      EXPECT_EQ(run->BIO(i, ny), t.bio.back());  // the data years stay
    }
    if (c.shape == ProjShape::kFox) {
      EXPECT_EQ(run->BPWR(1), static_cast<double>(1.001f));
    }
  }
}

// With a CV of MSY the draws run trial by trial, year by year, from the
// run's one generator.
TEST(ProjectTrials, VariedMsyDrawsInTrialOrder) {
  auto run = make_run(ProjShape::kLogistic, kLogistic, {{0.9, "FMSY"}, {200, "YABS"}});
  run->settings.CVMSY = 0.3;
  run->settings.USECV = true;
  ran_seed(run->random, 12345, run->random.z2, run->random.z3, run->random.z4);
  RandomState replay = run->random;
  StringConsole console;
  project_trials(*run, console);
  for (int i = 1; i <= 3; ++i) {
    const BioTrial& t = kLogistic[i - 1];
    TrialVectors v(run->settings, t.bio.back());
    v.data_in(1) = 0.9 * kLogistic[0].fmsy;
    PRODUCL(run->settings, replay, console, LogisticTrial{.r = 2 * t.fmsy, .K = 2 * t.bmsy}, v);
    EXPECT_EQ(run->BIO(i, run->NY + 2), v.bio(3)) << i;
  }
  EXPECT_EQ(run->random.z1, replay.z1);
}

TEST(ProjectTrials, NoProjectionYearsAddNoColumn) {
  auto run = make_run(ProjShape::kLogistic, kLogistic, {});
  run->BIO(1, run->NY + 1) = -7;  // a mark
  StringConsole console;
  project_trials(*run, console);
  EXPECT_EQ(run->BIO(1, run->NY + 1), -7);
  EXPECT_EQ(console.output(), "Working...");
}

TEST(ProjectTrials, RefusedTypeStopsInTheStep) {
  auto run =
      make_run(ProjShape::kFox, {{800, 0.3, 0, {1500, 900}, {0.2}}}, {{1, "FMSY"}, {1, "fmsy"}});
  StringConsole console;
  EXPECT_THROW(project_trials(*run, console), ProgramStop);
  EXPECT_EQ(console.output(),
            "Working... FATAL: Bad value of PTYPE in PRODUCG.\n Value is 'fmsy'\n \n");
}

// An F year above the cap of a catch year's F (8 Fmsy), as a value meant
// as a per cent gives: "FMSY" above 8, and "FREL" above 8 Fmsy for trial 1
// (Fmsy 0.30, F of 1993 0.33: above 7.27). Once a line, by the line of the
// control file; the other trials do not count.
TEST(ProjectTrials, FYearsAboveTheCapOfACatchYearAreWarnedOfOnTheirLine) {
  struct Case {
    const char* what;
    std::vector<Year> years;
    bool old_format;
    std::string output;
  };
  const std::string fmsy_note =
      "NOTE:  The type FMSY takes a multiple of Fmsy (0.5 for half of it), not a per cent; the "
      "run goes on with ";
  const std::string frel_note =
      " takes a multiple of the F of 1993 (0.5 for half of it), not a per cent; the run goes on "
      "with ";
  const float f50 = 50, f103 = 10.3f;
  const Case cases[] = {
      {"50 Fmsy by a repeat line",
       {{2000, "YABS", 9}, {f50, "FMSY", 10}, {f50, "FMSY", 10}, {f50, "FMSY", 10}},
       false,
       "WARNING: Line 10 of control file (run.ctl) gives 50 FMSY: F at 50 times the Fmsy of trial "
       "1, above the 8 times Fmsy at which the F of a catch year is capped.\n" +
           fmsy_note + "50 as given.\n"},
      {"a value in single precision",
       {{f103, "FMSY", 12}},
       false,
       "WARNING: Line 12 of control file (run.ctl) gives 10.3 FMSY: F at 10.3 times the Fmsy of "
       "trial 1, above the 8 times Fmsy at which the F of a catch year is capped.\n" +
           fmsy_note + "10.3 as given.\n"},
      {"at the cap and below it",
       {{8, "FMSY", 9}, {7.2, "FREL", 10}, {0.8, "FMSY", 11}},
       false,
       ""},
      {"FREL on two lines",
       {{20, "FREL", 9}, {1, "FREL", 10}, {7.5, "FREL", 11}},
       false,
       "WARNING: Line 9 of control file (run.ctl) gives 20 FREL: F at 20 times the F of 1993, "
       "which for trial 1 is 22.0 times its Fmsy, above the 8 times Fmsy at which the F of a "
       "catch year is capped.\nNOTE:  The type FREL" +
           frel_note +
           "20 as given.\n"
           "WARNING: Line 11 of control file (run.ctl) gives 7.5 FREL: F at 7.5 times the F of "
           "1993, which for trial 1 is 8.2 times its Fmsy, above the 8 times Fmsy at which the F "
           "of a catch year is capped.\nNOTE:  The type FREL" +
           frel_note + "7.5 as given.\n"},
      {"the older format's F",
       {{15, "FREL", 8}},
       true,
       "WARNING: Line 8 of control file (run.ctl) gives 15 F: F at 15 times the F of 1993, which "
       "for trial 1 is 16.5 times its Fmsy, above the 8 times Fmsy at which the F of a catch year "
       "is capped.\nNOTE:  The type F" +
           frel_note + "15 as given.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = make_run(ProjShape::kLogistic, kLogistic, {});
    ProjectionState& s = run->settings;
    s.CTLSHORT = "run.ctl";
    s.old_format = c.old_format;
    set_projection_years(*run, c.years);
    StringConsole console;
    warn_of_f_years_above_the_cap(*run, console);
    EXPECT_EQ(console.output(), c.output);
  }
  // Trial 3's F of 1993 is 0: only trial 1 counts.
  auto run = make_run(ProjShape::kLogistic, {kLogistic[2], kLogistic[0]}, {{5, "FREL"}});
  StringConsole console;
  warn_of_f_years_above_the_cap(*run, console);
  EXPECT_EQ(console.output(), "");
  // A stock fished above the cap in its last data year (F of 1993 at 9
  // times Fmsy): F kept or lowered by FREL is no per cent, F raised still
  // draws the warning.
  auto above = make_run(ProjShape::kLogistic, kLogistic, {{1, "FREL"}, {0.5, "FREL"}, {2, "FREL"}});
  above->EFF(1, above->NY - 1) = 9 * above->BFMSY(1);
  for (int k = 1; k <= 3; ++k) above->settings.data_line(k) = 8 + k;
  above->settings.CTLSHORT = "run.ctl";
  StringConsole above_console;
  warn_of_f_years_above_the_cap(*above, above_console);
  EXPECT_EQ(above_console.output(),
            "WARNING: Line 11 of control file (run.ctl) gives 2 FREL: F at 2 times the F of 1993, "
            "which for trial 1 is 18.0 times its Fmsy, above the 8 times Fmsy at which the F of a "
            "catch year is capped.\nNOTE:  The type FREL" +
                frel_note + "2 as given.\n");
}

// The catch years whose F the step held at the cap, counted per year and,
// by the lines of the control file, per line: against the trials' F of
// each catch year, which sits at the cap (8 Fmsy for the logistic trials,
// 8 MSY/Bmsy for the generalized ones) exactly where the catch could not
// be taken. The column is reused trial after trial: a year capped in one
// trial does not count for the next. Maximum catches of 1994 at the cap:
// about 993, 1077 and 802 for the three logistic trials.
TEST(ProjectTrials, CountsTheCatchYearsHeldAtTheCapByYearAndLine) {
  const std::vector<Year> schedule = {
      {1000, "YABS", 9},   // 1994: trials 1 and 3 cannot give it
      {20, "YABS", 10},    // 1995, 1996: taken where the stock is left
      {20, "YABS", 10},    // (one line, two years)
      {0.5, "FMSY", 11},   // an F year is never held
      {5000, "YABS", 12},  // 1998: no trial can
  };
  const struct {
    ProjShape shape;
    std::vector<BioTrial> trials;
  } cases[] = {
      {ProjShape::kLogistic, kLogistic},
      {ProjShape::kGeneralized,
       {{800, 0.3, 3.0, {1500, 1300, 1100, 900, 850}, {0.2, 0.3, 0.3, 0.3}},
        {700, 0.35, 1.6, {1400, 1200, 1000, 850, 500}, {0.2, 0.25, 0.3, 0.3}}}},
  };
  for (const auto& c : cases) {
    auto run = make_run(c.shape, c.trials, {});
    ProjectionState& s = run->settings;
    set_projection_years(*run, schedule);
    StringConsole console;
    project_trials(*run, console);
    const int ny = run->NY;
    std::vector<int> per_year(s.NPROJ + 1, 0);
    std::vector<int> per_line(s.NPROJ + 1, 0);  // at a line's first year
    std::vector<bool> line_1(s.NPROJ + 1, false);
    for (int i = 1; i <= run->NTRIAL; ++i) {
      const double cap = c.shape == ProjShape::kLogistic
                             ? 4 * (2 * run->BFMSY(i))
                             : 8 * (run->BBMSY(i) * run->BFMSY(i)) / run->BBMSY(i);
      std::vector<bool> line_held(s.NPROJ + 1, false);
      for (int k = 1; k <= s.NPROJ; ++k) {
        if (!is_yield_type(s.ptype(k)) || run->EFF(i, ny + k - 1) != cap) continue;
        ++per_year[k];
        int first = k;
        while (first > 1 && s.data_line(first - 1) == s.data_line(k)) --first;
        if (!line_held[first]) ++per_line[first];
        line_held[first] = true;
        if (i == 1) line_1[first] = true;
      }
    }
    for (int k = 1; k <= s.NPROJ; ++k) {
      EXPECT_EQ(run->capped_trials(k), per_year[k]) << k;
      EXPECT_EQ(run->capped_line_trials(k), per_line[k]) << k;
      EXPECT_EQ(run->capped_line_trial_1(k), line_1[k]) << k;
    }
    EXPECT_GT(run->capped_trials(1), 0);
    EXPECT_EQ(run->capped_trials(4), 0);
    EXPECT_EQ(run->capped_trials(5), run->NTRIAL);
    if (c.shape == ProjShape::kLogistic) {
      EXPECT_EQ(run->capped_trials(1), 2);  // trials 1 and 3
      EXPECT_TRUE(run->capped_line_trial_1(1));
    }
    EXPECT_EQ(console.output(), "Working...");
  }
}

// The message after the projection, from the counts of the catch years
// held at the cap: one line a line of the control file, its years as
// runs, a WARNING where trial 1 is among the trials, then one note.
TEST(ProjectTrials, CatchYearsHeldAtTheCapAreNamedByTheirLine) {
  struct Line {
    int line;
    int years;    // of the line
    float value;  // a repeat line's value
    const char* type;
    int trials;                // capped_line_trials of the line
    bool trial_1;              // capped_line_trial_1
    std::vector<int> by_year;  // capped_trials of its years
  };
  struct Case {
    const char* what;
    std::vector<Line> lines;
    bool old_format;
    std::string output;
  };
  const std::string kept_1 =
      "NOTE:  Where a catch could not be taken the projection keeps the catch asked as the year's "
      "yield, and the stock falls towards nothing; check those catches and their units against "
      "the size of the stock (the MSY of trial 1 is 3.000E+02). The run goes on with them as "
      "given.\n";
  const std::string kept =
      "NOTE:  Where a catch could not be taken the projection keeps the catch asked as the year's "
      "yield, and the stock falls towards nothing in those trials; the run goes on with the "
      "catches as given.\n";
  const Case cases[] = {
      {"every catch taken",
       {{9, 10, 40, "YABS", 0, false, std::vector<int>(10, 0)},
        {10, 1, 0.5, "FMSY", 0, false, {0}}},
       false,
       ""},
      // A catch in kilograms where the data's are in tonnes.
      {"every trial from the first year",
       {{9, 10, 40000, "YABS", 3, true, std::vector<int>(10, 3)}},
       false,
       "WARNING: Line 9 of control file (run.ctl) gives 40000 YABS: a catch that the stock could "
       "not give in all 3 trials, in 1994 to 2003, where F was held at the cap of 8 times Fmsy.\n" +
           kept_1},
      {"years apart and two lines",
       {{9, 2, 1.5, "MSY ", 2, true, {2, 0}},
        {10, 7, 0.9, "YREL", 1, false, {1, 0, 1, 1, 1, 0, 1}},
        {11, 1, 0.8, "FMSY", 0, false, {0}}},
       false,
       "WARNING: Line 9 of control file (run.ctl) gives 1.5 MSY: a catch that the stock could not "
       "give in 2 of 3 trials (trial 1 among them), in 1994, where F was held at the cap of 8 "
       "times Fmsy.\n"
       "NOTE:  Line 10 of control file (run.ctl) gives 0.9 YREL: a catch that the stock could not "
       "give in 1 of 3 trials, in 1996, 1998 to 2000 and 2002, where F was held at the cap of 8 "
       "times Fmsy.\n" +
           kept_1},
      // A few bootstrap trials near collapse: a note, not a warning.
      {"bootstrap trials alone",
       {{9, 5, 250, "YABS", 1, false, {0, 0, 0, 1, 1}}},
       false,
       "NOTE:  Line 9 of control file (run.ctl) gives 250 YABS: a catch that the stock could not "
       "give in 1 of 3 trials, in 1997 and 1998, where F was held at the cap of 8 times Fmsy.\n" +
           kept},
      {"the older format",
       {{7, 1, 5000, "YABS", 3, true, {3}}, {8, 1, 4000, "YABS", 3, true, {3}}},
       true,
       "WARNING: Line 7 of control file (run.ctl) gives 5000 Y: a catch that the stock could not "
       "give in all 3 trials, in 1994, where F was held at the cap of 8 times Fmsy.\n"
       "WARNING: Line 8 of control file (run.ctl) gives 4000 Y: a catch that the stock could not "
       "give in all 3 trials, in 1995, where F was held at the cap of 8 times Fmsy.\n" +
           kept_1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = make_run(ProjShape::kLogistic, kLogistic, {});
    ProjectionState& s = run->settings;
    s.CTLSHORT = "run.ctl";
    s.old_format = c.old_format;
    for (const Line& l : c.lines) {
      run->capped_line_trials(s.NPROJ + 1) = l.trials;
      run->capped_line_trial_1(s.NPROJ + 1) = l.trial_1;
      for (int y = 0; y < l.years; ++y) {
        set_projection_year(s, ++s.NPROJ, static_cast<double>(l.value), l.type);
        s.data_line(s.NPROJ) = l.line;
        run->capped_trials(s.NPROJ) = l.by_year[y];
      }
    }
    for (int j = 1; j <= run->NY + s.NPROJ; ++j) run->ID(j) = run->FIRSTYR + j - 1;
    StringConsole console;
    report_catch_years_at_the_cap(*run, console);
    EXPECT_EQ(console.output(), c.output);
  }
}

// An "FREL" year after a last data year without fishing (F of 1993 is 0)
// leaves the trials without it unfished: warned of once a line, by the
// line, with how many trials; FREL 0 (no fishing asked) and the other
// types are not.
TEST(ProjectTrials, FrelYearsAfterALastYearWithoutFishingAreWarnedOfOnTheirLine) {
  const BioTrial unfished_1 = {1000, 0.30, 0, {1800, 1500, 1200, 1000, 950}, {0.2, 0.3, 0.35, 0}};
  const BioTrial unfished_2 = {1200, 0.25, 0, {2000, 1700, 1400, 1150, 1100}, {0.2, 0.3, 0.3, 0}};
  const std::string note =
      " scales each trial's F of the last data year (1993), so a trial without fishing then is "
      "not fished; to fish those years give ";
  const std::string types = "F as a multiple of Fmsy (FMSY) or a catch (YABS, YREL or MSY)";
  const struct {
    const char* what;
    std::vector<BioTrial> trials;
    std::vector<Year> years;
    bool old_format;
    std::string output;
  } cases[] = {
      {"no fishing in 1993 in every trial",
       {unfished_1, unfished_2, kLogistic[2]},
       {{1, "FREL", 9}, {1, "FREL", 9}, {1, "FREL", 9}, {0.8, "FMSY", 10}, {0.5, "FREL", 11}},
       false,
       "WARNING: Line 9 of control file (run.ctl) gives 1 FREL, a multiple of the F of 1993, "
       "which is 0 in all 3 trials: no trial is fished in the years of this line.\n"
       "NOTE:  The type FREL" +
           note + types +
           ". The run goes on as given.\n"
           "WARNING: Line 11 of control file (run.ctl) gives 0.5 FREL, a multiple of the F of "
           "1993, which is 0 in all 3 trials: no trial is fished in the years of this line.\n"
           "NOTE:  The type FREL" +
           note + types + ". The run goes on as given.\n"},
      {"no fishing asked",
       {unfished_1, unfished_2},
       {{0, "FREL", 9}, {200, "YABS", 10}},
       false,
       ""},
      {"fishing in 1993", {kLogistic[0], kLogistic[1]}, {{1.2, "FREL", 9}}, false, ""},
      // Trial 3 alone has no fishing in 1993.
      {"one trial of three",
       kLogistic,
       {{1.1, "FREL", 9}},
       false,
       "WARNING: Line 9 of control file (run.ctl) gives 1.1 FREL, a multiple of the F of 1993, "
       "which is 0 in 1 of 3 trials: that trial is not fished in the years of this line.\n"
       "NOTE:  The type FREL" +
           note + types + ". The run goes on as given.\n"},
      {"the older format",
       {unfished_1, unfished_2, kLogistic[2]},
       {{0.8, "FREL", 7}},
       true,
       "WARNING: Line 7 of control file (run.ctl) gives 0.8 F, a multiple of the F of 1993, "
       "which is 0 in all 3 trials: no trial is fished in the years of this line.\n"
       "NOTE:  The type F" +
           note + "a catch (type Y). The run goes on as given.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = make_run(ProjShape::kLogistic, c.trials, {});
    ProjectionState& s = run->settings;
    s.CTLSHORT = "run.ctl";
    s.old_format = c.old_format;
    set_projection_years(*run, c.years);
    StringConsole console;
    warn_of_frel_years_after_no_fishing(*run, console);
    EXPECT_EQ(console.output(), c.output);
  }
}

}  // namespace
}  // namespace dorek
