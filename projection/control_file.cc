#include "projection/control_file.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_file.h"
#include "base/output_file.h"
#include "base/output_lock.h"
#include "base/platform.h"
#include "base/text.h"
#include "numerics/fortran_format.h"
#include "projection/bio_in_progress.h"
#include "shared_output/dorek7_input.h"

namespace dorek {

namespace {

// Projection lines and the older format's whole-line reads take the
// first 80 characters of a line.
constexpr size_t kCtlLineLength = 80;

enum class CtlFormat { kV4, kOld };

// "\" separates directories as "/" does; every name is used with "/".
std::string with_slashes(std::string_view name) {
  std::string s(name);
  replace_chars(s, '\\', '/');
  return s;
}

// The directory of a name with its final "/", or empty.
std::string directory_of(std::string_view name) {
  size_t slash = name.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

// Position of the last ".ctl", in any case, in the name's own part, or npos.
size_t find_ctl_extension(std::string_view name) {
  size_t own = name.find_last_of('/');
  own = own == std::string_view::npos ? 0 : own + 1;
  std::string lower(name);
  lowcase(lower);
  size_t pos = lower.rfind(".ctl");
  return pos != std::string::npos && pos >= own ? pos : std::string::npos;
}

// The first 80 characters of a line, tabs read as blanks.
std::string ctl_text(std::string_view line) {
  std::string text(line.substr(0, kCtlLineLength));
  replace_chars(text, '\t', ' ');
  return text;
}

// A stop without a message of its own.
// "PC" (upper-cased already) is plain percentiles; anything else "BC".
IntervalType interval_type(const std::string& citype) {
  return citype == "PC" ? IntervalType::kPercentile : IntervalType::kBiasCorrected;
}

[[noreturn]] void stop_run() { throw ProgramStop(1); }

// A read for which the formats give no message of their own: the file
// ended, or a value on its line could not be read.
[[noreturn]] void read_error(const ProjectionState& s, const LineSource& lines, ReadOutcome outcome,
                             std::string_view what, Console& console) {
  if (outcome == ReadOutcome::kEnd)
    fatal_stop(console, "FATAL: Control file (" + s.CTLSHORT + ") ends before the " +
                            std::string(what) + ".");
  fatal_stop(console, fortran_format("('FATAL: Read error on line ',i0,' of control file (',a,"
                                     "'): ',a,' expected.')",
                                     lines.line_number(), s.CTLSHORT, what));
}

// One free-format read of the items from the next lines; true when every
// item got its value (a slash that leaves some without counts as failed).
// text, when given, receives the line the read ended on.
bool read_values(LineSource& lines, std::initializer_list<FreeItem> items, ReadOutcome* outcome,
                 std::string* text = nullptr) {
  std::string line;
  ReadResult r = read_free_format_lines(lines, items, {}, text ? *text : line);
  if (outcome) *outcome = r.outcome;
  return r.outcome == ReadOutcome::kSuccess && r.values == static_cast<int>(items.size());
}

// A read of one of the first lines; when it fails, the message "Input
// error, line N of control file - what", N the line read: blank lines
// before a value move it down from its place in the layout. When the file
// ends first, N is the line after last, the line of the last value read
// (blank lines at the end of the file do not count). text, when given,
// receives the line read; note, when given, the note after the message
// of a line that could not be read (none when it returns an empty text).
void read_or_stop(LineSource& lines, std::initializer_list<FreeItem> items, std::string_view what,
                  int& last, Console& console, std::string* text = nullptr,
                  const std::function<std::string()>& note = {}) {
  ReadOutcome outcome;
  if (read_values(lines, items, &outcome, text)) {
    last = lines.line_number();
    return;
  }
  fatal_stop(console,
             fortran_format("('Input error, line ',i0,' of control file - ',a)",
                            outcome == ReadOutcome::kEnd ? last + 1 : lines.line_number(), what),
             outcome == ReadOutcome::kEnd || !note ? std::string() : note());
}

// Starting years left out of the plots: a negative number would reach
// before the first data year, so it is refused.
void check_ndrop(const ProjectionState& s, int line, Console& console) {
  if (s.NDROP >= 0) return;
  console.write_line(
      fortran_format("('FATAL: Bad number of starting years to drop from plots (',i0,"
                     "') on line ',i0,' of control file.')",
                     s.NDROP, line));
  fatal_stop(console, "NOTE:  The number must be 0 or more.");
}

// The message of a projection line that cannot be taken. It names the
// file's own line, as an editor counts it: counting one line a projection
// year, as the format's line numbers once did, names another line as soon
// as a repeat line, a comment line or a blank line before a value stands
// before it. The number stands in two columns, as the format wrote it,
// and takes more where it needs them (never asterisks).
std::string projection_line_message(int line) {
  const std::string number = std::to_string(line);
  return " Input error on line " + std::string(number.size() < 2 ? " " : "") + number +
         " of control file - projected yield or effort.";
}

// The note after the message of a projection line that gives no value and
// type: text is the line (tabs read as blanks), r the read of its value
// and type.
std::string unreadable_projection_note(int line, std::string_view text, const ReadResult& r) {
  if (trim(text).empty())
    return fortran_format(
        "('NOTE:  Line ',i0,' is blank; among the projection years each line gives years "
        "(\"value type\" or \"x count value type\"), is a comment (#) or is the \"%\" line "
        "that ends them.')",
        line);
  const std::string form = "a projection line is \"value type\" or \"x count value type\"";
  if (r.outcome == ReadOutcome::kError) {
    const std::string_view rest = trim(text.substr(std::min(r.end, text.size())));
    return fortran_format("('NOTE:  \"',a,'\" on line ',i0,' is not a number; ',a,'.')",
                          std::string(rest.substr(0, rest.find_first_of(" ,/"))), line, form);
  }
  return fortran_format(
      "('NOTE:  Line ',i0,' holds ',a,'; ',a,'.')", line,
      std::string(r.values == 0 ? "no value and type" : "no type after its value"), form);
}

// True when the control file holds an input file of dorek7 instead. Reads
// the file from its start without the reader's checks (a line that they
// would refuse ends the look) and leaves the stream to be rewound.
bool holds_dorek7_input(std::istream& in) {
  in.clear();
  in.seekg(0);
  return find_dorek7_version_line(in).has_value();
}

// The note when name, given as the control file, is an input of dorek7.
std::string dorek7_input_note(std::string_view name) {
  return "NOTE:  " + std::string(name) +
         " is an input file of dorek7 (.d7inp); dorekp reads a control file (.ctl), which names "
         "the .bio file that a bootstrap run of dorek7 writes.";
}

// The note when the first line read, line, is a comment: the older format
// takes it for its title, for the current format allows no comment above
// its version line. Names that line where the file has one below the
// comments; in is read from its start and left to be rewound.
std::string comment_first_note(const ProjectionState& s, int line, std::istream& in) {
  in.clear();
  in.seekg(0);
  const std::optional<Dorek7VersionLine> version = find_dorekp_version_line(in);
  return fortran_format(
      "('NOTE:  Line ',i0,' of control file (',a,') is a comment, which the older format takes "
      "for its title: the current format begins with the line ',a,a,', with no comment line "
      "before it; comments may stand among the projection years.')",
      line, s.CTLSHORT, std::string(kDorekpControlVersion),
      version ? fortran_format("(' (line ',i0,' here)')", version->line_number) : std::string());
}

// Adds one projection year; more than 100 stop the run.
void add_projection_year(ProjectionState& s, Console& console) {
  if (s.NPROJ + 1 > kMaxProjYears)
    fatal_stop(console, fortran_format("(' DOREKP input error: number of projected years "
                                       "exceeds ',i0)",
                                       kMaxProjYears));
  ++s.NPROJ;
}

// A projected yield or F below 0 would go as it stands to the
// projection's searches for F; it is refused on the line that holds it.
// (Values that are not finite numbers do not read at all.)
void check_projection_value(double value, const LineSource& lines, Console& console) {
  if (value >= 0) return;
  console.write_line(
      fortran_format("('FATAL: Negative projected yield or F on line ',i0,' of control file.')",
                     lines.line_number()));
  fatal_stop(console, "NOTE:  Projected yields and fishing mortalities must be 0 or more.");
}

// An output name that a directory, pipe, device or socket (or a link to
// one) holds is refused, whatever the answer to the overwrite question:
// the run would write into it or replace it.
void refuse_special_output(const std::string& name, const std::string& kind, Console& console) {
  if (kind.empty()) return;
  console.write_line("FATAL: Output file (" + short_name(name) + ") is " + kind +
                     ", not a regular file.");
  console.write_line("NOTE:  Full path: " + name);
  fatal_stop(console, "NOTE:  Move it away or rename the control file.");
}

// A refused .bio file: the message and its notes, the last of them the
// note that the name was cut short on its line (each none when empty).
// The free-format read ends an unquoted name at a slash or a blank: the
// line ../boot/run.bio names "..", a directory, and my run.bio names "my".
[[noreturn]] void refuse_bio(Console& console, std::string_view message,
                             std::initializer_list<std::string_view> notes) {
  console.write_line(message);
  for (std::string_view note : notes)
    if (!note.empty()) console.write_line(note);
  stop_run();
}

// The note of a .bio name with a directory that names no file: the name
// as its line gives it and the path looked for ("\" read as "/"), which
// starts from the working directory, not from the control file's. Empty
// for a name without a directory, which is looked for beside the control
// file.
std::string bio_path_note(const ProjectionState& s, const std::string& as_read) {
  if (as_read.find_first_of("/\\") == std::string::npos) return {};
  const std::string name(trim_right(s.BIOFILE));
  std::string note =
      fortran_format("('NOTE:  Line ',i0,' of control file (',a,') names \"',a,'\"')",
                     s.bio_name_line, s.CTLSHORT, as_read);
  if (as_read.find('\\') != std::string::npos)
    note += ", looked for as " + name + " (\"\\\" is read as \"/\")";
  if (name[0] != '/')
    note +=
        ": a name with a directory is looked for from the working directory, not from the "
        "control file's";
  return note + ".";
}

// Where the .bio name with a directory names no file but a file of its
// own name (its last part) lies beside the control file, the note that
// says so: most often that file is the one meant.
std::string bio_beside_note(const ProjectionState& s) {
  const std::string name(trim_right(s.BIOFILE));
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == name.size()) return {};
  const std::string own = name.substr(slash + 1);
  const std::string beside = s.PATH + own;
  if (!file_exists(beside) || !special_file_kind(beside).empty()) return {};
  return fortran_format(
      "('NOTE:  A file ',a,' lies beside the control file',a,': to project it, give its name "
      "alone on line ',i0,' (\"',a,'\").')",
      own, s.PATH.empty() ? std::string() : " (" + beside + ")", s.bio_name_line, own);
}

void refuse_unopened_bio(const ProjectionState& s, const std::string& lead,
                         std::string_view cut_note, Console& console) {
  const int error = input_open_error(s.BIOFILE);
  if (error == 0 || is_missing_file_error(error)) return;
  refuse_bio(console, lead + "FATAL: BIO file (" + s.BIOSHORT + ") cannot be opened.",
             {input_open_note(s.BIOFILE, error), cut_note});
}

// The note of a .bio name that an unquoted slash or blank ended before its
// line did; text is the line that gives the name (as read), line its
// number and name the name read from it. Empty when the name stands whole:
// quoted, or followed by nothing, a comma (a value after it) or a comment.
std::string cut_name_note(const ProjectionState& s, int line_number, std::string_view name,
                          std::string text) {
  replace_chars(text, '\t', ' ');
  const std::string_view line = trim(text);
  if (line.empty() || line[0] == '\'' || line[0] == '"' || line.substr(0, name.size()) != name)
    return {};
  const std::string_view rest = line.substr(name.size());
  const char* ends_at = nullptr;
  if (rest.starts_with('/')) {
    ends_at = "slash";
  } else if (rest.starts_with(' ')) {
    const std::string_view after = trim(rest);
    if (after.empty() || after[0] == ',' || after[0] == '#' || after[0] == '!') return {};
    ends_at = "blank";
  } else {
    return {};
  }
  const std::string quote = line.find('"') == std::string_view::npos ? "\"" : "'";
  return fortran_format(
      "('NOTE:  Line ',i0,' of control file (',a,') holds ',a,', read as ',a,' up to its first ',"
      "a,': a path holding a slash or a blank is to be written in quotes (',a,a,a,').')",
      line_number, s.CTLSHORT, std::string(line),
      name.empty() ? std::string("an empty name") : "the name \"" + std::string(name) + "\"",
      ends_at, quote, std::string(line), quote);
}

// Reads the .bio name (line 3, or line 2 of the older format) and returns
// the line it stands on. A line that gives no name, as /work/run.bio does
// (the slash ends the read before it), stops the run with what's message
// and the note of a cut name.
std::string read_bio_name(LineSource& lines, ProjectionState& s, std::string_view what, int& last,
                          Console& console) {
  std::string text;
  read_or_stop(lines, {text_item(s.BIOFILE, kProjFileNameLength)}, what, last, console, &text,
               [&] { return cut_name_note(s, lines.line_number(), s.BIOFILE, text); });
  s.bio_name_line = lines.line_number();
  return text;
}

// After line 3 (the .bio name) in both formats: completes the .bio name
// with the control file's directory, stops when the file is missing or is
// no regular file, and asks before an existing report is overwritten.
// A .bio file that may be there but cannot be read (mode 000, a folder
// closed to the user) stops the run here, before the overwrite question,
// with the reason. line_text: the control file's line that gives the .bio
// name, as read.
void check_bio_and_report(ProjectionState& s, CtlFormat format, const std::string& line_text,
                          Console& console) {
  const std::string cut_note = cut_name_note(s, s.bio_name_line, s.BIOFILE, line_text);
  const std::string as_read(trim_right(s.BIOFILE));
  s.BIOFILE = with_slashes(s.BIOFILE);
  s.PATH = directory_of(s.CTLFILE);
  if (s.BIOFILE.find('/') == std::string::npos)
    s.BIOFILE = s.PATH + std::string(trim_right(s.BIOFILE));
  s.BIOSHORT = short_name(s.BIOFILE);
  const std::string lead = format == CtlFormat::kOld ? " " : "";
  if (const std::string kind = special_file_kind(s.BIOFILE); !kind.empty())
    refuse_bio(console,
               lead + "FATAL: BIO file (" + s.BIOSHORT + ") is " + kind + ", not a regular file.",
               {cut_note});
  refuse_unopened_bio(s, lead, cut_note, console);
  if (!file_exists(s.BIOFILE))
    refuse_bio(console, lead + ("FATAL: BIO file (" + s.BIOSHORT) + ") not found.",
               {bio_being_written_note(s.BIOFILE), bio_path_note(s, as_read), bio_beside_note(s),
                cut_note});
  refuse_special_output(s.PRJFILE, special_file_kind(s.PRJFILE), console);
  if (!file_exists(s.PRJFILE)) return;
  console.write_line("");
  console.write((format == CtlFormat::kOld ? " \aWARNING: Output file " : "WARNING: Output file ") +
                s.PRJSHORT + " exists  Overwrite? (Y/n) ");
  std::string answer;
  if (!console.read_line(answer)) {
    // End of input counts as "no"; the question's line is ended.
    console.write_line("");
    keep_file_at_end_of_input(console, s.PRJSHORT);
  }
  std::string first(1, answer.empty() ? ' ' : answer[0]);
  upcase(first);
  s.ANSWER = first[0];
  if (s.ANSWER == 'N') stop_run();
  console.write_line("");
}

// The projection years first to last that one line of the file gives.
struct ProjectionLine {
  int line;
  int first, last;
};

// At the "%" line: USE_YREL, and a message for every line whose type is
// not one of the five, with a note of the years it gives. A refused type
// stops the run after the check: projecting the years before it would
// only end at the first refused year.
void check_projection_types(ProjectionState& s, const std::vector<ProjectionLine>& lines,
                            Console& console) {
  s.USE_YREL = false;
  for (int i = 1; i <= s.NPROJ; ++i)
    if (s.ptype(i) == ProjType::kYrel) s.USE_YREL = true;
  bool refused = false;
  for (const ProjectionLine& l : lines) {
    if (s.ptype(l.first) != ProjType::kInvalid) continue;
    refused = true;
    console.write_line(projection_line_message(l.line));
    console.write_line("Data type must be one of (YABS, YREL, MSY, FREL, FMSY).");
    const std::string type(trim_right(s.PTYPE(l.first)));
    std::string capitals = type;
    upcase(capitals);
    const std::string years = l.first == l.last
                                  ? fortran_format("('year ',i0)", l.first)
                                  : fortran_format("('years ',i0,' to ',i0)", l.first, l.last);
    console.write_line(
        fortran_format("('NOTE:  Line ',i0,' gives projection ',a,' the type \"',a,'\"',a,'.')",
                       l.line, years, type,
                       proj_type(capitals) != ProjType::kInvalid
                           ? "; types are written in capitals (" + capitals + ")"
                           : std::string()));
  }
  if (refused) stop_run();
}

// The projection lines of the current format, up to the "%" line.
void read_projection_lines(LineSource& lines, ProjectionState& s, Console& console) {
  s.NPROJ = 0;
  std::vector<ProjectionLine> year_lines;
  std::string line;
  for (;;) {
    if (!lines.next(line)) {
      const int last = lines.line_number();
      console.write_line(projection_line_message(last + 1));
      fatal_stop(console, fortran_format("('NOTE:  The control file ends after line ',i0,"
                                         "' without the \"%\" line that ends the projection "
                                         "years.')",
                                         last));
    }
    const std::string text = ctl_text(line);
    const std::string_view adjusted = trim(text);
    const char first = adjusted.empty() ? ' ' : adjusted[0];
    if (first == '#') continue;
    if (first == '%') {
      check_projection_types(s, year_lines, console);
      return;
    }
    if (first == 'x' || first == 'X') {
      // Repeat line: count, value (single precision) and type.
      int count = 0;
      float value = 0;
      std::string type;
      ReadResult r = read_free_format(adjusted.substr(1),
                                      {int_item(count), float_item(value), text_item(type, 4)});
      if (r.outcome != ReadOutcome::kSuccess || r.values != 3)
        read_error(s, lines, ReadOutcome::kError, "repeat count, value and type", console);
      // A count of 0 or less gives no year: the line would be lost unseen.
      if (count <= 0) {
        console.write_line(projection_line_message(lines.line_number()));
        fatal_stop(console,
                   fortran_format("('NOTE:  Line ',i0,' repeats its value ',i0,' times; the "
                                  "count after \"x\" is the number of years, 1 or more.')",
                                  lines.line_number(), count));
      }
      check_projection_value(value, lines, console);
      year_lines.push_back({lines.line_number(), s.NPROJ + 1, s.NPROJ + count});
      for (int k = 0; k < count; ++k) {
        add_projection_year(s, console);
        set_projection_year(s, s.NPROJ, static_cast<double>(value), type);
        s.data_line(s.NPROJ) = lines.line_number();
      }
      continue;
    }
    add_projection_year(s, console);
    double value = 0;
    std::string type;
    ReadResult r = read_free_format(text, {real_item(value), text_item(type, 4)});
    if (r.outcome != ReadOutcome::kSuccess || r.values != 2) {
      console.write_line(projection_line_message(lines.line_number()));
      fatal_stop(console, unreadable_projection_note(lines.line_number(), text, r));
    }
    check_projection_value(value, lines, console);
    year_lines.push_back({lines.line_number(), s.NPROJ, s.NPROJ});
    set_projection_year(s, s.NPROJ, value, type);
    s.data_line(s.NPROJ) = lines.line_number();
  }
}

}  // namespace

void make_control_names(const std::vector<std::string>& args, ProjectionState& s,
                        Console& console) {
  std::string base = "dorekp";
  if (args.empty()) {
    console.write_line("NOTE:  No input file specified -- assuming \"dorekp.ctl\".");
    s.CTLFILE = "dorekp.ctl";
  } else {
    s.PATH = args[0];
    if (s.PATH.size() > static_cast<size_t>(kProjFileNameLength))
      fatal_stop(console, fortran_format("('FATAL: Control file name longer than ',i0,"
                                         "' characters.')",
                                         kProjFileNameLength));
    const std::string name = with_slashes(s.PATH);
    size_t pos = find_ctl_extension(name);
    if (pos != std::string::npos) {
      s.CTLFILE = std::string(trim_right(name));
      base = std::string(trim_right(std::string_view(name).substr(0, pos)));
    } else {
      base = std::string(trim_right(name));
      s.CTLFILE = base + ".ctl";
    }
  }
  for (const ProjectionOutput& output : kProjectionOutputs)
    s.*output.name = base + std::string(output.extension);
  s.PRJSHORT = short_name(s.PRJFILE);
  s.CTLSHORT = short_name(s.CTLFILE);
}

std::string short_name(std::string_view name) {
  size_t slash = name.find_last_of('/');
  std::string_view own = slash == std::string_view::npos ? name : name.substr(slash + 1);
  own = trim_right(own);
  return std::string(own.substr(0, kShortNameLength));
}

std::vector<std::string> projection_written_names(const ProjectionState& s) {
  std::vector<std::string> names{s.PRJFILE};
  for (const ProjectionOutput& output : kProjectionOutputs)
    if (is_asked(s, output) && output.asked != nullptr) names.push_back(s.*output.name);
  return names;
}


std::vector<std::string> projection_output_names(const ProjectionState& s) {
  std::vector<std::string> names;
  for (const ProjectionOutput& output : kProjectionOutputs)
    if (is_asked(s, output)) names.push_back(s.*output.name);
  for (const std::string& name : projection_written_names(s))
    names.push_back(output_lock_name(name));
  return names;
}

void read_control_file(const std::vector<std::string>& args, ProjectionState& s, Console& console) {
  make_control_names(args, s, console);
  // A pipe or device could block the read or never end it.
  if (const std::string kind = special_file_kind(s.CTLFILE); !kind.empty()) {
    console.write_line("");
    console.write_line("FATAL: Input file \"" + s.CTLSHORT + "\" is " + kind +
                       ", not a regular file.");
    console.write_line("NOTE:  Full path: " + s.CTLFILE);
    console.write_line("");
    stop_run();
  }
  // A file in a folder closed to the user is not "not found": its open
  // below says why it cannot be read.
  if (!file_exists(s.CTLFILE) && is_missing_file_error(input_open_error(s.CTLFILE))) {
    console.write_line("");
    console.write_line("FATAL: Input file \"" + s.CTLSHORT + "\" not found.");
    console.write_line("NOTE:  Full path: " + s.CTLFILE);
    if (names_dorek7_input(s.PATH))
      console.write_line(dorek7_input_note(short_name(with_slashes(s.PATH))));
    console.write_line("");
    stop_run();
  }
  console.write_line("NOTE: Reading control file (" + s.CTLSHORT + ")....");
  std::ifstream in(s.CTLFILE, std::ios::binary);
  if (!in.is_open()) {
    const int error = input_open_error(s.CTLFILE);
    fatal_stop(console, "FATAL: Control file (" + s.CTLSHORT + ") cannot be opened.",
               error == 0 ? std::string() : input_open_note(s.CTLFILE, error));
  }
  LineSource lines(
      in,
      [&](int line) {
        fatal_stop(console,
                   fortran_format("('FATAL: Line ',i0,' of control file (',a,') is "
                                  "longer than ',i0,' characters: this is no control "
                                  "file.')",
                                  line, s.CTLSHORT, static_cast<int>(kMaxInputLineLength)));
      },
      [&](int line, std::string_view text) {
        refuse_non_text_line(
            console,
            fortran_format("('FATAL: Line ',i0,' of control file (',a,') holds ',a,'.')", line,
                           s.CTLSHORT, name_non_text_character(text)),
            text, line);
      });
  std::string version, version_text;
  int version_line = 0;
  read_or_stop(lines, {text_item(version, kDorekpControlVersion.size())},
               "title or version string.", version_line, console, &version_text);
  upcase(version);
  if (version == kDorekpControlVersion) {
    read_ctl_v4(lines, s, console);
  } else {
    console.write_line(
        "NOTE: Control file in old format. New format recommended. See User's Guide.");
    if (holds_dorek7_input(in))
      console.write_line(dorek7_input_note(s.CTLSHORT));
    else if (trim(version_text).starts_with('#'))
      console.write_line(comment_first_note(s, version_line, in));
    lines.rewind();
    read_ctl_old(lines, s, console);
  }
  const std::vector<std::string> written = projection_written_names(s);
  for (const std::string& name : projection_output_names(s))
    refuse_special_output(name, output_name_kind(name, written), console);
}

void read_ctl_v4(LineSource& lines, ProjectionState& s, Console& console) {
  int last = lines.line_number();  // the version line
  read_or_stop(lines, {text_item(s.PRJTITLE, kProjTitleLength)}, "projection title (char).", last,
               console);
  const std::string bio_line = read_bio_name(lines, s, "BIO file name (char).", last, console);
  check_bio_and_report(s, CtlFormat::kV4, bio_line, console);

  read_or_stop(lines, {real_item(s.CVMSY)}, "CV of r (real).", last, console);
  if (s.CVMSY < 0 || s.CVMSY > 1) {
    // The message names K and r, but the value is the CV of MSY.
    console.write_line("FATAL: Bad value for CV of K in input file.");
    console.write_line("NOTE:  CV must be between 0.0 and 1.0.");
    fatal_stop(console, fortran_format("('NOTE:  Line ',i0,' gives ',a,': the CV of MSY, which "
                                       "varies MSY from year to year in the projection.')",
                                       lines.line_number(), free_format_real(s.CVMSY)));
  }
  s.USECV = s.CVMSY != 0;

  std::string citype;
  int smooth = 0;
  read_or_stop(lines, {text_item(citype, 2), int_item(smooth)},
               "interval type and smoothing (char2, int).", last, console);
  upcase(citype);
  s.CITYPE = interval_type(citype);
  s.DO_SMOOTH = smooth != 0;

  read_or_stop(lines, {int_item(s.NDROP)}, "starting years to drop from plots (int).", last,
               console);
  check_ndrop(s, lines.line_number(), console);

  int graph = 0, prb = 0, rdat = 0;
  ReadOutcome outcome;
  if (!read_values(lines, {int_item(graph), int_item(prb), int_item(rdat)}, &outcome))
    read_error(s, lines, outcome, "graph, PRB file and R file switches (three integers)", console);
  last = lines.line_number();
  s.DO_GRAPH = graph > 0;
  s.DO_PRB = prb > 0;
  s.DO_RDAT = rdat > 0;

  read_or_stop(lines, {int_item(s.ISEED)}, "randum number seed (int).", last, console);
  read_projection_lines(lines, s, console);
}

void read_ctl_old(LineSource& lines, ProjectionState& s, Console& console) {
  s.old_format = true;
  int last = 0;
  read_or_stop(lines, {text_item(s.PRJTITLE, kProjTitleLength)}, "projection title.", last,
               console);
  const std::string bio_line = read_bio_name(lines, s, "BIO file name.", last, console);
  std::string line;
  if (!lines.next(line))
    fatal_stop(console, fortran_format("('Input error, line ',i0,' of control file - output "
                                       "file name.')",
                                       lines.line_number() + 1));
  last = lines.line_number();
  if (trim_right(ctl_text(line)).size() > 1) {
    console.write_line("");
    console.write_line("NOTE: DOREKP now derives PRJ file name from CTL file name.");
    console.write_line(
        fortran_format("('      Character value on line ',i0,' of CTL file is "
                       "still required but is ignored.')",
                       lines.line_number()));
    console.write_line("");
  }
  check_bio_and_report(s, CtlFormat::kOld, bio_line, console);

  // Line 4: interval type and smoothing, or the defaults with a note.
  if (!lines.next(line))
    read_error(
        s, lines, ReadOutcome::kEnd,
        fortran_format("('interval type and smoothing (line ',i0,')')", lines.line_number() + 1),
        console);
  last = lines.line_number();
  std::string text = ctl_text(line);
  upcase(text);
  std::string citype;
  int smooth = 0;
  ReadResult r = read_free_format(text, {text_item(citype, 2), int_item(smooth)});
  if (r.outcome == ReadOutcome::kSuccess && r.values == 2) {
    s.CITYPE = interval_type(citype);
  } else {
    s.CITYPE = IntervalType::kBiasCorrected;
    smooth = 1;
    console.write_line(
        fortran_format("('NOTE: Confidence interval parameters set to defaults "
                       "(line ',i0,' of CTL file).')",
                       lines.line_number()));
    console.write_line("To specify, use BC or PC for interval type, then 1 or 0 for smoothing.");
  }
  s.DO_SMOOTH = smooth != 0;

  read_or_stop(lines, {int_item(s.NDROP)}, "years to cut from plots.", last, console);
  check_ndrop(s, lines.line_number(), console);

  int nproj = 0;
  read_or_stop(lines, {int_item(nproj)}, "number of years.", last, console);
  const int nproj_line = lines.line_number();
  if (nproj > kMaxProjYears)
    fatal_stop(console, fortran_format("('DOREKP input error: number of projected years "
                                       "exceeds ',i0)",
                                       kMaxProjYears));
  if (nproj < 0)
    fatal_stop(console, "DOREKP input error: number of projected years may not be < 0.");
  s.NPROJ = nproj;

  for (int i = 1; i <= s.NPROJ; ++i) {
    double value = 0;
    std::string type;
    ReadOutcome outcome;
    if (!read_values(lines, {real_item(value), text_item(type, 4)}, &outcome)) {
      if (outcome != ReadOutcome::kEnd)
        fatal_stop(console, projection_line_message(lines.line_number()));
      // Its line is past the end of the file: say how many of the years
      // that the number of years asks for the file holds.
      const int end = lines.line_number();
      console.write_line(projection_line_message(end + 1));
      const std::string where =
          i > 1         ? fortran_format("('after ',i0,' of the ',i0)", i - 1, s.NPROJ)
          : s.NPROJ > 1 ? fortran_format("('before the first of the ',i0)", s.NPROJ)
                        : std::string("before the one");
      fatal_stop(console,
                 fortran_format("('NOTE:  The control file ends after line ',i0,', ',a,"
                                "' projection year',a,' that line ',i0,' gives.')",
                                end, where, std::string(s.NPROJ > 1 ? "s" : ""), nproj_line));
    }
    check_projection_value(value, lines, console);
    s.data_line(i) = lines.line_number();
    upcase(type);
    if (type == "Y") {
      set_projection_year(s, i, value, "YABS");
    } else if (type == "F") {
      set_projection_year(s, i, value, "FREL");
    } else {
      fatal_stop(console, "Input error:   data type must be \"Y\" or \"F\".");
    }
  }
  s.USE_YREL = false;
  s.DO_GRAPH = false;
  s.DO_PRB = true;
  s.DO_RDAT = false;
}

}  // namespace dorek
