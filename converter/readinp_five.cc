#include "converter/readinp_five.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"

namespace dorek {

namespace {

// Widths of the texts read.
constexpr size_t kRunWordWidth = 120;
constexpr size_t kTitleWidth = 110;
constexpr size_t kModelWidth = 8;
constexpr size_t kTypeWidth = 3;  // conditioning and objective
constexpr size_t kSeriesTitleWidth = 40;
constexpr size_t kSeriesTypeWidth = 2;
constexpr size_t kModelLineWidth = 120;  // characters of line 3 taken
constexpr size_t kBootLineWidth = 80;    // characters of line 5 taken

// The list and text reads of the file, with the stop messages of a value
// that cannot be read or that the file ends before.
class Reader {
 public:
  Reader(std::istream& in, Console& console)
      : lines_(
            in,
            [&console](int line) {
              fatal_stop(console,
                         fortran_format("(\"FATAL input error: line \",i0,\" of input file is "
                                        "longer than \",i0,\" characters.\")",
                                        line, static_cast<int>(kMaxInputLineLength)));
            },
            [&console](int line, std::string_view text) {
              refuse_non_text_line(
                  console,
                  fortran_format("(\"FATAL input error: line \",i0,\" of input file "
                                 "holds \",a,\".\")",
                                 line, name_non_text_character(text)),
                  text, line);
            }),
        console_(console) {}

  // A list read: starts on the next line and goes on to the following ones
  // while values are missing; what is left on the last line used is
  // ignored. A read of no items (no series) still passes over one line.
  void list(std::span<const FreeItem> items, std::string_view what) {
    if (items.empty()) {
      std::string line;
      if (!lines_.next(line)) ended(what);
      return;
    }
    ReadResult r = read_free_format_lines(lines_, items);
    if (r.outcome == ReadOutcome::kError) unreadable(what);
    if (r.outcome == ReadOutcome::kEnd) ended(what);
  }
  void list(std::initializer_list<FreeItem> items, std::string_view what) {
    list(std::span<const FreeItem>(items.begin(), items.size()), what);
  }

  // A text read: the first width characters of the next line, whatever it
  // holds; false at the end of the file.
  bool text(size_t width, std::string& line) {
    if (!lines_.next(line)) return false;
    if (line.size() > width) line.resize(width);
    return true;
  }

  int line_number() const { return lines_.line_number(); }

  [[noreturn]] void unreadable(std::string_view what) const {
    fatal_stop(console_, fortran_format("(\"FATAL input error: cannot read \",a,\" on line \",i0,"
                                        "\" of input file.\")",
                                        what, line_number()));
  }
  [[noreturn]] void ended(std::string_view what) const {
    fatal_stop(console_, fortran_format("(\"FATAL input error: input file ends after line \",i0,"
                                        "\" while reading \",a,\".\")",
                                        line_number(), what));
  }

 private:
  LineSource lines_;
  Console& console_;
};

// Read 3: the model type and, by model, the conditioning and objective
// types and the Bmsy/K settings.
void read_model_line(Reader& r, ConverterState& st, Console& console) {
  // The messages name the line read (line 3 when no blank line comes
  // before the title), or the one after the last when the file ends.
  const auto model_type_error = [&](int line) {
    fatal_stop(console, fortran_format("('FATAL input error: model type - input file, line ',i0,"
                                       "', 1st value (char*8).')",
                                       line));
  };
  std::string line;
  if (!r.text(kModelLineWidth, line)) model_type_error(r.line_number() + 1);
  if (read_free_format(line, {text_item(st.MODELTYPE, kModelWidth)}).outcome !=
      ReadOutcome::kSuccess)
    model_type_error(r.line_number());

  std::string model_word;  // read again and thrown away
  std::vector<FreeItem> items = {text_item(model_word, kModelWidth),
                                 text_item(st.CONDTYPE, kTypeWidth),
                                 text_item(st.OBJFNTYPE, kTypeWidth)};
  const char* what = nullptr;
  // Case counts: "logistic" is refused; a longer word counts by its first
  // eight characters, so LOGISTICAL is "LOGISTIC".
  if (st.MODELTYPE == "LOGISTIC" || st.MODELTYPE == "FOX") {
    what = "the conditioning and objective types";
  } else if (st.MODELTYPE == "GENGRID") {
    items.insert(items.end(), {int_item(st.POSMIN), int_item(st.POSMAX), int_item(st.POSSTEP),
                               real_item(st.MINMAXFACTOR)});
    what = "the conditioning and objective types, POSMIN, POSMAX, POSSTEP and MINMAXFACTOR";
  } else if (st.MODELTYPE == "GENFIT") {
    items.insert(items.end(), {int_item(st.POSMIN), int_item(st.POSMAX), int_item(st.POSGUES),
                               real_item(st.MINMAXFACTOR)});
    what = "the conditioning and objective types, POSMIN, POSMAX, POSGUES and MINMAXFACTOR";
  } else {
    console.write_line(
        fortran_format("('Fatal: unsupported ''modeltype'' in input file, line ',i0,"
                       "'.')",
                       r.line_number()));
    fatal_stop(console, "Supported values are 'LOGISTIC', 'FOX', 'GENGRID', and 'GENFIT'.");
  }
  if (read_free_format(line, items).outcome != ReadOutcome::kSuccess) r.unreadable(what);
  upcase(st.CONDTYPE);
  upcase(st.OBJFNTYPE);
  if (st.MODELTYPE == "FOX") {
    st.POSMIN = st.POSMAX = 37;
    st.MINMAXFACTOR = 8.0;
  }
}

// Read 5: the number of bootstrap trials and, when the line holds a second
// integer, the user percentile (50 otherwise; no range test).
void read_bootstrap_line(Reader& r, ConverterState& st) {
  static const char* const kWhat = "the number of bootstrap trials";
  std::string line;
  if (!r.text(kBootLineWidth, line)) r.ended(kWhat);
  if (read_free_format(line, {int_item(st.NBOOT)}).outcome != ReadOutcome::kSuccess)
    r.unreadable(kWhat);
  int trials = 0;
  if (read_free_format(line, {int_item(trials), int_item(st.IPCTL)}).outcome !=
      ReadOutcome::kSuccess)
    st.IPCTL = 50;
}

// n items of one real array, elements 1 to n.
template <class Array>
std::vector<FreeItem> real_items(Array& a, int n) {
  std::vector<FreeItem> items;
  for (int i = 1; i <= n; ++i) items.push_back(real_item(a(i)));
  return items;
}

// A count read on the line just read that the arrays cannot hold.
void check_limit(const Reader& r, Console& console, int count, int limit, const char* what) {
  if (count <= limit) return;
  fatal_stop(console, fortran_format("(\"FATAL input error: \",i0,1x,a,\" on line \",i0,"
                                     "\" of input file; at most \",i0,\" can be converted.\")",
                                     count, what, r.line_number(), limit));
}

void read_series(Reader& r, ConverterState& st, Console& console) {
  st.DATA1.fill(kConverterNoData);
  st.DATA2.fill(kConverterNoData);
  st.YEAR.fill(0);
  for (int i = 1; i <= st.NQ; ++i) {
    r.list({text_item(st.QTITLE(i), kSeriesTitleWidth)},
           fortran_format("(\"the title of series \",i0)", i));
    r.list({text_item(st.QTYPE(i), kSeriesTypeWidth)},
           fortran_format("(\"the type of series \",i0)", i));
    if (st.NYR < 1) continue;
    const char letter = st.QTYPE(i).empty() ? ' ' : st.QTYPE(i)[0];
    if (letter != 'B' && letter != 'I' && letter != 'C')
      fatal_stop(console, fortran_format("(\"Unknown qtype in series \",i0,\": \",a)", i,
                                         std::string(1, letter)));
    // Every series reads its years into the one YEAR array.
    for (int j = 1; j <= st.NYR; ++j) {
      const std::string what = fortran_format("(\"data row \",i0,\" of series \",i0)", j, i);
      if (letter == 'C')
        r.list({int_item(st.YEAR(j)), real_item(st.DATA1(i, j)), real_item(st.DATA2(i, j))}, what);
      else
        r.list({int_item(st.YEAR(j)), real_item(st.DATA1(i, j))}, what);
    }
  }
}

}  // namespace

void readinp_five(std::istream& in, ConverterState& st, Console& console) {
  Reader r(in, console);
  std::string run_word;
  r.list({text_item(run_word, kRunWordWidth)}, "the run type");
  st.RUNTYPE = std::string(trim(run_word).substr(0, 3));  // case as written
  r.list({text_item(st.TITLE, kTitleWidth)}, "the run title");
  read_model_line(r, st, console);
  r.list({int_item(st.VERBOSE)}, "the verbosity");
  read_bootstrap_line(r, st);
  r.list({int_item(st.ISEARCH), int_item(st.NSEARCH)},
         "the Monte Carlo search mode and number of trials");
  r.list({real_item(st.EPS1)}, "the first convergence criterion");
  r.list({real_item(st.EPS2), int_item(st.NRNEED0)},
         "the second convergence criterion and number of restarts");
  if (st.MODELTYPE == "LOGISTIC")
    r.list({real_item(st.EPS3)}, "the third convergence criterion");
  else
    r.list({real_item(st.EPS3), int_item(st.NSTEP)},
           "the third convergence criterion and number of integration steps");
  r.list({real_item(st.MAXF)}, "the maximum F");
  r.list({real_item(st.B1WT)}, "the B1/K penalty weight");
  r.list({int_item(st.NQ)}, "the number of series");
  check_limit(r, console, st.NQ, kConverterMaxSeries, "data series");
  r.list(real_items(st.EMPH, st.NQ), "the series weights");
  r.list({real_item(st.B1KGUES)}, "the B1/K starting guess");
  r.list({real_item(st.MSYGUES)}, "the MSY starting guess");
  st.MSYGUES_line = r.line_number();
  r.list({real_item(st.KGUES)}, "the K starting guess");
  st.KGUES_line = r.line_number();
  r.list(real_items(st.QGUES, st.NQ), "the q starting guesses");
  std::vector<FreeItem> flags;
  for (int i = 1; i <= st.NQ + 3; ++i) flags.push_back(int_item(st.EFLAG(i)));
  r.list(flags, "the estimate flags");
  r.list({real_item(st.MSYMIN), real_item(st.MSYMAX)}, "the MSY bounds");
  st.MSYBOUNDS_line = r.line_number();
  r.list({real_item(st.KMIN), real_item(st.KMAX)}, "the K bounds");
  st.KBOUNDS_line = r.line_number();
  r.list({int_item(st.USRSEED)}, "the random-number seed");
  r.list({int_item(st.NYR)}, "the number of years");
  check_limit(r, console, st.NYR, kConverterMaxYears, "years");
  read_series(r, st, console);
}

}  // namespace dorek
