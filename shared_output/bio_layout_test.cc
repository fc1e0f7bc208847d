#include "shared_output/bio_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_files.h"

namespace dorek {
namespace {

// es15.8 and es10.3 as C's printf writes them while the exponent has two
// digits: an implementation independent of the formatter.
std::string e_field(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

BioHeader sample_header(char shape) {
  BioHeader h;
  h.title = "Albacore, \"south\" stock";
  h.trials = 3;
  h.shape = shape;
  h.first_year = 1967;
  h.end_year = 1990;  // 23 data years: NY = 24
  h.reference_yield = 23.45;
  return h;
}

// One trial's records for header h, with values that differ by trial and
// year and, in trial 2, fields with three-digit exponents and no "E".
struct Trial {
  std::vector<double> biomass, fmort;
};
Trial sample_trial(const BioHeader& h, int t) {
  const int ny = bio_years(h);
  Trial trial;
  trial.biomass.push_back(500.0 + t);  // Bmsy
  for (int j = 1; j <= ny; ++j) trial.biomass.push_back(1000.0 - 17.25 * j + t / 3.0);
  trial.fmort.push_back(0.25 + t / 7.0);  // Fmsy
  for (int j = 1; j < ny; ++j) trial.fmort.push_back(0.01 * j + 0.001 * t);
  if (h.shape == 'G') trial.fmort.push_back(1.5 + 0.125 * t);
  if (t == 2) {
    trial.biomass[3] = 1.25e150;
    trial.fmort[2] = 3.5e-120;
  }
  return trial;
}

TEST(BioLayout, HeaderLinesInTheirColumns) {
  BioHeader h = sample_header('L');
  h.trials = 500;
  const std::string title = h.title + std::string(110 - h.title.size(), ' ');
  EXPECT_EQ(bio_header_text(h), title + "\n 500  L\n1967\n1990  " + e_field("%10.3E", 23.45));
  // The .prb layout: line 4 without the reference yield.
  EXPECT_EQ(bio_header_text(h, false), title + "\n 500  L\n1967\n1990");
  // A longer title is cut to 110 characters; a missing catch reads -1.
  h.title = std::string(120, 't');
  h.reference_yield = -1;
  EXPECT_EQ(bio_header_text(h), std::string(110, 't') + "\n 500  L\n1967\n1990  -1.000E+00");
}

TEST(BioLayout, RecordFields) {
  // A blank, then a blank and an es15.8 field each: value k in columns
  // 16k - 13 to 16k + 1; no blank after the last value, 152 values (150
  // data years) on one line.
  std::vector<double> values;
  std::string expected = " ";
  for (int k = 1; k <= 152; ++k) {
    values.push_back(-3.75 * k + 0.001);
    expected += e_field(" %15.8E", values.back());
  }
  EXPECT_EQ(bio_record_text(values), expected);
  // Three-digit exponents drop their "E".
  const double big[] = {1.23456789e100, -2.5e-120};
  EXPECT_EQ(bio_record_text(big), "   1.23456789+100 -2.50000000-120");
}

TEST(BioLayout, AFileReadsBackAsWritten) {
  for (const char shape : {'L', 'F', 'G'}) {
    const BioHeader h = sample_header(shape);
    std::string text = bio_header_text(h) + "\n";
    for (int t = 1; t <= h.trials; ++t) {
      const Trial trial = sample_trial(h, t);
      text += bio_record_text(trial.biomass) + "\n" + bio_record_text(trial.fmort) + "\n";
    }
    testing::ScopedTempDir dir;
    const std::string name = dir.file("run.bio");
    testing::write_file(name, text);

    std::ifstream in(name, std::ios::binary);
    LineSource lines(in);
    std::string line;
    BioHeader r;
    std::string read_shape;
    ASSERT_TRUE(lines.next(line));
    r.title = read_bio_title(line);
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(read_bio_trials_line(line, r.trials, read_shape).outcome, ReadOutcome::kSuccess);
    EXPECT_EQ(read_free_format_lines(lines, {int_item(r.first_year)}).outcome,
              ReadOutcome::kSuccess);
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(read_bio_end_line(line, r.end_year, r.reference_yield).outcome,
              ReadOutcome::kSuccess);
    EXPECT_EQ(r.title, h.title);
    EXPECT_EQ(r.trials, h.trials);
    EXPECT_EQ(read_shape, std::string(1, shape));
    EXPECT_EQ(r.first_year, h.first_year);
    EXPECT_EQ(r.end_year, h.end_year);
    EXPECT_EQ(r.reference_yield, 23.45) << "es10.3 shows 23.45 exactly";

    const int ny = bio_years(r);
    for (int t = 1; t <= h.trials; ++t) {
      const Trial expected = sample_trial(h, t);
      std::vector<double> biomass(static_cast<size_t>(bio_biomass_values(ny)));
      std::vector<double> fmort(static_cast<size_t>(bio_fmort_values(ny, shape)));
      ASSERT_EQ(read_bio_record(lines, biomass).outcome, ReadOutcome::kSuccess);
      ASSERT_EQ(read_bio_record(lines, fmort).outcome, ReadOutcome::kSuccess);
      ASSERT_EQ(biomass.size(), expected.biomass.size());
      ASSERT_EQ(fmort.size(), expected.fmort.size());
      // es15.8 keeps nine significant digits.
      for (size_t k = 0; k < biomass.size(); ++k)
        EXPECT_NEAR(biomass[k], expected.biomass[k], 5e-9 * std::fabs(expected.biomass[k]))
            << shape << " trial " << t << " value " << k;
      for (size_t k = 0; k < fmort.size(); ++k)
        EXPECT_NEAR(fmort[k], expected.fmort[k], 5e-9 * std::fabs(expected.fmort[k]))
            << shape << " trial " << t << " value " << k;
    }
    EXPECT_FALSE(lines.next(line)) << "every line read";
  }
}

TEST(BioLayout, HeaderLinesAsOlderAndOddFilesHaveThem) {
  int trials = -1, year = -1;
  std::string shape = "?";
  double yield = -99;
  // Only a trial count: the shape keeps its value and the read ends there.
  ReadResult r = read_bio_trials_line("  12", trials, shape);
  EXPECT_EQ(r.outcome, ReadOutcome::kEnd);
  EXPECT_EQ(r.values, 1);
  EXPECT_EQ(trials, 12);
  EXPECT_EQ(shape, "?");
  // Letters first: the count cannot be read.
  EXPECT_EQ(read_bio_trials_line("L 12", trials, shape).outcome, ReadOutcome::kError);
  // A lower-case shape is read as it stands; the reader judges it.
  EXPECT_EQ(read_bio_trials_line(" 500  g", trials, shape).outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(shape, "g");
  // Only the first 80 characters of line 2 count.
  EXPECT_EQ(read_bio_trials_line(" 500" + std::string(80, ' ') + "G", trials, shape).outcome,
            ReadOutcome::kEnd);
  // Line 4 of an older file: the year alone.
  r = read_bio_end_line("1990", year, yield);
  EXPECT_EQ(r.outcome, ReadOutcome::kEnd);
  EXPECT_EQ(r.values, 1);
  EXPECT_EQ(yield, -99);
  // A reference yield with a three-digit exponent, and the missing mark.
  EXPECT_EQ(read_bio_end_line("1990  1.000+100", year, yield).outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(yield, 1e100);
  EXPECT_EQ(read_bio_end_line("1990  -1.000E+00", year, yield).outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(yield, -1);
  // The title: 110 characters, without trailing blanks.
  EXPECT_EQ(read_bio_title("Stock   " + std::string(102, ' ') + "cut"), "Stock");
}

TEST(BioLayout, RecordsOverSeveralLinesAndBadRecords) {
  struct Case {
    const char* what;
    const char* text;
    ReadOutcome outcome;
    std::vector<double> values;
    const char* next_line;  // the line after the record
  };
  const Case cases[] = {
      {"one line", " 1.0 2.0 3.0\n 9\n", ReadOutcome::kSuccess, {1, 2, 3}, " 9"},
      {"over three lines, a blank line between", " 1.0\n\n 2.0,3.0\n 4.0 5.0 6.0\nnext\n",
       ReadOutcome::kSuccess, {1, 2, 3, 4}, "next"},
      {"the rest of the last line is ignored", " 1 2 3 4 5\nnext\n", ReadOutcome::kSuccess,
       {1, 2, 3}, "next"},
      {"exponents without E", "1.5+100 -2.25-101 3.0E+02\n", ReadOutcome::kSuccess,
       {1.5e100, -2.25e-101, 300}, ""},
      {"a slash ends the record", " 1.0 / 2.0\n 3.0\n", ReadOutcome::kSuccess, {1, -7, -7},
       " 3.0"},
      {"a field that is no number", " 1.0\n 2.0 x 3.0\n", ReadOutcome::kError, {1, 2, -7}, ""},
      {"the file ends inside the record", " 1.0 2.0\n", ReadOutcome::kEnd, {1, 2, -7}, ""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    LineSource lines(in);
    std::vector<double> values(c.values.size(), -7.0);
    EXPECT_EQ(read_bio_record(lines, values).outcome, c.outcome) << c.what;
    EXPECT_EQ(values, c.values) << c.what;
    std::string next;
    if (*c.next_line != 0) {
      EXPECT_TRUE(lines.next(next)) << c.what;
      EXPECT_EQ(next, c.next_line) << c.what;
    }
  }
}

}  // namespace
}  // namespace dorek
