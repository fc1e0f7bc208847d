/*
 * Runs the projection of each bootstrap trial and reports on the results. project_trials turns
 * each projection year's value into a yield or F target for every trial, hands the years to
 * PRODUCL or PRODUCG, and copies back biomass, F, yield and counts of the years held at the F cap.
 * The warning functions read those counts and the control-file lines from the settings.
 * check_finite_results stops the run on any non-finite result or statistic. project_trials must
 * run before report_catch_years_at_the_cap, and check_finite_results reads the statistic tables,
 * so they must be built first.
 */
#include "projection/trial_projection.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"
#include "projection/producg.h"
#include "projection/producl.h"

namespace dorek {

void project_trials(ProjectionRun& run, Console& console) {
  const ProjectionState& s = run.settings;
  console.write("Working...");
  const int ny = run.NY;
  // msy1 and fmsy1 come from trial 1 only and are reused for every later trial, so MSY and FMSY
  // targets have the same absolute value in every trial.
  double msy1 = 0;
  double fmsy1 = 0;
  TrialYears years;
  YearColumnArray<double>& data_in = years.data_in;
  // The cap counters are cleared here because the loop below only adds to them.
  run.capped_trials.fill(0);
  run.capped_line_trials.fill(0);
  run.capped_line_trial_1.fill(false);
  for (int i = 1; i <= run.NTRIAL; ++i) {
    const double bmsy = run.BBMSY(i);
    const double fmsy = run.BFMSY(i);
    double k = 0, r = 0, msy = 0, n = 0;
    if (s.SHAPE == ProjShape::kLogistic) {
      // A logistic trial has K = 2 Bmsy, r = 2 Fmsy and MSY = K r / 4; for example Bmsy 100 and
      // Fmsy 0.2 give K 200, r 0.4 and MSY 20.
      k = 2 * bmsy;
      r = 2 * fmsy;
      msy = k * r * 0.25;
    } else {
      n = run.BPWR(i);
      msy = bmsy * fmsy;
      // The generalized shape takes K = Bmsy / n^(1/(1-n)); with n = 2 that is Bmsy / 0.5 = 2
      // Bmsy, the logistic case.
      k = bmsy / std::pow(n, 1 / (1 - n));
    }
    if (i == 1) {
      msy1 = msy;
      fmsy1 = run.BFMSY(1);
    }
    for (int j = 1; j <= s.NPROJ; ++j) {
      const double value = s.DATA(j);
      switch (s.ptype(j)) {
        case ProjType::kYabs:
          data_in(j) = value;
          break;
        case ProjType::kMsy:
          data_in(j) = msy1 * value;
          break;
        case ProjType::kYrel:
          data_in(j) = value * run.reference_yield;
          break;
        case ProjType::kFrel:
          // FREL scales this trial's own F of the last data year (column NY - 1), while MSY and
          // FMSY use trial 1's values.
          data_in(j) = value * run.EFF(i, ny - 1);
          break;
        case ProjType::kFmsy:
          data_in(j) = fmsy1 * value;
          break;
        case ProjType::kInvalid:
          break;
      }
    }
    // The projection starts from the trial's biomass in column NY, the first projection year,
    // which years.bio(1) holds; years.bio(j + 1) is read back into column NY + j.
    years.bio(1) = run.BIO(i, ny);
    if (s.SHAPE == ProjShape::kLogistic)
      PRODUCL(s, run.random, console, LogisticTrial{.r = r, .K = k}, years);
    else
      PRODUCG(s, run.random, console, GeneralizedTrial{.n = n, .MSY = msy, .K = k, .Bmsy = bmsy},
              years);
    int line_start = 1;        // the first year of year j's line
    bool line_capped = false;  // some year of that line so far
    for (int j = 1; j <= s.NPROJ; ++j) {
      run.BIO(i, ny + j) = years.bio(j + 1);
      run.EFF(i, ny + j - 1) = years.eff(j);
      run.YIELD(i, j) = years.yield(j);
      // A new line starts where the control-file line number changes, so a repeat line covering
      // several years counts each trial once in capped_line_trials.
      if (j > 1 && s.data_line(j) != s.data_line(j - 1)) {
        line_start = j;
        line_capped = false;
      }
      if (!years.at_cap(j)) continue;
      // capped_trials counts every capped year; capped_line_trials, indexed by the line's first
      // year, counts a trial at most once per line.
      ++run.capped_trials(j);
      if (line_capped) continue;
      line_capped = true;
      ++run.capped_line_trials(line_start);
      // capped_line_trial_1 marks the lines where trial 1 hit the cap, and the report uses it to
      // choose between WARNING and NOTE.
      if (i == 1) run.capped_line_trial_1(line_start) = true;
    }
  }
}

namespace {

// A projection year's value as the control file wrote it: a repeat line's
// value is held in single precision, which its shortest text shows.
std::string shown_value(double value) {
  // If the value survives a round trip through float, it is printed with the float's shortest
  // text; for example 0.1 read in single precision shows as 0.1 rather than 0.10000000149011612.
  const float single = static_cast<float>(value);
  char buffer[32];
  const auto [end, ec] = static_cast<double>(single) == value
                             ? std::to_chars(buffer, buffer + sizeof buffer, single)
                             : std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : free_format_real(value);
}

// A projection year's type as its control file writes it: "Y" and "F" in
// the older format.
std::string written_type(const ProjectionState& s, int k) {
  // The older format knows only F and Y, so every type but FREL is shown as Y.
  if (s.old_format) return s.ptype(k) == ProjType::kFrel ? "F" : "Y";
  return std::string(trim_right(s.PTYPE(k)));
}

// The last projection year that the line of year k gives.
int last_year_of_line(const ProjectionState& s, int k) {
  // Counts only the consecutive years that share year k's line.
  int last = k;
  while (last < s.NPROJ && s.data_line(last + 1) == s.data_line(k)) ++last;
  return last;
}

}  // namespace

void warn_of_f_years_above_the_cap(const ProjectionRun& run, Console& console) {
  const ProjectionState& s = run.settings;
  const double fmsy1 = run.BFMSY(1);
  const double last_f = run.EFF(1, run.NY - 1);
  const int last_year = run.ID(run.NY - 1);
  int warned_line = -1;  // the years of a repeat line share their line
  for (int k = 1; k <= s.NPROJ; ++k) {
    // Once a line has warned, its later years are skipped, so a repeat line warns only once.
    if (s.data_line(k) == warned_line) continue;
    const double value = s.DATA(k);
    std::string f_is;     // what the value makes of F
    std::string of_what;  // what the type multiplies
    if (s.ptype(k) == ProjType::kFmsy && value > kCatchYearFcapFmsy) {
      f_is = fortran_format("('F at ',a,' times the Fmsy of trial 1')", shown_value(value));
      of_what = "Fmsy";
    } else if (s.ptype(k) == ProjType::kFrel && value > 1 &&
               value * last_f > kCatchYearFcapFmsy * fmsy1) {
      // A value of 1 or less keeps or lowers the F of the last data year:
      // no per cent, even where that F is already above the cap.
      f_is = fortran_format(
          "('F at ',a,' times the F of ',i0,', which for trial 1 is ',f0.1,"
          "' times its Fmsy')",
          shown_value(value), last_year, value * last_f / fmsy1);
      // For FREL the test compares trial 1's resulting F with the cap times trial 1's Fmsy, and
      // the message shows that ratio; for example value 2, last F 0.3 and Fmsy 0.2 give 3 times
      // Fmsy.
      of_what = fortran_format("('the F of ',i0)", last_year);
    } else {
      continue;
    }
    // This is set only after a warning, so a line's later years are still tested when its first
    // year did not warn.
    warned_line = s.data_line(k);
    const std::string type = written_type(s, k);
    console.write_line(fortran_format(
        "('WARNING: Line ',i0,' of control file (',a,') gives ',a,1x,a,': ',a,', above the ',i0,"
        "' times Fmsy at which the F of a catch year is capped.')",
        s.data_line(k), s.CTLSHORT, shown_value(value), type, f_is,
        static_cast<int>(kCatchYearFcapFmsy)));
    console.write_line(
        fortran_format("('NOTE:  The type ',a,' takes a multiple of ',a,' (0.5 for half of it), "
                       "not a per cent; the run goes on with ',a,' as given.')",
                       type, of_what, shown_value(value)));
  }
}

void warn_of_frel_years_after_no_fishing(const ProjectionRun& run, Console& console) {
  const ProjectionState& s = run.settings;
  int unfished = 0;  // trials without fishing in the last data year
  // The comparison adds 1 for each trial whose F in the last data year is exactly 0.
  for (int i = 1; i <= run.NTRIAL; ++i) unfished += run.EFF(i, run.NY - 1) == 0;
  if (unfished == 0) return;
  const int last_year = run.ID(run.NY - 1);
  const bool all = unfished == run.NTRIAL;
  // Stepping to one past the line's last year visits each repeat line once.
  for (int k = 1; k <= s.NPROJ; k = last_year_of_line(s, k) + 1) {
    // FREL 0 asks for no fishing, which it gives.
    if (s.ptype(k) != ProjType::kFrel || s.DATA(k) == 0) continue;
    const std::string type = written_type(s, k);
    const std::string in_trials =
        all ? fortran_format("('all ',i0,' trials: no trial is')", run.NTRIAL)
            : fortran_format(
                  "(i0,' of ',i0,' trials: ',a)", unfished, run.NTRIAL,
                  std::string(unfished == 1 ? "that trial is not" : "those trials are not"));
    console.write_line(fortran_format(
        "('WARNING: Line ',i0,' of control file (',a,') gives ',a,1x,a,', a multiple of the F of ',"
        "i0,', which is 0 in ',a,' fished in the years of this line.')",
        s.data_line(k), s.CTLSHORT, shown_value(s.DATA(k)), type, last_year, in_trials));
    console.write_line(fortran_format(
        "('NOTE:  The type ',a,' scales each trial''s F of the last data year (',i0,'), so a "
        "trial without fishing then is not fished; to fish those years give ',a,'. The run goes "
        "on as given.')",
        type, last_year,
        std::string(s.old_format ? "a catch (type Y)"
                                 : "F as a multiple of Fmsy (FMSY) or a catch (YABS, YREL or "
                                   "MSY)")));
  }
}

void report_catch_years_at_the_cap(const ProjectionRun& run, Console& console) {
  const ProjectionState& s = run.settings;
  bool any = false;
  bool trial_1 = false;
  for (int k = 1; k <= s.NPROJ; k = last_year_of_line(s, k) + 1) {
    // Indexed by the line's first year k, as project_trials stores it.
    const int trials = run.capped_line_trials(k);
    if (trials == 0) continue;
    std::vector<int> years;  // the years of the line in which some trial was held
    for (int j = k; j <= last_year_of_line(s, k); ++j)
      if (run.capped_trials(j) > 0) years.push_back(run.ID(run.NY + j - 1));
    const bool with_1 = run.capped_line_trial_1(k);
    std::string in_trials = trials == run.NTRIAL
                                ? fortran_format("('all ',i0,' trials')", trials)
                                : fortran_format("(i0,' of ',i0,' trials')", trials, run.NTRIAL);
    // Trial 1 is named only when some trials escaped the cap; when all trials hit it, trial 1 is
    // among them.
    if (with_1 && trials < run.NTRIAL) in_trials += " (trial 1 among them)";
    console.write_line(fortran_format(
        "(a,'Line ',i0,' of control file (',a,') gives ',a,1x,a,': a catch that the stock could "
        "not give in ',a,', in ',a,', where F was held at the cap of ',i0,' times Fmsy.')",
        std::string(with_1 ? "WARNING: " : "NOTE:  "), s.data_line(k), s.CTLSHORT,
        shown_value(s.DATA(k)), written_type(s, k), in_trials, number_list(years),
        static_cast<int>(kCatchYearFcapFmsy)));
    any = true;
    trial_1 = trial_1 || with_1;
  }
  if (!any) return;
  const std::string kept =
      "NOTE:  Where a catch could not be taken the projection keeps the catch asked as the "
      "year's yield, and the stock falls towards nothing";
  // Trial 1's MSY, Bmsy Fmsy (K r/4 of a logistic trial is the same).
  if (trial_1)
    console.write_line(fortran_format(
        "(a,'; check those catches and their units against the size of the stock (the MSY of "
        "trial 1 is ',a,'). The run goes on with them as given.')",
        kept, trim(fortran_format("(es10.3)", run.BBMSY(1) * run.BFMSY(1)))));
  else
    console.write_line(kept + " in those trials; the run goes on with the catches as given.");
}

namespace {

// Writes the FATAL line, then fatal_stop ends the run, so the caller never resumes.
[[noreturn]] void not_finite(const ProjectionRun& run, Console& console, std::string_view what,
                             int year) {
  console.write_line(fortran_format("('FATAL: ',a,' is not a finite number in ',i0,'.')", what,
                                    year));
  fatal_stop(console, "NOTE:  Check the trials of the BIO file (" + run.settings.BIOSHORT +
                          "); no output is written.");
}

}  // namespace

void check_finite_results(const ProjectionRun& run, Console& console) {
  const int ny = run.NY;
  const int nproj = run.settings.NPROJ;
  for (int i = 1; i <= run.NTRIAL; ++i) {
    const auto trial = [&](const char* quantity) {
      return fortran_format("('The projected ',a,' of trial ',i0,' of ',i0)", quantity, i,
                            run.NTRIAL);
    };
    // Biomass is checked from column NY, the projection's starting column, to NY + NPROJ, and F
    // ends one column earlier; yields are numbered by projection year, which ID(NY + k - 1) turns
    // into a calendar year.
    for (int j = ny; j <= ny + nproj; ++j)
      if (!std::isfinite(run.BIO(i, j))) not_finite(run, console, trial("biomass"), run.ID(j));
    for (int j = ny; j <= ny + nproj - 1; ++j)
      if (!std::isfinite(run.EFF(i, j))) not_finite(run, console, trial("F"), run.ID(j));
    for (int k = 1; k <= nproj; ++k)
      if (!std::isfinite(run.YIELD(i, k)))
        not_finite(run, console, trial("yield"), run.ID(ny + k - 1));
  }
  const struct {
    const StatTable& table;
    const char* what;
    int columns;
  } tables[] = {
      {run.RBOUT, "A statistic of B/Bmsy", ny + nproj},
      {run.BOUT, "A statistic of the biomass", ny + nproj},
      {run.RFOUT, "A statistic of F/Fmsy", ny + nproj - 1},
      {run.FOUT, "A statistic of F", ny + nproj - 1},
  };
  // Every row of every built column is checked, so any non-finite statistic stops the run at the
  // first one found.
  for (const auto& t : tables)
    for (int j = 1; j <= t.columns; ++j)
      for (int r = 1; r <= kStatRows; ++r)
        if (!std::isfinite(t.table(r, j))) not_finite(run, console, t.what, run.ID(j));
  for (int k = 1; k <= nproj; ++k)
    for (int r = 1; r <= kStatRows; ++r)
      if (!std::isfinite(run.YOUT(r, k)))
        not_finite(run, console, "A statistic of the yield", run.ID(ny + k - 1));
}

}  // namespace dorek
