#include "fitting/control/command_line.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "base/input_file.h"
#include "base/path.h"
#include "base/platform.h"
#include "base/same_file.h"
#include "base/text.h"
#include "fitting/control/input_reader.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"
#include "shared_output/dorek7_input.h"

namespace dorek {

namespace {

// "\" separates directories as "/" does; every name is used with "/".
std::string with_slashes(std::string name) {
  replace_chars(name, '\\', '/');
  return name;
}

void read_version_line(std::istream& in, FitState& fit, const RunFileNames& files,
                       Console& console) {
  // Line 1 is line 1 whatever blank or comment lines come before it.
  int iline = 0;
  std::string line;
  read_noncomment_line(in, iline, line, console, {}, files.INFILE);
  std::string tag;
  if (read_free_format(line, {text_item(tag, kDorek7Version.size())}).outcome !=
      ReadOutcome::kSuccess)
    fatal_stop(console, "FATAL input error, line 1 of input file -- expecting version string.");
  upcase(tag);
  if (tag != kDorek7Version)
    fatal_stop(console,
               "\n\nFATAL: Input file format is not for DOREK 7. Please see User's Guide.");
  std::string word;
  read_free_format(line,
                   {text_item(tag, kDorek7Version.size()), text_item(word, kInputLineLength)});
  upcase(word);
  if (word == "DEBUG" || word == "DEBUG1" || word == "DEBUG2") fit.DEBUGFLAG1 = true;
  if (word == "DEBUG2") fit.DEBUGFLAG2 = true;
}

// The note after the refusal of an input name when the input is there
// under the name with the extension ".d7inp" (the name as given, or with
// that in place of its own extension: "run" or "run.fit" for
// "run.d7inp"): it names that file. Empty when no such file is there.
std::string input_with_extension_note(const std::string& name) {
  PathParts parts;
  split_path(name, parts);
  std::vector<std::string> names{name + ".d7inp"};
  if (!parts.ext.empty()) names.push_back(parts.base + ".d7inp");
  for (const std::string& input : names) {
    std::error_code error;
    if (std::filesystem::is_regular_file(input, error))
      return "NOTE:  The file \"" + input +
             "\" is there: give the input file's name with its extension (dorek7 " + input + ").";
  }
  return {};
}

// A directory, device or pipe is refused before it is opened: reading
// one could block or never end. note: the line after the message, none
// when empty.
void refuse_special_input(const std::string& name, const std::string& kind, Console& console,
                          const std::string& note = {}) {
  if (kind.empty()) return;
  fatal_stop(
      console,
      fortran_format(R"F(('FATAL: Input file "',A,'"',/,)F"
                     R"F(t4,'is not a regular file (a device, pipe or other special file).',/,)F"
                     R"F(t4,'It is ',A,'.'))F",
                     name, kind),
      note);
}

// Stops, as a file that cannot be read stops on line 1, when name cannot
// be opened for a reason other than that nothing is there (a file of mode
// 000, a folder that may not be searched), naming the file and the reason.
void refuse_unopened_input(const std::string& name, Console& console) {
  const int error = input_open_error(name);
  if (error == 0 || is_missing_file_error(error)) return;
  fatal_stop(console, "FATAL input read error in DOREK input file, line 1",
             input_open_note(name, error));
}

// A second argument that is an input file ("dorek7 *.d7inp" puts every
// input on one command line) would be taken as the summary file, named
// with ".sum" added, and only the first input fitted: it is refused before
// any work. An input is told by its name, by the name that a link at it
// leads to, or by its version line (shared_output/dorek7_input.h). The
// run's own input under a name used as the summary file as given (one
// ending in ".sum", through a link) is left to the check of the summary
// file against the run's own files, which names it so; under any other
// name it would be passed over, and a summary file beside it written.
void refuse_input_as_summary(const std::string& name, const std::string& infile, bool used_as_given,
                             Console& console) {
  if (used_as_given && same_file(name, infile)) return;
  std::string what;
  if (names_dorek7_input(name)) {
    what = "its name ends in \"" + std::string(kDorek7InputExtension) + "\"";
  } else if (const std::optional<std::string> target = linked_dorek7_input(name)) {
    what = same_file(name, infile) ? "it leads to the run's input file \"" + *target + "\""
                                   : "it leads to \"" + *target + "\", whose name ends in \"" +
                                         std::string(kDorek7InputExtension) + "\"";
  } else if (const std::optional<Dorek7VersionLine> version = dorek7_version_line_of(name)) {
    what = fortran_format("('its line',1x,i0,', \"',a,'\", is the version line of a .d7inp file')",
                          version->line_number, version->text);
  } else {
    return;
  }
  fatal_stop(console,
             fortran_format(R"F(('FATAL: The second argument "',a,'" is an input file (',a,').'))F",
                            trim_right(name), what),
             "NOTE:  dorek7 fits one input file a run; a second argument names the summary file. "
             "Run dorek7 once for each input file.");
}

// An argument as a command line gives it: in quotes when it holds a blank.
std::string as_typed(const std::string& arg) {
  return arg.find_first_of(" \t") == std::string::npos ? arg : "\"" + arg + "\"";
}

// More arguments than an input and a summary file: a name with a blank not
// quoted ("dorek7 run.d7inp my results.sum") is split by the command line,
// and all but its first word would be passed over. Refused before any
// work, naming every argument and the command that the quotes would give.
void refuse_extra_arguments(const std::vector<std::string>& args, Console& console) {
  if (args.size() <= 2) return;
  std::string given, summary;
  for (size_t k = 0; k < args.size(); ++k) {
    given += (k > 0 ? " \"" : "\"") + args[k] + "\"";
    if (k >= 1) summary += (k > 1 ? " " : "") + args[k];
  }
  fatal_stop(console,
             fortran_format("('FATAL: The command line gives',1x,i0,1x,'arguments: ',a,"
                            "'; dorek7 takes an input file and a summary file.')",
                            static_cast<int64_t>(args.size()), given),
             "NOTE:  Quote a name that holds blanks: dorek7 " + as_typed(args[0]) + " \"" +
                 summary + "\".");
}

}  // namespace

void write_help_text(Console& console) {
  console.write_line("Command line:");
  console.write_line("   dorek7g filename.d7inp   (opens a new graphical console)");
  console.write_line("        or");
  console.write_line("   dorek7 filename.d7inp  (runs in existing console)");
  console.write_line("");
  console.write_line("DOREK has no GUI -- you provide an input file and receive an output file.");
  console.write_line("For further help, consult DOREK Quick Start Guide and DOREK User's Guide.");
  console.write_line("Also, refer to the sample input files distributed with DOREK.");
}

std::string partial_bio_name(const std::string& bio_name) {
  return bio_name + std::string(kPartialBioSuffix);
}

std::vector<OwnFile> spared_files(const FitState& fit, const RunFileNames& files) {
  std::vector<OwnFile> spared = {{files.INFILE, "input file"}};
  if (fit.DO_SUMFILE) spared.push_back({files.SUMFILE, "summary file"});
  return spared;
}

std::vector<std::string> spared_file_names(const FitState& fit, const RunFileNames& files) {
  return own_file_names(spared_files(fit, files));
}

void make_output_names(const std::string& infile, RunFileNames& files) {
  PathParts parts;
  split_path(infile, parts);
  files.INFILE = infile;
  files.FILEBASE = parts.base;
  files.FITFILE = parts.base + ".fit";
  files.BOTFILE = parts.base + ".bot";
  files.BIOFILE = parts.base + ".bio";
  files.DETFILE = parts.base + ".det";
  files.GENFILE = parts.base + ".gen";
  files.PRNFILE = parts.base + ".prn";
  files.SUMFILE = parts.dir + "/dorek.sum";
}

void read_input_file(std::istream& in, FitState& fit, RunFileNames& files, Console& console) {
  read_version_line(in, fit, files, console);
  readinp_seven(in, fit, files, console);
}

void get_input_file(const std::vector<std::string>& args, FitState& fit, RunFileNames& files,
                    Console& console) {
  std::string name;
  if (args.empty()) {
    name = "dorek.d7inp";
    console.write_line("NOTE:  No input file specified -- trying 'dorek.d7inp'.");
  } else {
    std::string_view arg = trim_right(args[0]);
    if (arg == "/help" || arg == "-help" || arg == "--help") {
      write_help_text(console);
      throw ProgramStop(0);
    }
    refuse_extra_arguments(args, console);
    name = with_slashes(args[0]);
  }
  // File names hold at most 512 characters.
  if (const size_t length = trim_right(name).size(); length > kFileNameLength)
    fatal_stop(
        console,
        fortran_format(R"F(('FATAL: Input file name has',1x,i0,1x,'characters; at most',1x,)F"
                       R"F(i0,1x,'are allowed.'/7x,'Use "dorek7 -help" for more information.'))F",
                       static_cast<int64_t>(length), kFileNameLength));

  std::string fullname;
  switch (resolve_path(name, fullname)) {
    case ResolveStatus::kResolved:
      break;
    case ResolveStatus::kNoSuchFile:
      // A directory is there, but no file.
      refuse_special_input(std::string(trim_right(name)), special_file_kind(name), console,
                           input_with_extension_note(std::string(trim_right(name))));
      // A file that may be there, in a folder closed to the user.
      refuse_unopened_input(std::string(trim_right(name)), console);
      fatal_stop(console,
                 fortran_format(
                     R"F(('FATAL: Input file "',A,'" not found in this directory.'/)F"
                     R"F("NOTE:  Give a valid filename on command line, or use drag and drop."/)F"
                     R"F(7x,'Use "dorek7 -help" for more information.'))F",
                     trim_right(name)),
                 input_with_extension_note(std::string(trim_right(name))));
    default:
      fatal_stop(
          console,
          fortran_format(R"F(('FATAL: Unknown error finding input file "',A,'".'/)F"
                         R"F(7x,'Please give a valid directory and filename on command line.'/)F"
                         R"F(7x,'Use "dorek7 -help" for more information.'))F",
                         trim_right(name)));
  }
  PathParts parts;
  split_path(fullname, parts);
  lowcase(parts.ext);
  if (parts.ext != "d7inp")
    fatal_stop(console,
               fortran_format(R"F(('FATAL: Input file "',A,'"',/,)F"
                              R"F(t4,'does not have required file extension ".d7inp".'))F",
                              fullname),
               input_with_extension_note(std::string(trim_right(name))));
  refuse_special_input(fullname, special_file_kind(fullname), console);
  make_output_names(fullname, files);

  if (args.size() >= 2) {
    // Used only when the verbosity value switches the summary file on.
    std::string sumname;
    if (const size_t length = trim_right(args[1]).size(); length > kFileNameLength)
      fatal_stop(console, fortran_format("('FATAL: Summary file name has',1x,i0,1x,'characters; at "
                                         "most',1x,i0,1x,'are allowed.')",
                                         static_cast<int64_t>(length), kFileNameLength));
    resolve_path(with_slashes(args[1]), sumname);  // a missing file keeps its name
    PathParts sum_parts;
    split_path(sumname, sum_parts);
    lowcase(sum_parts.ext);
    const bool used_as_given = sum_parts.ext == "sum";
    refuse_input_as_summary(sumname, files.INFILE, used_as_given, console);
    files.SUMFILE = used_as_given ? sumname : std::string(trim_right(sumname)) + ".sum";
    console.write_line("NOTE: Using SUM file: " + files.SUMFILE);
  }

  std::ifstream in(files.INFILE, std::ios::binary);
  if (!in.is_open()) refuse_unopened_input(files.INFILE, console);
  // A file that cannot be read fails on line 1 in the line reader.
  read_input_file(in, fit, files, console);
}

}  // namespace dorek
