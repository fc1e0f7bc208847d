// Reading a .d7inp input file: the line reader shared by every part of the
// file, and readinp_seven, which reads everything after the version line
// (settings, parameter, prior and position lines, "DATA" and the series)
// into the fit state. Every failure is a fatal stop with the message that
// names the line by the reader's count.
#ifndef DOREK_FITTING_CONTROL_INPUT_READER_H_
#define DOREK_FITTING_CONTROL_INPUT_READER_H_

#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/input_line.h"
#include "fitting/control/fit_state.h"
#include "numerics/free_format.h"
#include "shared_output/dorek7_input.h"

namespace dorek {

// Lines are read up to their 120th character (and none may be longer than
// kMaxInputLineLength, base/input_line.h).
inline constexpr size_t kInputLineLength = kDorek7LineLength;

// Returns in line the next line of in that is neither blank nor a comment
// (first non-blank character "#"), without its leading blanks, cut to 120
// characters, a trailing CR dropped and tabs and form feeds read as
// blanks (a byte-order mark that starts the file is no part of it). iline is
// raised once for every line read, skipped ones included, before the read,
// so the end of the file is reported with the number of the line it tried
// to read: "FATAL input read error in DOREK input file, line N". Only the
// 120 characters kept are stored; a line longer than kMaxInputLineLength
// characters, or one whose first 120 characters hold a control character
// or a byte-order mark (base/input_line.h), stops the reading with the same message and the
// reason.
// When the file ends, end_note (if given) says after the message what the
// reader was reading then: a line "NOTE:  ..." that names the cause. A
// refused line's message names file_name (the input's full name) in a
// note, when it is given. whole, when given, receives the line as line
// does but not cut at column 120: the line as the file holds it. indent,
// when given, receives the number of leading blanks taken off the line, so
// that a column of line is the file's column less indent.
void read_noncomment_line(std::istream& in, int& iline, std::string& line, Console& console,
                          const std::function<std::string()>& end_note = {},
                          std::string_view file_name = {}, std::string* whole = nullptr,
                          size_t* indent = nullptr);

// The first line after the last one the reader took that it would not
// pass over as blank or comment: one it would read, or refuse.
struct LineAhead {
  int number = 0;  // by the reader's count; 0: the file holds no such line
  // Empty for a line the reader would read; else why it would refuse it
  // ("holds a control character (code 26) in column 1").
  std::string refusal;
};

// Looks at the rest of in, counting on from iline, without changing iline
// or refusing any line.
LineAhead first_line_not_skipped(std::istream& in, int iline);

// The state of one read of the input after the version line.
struct InputReader {
  std::istream& in;
  FitState& fit;
  RunFileNames& files;  // INFILE and FILEBASE read; RDATFILE set
  Console& console;
  std::string line;        // the current line
  std::string whole_line;  // the current line past column 120, as the file holds it
  size_t indent = 0;       // the leading blanks taken off the current line
  std::string word;        // the first word of a parameter, "POS" or "DATA" line
  // Written after the run-type line's notes: the title line holds more
  // than the title read (title_rest_note); empty when it does not.
  std::string title_note;
  // Lines of settings that later lines are checked against.
  int sizes_line = 0;  // NYR NQ
  int maxf_line = 0;   // MAXF NRNEED0 [NSTEP]
  // (The parameter lines are in fit.LINES, which the checks after the
  // reading name too.)

  // The next line, counted in fit.ILINE; end_note as read_noncomment_line
  // takes it.
  void next_line(const std::function<std::string()>& end_note = {}) {
    read_noncomment_line(in, fit.ILINE, line, console, end_note, files.INFILE, &whole_line,
                         &indent);
  }
};

// The note after a title read from line (the run title, or a series
// title) when the line holds more than the title: an unquoted title is
// read up to its first blank, comma or slash. Empty when the line holds
// no more. what: "title read", "title read for data series 2".
std::string title_rest_note(const std::string& line, const ReadResult& read, int line_number,
                            std::string_view what, const std::string& title);

// The note after a title whose line starts with a curly quote of a
// Windows editor (U+2018, U+2019, U+201C or U+201D in UTF-8, or its byte
// 91 to 94 of Windows-1252), which the reader takes as a letter of the
// title: it names the quote and asks for straight ones. Empty for any
// other line. what: "run title", "title of data series 2".
std::string curly_quote_note(const std::string& line, int line_number, std::string_view what);

// The note after a title read from line (the run title, or a series
// title) that is longer than the width kept, which the report and every
// output show cut: what it is, its length and the width. Empty when the
// title fits. whole_line: the title's line as the file holds it, past
// column 120, where the title is counted. what: "run title", "title of
// data series 2".
std::string title_cut_note(const std::string& whole_line, int line_number, std::string_view what,
                           size_t width);

// A parameter that is not estimated is simulated at its value, which must
// be above 0 (every vector with a value of 0 or below draws a penalty). A
// value of 0 with flag 0 asks for a guess from the data, but that guess is
// held to the parameter's bounds of 0: refused too. line is its line.
void check_fixed_value(const InputReader& r, const char* name, int flag, double value, int line);

// Why the prior's parameters define no density (the text after "defines
// no density:"), or empty when they define one: one of them not finite; a
// normal CV at or below 0, or a CV times mean whose square is no finite
// number above 0; a lognormal mode or standard deviation of ln x at or
// below 0, or one whose square is no finite number above 0; ends not in
// order (lower below upper), or too far apart for their difference; a
// triangular mode outside its ends; a beta shape at or below 0.
std::string prior_fault(const PriorSpec& prior);

// Refuses a prior that prior_fault finds fault with, naming the input
// file, the prior's line and its parameter ("B1K", "q(2)", "pos").
void check_prior(const InputReader& r, const std::string& parameter, const PriorSpec& prior,
                 int line);

// Checks the prior of slot k (prior_terms.h) when the run uses it, as
// its line is read: check_prior, and, where the prior narrows its
// parameter's bounds, that its support meets them; a support wholly below
// or wholly above the bounds is refused with a note of where it lies.
// parameter: as check_prior names it.
void check_used_prior(const InputReader& r, int k, const std::string& parameter, int line);

// Lines 2 onward, up to and including the data series, with in positioned
// after the version line and fit.ILINE at 1. In the second debug mode it
// ends with the settings dump and a development stop (ProgramStop(0)).
void readinp_seven(std::istream& in, FitState& fit, RunFileNames& files, Console& console);

// The settings lines 2 to 9: title, run type and verbosity [bootstrap
// trials [percentile]], model type, conditioning and objective, years and
// series, Monte Carlo search, tolerances, maximum F, restarts [steps], seed.
void read_settings_lines(InputReader& r);

// The "B1K", "MSY", "Fmsy" and NQ "q" lines with their bounds and priors,
// the "POS" lines and "DATA"; then the position check, the clamp of the
// estimate flags and NPARME.
void read_parameter_lines(InputReader& r);

// The NQ data series after "DATA".
void read_data_series(InputReader& r);

// After the last data series, at every verbosity level: a warning when a
// line that is neither blank nor a comment follows, which no read takes
// (years of a series longer than line 5 says are left out of the fit).
// The run goes on as before.
void warn_of_lines_after_series(InputReader& r);

// The settings dump INPUT_DATA of the second debug mode, one name = value
// line per item.
void write_input_dump(const FitState& fit, Console& console);

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_INPUT_READER_H_
