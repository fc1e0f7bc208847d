#include "projection/bio_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_file.h"
#include "base/text.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"
#include "projection/bio_in_progress.h"
#include "shared_output/bio_layout.h"

namespace dorek {

namespace {

// Trials at least, for bootstrap limits of any quantity.
constexpr int kMinLimitTrials = 3;

// The .bio name beside a bootstrap's trial table (.det, in any case) that
// name is: the two files of a run differ only in their extension. Empty
// for any other name.
std::string trial_table_bio_name(std::string_view name) {
  constexpr std::string_view kDet = ".det";
  if (name.size() <= kDet.size()) return {};
  std::string extension(name.substr(name.size() - kDet.size()));
  lowcase(extension);
  if (extension != kDet) return {};
  return std::string(name.substr(0, name.size() - kDet.size())) + ".bio";
}

struct BioReader {
  LineSource& lines;
  ProjectionRun& run;
  Console& console;

  const std::string& name() const { return run.settings.BIOSHORT; }

  // "FATAL: Line N of BIO file (name): what"
  [[noreturn]] void fail_on_line(int line, std::string_view what) {
    fatal_stop(console, fortran_format("('FATAL: Line ',i0,' of BIO file (',a,'): ',a)", line,
                                       name(), what));
  }
  // "FATAL: BIO file (name) ends after line N, before what."
  [[noreturn]] void fail_at_end(std::string_view what) {
    if (lines.line_number() == 0)
      fatal_stop(console, "FATAL: BIO file (" + name() + ") is empty.",
                 bio_being_written_note(run.settings.BIOFILE));
    fatal_stop(console, fortran_format("('FATAL: BIO file (',a,') ends after line ',i0,"
                                       "', before ',a,'.')",
                                       name(), lines.line_number(), what));
  }
  // A header value read over the next lines; its failures name it.
  void read_header_value(std::initializer_list<FreeItem> items, std::string_view what) {
    ReadResult r = read_free_format_lines(lines, items);
    if (r.outcome == ReadOutcome::kEnd) fail_at_end(what);
    if (r.outcome != ReadOutcome::kSuccess || r.values != static_cast<int>(items.size()))
      fail_on_line(lines.line_number(), std::string(what) + " cannot be read.");
  }
  // The line each value of the last record read stands on: a record may
  // be wrapped over several lines, and a check of a value names its own.
  std::vector<int> value_lines;

  // One trial record into values; what names it in messages (formatted
  // only for one, not for each of the trials read).
  void read_record(std::vector<double>& values, int trial, std::string_view what) {
    value_lines.assign(values.size(), 0);
    ReadResult r = read_bio_record(lines, values, value_lines);
    if (r.outcome == ReadOutcome::kSuccess && r.values == static_cast<int>(values.size())) return;
    const std::string record =
        fortran_format("('the ',a,' record of trial ',i0,' of ',i0)", what, trial, run.NTRIAL);
    if (r.outcome == ReadOutcome::kEnd) fail_at_end("the end of " + record);
    if (r.outcome == ReadOutcome::kError)
      fail_on_line(lines.line_number(),
                   fortran_format("('value ',i0,' of ',a,' is not a finite number.')",
                                  r.next_item + 1, record));
    fail_on_line(lines.line_number(),
                 fortran_format("(a,' holds ',i0,' of its ',i0,' values.')", record, r.values,
                                static_cast<int>(values.size())));
  }

  void read_title() {
    std::string line;
    if (!lines.next(line)) fail_at_end("the run title");
    run.settings.BIOTITLE = read_bio_title(line);
  }

  // After a line 2 that no .bio file of dorek7 holds: the file named is
  // most likely another one (a .det trial table, a report, an input).
  [[noreturn]] void not_a_bio_file() {
    const ProjectionState& s = run.settings;
    console.write_line(fortran_format(
        "('NOTE:  ',a,', named on line ',i0,' of control file (',a,'), does not look like a .bio "
        "file written by a dorek7 bootstrap: its line 2 holds the number of trials and the model "
        "shape (L, F or G).')",
        name(), s.bio_name_line, s.CTLSHORT));
    if (const std::string det = trial_table_bio_name(name()); !det.empty())
      console.write_line("NOTE:  " + name() +
                         " is the trial table of a bootstrap run; the .bio file of that run (" +
                         det + ") is the one to give.");
    throw ProgramStop(1);
  }

  // Line 2: the number of trials and the shape (missing: "L").
  void read_trials_and_shape() {
    std::string line;
    if (!lines.next(line)) {
      console.write_line("  Error reading line 2 of BIO file.");
      not_a_bio_file();
    }
    std::string shape;
    int ntrial = 0;
    ReadResult r = read_bio_trials_line(line, ntrial, shape);
    if (r.outcome == ReadOutcome::kError || r.values == 0) {
      console.write_line("  Error reading line 2 of BIO file.");
      not_a_bio_file();
    }
    ProjShape s = ProjShape::kLogistic;
    if (r.values == 2) {
      if (shape == "L") {
        s = ProjShape::kLogistic;
      } else if (shape == "G") {
        s = ProjShape::kGeneralized;
      } else if (shape == "F") {
        s = ProjShape::kFox;
      } else {
        console.write_line(" FATAL: invalid model shape in BIO file.");
        console.write_line(" Model shape is: '" + shape + "'.");
        not_a_bio_file();
      }
    }
    if (ntrial < 1 || ntrial > kMaxTrials)
      fail_on_line(lines.line_number(),
                   fortran_format("('the number of trials (',i0,') is not between 1 and ',i0,'.')",
                                  ntrial, kMaxTrials));
    if (ntrial < kMinLimitTrials)
      fail_on_line(lines.line_number(),
                   fortran_format("('the file holds ',i0,' trials; confidence limits need at "
                                  "least ',i0,'.')",
                                  ntrial, kMinLimitTrials));
    run.NTRIAL = ntrial;
    run.settings.SHAPE = s;
  }

  // Line 4: the year after the last data year; under "YREL" also the
  // reference yield, which older files lack.
  void read_last_year() {
    if (!run.settings.USE_YREL) {
      read_header_value({int_item(run.LASTYR)}, "the year after the last data year");
      return;
    }
    std::string line;
    int lastyr = 0;
    double reference = 0;
    bool ok = lines.next(line);
    if (ok) {
      ReadResult r = read_bio_end_line(line, lastyr, reference);
      ok = r.outcome == ReadOutcome::kSuccess && r.values == 2;
    }
    if (!ok) {
      console.write_line("");
      console.write_line("FATAL: Line 4 of BIO file. Reference yield value not found.");
      console.write_line("For YREL input, BIO file must be from DOREK 5.38 or later.");
      fatal_stop(console, "Revise CTL file or rerun bootstrap with a newer DOREK version.");
    }
    // -1 marks a catch missing in the last data year; YREL years would
    // ask for negative yields.
    if (!(reference >= 0)) {
      console.write_line(
          fortran_format("('FATAL: Line 4 of BIO file (',a,'): the reference yield "
                         "is ',es10.3,', not a catch.')",
                         name(), reference));
      fatal_stop(console,
                 "NOTE:  A catch of the last data year is missing, so YREL projection years "
                 "cannot be used.");
    }
    run.LASTYR = lastyr;
    run.reference_yield = reference;
  }

  // The name of a checked value in the messages: "Bmsy", or with the year
  // of the value "the biomass of 1990"; built only when a check fails, not
  // for every value of the trials read.
  struct ValueName {
    std::string_view text;
    std::optional<int> year = std::nullopt;
    std::string str() const {
      return year ? fortran_format("(a,i0)", text, *year) : std::string(text);
    }
  };

  // Bmsy, Fmsy, biomass and the exponent divide or are raised to powers
  // in the projection's searches: one of them 0 or below would give NaN.
  // A file of dorek7 holds none such. index: of the value in its record.
  void require_positive(double value, size_t index, ValueName what, int trial) {
    if (!(value > 0)) not_positive(value, index, what, trial);
  }
  // A biomass above kMaxBioBiomass, or a fishing mortality above
  // kMaxBioRate, drives the projected biomass, F or yield past what a
  // number holds (Infinity, NaN); no fit of dorek7 gives one.
  void require_at_most(double value, size_t index, double largest, const char* shown,
                       ValueName what, int trial) {
    if (value <= largest) return;
    fail_on_line(value_lines[index],
                 fortran_format("(a,' of trial ',i0,' of ',i0,' is ',a,'; it must not be above ',"
                                "a,'.')",
                                what.str(), trial, run.NTRIAL,
                                trim(fortran_format("(es15.8)", value)), shown));
  }
  void require_biomass(double value, size_t index, ValueName what, int trial) {
    require_at_most(value, index, kMaxBioBiomass, "1e+100", what, trial);
  }
  void require_rate(double value, size_t index, ValueName what, int trial) {
    require_at_most(value, index, kMaxBioRate, "100", what, trial);
  }
  [[noreturn]] void not_positive(double value, size_t index, ValueName what, int trial) {
    fail_on_line(
        value_lines[index],
        fortran_format("(a,' of trial ',i0,' of ',i0,' is ',a,'; it must be above 0.')", what.str(),
                       trial, run.NTRIAL, trim(fortran_format("(es15.8)", value))));
  }

  // NY from the years, within the year columns that the projection leaves.
  void set_years() {
    const int nproj = run.settings.NPROJ;
    const int64_t ny = int64_t{run.LASTYR} - run.FIRSTYR + 1;
    if (ny < 2)
      fail_on_line(lines.line_number(),
                   fortran_format("('the year after the last data year (',i0,') is not after "
                                  "the first data year (',i0,').')",
                                  run.LASTYR, run.FIRSTYR));
    if (ny + nproj > kMaxYearColumns) {
      console.write_line("");
      console.write_line(" INPUT ERROR -- too many years.");
      // A count too wide for i4 shows as asterisks, as any above 9999 does.
      const int shown = static_cast<int>(std::min<int64_t>(ny, 99999));
      console.write_line(fortran_format("(a,t45,i4)", "    Number of years in dataset:", shown));
      console.write_line(fortran_format("(a,t45,i4)", "    Number of years in projection:", nproj));
      fatal_stop(console,
                 fortran_format("(a,t45,i4)", "    Maximum total years allowed:", kMaxYearColumns));
    }
    run.NY = static_cast<int>(ny);
    for (int j = 1; j <= run.NY + nproj; ++j) run.ID(j) = run.FIRSTYR + j - 1;
  }

  void read_trials() {
    const bool generalized = run.settings.SHAPE == ProjShape::kGeneralized;
    const char* second = generalized ? "Fmsy, F and exponent" : "Fmsy and F";
    const int ny = run.NY;
    std::vector<double> biomass(bio_biomass_values(ny));
    std::vector<double> fmort(bio_fmort_values(ny, generalized ? 'G' : 'L'));
    for (int i = 1; i <= run.NTRIAL; ++i) {
      // Bmsy, B(1) .. B(NY)
      read_record(biomass, i, "Bmsy and biomass");
      require_positive(biomass[0], 0, {"Bmsy"}, i);
      require_biomass(biomass[0], 0, {"Bmsy"}, i);
      run.BBMSY(i) = biomass[0];
      for (int j = 1; j <= ny; ++j) {
        const ValueName what{"the biomass of ", run.ID(j)};
        require_positive(biomass[j], j, what, i);
        require_biomass(biomass[j], j, what, i);
        run.BIO(i, j) = biomass[j];
      }
      // Fmsy, F(1) .. F(NY - 1) [, n]
      read_record(fmort, i, second);
      require_positive(fmort[0], 0, {"Fmsy"}, i);
      require_rate(fmort[0], 0, {"Fmsy"}, i);
      run.BFMSY(i) = fmort[0];
      for (int j = 1; j <= ny - 1; ++j) {
        require_rate(fmort[j], j, {"the F of ", run.ID(j)}, i);
        run.EFF(i, j) = fmort[j];
      }
      if (generalized) {
        require_positive(fmort[ny], ny, {"the exponent"}, i);
        run.BPWR(i) = fmort[ny];
      }
    }
    // Logistic and Fox trials carry no exponent; the Fox projection takes
    // its own (the logistic one ignores it).
    if (!generalized) run.BPWR.fill(kFoxTrialExponent);
  }
};

}  // namespace

void read_bio_stream(std::istream& in, ProjectionRun& run, Console& console) {
  LineSource lines(
      in,
      [&](int line) {
        fatal_stop(console, fortran_format("('FATAL: Line ',i0,' of BIO file (',a,') is longer "
                                           "than ',i0,' characters: this is no BIO file.')",
                                           line, run.settings.BIOSHORT,
                                           static_cast<int>(kMaxInputLineLength)));
      },
      [&](int line, std::string_view text) {
        refuse_non_text_line(
            console,
            fortran_format("('FATAL: Line ',i0,' of BIO file (',a,') holds ',a,'.')", line,
                           run.settings.BIOSHORT, name_non_text_character(text)),
            text, line);
      });
  BioReader r{lines, run, console, {}};
  r.read_title();
  r.read_trials_and_shape();
  r.read_header_value({int_item(run.FIRSTYR)}, "the first data year");
  r.read_last_year();
  r.set_years();
  r.read_trials();
}

void read_bio_file(ProjectionRun& run, Console& console) {
  std::ifstream in(run.settings.BIOFILE, std::ios::binary);
  if (!in.is_open()) {
    const int error = input_open_error(run.settings.BIOFILE);
    fatal_stop(console, "FATAL: BIO file (" + run.settings.BIOSHORT + ") cannot be opened.",
               error == 0 ? std::string() : input_open_note(run.settings.BIOFILE, error));
  }
  read_bio_stream(in, run, console);
}

}  // namespace dorek
