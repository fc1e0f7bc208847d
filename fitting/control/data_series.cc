// The data series after "DATA": for each series a title line, a type line
// and NYR yearly lines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/input_line.h"
#include "base/text.h"
#include "fitting/control/input_reader.h"
#include "fitting/control/prior_terms.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"

namespace dorek {

namespace {

// A magnitude below 2^-51 counts as zero: no effort, no catch, no index.
constexpr double kZero = kZeroMagnitude;
bool is_zero(double x) { return std::fabs(x) < kZero; }
bool is_positive(double x) { return x > 0 && !is_zero(x); }
bool is_negative(double x) { return x < 0 && !is_zero(x); }

SeriesType series_type(const std::string& code) {
  static constexpr SeriesType kTypes[] = {SeriesType::kCE, SeriesType::kCC, SeriesType::kB0,
                                          SeriesType::kB1, SeriesType::kB2, SeriesType::kI0,
                                          SeriesType::kI1, SeriesType::kI2};
  for (SeriesType t : kTypes)
    if (code == keyword(t)) return t;
  return SeriesType::kNone;
}

// A line of the series whose values cannot be read (reported with the
// series number and the line, both in two columns).
[[noreturn]] void data_error_350(const InputReader& r, int series, const std::string& note = {}) {
  fatal_stop(r.console,
             fortran_format("(1x,\"Data error: fishery #\",i2,\": \",a,\", line \",i2)", series,
                            r.files.INFILE, r.fit.ILINE),
             note);
}

// First line of the data-error messages, then the reason on its own line
// (and the note after them, when there is one).
[[noreturn]] void data_error(const InputReader& r, const std::string& reason,
                             const std::string& note = {}) {
  fatal_stop(r.console,
             fortran_format("(\"FATAL: Data error on line\",1x,i0,1x,\"of input file\",1x,a,"
                            "\".\"/t8,a)",
                            r.fit.ILINE, r.files.INFILE, reason),
             note);
}

// A yearly line with too few values, or an index line that cannot be read.
[[noreturn]] void short_line_error(const InputReader& r, int series, SeriesType type, bool with_cv,
                                   const std::string& note) {
  std::string needs;
  if (type == SeriesType::kCE)
    needs = with_cv ? "year, effort, catch and CV" : "year, effort and catch";
  else if (type == SeriesType::kCC)
    needs = with_cv ? "year, CPUE, catch and CV" : "year, CPUE and catch";
  else
    needs = with_cv ? "year, value and CV" : "year and value";
  data_error(r,
             fortran_format("(\"Data series\",1x,i0,1x,\"needs\",1x,a,1x,\"on every yearly "
                            "line.\")",
                            series, needs),
             note);
}

// The notes that name the cause when the file ends inside the series: the
// years line (NYR) or the series count (NQ) asks for more lines than the
// file holds, or a line is missing. years_read: the yearly lines of the
// series read before the end.
std::string end_before_series_note(const InputReader& r, int series) {
  return fortran_format(
      "('NOTE:  The file ends before data series',1x,i0,'; line',1x,i0,1x,"
      "'gives',1x,i0,1x,'series.')",
      series, r.sizes_line, r.fit.NQ);
}
std::string end_in_series_note(const InputReader& r, int series, int years_read) {
  if (years_read < 0)
    return fortran_format("('NOTE:  The file ends inside data series',1x,i0,', after its title.')",
                          series);
  return fortran_format(
      "('NOTE:  The file ends inside data series',1x,i0,', after',1x,i0,1x,"
      "'of the',1x,i0,1x,'years that line',1x,i0,1x,'gives.')",
      series, years_read, r.fit.NYR, r.sizes_line);
}

// The note after the message of a yearly line whose value at read.end is
// not a number: a word where the year stands is most often the next
// series' title after a series shorter than the years line says; a word
// among the values, a missing value written as "NA" or the like.
std::string unreadable_value_note(const InputReader& r, int series, int year_line,
                                  const ReadResult& read, bool with_cv) {
  // A Unicode space or minus sign in the value, which looks like a blank
  // or a "-" and is neither to the reader, is named with its column in
  // the file.
  const std::string_view rest = std::string_view(r.line).substr(read.end);
  const size_t first = std::min(rest.find_first_not_of(' '), rest.size());
  const std::string_view unread = rest.substr(0, rest.find_first_of(" ,/", first));
  if (const LookAlikeCharacter look = find_look_alike(unread); look.at != std::string_view::npos) {
    const int column =
        static_cast<int>(r.indent) +
        utf8_character_count(std::string_view(r.line).substr(0, read.end + look.at)) + 1;
    return fortran_format(
        "('NOTE:  Line',1x,i0,1x,'holds',1x,a,1x,'in column',1x,i0,', which the reader takes as "
        "a letter, not',1x,a)",
        r.fit.ILINE, look.name, column,
        look.minus ? "as the sign -: write the sign with the plain - (a missing value is -1)."
                   : "as a blank: separate the values with plain blanks.");
  }
  std::string value;
  read_free_format(std::string_view(r.line).substr(read.end), {text_item(value, 40)});
  if (read.next_item == 0)
    return fortran_format(
        "('NOTE:  The line starts with \"',a,'\", not a year: it is yearly line',"
        "1x,i0,1x,'of the',1x,i0,1x,'that line',1x,i0,1x,'gives for data "
        "series',1x,i0,'.')",
        value, year_line, r.fit.NYR, r.sizes_line, series);
  return fortran_format(
      "('NOTE:  Value',1x,i0,1x,'of the line, \"',a,'\", is not a number; a "
      "missing value is written -1',a,'.')",
      read.next_item + 1, value, with_cv ? ", and MLE and MAP still need its CV" : "");
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The numbers a yearly line starts with, as free-format reading takes
// them: words after the values end the count (a line holds at most 60
// values of 120 characters).
int leading_numbers(std::string_view line) {
  constexpr int kMostValues = 61;
  std::vector<double> values(kMostValues);
  std::vector<FreeItem> items;
  for (double& v : values) items.push_back(real_item(v));
  return read_free_format(line, items).next_item;
}

// Where value k (from 0) of a line stands, as free-format reading splits
// the line: from its first character to the end of the blanks and the
// comma after it. Empty when the line holds fewer values.
std::string_view value_text(std::string_view line, int k) {
  std::vector<std::string> texts(k + 1);
  std::vector<FreeItem> items;
  for (std::string& t : texts) items.push_back(text_item(t, kInputLineLength));
  const size_t begin = read_free_format(line, std::span<const FreeItem>(items.data(), k)).end;
  const ReadResult whole = read_free_format(line, items);
  if (whole.values < k + 1) return {};
  return line.substr(begin, whole.end - begin);
}

// A number that a comma split, which the reading took as a separator
// between two values: a decimal comma ("0,7334": digits, a comma and
// digits with no blank between) or a thousands separator ("1,700.0" or
// "1,234,567": one to three digits, the first not 0, then groups of a
// comma and three digits, then a point or a second group). One group and
// no point ("35,500") may be either.
struct SplitNumber {
  enum class Comma { kDecimal, kThousands, kEither };
  std::string written;  // as the line holds it ("0,7334"); empty: none
  Comma comma = Comma::kDecimal;
};

// The number that a comma splits on line. The value that ends at the
// comma is value k of the line, or, with k negative, any value.
SplitNumber comma_split(std::string_view line, int k = -1) {
  size_t comma = std::string_view::npos;
  if (k >= 0) {
    const std::string_view value = value_text(line, k);
    const std::string_view kept = trim_right(value);
    if (kept.empty() || kept.back() != ',' || kept.size() != value.size()) return {};
    comma = static_cast<size_t>(kept.data() - line.data()) + kept.size() - 1;
  } else {
    for (size_t i = 1; i + 1 < line.size() && comma == std::string_view::npos; ++i)
      if (line[i] == ',' && is_digit(line[i - 1]) && is_digit(line[i + 1])) comma = i;
  }
  if (comma == std::string_view::npos || comma == 0 || comma + 1 >= line.size() ||
      !is_digit(line[comma - 1]) || !is_digit(line[comma + 1]))
    return {};
  const auto separator = [](char c) { return c == ' ' || c == ',' || c == '/'; };
  size_t begin = comma, end = comma + 1;
  while (begin > 0 && !separator(line[begin - 1])) --begin;
  // Groups of three digits after the comma, as thousands separators make.
  size_t at = begin;
  if (line[at] == '+' || line[at] == '-') ++at;
  const size_t digits = at;
  while (at < line.size() && is_digit(line[at])) ++at;
  int groups = 0;
  if (at == comma && at - digits <= 3 && line[digits] != '0')
    while (at + 3 < line.size() && line[at] == ',' && is_digit(line[at + 1]) &&
           is_digit(line[at + 2]) && is_digit(line[at + 3]) &&
           (at + 4 == line.size() || !is_digit(line[at + 4]))) {
      at += 4;
      ++groups;
    }
  const bool ends = at == line.size() || separator(line[at]);
  SplitNumber::Comma kind = SplitNumber::Comma::kDecimal;
  if (groups > 0 && at < line.size() && line[at] == '.') {
    kind = SplitNumber::Comma::kThousands;
  } else if (groups > 0 && ends) {
    kind = groups > 1 ? SplitNumber::Comma::kThousands : SplitNumber::Comma::kEither;
  }
  if (kind != SplitNumber::Comma::kDecimal) end = at;
  while (end < line.size() && !separator(line[end])) ++end;
  return {std::string(line.substr(begin, end - begin)), kind};
}

// Why a comma must not stand in a number, for the notes below.
constexpr const char* kDecimalCommaRule =
    "a comma separates values, so a decimal comma must be written as a point";

// What a split number reads as and how it is written, after "read as":
// "the two values 35 and 5: a comma separates values, so a decimal comma
// must be written as a point (35.5)".
std::string split_advice(const SplitNumber& number) {
  std::vector<std::string> values;
  for (size_t from = 0;;) {
    const size_t comma = number.written.find(',', from);
    values.push_back(number.written.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  static const char* const kCounts[] = {"two", "three", "four", "five", "six"};
  std::string read = values.size() - 2 < std::size(kCounts)
                         ? std::string(kCounts[values.size() - 2])
                         : std::to_string(values.size());
  read = "the " + read + " values " + and_list(values);
  std::string point = number.written, bare = number.written;
  point[point.find(',')] = '.';
  std::erase(bare, ',');
  const std::string without_separator =
      "a number is written without a thousands separator (" + bare + ")";
  switch (number.comma) {
    case SplitNumber::Comma::kThousands:
      return read + ": a comma separates values, so " + without_separator;
    case SplitNumber::Comma::kEither:
      return read + ": " + kDecimalCommaRule + " (" + point + "), and " + without_separator;
    case SplitNumber::Comma::kDecimal:
      break;
  }
  return read + ": " + kDecimalCommaRule + " (" + point + ")";
}

// The note after the refusal of a value that reads as 0 because a decimal
// comma split it: value k of the line (from 0). Empty when no comma did.
std::string comma_zero_note(const InputReader& r, int k, const char* what) {
  const SplitNumber split = comma_split(r.line, k);
  if (split.written.empty()) return {};
  return fortran_format(
      "('NOTE:  Line',1x,i0,1x,'gives the',1x,a,1x,'as \"',a,'\", which reads as',"
      "1x,a,'.')",
      r.fit.ILINE, what, split.written, split_advice(split));
}

[[noreturn]] void zero_index_error(const InputReader& r, int series, int year) {
  fatal_stop(r.console,
             fortran_format("(\" FATAL: In data series \",i0,\", index is zero for year "
                            "\",i0,\".\"/t9,\"Zero CPUE not permitted. Please consult "
                            "DOREK User's Manual.\")",
                            series, year),
             comma_zero_note(r, 1, r.fit.QTYPE(series) == SeriesType::kCC ? "CPUE" : "index"));
}

// One yearly line of a series: its line and how many numbers it holds.
struct YearlyLine {
  int line;
  int numbers;
  SplitNumber comma;  // a number that a comma splits on it ("793,3"), or none
  // Blanks separate the line's values ("1990 48.89 30"), not commas alone
  // ("1990,48.89,30").
  bool blank_separated;
  bool holds_comma;         // a comma anywhere on the line
  std::string blank_split;  // a number that blanks split ("1 085.8"), or empty
  // The line holds just the values the objective reads, and no observation
  // that enters it: under SSE and LAV, which read no CV, such a line (a
  // missing value, a year without fishing) may leave the CV column out
  // that the other lines carry.
  bool cv_not_needed;
  // A "CC" line with a CPUE beside a catch of 0, which gives the effort 0.
  bool cpue_without_catch = false;
};

// The lines named in a note: "line 19", "lines 17 to 21", "lines 17, 19
// and 23 to 25".
std::string line_list(const std::vector<int>& numbers) {
  return (numbers.size() == 1 ? "line " : "lines ") + number_list(numbers);
}

// After the yearly lines of "CC" series i: a note naming the lines that
// give a CPUE beside a catch of 0. Such a year has the effort 0, so its
// CPUE enters no fit (the report shows its residual as 0); most often the
// catch was lost and written 0. The run goes on.
void note_cpue_without_catch(const InputReader& r, int i, const std::vector<YearlyLine>& lines) {
  std::vector<int> numbers;
  for (const YearlyLine& l : lines)
    if (l.cpue_without_catch) numbers.push_back(l.line);
  if (numbers.empty()) return;
  r.console.write_line(fortran_format(
      "('NOTE:  Data series',1x,i0,1x,'(\"',a,'\") gives a CPUE beside a catch of 0 on',1x,a,': "
      "the CPUE of a year without catch is not fitted;',1x,a,'.')",
      i, trim_right(r.fit.QTITLE(i)), line_list(numbers),
      r.fit.CONDTYPE == CondType::kEffort
          ? "under EFT such a year is one without fishing (effort = catch / CPUE = 0); write the "
            "catch"
          : "write the catch, or -1 for the CPUE"));
}

// Whether text starts a number that blanks split as thousands
// separators: an optionally signed whole number of one to three digits,
// the first not 0 ("1", "-85"); and whether it is a group of three digits
// after it, which a point and digits may end ("085", "085.8").
bool starts_thousands(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return !text.empty() && text.size() <= 3 && text[0] != '0' &&
         std::all_of(text.begin(), text.end(), is_digit);
}
bool thousands_group(std::string_view text) {
  if (text.size() < 3 || !std::all_of(text.begin(), text.begin() + 3, is_digit)) return false;
  return text.size() == 3 ||
         (text[3] == '.' && std::all_of(text.begin() + 4, text.end(), is_digit));
}

// A number written with blanks as thousands separators among the values
// of line, which hold no comma ("1 085.8", "12 345 678"): one to three
// digits, then groups of three digits, each a value of its own, the last
// of which may end in a point and digits. Empty when there is none.
std::string blank_split(std::string_view line, int numbers) {
  std::vector<std::string_view> values;
  for (int k = 0; k < numbers; ++k) values.push_back(trim_right(value_text(line, k)));
  for (size_t k = 0; k + 1 < values.size(); ++k) {
    if (!starts_thousands(values[k])) continue;
    size_t end = k;
    while (end + 1 < values.size() && values[end].find('.') == std::string_view::npos &&
           thousands_group(values[end + 1]))
      ++end;
    if (end == k) continue;
    const size_t begin = static_cast<size_t>(values[k].data() - line.data());
    return std::string(
        line.substr(begin, values[end].data() + values[end].size() - values[k].data()));
  }
  return {};
}

// After the yearly lines of series i: a warning for every line that holds
// more or fewer numbers than most lines of the series do (on a tie, the
// count of the first of them), which is how a decimal comma, or a value
// left out, shows. A line that may leave out the CV column is not
// compared: it differs from the others only by a column that the
// objective does not read. A thousands separator in a line whose values
// blanks separate is noted on every line where it stands, whatever the
// count: on a column of such values every line holds one number more
// and none is odd. The run goes on.
void warn_of_odd_lines(const InputReader& r, int series, const std::vector<YearlyLine>& lines) {
  int most = 0, most_lines = 0;
  for (const YearlyLine& l : lines) {
    if (l.cv_not_needed) continue;
    const int n =
        static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const YearlyLine& o) {
          return !o.cv_not_needed && o.numbers == l.numbers;
        }));
    if (n > most_lines) most = l.numbers, most_lines = n;
  }
  for (const YearlyLine& l : lines) {
    if (l.cv_not_needed || l.numbers == most) {
      if (l.blank_separated && !l.comma.written.empty() &&
          l.comma.comma != SplitNumber::Comma::kDecimal)
        r.console.write_line(
            fortran_format("('NOTE:  Line',1x,i0,1x,'holds \"',a,'\", read as',1x,a,'.')", l.line,
                           l.comma.written, split_advice(l.comma)));
      continue;
    }
    r.console.write_line(fortran_format(
        "('WARNING: Line',1x,i0,', a yearly line of data series',1x,i0,', holds',1x,i0,1x,"
        "'numbers; most yearly lines of the series hold',1x,i0,'.')",
        l.line, series, l.numbers, most));
    if (!l.comma.written.empty()) {
      r.console.write_line(fortran_format("('NOTE:  The line holds \"',a,'\", read as',1x,a,'.')",
                                          l.comma.written, split_advice(l.comma)));
    } else if (l.numbers < most) {
      r.console.write_line(std::string("NOTE:  A value may be missing from the line") +
                           (l.holds_comma ? std::string("; ") + kDecimalCommaRule : "") + ".");
    } else if (l.holds_comma) {
      r.console.write_line(std::string("NOTE:  In a value, ") + kDecimalCommaRule +
                           " (1.5, not 1,5).");
    } else if (!l.blank_split.empty()) {
      std::string bare = l.blank_split;
      std::erase(bare, ' ');
      r.console.write_line(fortran_format(
          "('NOTE:  The line holds \"',a,'\", which may be one number with a blank inside it: a "
          "blank separates values, so a number is written without a thousands separator (',a,"
          "').')",
          l.blank_split, bare));
    } else {
      r.console.write_line(
          "NOTE:  A value may be written twice on the line, or a number split by a blank: a blank "
          "separates values.");
    }
  }
}

// A CV above this is far above any real one: it gives the log of an
// observation a standard deviation of sqrt(ln(1 + 3^2)) = 1.5, an
// observation known only within a factor of about 20; CVs written in per
// cent (5 and up) lie above it.
constexpr double kLargestLikelyCv = 3;

// After the yearly lines of series i under MLE or MAP: a warning when the
// CV of an observation that enters the fit is above kLargestLikelyCv,
// naming the first such line and how many there are. A line warned of for
// its count is checked as any other: the value read as its CV (most often
// another value, when a comma splits a number in two) is the CV that the
// fit uses. The run goes on.
void warn_of_per_cent_cvs(const InputReader& r, int i, const std::vector<YearlyLine>& lines) {
  const FitState& fit = r.fit;
  int count = 0, first = 0;
  for (int j = 1; j <= fit.NYR; ++j) {
    if (!(fit.CV(i, j) > kLargestLikelyCv) || !observation_used(fit, i, j)) continue;
    if (count++ == 0) first = j;
  }
  if (count == 0) return;
  const std::string where =
      count == 1 ? fortran_format("('line',1x,i0)", lines[first - 1].line)
                 : fortran_format("('the first on line',1x,i0)", lines[first - 1].line);
  r.console.write_line(fortran_format(
      "('WARNING: Data series',1x,i0,1x,'(\"',a,'\") gives a CV above 3 on',1x,i0,1x,'of its "
      "yearly lines,',1x,a,1x,'(',a,'); a CV is a fraction (0.20 for 20 %), not a per cent.')",
      i, trim_right(fit.QTITLE(i)), count, where, free_format_real(fit.CV(i, first))));
  r.console.write_line(
      "NOTE:  The run goes on with the CVs as read, which weight the series as if its "
      "observations were almost unknown.");
}

// After the yearly lines of index series i: a warning when the series
// gives the same value in every year that it has one (a column of
// placeholders), from three such years on. Such an index says only that
// the biomass stayed level, which the fit can match by its q alone; a
// series with one or two values says as little, and may well be real.
// The run goes on.
void warn_of_constant_index(const InputReader& r, int i, const std::vector<YearlyLine>& lines) {
  const FitState& fit = r.fit;
  if (!is_index_series(fit.QTYPE(i))) return;
  int used = 0, first = 0, last = 0;
  for (int j = 1; j <= fit.NYR; ++j) {
    if (!observation_used(fit, i, j)) continue;
    if (used++ == 0) first = j;
    if (fit.CPUE(i, j) != fit.CPUE(i, first)) return;
    last = j;
  }
  if (used < 3) return;
  r.console.write_line(fortran_format(
      "('WARNING: Data series',1x,i0,1x,'(\"',a,'\") gives the same index,',1x,a,', in all',1x,i0,"
      "1x,'of its years with a value (lines',1x,i0,1x,'to',1x,i0,'); a constant index carries no "
      "trend and fits only its q.')",
      i, trim_right(fit.QTITLE(i)), free_format_real(fit.CPUE(i, first)), used,
      lines[first - 1].line, lines[last - 1].line));
  r.console.write_line(fortran_format(
      "('NOTE:  The run goes on with the series as read; give the index of each year, or leave "
      "the series out with its q line and lower the number of series on line',1x,i0,'.')",
      r.sizes_line));
}

// After the last data series: a warning when biomass series i (B0, B1,
// B2, whose q is 1) gives a biomass below the total catch of the year in
// most of its years that have both, which no stock can: most often a
// relative index typed as a biomass. A year or two below the catch may be
// a real, heavily fished stock. The run goes on.
void warn_of_biomass_below_catch(const InputReader& r, int i,
                                 const std::vector<YearlyLine>& lines) {
  const FitState& fit = r.fit;
  if (!is_biomass_series(fit.QTYPE(i))) return;
  int years = 0;
  std::vector<int> below;
  for (int j = 1; j <= fit.NYR; ++j) {
    double catches = 0;
    for (int c = 1; c <= fit.NQ; ++c)
      if (is_catch_series(fit.QTYPE(c)) && fit.OBS(c, j) > 0) catches += fit.OBS(c, j);
    if (!(fit.CPUE(i, j) > 0) || !(catches > 0)) continue;
    ++years;
    if (fit.CPUE(i, j) < catches) below.push_back(lines[j - 1].line);
  }
  if (2 * static_cast<int>(below.size()) <= years) return;
  r.console.write_line(fortran_format(
      "('WARNING: Data series',1x,i0,1x,'(\"',a,'\"), a biomass series (',a,'), lies below the "
      "year''s catch in',1x,i0,1x,'of its',1x,i0,1x,'years with a catch (',a,'), which no stock "
      "can: a biomass series gives the biomass itself, on the scale of the catches.')",
      i, trim_right(fit.QTITLE(i)), keyword(fit.QTYPE(i)), static_cast<int>(below.size()), years,
      line_list(below)));
  r.console.write_line(
      "NOTE:  The run goes on with the series as read; a relative index, which the fit scales by "
      "its q, is typed I0, I1 or I2.");
}

// A catch, or a biomass value (q 1), above the largest biomass the model
// allows can be matched by no trajectory.
void check_biomass_scale(const InputReader& r, const char* what, double v) {
  if (v > kMaxBiomass)
    data_error(r, std::string(what) + " of " + free_format_real(v) +
                      " is above 1e+100, the largest biomass the model allows.");
}

// Why a catch needs effort: its CPUE would be infinite, and under effort
// conditioning the model's catch of no effort is none.
std::string zero_effort_note(const InputReader& r, double e, double c) {
  const std::string values =
      "NOTE:  The line gives effort " + free_format_real(e) + " and catch " + free_format_real(c);
  if (r.fit.CONDTYPE == CondType::kEffort)
    return values +
           ": under EFT the model's catch follows the effort, and an effort of 0 takes no catch. "
           "A year without fishing has effort 0 and catch 0.";
  return values +
         ": the CPUE, catch / effort, would be infinite. A missing effort is written -1; a year "
         "without fishing has effort 0 and catch 0.";
}

// A negative value where a negative value marks a missing one is taken as
// missing; one other than -1 (as written: -1.0 and -1e0 are -1) gets a
// note that names the line and the value, so that a sign slip (-0.2331
// for 0.2331) is not taken in silence. what: "CPUE", "index", ...
void note_taken_as_missing(const InputReader& r, const char* what, double v) {
  if (v == -1) return;
  r.console.write_line(
      fortran_format("('NOTE:  Line',1x,i0,1x,'gives the',1x,a,1x,a,', which is taken as missing: "
                     "a negative value marks a missing one (written -1).')",
                     r.fit.ILINE, what, free_format_real(v)));
}

// One yearly line of a "CE" series: effort E, catch C.
void store_ce(InputReader& r, int i, int j, double e, double c) {
  FitState& fit = r.fit;
  check_biomass_scale(r, "A catch", c);
  fit.EFFORT(i, j) = e;
  fit.OBS(i, j) = c;
  if (is_positive(e) && is_positive(c)) {
    fit.CPUE(i, j) = c / e;
  } else {
    if (is_zero(e) && is_positive(c)) {
      const std::string comma = comma_zero_note(r, 1, "effort");
      data_error(r, "When effort is zero, catch must be zero.",
                 comma.empty() ? zero_effort_note(r, e, c) : comma);
    }
    if (is_positive(e) && is_zero(c))
      data_error(r, "When effort is nonzero, catch must not be zero. CPUE=0 not allowed.",
                 comma_zero_note(r, 2, "catch"));
    fit.CPUE(i, j) = -1;  // no CPUE: zero effort and catch, or a value missing
  }
  // A negative value is missing for the quantity not conditioned on.
  if (fit.CONDTYPE == CondType::kEffort) {
    if (is_negative(e))
      data_error(r, "Negative (missing) effort is not allowed when conditioning on effort.");
    if (is_negative(c)) {
      // Effort 0 is a year without fishing, whatever the catch: a catch
      // written -1 beside it most often stands for a lost effort.
      if (is_zero(e))
        r.console.write_line(fortran_format(
            "('NOTE:  Line',1x,i0,1x,'gives effort 0 and catch',1x,a,', which is taken as a year "
            "without fishing: effort 0 means no fishing; a lost effort is written -1, which needs "
            "conditioning on the catch (YLD).')",
            fit.ILINE, free_format_real(c)));
      else
        note_taken_as_missing(r, "catch", c);
      fit.OBS(i, j) = -1;
    }
  } else {
    if (is_negative(c))
      data_error(r, "Negative (missing) catch is not allowed when conditioning on catch.");
    if (is_negative(e)) {
      note_taken_as_missing(r, "effort", e);
      fit.EFFORT(i, j) = -1;
    }
  }
}

// One yearly line of a "CC" series: CPUE U, catch C; effort = C / U.
void store_cc(InputReader& r, int i, int j, int year, double u, double c) {
  FitState& fit = r.fit;
  check_biomass_scale(r, "A catch", c);
  fit.CPUE(i, j) = u;
  fit.OBS(i, j) = c;
  if (is_zero(u)) zero_index_error(r, i, year);
  fit.EFFORT(i, j) = is_positive(u) ? c / u : -1;
  if (is_negative(c)) data_error(r, "Negative (missing) catch is not allowed in CC data series.");
  if (is_negative(u) && fit.CONDTYPE == CondType::kEffort)
    data_error(r, "Negative (missing) or zero CPUE is not allowed when conditioning on effort.");
  if (is_negative(u)) note_taken_as_missing(r, "CPUE", u);
}

// One yearly line of an index or biomass series: value V, -1 when missing.
void store_index(InputReader& r, int i, int j, int year, double v) {
  FitState& fit = r.fit;
  if (is_biomass_series(fit.QTYPE(i))) check_biomass_scale(r, "A biomass value", v);
  fit.OBS(i, j) = v;
  if (is_zero(v)) zero_index_error(r, i, year);
  if (is_positive(v)) {
    fit.CPUE(i, j) = v;
    fit.EFFORT(i, j) = 1;
  } else {
    note_taken_as_missing(r, is_biomass_series(fit.QTYPE(i)) ? "biomass" : "index", v);
    fit.CPUE(i, j) = -1;
    fit.EFFORT(i, j) = 0;
    fit.OBS(i, j) = -1;
  }
}

// The CV of an observation that enters a likelihood objective: above 0,
// and such that the variance of its log, ln(1 + (CV/weight)^2), is
// positive and finite (a CV of 0 gives every trajectory an infinite
// objective; one too small for the weight rounds the variance to 0).
void check_cv(const InputReader& r, int i, double cv) {
  if (!(cv > 0))
    data_error(r, "The CV must be above 0 with the MLE and MAP objectives; value read: " +
                      free_format_real(cv) + ".");
  const double ratio = cv / r.fit.EMPH(i);
  const double variance = std::log(1.0 + ratio * ratio);
  if (!(variance > 0 && std::isfinite(variance)))
    data_error(r, fortran_format("(\"CV\",1x,a,1x,\"with series weight\",1x,a,1x,\"gives a log "
                                 "variance ln(1 + (CV/weight)^2) of\",1x,a,\";\"/t8,\"it must be "
                                 "above 0 and finite.\")",
                                 free_format_real(cv), free_format_real(r.fit.EMPH(i)),
                                 free_format_real(variance)));
}

// Series 1 sets the years, which must follow one another; every other
// series must have the same years.
void check_year(InputReader& r, int i, int j, int year) {
  FitState& fit = r.fit;
  if (i == 1) {
    // YEAR(NYR + 1) = YEAR(NYR) + 1 must exist as well.
    if (year == std::numeric_limits<int>::max())
      data_error(r, fortran_format("(\"Year\",1x,i0,1x,\"is out of range.\")", year));
    if (j > 1 && year != fit.YEAR(j - 1) + 1)
      fatal_stop(r.console,
                 fortran_format("(/\"FATAL: Non-contiguous year IDs in input file.\","
                                "\"  Values are: \",I6,1x,I6)",
                                fit.YEAR(j - 1), year),
                 fortran_format("('NOTE:  Line',1x,i0,', yearly line',1x,i0,1x,'of data series "
                                "1, gives the year',1x,i0,1x,'after',1x,i0,'; series 1 sets the "
                                "years: one line for each year, in order.')",
                                fit.ILINE, j, year, fit.YEAR(j - 1)));
    fit.YEAR(j) = year;
  } else if (year != fit.YEAR(j)) {
    fatal_stop(r.console,
               fortran_format("(/\"FATAL: Year of fishery #\",I1,\" does not match\","
                              "\" fishery #1.\"/\"Expected:\",I6,\"    Year found:\",I6)",
                              i, fit.YEAR(j), year),
               fortran_format("('NOTE:  Line',1x,i0,', yearly line',1x,i0,1x,'of data series',1x,"
                              "i0,', gives the year',1x,i0,1x,'where series 1 gives',1x,i0,'; "
                              "every series has one line for each year of series 1, in the same "
                              "order.')",
                              fit.ILINE, j, i, year, fit.YEAR(j)));
  }
}

}  // namespace

void read_data_series(InputReader& r) {
  FitState& fit = r.fit;
  const bool with_cv = likelihood_objective(fit.OBJFNTYPE);
  fit.NCESERIES = 0;
  std::vector<std::vector<YearlyLine>> yearly_lines;  // of every series
  for (int i = 1; i <= fit.NQ; ++i) {
    r.next_line([&] { return end_before_series_note(r, i); });
    fit.QLINE(i) = fit.ILINE;
    const ReadResult title =
        read_free_format(r.line, {text_item(fit.QTITLE(i), kSeriesTitleLength)});
    if (title.outcome == ReadOutcome::kError) data_error_350(r, i);
    if (const std::string note =
            title_cut_note(r.whole_line, fit.ILINE,
                           fortran_format("('title of data series',1x,i0)", i), kSeriesTitleLength);
        !note.empty())
      r.console.write_line(note);
    if (const std::string note = title_rest_note(
            r.line, title, fit.ILINE, fortran_format("('title read for data series',1x,i0)", i),
            fit.QTITLE(i));
        !note.empty())
      r.console.write_line(note);
    if (const std::string note = curly_quote_note(
            r.line, fit.ILINE, fortran_format("('title of data series',1x,i0)", i));
        !note.empty())
      r.console.write_line(note);
    r.next_line([&] { return end_in_series_note(r, i, -1); });
    std::string code;
    if (read_free_format(r.line, {text_item(code, 2)}).outcome == ReadOutcome::kError)
      data_error_350(r, i);
    upcase(code);
    SeriesType type = series_type(code);
    if (type == SeriesType::kNone)
      fatal_stop(r.console,
                 fortran_format("(\"FATAL: Input error on line\",1x,i0,1x,\"of input file\",1x,a,"
                                "\".\"/t8,\"'\",a2,\"'\",1x,\"is bad value for series type, data "
                                "series\",1x,i0,\".\"/t8,\"Allowable values are: CE, CC, B0, B1, "
                                "B2, I0, I1, or I2.\")",
                                fit.ILINE, r.files.INFILE, fixed_length(code, 2), i));
    if (is_biomass_series(type)) {
      // Biomass is observed on its own scale: q is 1 and not estimated.
      fit.QGUES(i) = 1.0;
      if (fit.EFLAG(3 + i) != 0) --fit.NPARME;
      fit.EFLAG(3 + i) = 0;
    }
    fit.QTYPE(i) = type;
    if (!is_biomass_series(type)) {
      check_fixed_value(r, "q", fit.EFLAG(3 + i), fit.QGUES(i), fit.LINES(q_slot(i)));
      check_used_prior(r, q_slot(i), fortran_format("('q(',i0,')')", i), fit.LINES(q_slot(i)));
    }
    if (is_catch_series(type)) ++fit.NCESERIES;

    const bool two_values = is_catch_series(type);
    const int needed = (two_values ? 3 : 2) + (with_cv ? 1 : 0);
    std::vector<YearlyLine> yearly;
    for (int j = 1; j <= fit.NYR; ++j) {
      r.next_line([&] { return end_in_series_note(r, i, j - 1); });
      int year = 0;
      double a = 0, b = 0, cv = 0;
      std::vector<FreeItem> items{int_item(year), real_item(a)};
      if (two_values) items.push_back(real_item(b));
      if (with_cv) items.push_back(real_item(cv));
      ReadResult read = read_free_format(r.line, items);
      const std::string note = read.outcome == ReadOutcome::kError
                                   ? unreadable_value_note(r, i, j, read, with_cv)
                                   : std::string();
      if (read.outcome == ReadOutcome::kError && two_values) data_error_350(r, i, note);
      // Every value must be on the line: none is kept from the year before.
      if (read.outcome == ReadOutcome::kError || read.values < needed)
        short_line_error(r, i, type, with_cv, note);
      if (type == SeriesType::kCE)
        store_ce(r, i, j, a, b);
      else if (type == SeriesType::kCC)
        store_cc(r, i, j, year, a, b);
      else
        store_index(r, i, j, year, a);
      if (with_cv) {
        fit.CV(i, j) = cv;
        if (observation_used(fit, i, j)) check_cv(r, i, cv);
      }
      check_year(r, i, j, year);
      const int numbers = leading_numbers(r.line);
      const bool holds_comma = r.line.find(',') != std::string::npos;
      yearly.push_back({fit.ILINE, numbers, comma_split(r.line),
                        trim_right(r.line).find(' ') != std::string_view::npos, holds_comma,
                        holds_comma ? std::string() : blank_split(r.line, numbers),
                        !with_cv && numbers == needed && !observation_used(fit, i, j),
                        type == SeriesType::kCC && is_positive(a) && is_zero(b)});
    }
    warn_of_odd_lines(r, i, yearly);
    if (with_cv) warn_of_per_cent_cvs(r, i, yearly);
    note_cpue_without_catch(r, i, yearly);
    warn_of_constant_index(r, i, yearly);
    yearly_lines.push_back(std::move(yearly));
  }
  if (fit.NCESERIES == 0)
    fatal_stop(r.console, fortran_format("(/\"FATAL: No data series have qtype of 'CE' or\",\" "
                                         "'CC.'  At least one such series is required.\")"));
  for (int i = 1; i <= fit.NQ; ++i) warn_of_biomass_below_catch(r, i, yearly_lines[i - 1]);
  fit.YEAR(fit.NYR + 1) = fit.YEAR(fit.NYR) + 1;
}

void warn_of_lines_after_series(InputReader& r) {
  const FitState& fit = r.fit;
  const LineAhead ahead = first_line_not_skipped(r.in, fit.ILINE);
  if (ahead.number == 0) return;
  r.console.write_line(fortran_format(
      "('WARNING: Line',1x,i0,1x,'and any line after it are not read: line',1x,i0,1x,'gives',1x,"
      "i0,1x,'years for each data series.')",
      ahead.number, r.sizes_line, fit.NYR));
  const int first = fit.YEAR(1), last = fit.YEAR(fit.NYR);
  r.console.write_line(
      ahead.refusal.empty()
          ? fortran_format("('NOTE:  The fit uses the years',1x,i0,1x,'to',1x,i0,1x,'only; notes "
                           "after the data go on comment lines (#).')",
                           first, last)
          : fortran_format("('NOTE:  The line',1x,a,'; the fit uses the years',1x,i0,1x,'to',1x,"
                           "i0,1x,'only.')",
                           ahead.refusal, first, last));
}

}  // namespace dorek
