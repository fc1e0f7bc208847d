#include "projection/bio_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

// Trial values that show where each one went: Bmsy 500 + i, B(i, j) =
// 1000 i + j, Fmsy 0.2 + i / 100, F(i, j) = i + j / 100, exponent 1.5 + i / 10.
double bmsy(int i) { return 500 + i; }
double bio(int i, int j) { return 1000.0 * i + j; }
double fmsy(int i) { return 0.2 + i / 100.0; }
double eff(int i, int j) { return i + j / 100.0; }
double pwr(int i) { return 1.5 + i / 10.0; }

// A value as it reads back from es15.8: nine significant digits.
double as_written(double x) { return std::stod(fortran_format("(es15.8)", x)); }

// The two records of trial i with ny year columns, as the bootstrap
// writes them: "(1x,250(1x,es15.8))", one line each.
std::string trial_records(int i, int ny, bool exponent) {
  std::vector<double> first{bmsy(i)}, second{fmsy(i)};
  for (int j = 1; j <= ny; ++j) first.push_back(bio(i, j));
  for (int j = 1; j <= ny - 1; ++j) second.push_back(eff(i, j));
  if (exponent) second.push_back(pwr(i));
  return fortran_format("(1x,250(1x,es15.8))", first) + "\n" +
         fortran_format("(1x,250(1x,es15.8))", second) + "\n";
}

// A whole file as the bootstrap writes it: ntrial trials of the shape,
// data years first .. first + ny - 2, reference yield 25.3.
std::string bio_text(int ntrial, char shape, int first, int ny) {
  std::string text =
      fortran_format("(a110,/,i4,2x,a1,2(/,i4),2x,es10.3)", fixed_length("Albacore bootstrap", 110),
                     ntrial, std::string(1, shape), first, first + ny - 1, 25.3) +
      "\n";
  for (int i = 1; i <= ntrial; ++i) text += trial_records(i, ny, shape == 'G');
  return text;
}

struct Outcome {
  int status = 0;
  std::string output;
};

// The .bio file short_name, named on line 3 of the control file run.ctl.
Outcome read_bio(const std::string& text, ProjectionRun& run,
                 const std::string& short_name = "t.bio") {
  run.settings.BIOSHORT = short_name;
  run.settings.CTLSHORT = "run.ctl";
  run.settings.bio_name_line = 3;
  std::istringstream in(text);
  StringConsole console;
  Outcome out;
  try {
    read_bio_stream(in, run, console);
  } catch (const ProgramStop& stop) {
    out.status = stop.status();
  }
  out.output = console.output();
  return out;
}

void expect_trials(const ProjectionRun& run, int ntrial, int ny, bool exponent,
                   const std::string& what) {
  ASSERT_EQ(run.NTRIAL, ntrial) << what;
  ASSERT_EQ(run.NY, ny) << what;
  for (int i = 1; i <= ntrial; ++i) {
    EXPECT_EQ(run.BBMSY(i), as_written(bmsy(i))) << what << " trial " << i;
    EXPECT_EQ(run.BFMSY(i), as_written(fmsy(i))) << what << " trial " << i;
    for (int j = 1; j <= ny; ++j)
      EXPECT_EQ(run.BIO(i, j), as_written(bio(i, j))) << what << " " << i << "," << j;
    for (int j = 1; j <= ny - 1; ++j)
      EXPECT_EQ(run.EFF(i, j), as_written(eff(i, j))) << what << " " << i << "," << j;
    if (exponent) {
      EXPECT_EQ(run.BPWR(i), as_written(pwr(i))) << what << " trial " << i;
    }
  }
}

TEST(BioFile, EveryShape) {
  struct Case {
    char shape;
    ProjShape expected;
  } cases[] = {{'L', ProjShape::kLogistic}, {'F', ProjShape::kFox}, {'G', ProjShape::kGeneralized}};
  for (const Case& c : cases) {
    auto run = std::make_unique<ProjectionRun>();
    run->settings.NPROJ = 3;
    run->reference_yield = 7;  // left alone without "YREL"
    Outcome out = read_bio(bio_text(4, c.shape, 1967, 6), *run);
    const std::string what(1, c.shape);
    ASSERT_EQ(out.status, 0) << what << out.output;
    EXPECT_EQ(out.output, "") << what;
    EXPECT_EQ(run->settings.SHAPE, c.expected) << what;
    EXPECT_EQ(run->settings.BIOTITLE, "Albacore bootstrap") << what;
    EXPECT_EQ(run->FIRSTYR, 1967) << what;
    EXPECT_EQ(run->LASTYR, 1972) << what;
    EXPECT_EQ(run->reference_yield, 7) << what;
    expect_trials(*run, 4, 6, c.shape == 'G', what);
    // Year columns of the data years and of the projection.
    for (int j = 1; j <= 6 + 3; ++j) EXPECT_EQ(run->ID(j), 1966 + j) << what;
    EXPECT_EQ(run->ID(10), 0) << what;
    if (c.shape != 'G') {
      // Every trial, used or not, takes 1.001 in single precision.
      EXPECT_EQ(run->BPWR(1), 1.00100004673004150390625) << what;
      EXPECT_EQ(run->BPWR(kMaxTrials), 1.00100004673004150390625) << what;
    }
  }
}

TEST(BioFile, LayoutsThatReadTheSame) {
  struct Case {
    const char* what;
    std::string text;
  };
  std::string wrapped = bio_text(3, 'G', 1990, 4);
  // Records over several lines: every value of trial 2 on a line of its
  // own, blank lines and CR line ends elsewhere.
  {
    std::string records = trial_records(2, 4, true);
    std::string one_a_line;
    std::istringstream in(records);
    for (double v; in >> v;) one_a_line += fortran_format("(es15.8)", v) + "\n";
    wrapped.replace(wrapped.find(records), records.size(), "\n" + one_a_line + "\r\n");
  }
  const Case cases[] = {
      {"as written", bio_text(3, 'G', 1990, 4)},
      {"records over several lines", wrapped},
      // A count without a shape is "L"; more values on a line are ignored.
      {"no shape", "Albacore bootstrap\n3\n1990\n1993 25.3 more\n" + trial_records(1, 4, false) +
                       trial_records(2, 4, false) + trial_records(3, 4, false)},
      // A byte-order mark before the title is no part of it; a form feed
      // is a blank.
      {"byte-order mark", "\xEF\xBB\xBF" + bio_text(3, 'G', 1990, 4)},
      {"form feeds", "Albacore bootstrap\n\f3\fG\n\f\n1990\n1993\f25.3\n" +
                         trial_records(1, 4, true) + trial_records(2, 4, true) +
                         trial_records(3, 4, true)},
  };
  for (const Case& c : cases) {
    auto run = std::make_unique<ProjectionRun>();
    Outcome out = read_bio(c.text, *run);
    ASSERT_EQ(out.status, 0) << c.what << out.output;
    EXPECT_EQ(run->settings.BIOTITLE, "Albacore bootstrap") << c.what;
    EXPECT_EQ(run->LASTYR, 1993) << c.what;
    expect_trials(*run, 3, 4, run->settings.SHAPE == ProjShape::kGeneralized, c.what);
  }
}

TEST(BioFile, ThreeDigitExponentsWithoutE) {
  auto run = std::make_unique<ProjectionRun>();
  std::string text = "T\n3  L\n2000\n2001\n";  // records of 3 and 2 values
  // The largest biomass allowed, 1e+100, and rates of 1e-100 and below.
  const double tiny = 1.23456789e-100, huge = 1e+100, small = 9.87654321e-120;
  const std::string biomass =
      fortran_format("(1x,250(1x,es15.8))", std::vector<double>{tiny, huge, 1});
  ASSERT_EQ(biomass, "   1.23456789-100  1.00000000+100  1.00000000E+00 ");
  const std::string rates = fortran_format("(1x,250(1x,es15.8))", std::vector<double>{tiny, small});
  ASSERT_EQ(rates, "   1.23456789-100  9.87654321-120 ");
  for (int i = 1; i <= 3; ++i) text += biomass + "\n" + rates + "\n";
  Outcome out = read_bio(text, *run);
  ASSERT_EQ(out.status, 0) << out.output;
  EXPECT_EQ(run->BBMSY(3), tiny);
  EXPECT_EQ(run->BIO(3, 1), huge);
  EXPECT_EQ(run->BFMSY(2), tiny);
  EXPECT_EQ(run->EFF(2, 1), small);
}

TEST(BioFile, ReferenceYieldUnderYrel) {
  const std::string not_found =
      "\nFATAL: Line 4 of BIO file. Reference yield value not found.\n"
      "For YREL input, BIO file must be from DOREK 5.38 or later.\n"
      "Revise CTL file or rerun bootstrap with a newer DOREK version.\n";
  struct Case {
    const char* line4;
    bool use_yrel;
    int status;
    double reference;
    std::string output;
  } cases[] = {
      {"1970  2.530E+01", true, 0, 25.3, ""},
      {"1970  0.000E+00", true, 0, 0, ""},  // no catch that year: YREL years ask for none
      // A missing catch would give negative yields.
      {"1970  -1.000E+00", true, 1, 7,
       "FATAL: Line 4 of BIO file (t.bio): the reference yield is -1.000E+00, not a catch.\n"
       "NOTE:  A catch of the last data year is missing, so YREL projection years cannot be "
       "used.\n"},
      {"1970  -1.000E+00", false, 0, 7, ""},  // without "YREL" it is not read
      {"1970", false, 0, 7, ""},              // older files: fine without "YREL"
      {"1970", true, 1, 7, not_found},
      {"1970 x", true, 1, 7, not_found},
  };
  for (const Case& c : cases) {
    auto run = std::make_unique<ProjectionRun>();
    run->settings.USE_YREL = c.use_yrel;
    run->reference_yield = 7;
    std::string text = std::string("T\n3  F\n1967\n") + c.line4 + "\n";
    for (int i = 1; i <= 3; ++i) text += trial_records(i, 4, false);
    Outcome out = read_bio(text, *run);
    EXPECT_EQ(out.status, c.status) << c.line4;
    EXPECT_EQ(run->reference_yield, c.reference) << c.line4;
    EXPECT_EQ(out.output, c.output) << c.line4;
    if (c.status == 0) expect_trials(*run, 3, 4, false, c.line4);
  }
}

TEST(BioFile, YearColumnLimit) {
  // 200 year columns and 100 projection years fill all 300.
  auto run = std::make_unique<ProjectionRun>();
  run->settings.NPROJ = 100;
  Outcome out = read_bio(bio_text(3, 'L', 1800, 200), *run);
  ASSERT_EQ(out.status, 0) << out.output;
  EXPECT_EQ(run->ID(300), 2099);
  expect_trials(*run, 3, 200, false, "200 + 100");
  // No projection: the columns of the file alone.
  run = std::make_unique<ProjectionRun>();
  out = read_bio(bio_text(3, 'L', 1800, 200), *run);
  ASSERT_EQ(out.status, 0) << out.output;
  EXPECT_EQ(run->ID(200), 1999);
  EXPECT_EQ(run->ID(201), 0);
  // One more is too many.
  run = std::make_unique<ProjectionRun>();
  run->settings.NPROJ = 100;
  out = read_bio(bio_text(3, 'L', 1800, 201), *run);
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.output,
            "\n INPUT ERROR -- too many years.\n"
            "    Number of years in dataset:              201\n"
            "    Number of years in projection:           100\n"
            "    Maximum total years allowed:             300\n");
}

TEST(BioFile, MessagesAndStops) {
  struct Case {
    const char* what;
    std::string text;
    std::string output;
  };
  const std::string t1 = trial_records(1, 4, false), t2 = trial_records(2, 4, false),
                    t3 = trial_records(3, 4, false);
  const std::string head = "T\n3  L\n1967\n1970\n";
  const std::string no_bio =
      "NOTE:  t.bio, named on line 3 of control file (run.ctl), does not look like a .bio file "
      "written by a dorek7 bootstrap: its line 2 holds the number of trials and the model shape "
      "(L, F or G).\n";
  std::string cut = head + t1 + t2 + t3;
  cut.resize(cut.size() - 40);  // the last record loses its last values
  std::string slash = head + t1 + t2 + t3;
  slash.replace(slash.find(" ", head.size() + 20), 1, " / ");
  const Case cases[] = {
      {"line 2 starts with letters", "T\nL 3\n", "  Error reading line 2 of BIO file.\n" + no_bio},
      {"line 2 blank", "T\n\n", "  Error reading line 2 of BIO file.\n" + no_bio},
      {"no line 2", "T\n", "  Error reading line 2 of BIO file.\n" + no_bio},
      {"lower-case shape", "T\n   3  g\n",
       " FATAL: invalid model shape in BIO file.\n Model shape is: 'g'.\n" + no_bio},
      {"empty file", "", "FATAL: BIO file (t.bio) is empty.\n"},
      // Mended: trial counts the arrays cannot hold or the limits cannot use.
      {"no trial", "T\n   0  L\n",
       "FATAL: Line 2 of BIO file (t.bio): the number of trials (0) is not between 1 and 3000.\n"},
      {"3001 trials", "T\n3001  L\n",
       "FATAL: Line 2 of BIO file (t.bio): the number of trials (3001) is not between 1 and "
       "3000.\n"},
      {"2 trials", "T\n   2  L\n",
       "FATAL: Line 2 of BIO file (t.bio): the file holds 2 trials; confidence limits need at "
       "least 3.\n"},
      {"first year unreadable", "T\n3  L\nyear\n",
       "FATAL: Line 3 of BIO file (t.bio): the first data year cannot be read.\n"},
      {"no line 4", "T\n3  L\n1967\n",
       "FATAL: BIO file (t.bio) ends after line 3, before the year after the last data year.\n"},
      // Mended: a last year not after the first.
      {"no data year", "T\n3  L\n1967\n1967\n",
       "FATAL: Line 4 of BIO file (t.bio): the year after the last data year (1967) is not after "
       "the first data year (1967).\n"},
      // Mended: a file cut short, values that are no finite number.
      {"no trials", head,
       "FATAL: BIO file (t.bio) ends after line 4, before the end of the Bmsy and biomass record "
       "of trial 1 of 3.\n"},
      {"last record cut short", cut,
       "FATAL: BIO file (t.bio) ends after line 10, before the end of the Fmsy and F record of "
       "trial 3 of 3.\n"},
      {"trial missing", head + t1 + t2,
       "FATAL: BIO file (t.bio) ends after line 8, before the end of the Bmsy and biomass record "
       "of trial 3 of 3.\n"},
      {"not a number", head + t1 + "  5.0 1 2 NaN 4 5\n" + t3,
       "FATAL: Line 7 of BIO file (t.bio): value 4 of the Bmsy and biomass record of trial 2 of 3 "
       "is not a finite number.\n"},
      {"beyond double", head + t1 + t2 + "  5.0 1 2 3 4 5\n 0.1 1 1e999 1\n",
       "FATAL: Line 10 of BIO file (t.bio): value 3 of the Fmsy and F record of trial 3 of 3 is "
       "not a finite number.\n"},
      {"slash in a record", slash,
       "FATAL: Line 5 of BIO file (t.bio): the Bmsy and biomass record of trial 1 of 3 holds 2 of "
       "its 5 values.\n"},
      // Mended: values that would give NaN in the projection's searches.
      {"Bmsy 0", head + t1 + "  0 1 2 3 4\n" + t2 + t3,
       "FATAL: Line 7 of BIO file (t.bio): Bmsy of trial 2 of 3 is 0.00000000E+00; it must be "
       "above 0.\n"},
      {"a negative biomass", head + t1 + t2 + " 5 1 2 -3 4\n",
       "FATAL: Line 9 of BIO file (t.bio): the biomass of 1969 of trial 3 of 3 is "
       "-3.00000000E+00; it must be above 0.\n"},
      {"a zero biomass in the year after the last", head + " 5 1 2 3 0\n",
       "FATAL: Line 5 of BIO file (t.bio): the biomass of 1970 of trial 1 of 3 is "
       "0.00000000E+00; it must be above 0.\n"},
      {"Fmsy below 0", head + t1 + t2 + " 5 1 2 3 4\n -0.2 0.1 0.1 0.1\n",
       "FATAL: Line 10 of BIO file (t.bio): Fmsy of trial 3 of 3 is -2.00000000E-01; it must be "
       "above 0.\n"},
      {"exponent 0", "T\n3  G\n1967\n1970\n 5 1 2 3 4\n 0.2 0.1 0.1 0.1 0\n",
       "FATAL: Line 6 of BIO file (t.bio): the exponent of trial 1 of 3 is 0.00000000E+00; it "
       "must be above 0.\n"},
      // Values that would drive the projection past what a number holds.
      {"a biomass of 1e+308", head + t1 + " 5 1 1e308 3 4\n" + t2 + t3,
       "FATAL: Line 7 of BIO file (t.bio): the biomass of 1968 of trial 2 of 3 is "
       "1.00000000+308; it must not be above 1e+100.\n"},
      {"a biomass just above 1e+100", head + " 5 1 2 3 1.0000001e100\n",
       "FATAL: Line 5 of BIO file (t.bio): the biomass of 1970 of trial 1 of 3 is "
       "1.00000010+100; it must not be above 1e+100.\n"},
      {"Bmsy of 1e+101", head + " 1e101 1 2 3 4\n",
       "FATAL: Line 5 of BIO file (t.bio): Bmsy of trial 1 of 3 is 1.00000000+101; it must not "
       "be above 1e+100.\n"},
      {"an F of 2147483648", head + t1 + t2 + " 5 1 2 3 4\n 0.2 0.1 2147483648 0.1\n",
       "FATAL: Line 10 of BIO file (t.bio): the F of 1968 of trial 3 of 3 is 2.14748365E+09; it "
       "must not be above 100.\n"},
      {"Fmsy of 100.5", head + " 5 1 2 3 4\n 100.5 0.1 0.1 0.1\n",
       "FATAL: Line 6 of BIO file (t.bio): Fmsy of trial 1 of 3 is 1.00500000E+02; it must not "
       "be above 100.\n"},
      // A record wrapped over several lines: each check names the line its
      // value stands on, not the record's last.
      {"a wrapped record with a biomass above 1e+100 on its middle line",
       head + t1 + t2 + " 5 1\n 2 2e100\n 4\n",
       "FATAL: Line 10 of BIO file (t.bio): the biomass of 1969 of trial 3 of 3 is "
       "2.00000000+100; it must not be above 1e+100.\n"},
      {"a wrapped record whose Bmsy on its first line is 0", head + t1 + "\n 0\n 1 2\n 3 4\n" + t2,
       "FATAL: Line 8 of BIO file (t.bio): Bmsy of trial 2 of 3 is 0.00000000E+00; it must be "
       "above 0.\n"},
      {"a wrapped record whose Fmsy on its first line is above 100",
       head + " 5 1 2 3 4\n 100.5 0.1\n 0.1 0.1\n",
       "FATAL: Line 6 of BIO file (t.bio): Fmsy of trial 1 of 3 is 1.00500000E+02; it must not "
       "be above 100.\n"},
      {"a wrapped record with an F above 100 on its last line",
       head + " 5 1 2 3 4\n 0.2\n 0.1 0.1\n 101\n",
       "FATAL: Line 8 of BIO file (t.bio): the F of 1969 of trial 1 of 3 is 1.01000000E+02; it "
       "must not be above 100.\n"},
      {"a wrapped generalized record whose exponent stands on a line of its own",
       "T\n3  G\n1967\n1970\n 5 1 2 3 4\n 0.2 0.1 0.1 0.1\n\n -1\n",
       "FATAL: Line 8 of BIO file (t.bio): the exponent of trial 1 of 3 is -1.00000000E+00; it "
       "must be above 0.\n"},
  };
  for (const Case& c : cases) {
    auto run = std::make_unique<ProjectionRun>();
    Outcome out = read_bio(c.text, *run);
    EXPECT_EQ(out.status, 1) << c.what;
    EXPECT_EQ(out.output, c.output) << c.what;
  }
}

// Another file named where the .bio file belongs: the messages of line 2
// are followed by a note that names the file and the control file's line,
// and for a bootstrap's trial table (.det) by a note that names the .bio
// file beside it. A .det row starts with the trial number and the
// objective, which is negative under MLE: its "shape" is "-" or a digit.
TEST(BioFile, AnotherFileGivenAsTheBioFileIsNamedWithItsLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string output;
  };
  const std::string det_header =
      "trial        loss              msy            bmsy            brel\n";
  auto not_a_bio = [](const std::string& name) {
    return "NOTE:  " + name +
           ", named on line 3 of control file (run.ctl), does not look like a .bio file written "
           "by a dorek7 bootstrap: its line 2 holds the number of trials and the model shape (L, "
           "F or G).\n";
  };
  const std::string shape_minus =
      " FATAL: invalid model shape in BIO file.\n Model shape is: '-'.\n";
  const Case cases[] = {
      {"run.det", det_header + "   1 -1.23456789E+01  1.96380747E+01  1.19255869E+02\n",
       shape_minus + not_a_bio("run.det") +
           "NOTE:  run.det is the trial table of a bootstrap run; the .bio file of that run "
           "(run.bio) is the one to give.\n"},
      {"RUN.DET", det_header + "   1  2.85349460E-01  1.96380747E+01  1.19255869E+02\n",
       " FATAL: invalid model shape in BIO file.\n Model shape is: '2'.\n" + not_a_bio("RUN.DET") +
           "NOTE:  RUN.DET is the trial table of a bootstrap run; the .bio file of that run "
           "(RUN.bio) is the one to give.\n"},
      // A report: line 2 holds the date.
      {"run.prj", "Results from DOREKP.EXE, version 5.01\nAlbacore 1967-1972, effort and biomass\n",
       "  Error reading line 2 of BIO file.\n" + not_a_bio("run.prj")},
      {"run.d7inp", "DOREK-V7\n\"Made-up stock\"\nFIT 1\n",
       "  Error reading line 2 of BIO file.\n" + not_a_bio("run.d7inp")},
      // Only the extension makes a trial table.
      {"run.det.bak", "T\n  3 -\n", shape_minus + not_a_bio("run.det.bak")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = std::make_unique<ProjectionRun>();
    Outcome out = read_bio(c.text, *run, c.name);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.output, c.output);
  }
}

}  // namespace
}  // namespace dorek
