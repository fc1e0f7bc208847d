/*
 * Writes page 1 of the fitting report: the title and date line, the program identification and the
 * reference, then the CONTROL PARAMETERS block built from FitState. Each line goes through
 * write_record with a Fortran-style format and tab positions. open_report first picks the report
 * name from the run type and may ask on the console before overwriting an existing report. Only
 * then does it open the OutputFile and write the header. operation_format and objective_name map
 * enums to fixed texts, and input_file_text shortens long input names to fit the 78-column field.
 */
#include "fitting/report/report_header.h"

#include <string>

#include "base/path.h"
#include "base/text.h"
#include "fitting/report/report_lines.h"
#include "numerics/fortran_format.h"

namespace dorek {

namespace {

// Longest input-file name printed whole in the control block; a longer one
// is shown as "..." and its last kInputNameTail characters.
constexpr size_t kInputNameWhole = 66;
// For a 67-character name the text is "..." and the last 60 characters, so together with "Input
// file: " it is 75 characters and still fits the a78 field.
constexpr size_t kInputNameTail = 60;
// Longest report name shown in the overwrite question.
constexpr size_t kPromptNameLength = 78;

// Program name, authorship and reference lines (rows 3-11 of page 1).
// Each text keeps to its columns: line 3 ends before column 86, the
// citation of line 9 before column 90 and that of line 10 before 84.
constexpr std::string_view kIdentificationFormat =
    R"fmt(("DOREK -- Surplus-production models for fisheries stock assessment ","(Ver.",f5.2,")"/)fmt"
    R"fmt(t104,a3," program mode"/)fmt"
    R"fmt("Author:",t13,"DOREK development team",t101,a8,1x,"model mode"/)fmt"
    R"fmt(t13,"Stock assessment software project",t104,a3,1x,"conditioning"/)fmt"
    R"fmt(t13,"Distributed with its source code",t104,a3,1x,"optimization"/))fmt";
constexpr std::string_view kReferenceFormat =
    R"fmt(("Reference:  Pella, J.J., and P.K. Tomlinson. 1969. A generalized stock production model.",)fmt"
    R"fmt(t90,"DOREK program and user's guide"/)fmt"
    R"fmt(t13,"Bull. Inter-Am. Trop. Tuna Comm. 13(3): 419-496.",)fmt"
    R"fmt(t84,"are distributed with the source code"/))fmt";

// Picks the operation line's format from the model and run type. GENGRID has one text for any run
// type; the other models give an empty view, meaning no line, unless the run is FIT or BOT.
std::string_view operation_format(ModelType model, RunType run) {
  const bool fit = run == RunType::kFit;
  const bool bot = run == RunType::kBot;
  switch (model) {
    case ModelType::kLogistic:
      if (fit)
        return R"fmt(("Operation of DOREK:  Fit logistic (Schaefer) model by direct optimization."))fmt";
      if (bot)
        return R"fmt(("Operation of DOREK:  Fit logistic (Schaefer) model by direct optimization )fmt"
               R"fmt(with bootstrap."))fmt";
      break;
    case ModelType::kGenfit:
      if (fit)
        return R"fmt(("Operation of DOREK:  Fit generalized (Pella-Tomlinson) model by direct )fmt"
               R"fmt(optimization."))fmt";
      if (bot)
        return R"fmt(("Operation of DOREK:  Fit generalized (Pella-Tomlinson) model by direct )fmt"
               R"fmt(optimization with bootstrap."))fmt";
      break;
    case ModelType::kFox:
      if (fit)
        return R"fmt(("Operation of DOREK:  Fit Fox exponential-yield model by direct optimization."))fmt";
      if (bot)
        return R"fmt(("Operation of DOREK:  Fit Fox exponential-yield model by direct optimization )fmt"
               R"fmt(with bootstrap."))fmt";
      break;
    case ModelType::kGengrid:
      return R"fmt(("Operation of DOREK:  Fit generalized (Pella-Tomlinson) model at grid of )fmt"
             R"fmt(model shapes."))fmt";
    case ModelType::kNone:
      break;
  }
  return {};
}

// "Input file: " and the name, or "Input file: ..." and the name's tail.
std::string input_file_text(std::string_view infile) {
  std::string_view name = trim_right(infile);
  std::string text = "Input file: ";
  // A name of up to 66 characters is printed whole, since 12 + 66 = 78 fills the field exactly.
  if (name.size() > kInputNameWhole) {
    text += "...";
    text += name.substr(name.size() - kInputNameTail);
  } else {
    text += name;
  }
  return text;
}

}  // namespace

std::string_view objective_name(ObjFnType objective) {
  switch (objective) {
    case ObjFnType::kSSE:
      return "Least squares";
    case ObjFnType::kLAV:
      return "Least absolute values";
    case ObjFnType::kMLE:
      return "Maximum likelihood";
    case ObjFnType::kMAP:
      return "Maximum a posteriori";
    case ObjFnType::kNone:
      break;
  }
  return "UNSUPPORTED VALUE";
}

void write_report_header(std::ostream& out, const FitState& s, const RunFileNames& files,
                         float version, const LocalDateTime& now) {
  write_record(out, "(a,t114,'Page 1')", trim_right(s.TITLE));
  // The day name is right-aligned to 9, the length of "Wednesday", so the comma after it stays in
  // one column.
  const std::string day = right_align(day_name(now.year, now.month, now.day), 9);
  write_record(out, R"fmt((t86,a9,",",1x,i2.2,1x,a3,1x,i4," at ",i2.2,":",i2.2,":",i2.2))fmt", day,
               now.day, month_abbreviation(now.month), now.year, now.hour, now.minute, now.second);
  // The model keyword is right-aligned to 8 at column 101, so "GENFIT" gets two leading blanks and
  // "model mode" starts in the same column as after "LOGISTIC".
  write_record(out, kIdentificationFormat, version, keyword(s.RUNTYPE),
               right_align(keyword(s.MODELTYPE), 8), keyword(s.CONDTYPE), keyword(s.OBJFNTYPE));
  write_record(out, kReferenceFormat);

  // The a78 field starting at column 42 ends at column 119, and the right-aligned input text ends
  // there as well; 120 dashes follow on the next line.
  write_record(out, R"fmt(("CONTROL PARAMETERS (FROM INPUT FILE)",t42,a78,/,120("-")))fmt",
               right_align(input_file_text(files.INFILE), 78));
  std::string_view operation = operation_format(s.MODELTYPE, s.RUNTYPE);
  if (!operation.empty()) write_record(out, operation);
  write_record(
      out,
      R"fmt(("Number of years analyzed:",t45,i7,t65,"Number of bootstrap trials:",t108,i12,/)fmt"
      R"fmt("Number of data series:",t45,i7,t65,"Objective function:",t97,a23))fmt",
      s.NYR, s.NBOOT, s.NQ, right_align(objective_name(s.OBJFNTYPE), 23));
  write_record(out,
               R"fmt(("Relative conv. criterion (simplex):",t40,es12.3,t65,)fmt"
               R"fmt("Monte Carlo search mode, trials:",t104,i2,t112,i8,/)fmt"
               R"fmt("Relative conv. criterion (restart):",t40,es12.3,t65,)fmt"
               R"fmt("Random number seed:",t108,i12,/)fmt"
               R"fmt("Relative conv. criterion (effort):",t40,es12.3,t65,)fmt"
               R"fmt("Identical convergences required in fitting:",t117,i3))fmt",
               s.EPS1, s.ISEARCH, s.NSEARCH_INPUT, s.EPS2, s.USRSEED, s.EPS3, s.NRNEED0);
  // YLD conditioning prints MAXF, effort conditioning prints "N/A", and any other conditioning
  // writes no line.
  if (s.CONDTYPE == CondType::kYield)
    write_record(out, R"fmt(("Maximum F allowed in fitting:",t40,f12.3))fmt", s.MAXF);
  else if (s.CONDTYPE == CondType::kEffort)
    write_record(out, R"fmt(("Maximum F allowed in fitting:",t49,"N/A"))fmt");
  // Only the logistic shape ends the block with an empty line.
  if (s.MODELSHAPE == ModelShape::kLogistic) out << '\n';
}

void open_report(FitState& s, RunFileNames& files, float version, OutputFile& report,
                 Console& console, const LocalDateTime& now) {
  // A run that is neither FIT nor BOT leaves OUTFILE as it was.
  if (s.RUNTYPE == RunType::kFit)
    files.OUTFILE = files.FITFILE;
  else if (s.RUNTYPE == RunType::kBot)
    files.OUTFILE = files.BOTFILE;
  const std::string name(trim_right(files.OUTFILE));

  // The question is asked only when all three conditions hold; otherwise the report is opened
  // without asking.
  if (s.VERBOSE > 0 && s.PROMPTFLAG && file_exists(name)) {
    PathParts parts;
    split_path(name, parts);
    // The prompt shows only the name part of the path, cut to kPromptNameLength by utf8_prefix and
    // then trimmed.
    const std::string shown(trim_right(utf8_prefix(parts.name, kPromptNameLength)));
    console.write(fortran_format(
        R"fmt(("WARNING: Overwrite",1x,'"',a,'"',"? [default=yes] ---> "))fmt", shown));
    std::string line;
    const bool answered = console.read_line(line);
    // Only the first character counts, and it is upcased: "y" and "yes" both become "Y", and an
    // empty line becomes " ".
    std::string answer(1, line.empty() ? ' ' : line[0]);
    upcase(answer);
    console.write_line(fortran_format("(/)"));
    // End of input is a refusal: the existing report stays as it is.
    if (!answered) keep_file_at_end_of_input(console, shown);
    // Stopping here, before report.open, leaves the existing file untouched and the OutputFile
    // unopened.
    if (answer != " " && answer != "Y") throw ProgramStop(1);
  }

  // The file is opened only after any question, and the header is its first output.
  report.open(name, console);
  write_report_header(report, s, files, version, now);
}

}  // namespace dorek
