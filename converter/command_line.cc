#include "converter/command_line.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/input_file.h"
#include "base/output_file.h"
#include "base/path.h"
#include "base/platform.h"
#include "base/text.h"
#include "numerics/fortran_format.h"
#include "shared_output/dorek7_input.h"

namespace dorek {

namespace {

void write_dashes(Console& console) { console.write_line(fortran_format("(70(\"-\"))")); }

void write_help(Console& console) {
  console.write_line("Usage:");
  console.write_line("    dorek5to7 input-file-name");
  console.write_line("          or");
  console.write_line("    dorek5to7 input-file-name -nocom");
  console.write_line("where argument '-nocom' excludes most comments from output file.");
  write_dashes(console);
}

// The second argument switches the comments off when it begins with
// "-nocom" in any case, after leading blanks, within its first 16
// characters: -nocom, -nocomments, -NOCOM, -nocomXYZ.
bool is_nocom_option(const std::string& arg) {
  std::string option = arg.substr(0, 16);
  lowcase(option);
  option = std::string(trim(option));
  return option.substr(0, 6) == "-nocom";
}

const char* const kUsage = "USAGE: dorek5to7[.exe] <inputfile> [-nocom[ments]]";

// The lines after "Error parsing input file -- not found?": what the first
// argument was taken for and why it names no file, and how the command
// line is written. An option written first is read as the input's name.
void write_not_found_notes(const std::vector<std::string>& args, ResolveStatus status,
                           Console& console) {
  std::string name(trim_right(args[0]));
  replace_chars(name, '\\', '/');
  if (is_nocom_option(args[0])) {
    const std::string input = args.size() >= 2 ? std::string(trim(args[1])) : "<inputfile>";
    console.write_line("NOTE:  The first argument, \"" + name +
                       "\", was read as the input file's name: the option comes after it, as in "
                       "\"dorek5to7 " +
                       input + " " + name + "\".");
  } else if (status == ResolveStatus::kBlankName) {
    console.write_line("NOTE:  The first argument, the input file's name, is blank.");
  } else if (status == ResolveStatus::kNameTooLong) {
    console.write_line(fortran_format(
        "('NOTE:  The first argument, the input file''s name, has',1x,i0,1x,'characters; at "
        "most',1x,i0,1x,'are allowed.')",
        static_cast<int64_t>(name.size()), static_cast<int64_t>(kMaxPathName)));
  } else {
    console.write_line("NOTE:  No file \"" + name +
                       "\" was found: the first argument names the input file.");
  }
  console.write_line(kUsage);
}

// The stop on an input that another program of the suite reads as it
// stands: what the file is, the version line that shows it (by its
// number and text, as found) and which program reads it.
[[noreturn]] void refuse_other_program_file(const std::string& name,
                                            const Dorek7VersionLine& version, std::string_view what,
                                            std::string_view shown, std::string_view program,
                                            Console& console) {
  console.write_line(fortran_format("('ERROR: Input file ',a,1x,a,1x,i0,', \"',a,'\", ',a)", name,
                                    std::string(what), version.line_number, version.text,
                                    std::string(shown)));
  console.write_line("       " + std::string(program) +
                     " reads it as it stands; dorek5to7 converts version-5 files only.");
  fatal_stop(console, "       Program will end; the input file is left unchanged.");
}

}  // namespace

std::string converter_output_name(const std::string& infile) {
  PathParts parts;
  split_path(infile, parts);
  return parts.base + ".d7inp";
}

void read_command_line(const std::vector<std::string>& args, ConverterState& st, Console& console) {
  if (args.empty()) {
    console.write_line(fortran_format("(/A)", "ERROR: No input file specified. Program will end."));
    fatal_stop(console, fortran_format("(A)", kUsage));
  }
  // Exactly these three, in this case, ask for help; -HELP, --help and /?
  // are file names.
  const std::string_view first = trim_right(args[0]);
  if (first == "-?" || first == "-help" || first == "/help") {
    write_help(console);
    throw ProgramStop(0);
  }
  // A pipe or device could block the read or never end it; a directory
  // is no input either.
  {
    std::string name(trim_right(args[0]));
    replace_chars(name, '\\', '/');
    if (const std::string kind = special_file_kind(name); !kind.empty()) {
      console.write_line("ERROR: Input file " + name + " is " + kind + ", not a regular file.");
      fatal_stop(console, "       Program will end.");
    }
  }
  // A name longer than 512 characters is refused whole (resolve_path
  // reports it), never cut to a shorter name that may be another file.
  if (const ResolveStatus status = resolve_path(args[0], st.INFILE);
      status != ResolveStatus::kResolved) {
    // A file in a folder closed to the user is there, perhaps, but cannot
    // be reached: the message of a file that cannot be opened, and why.
    std::string name(trim_right(args[0]));
    replace_chars(name, '\\', '/');
    if (const int error = status == ResolveStatus::kNoSuchFile ? input_open_error(name) : 0;
        error != 0 && !is_missing_file_error(error))
      refuse_unopened_input(name, error, console);
    console.write_line("Error parsing input file -- not found?");
    write_not_found_notes(args, status, console);
    throw ProgramStop(1);
  }
  console.write_line("Reading " + st.INFILE);
  // A file of the current format is not converted again: its model line
  // (line 3) would be refused as an unsupported model type. Nor is a
  // control file of dorekp, whose line 3 names its .bio file.
  if (const std::optional<Dorek7VersionLine> version = dorek7_version_line_of(st.INFILE))
    refuse_other_program_file(st.INFILE, *version, "is already of the current format: its line",
                              "is the version line of a .d7inp file.", "dorek7", console);
  if (const std::optional<Dorek7VersionLine> version = dorekp_version_line_of(st.INFILE))
    refuse_other_program_file(st.INFILE, *version, "is a control file of dorekp: its line",
                              "is the version line of a projection control file (.ctl).", "dorekp",
                              console);
  st.OUTFILE = converter_output_name(st.INFILE);
  // Nothing is written into, or in place of, a directory, pipe or device.
  if (const std::string kind = special_file_kind(st.OUTFILE); !kind.empty()) {
    console.write_line("ERROR: Output file " + st.OUTFILE + " is " + kind + ", not a regular file.");
    fatal_stop(console, "       Program will end; move it away or rename the input file.");
  }
  if (args.size() >= 2 && is_nocom_option(args[1])) st.COMMENTS = 0;
  // An input named *.d7inp, or linked to the output's name, would be
  // overwritten by its own conversion.
  if (same_file(st.INFILE, st.OUTFILE)) {
    console.write_line("ERROR: Input and output (" + st.OUTFILE +
                       ") are the same file; converting would overwrite the input.");
    console.write_line(
        "       Rename the input (its extension must not be \".d7inp\") or remove the link.");
    fatal_stop(console, "       Program will end; the input file is left unchanged.");
  }
}

void announce_conversion(const ConverterState& st, Console& console) {
  console.write_line("Writing " + st.OUTFILE);
  if (st.COMMENTS == 0) console.write_line("Output file will exclude most comments.");
}

void refuse_unopened_input(const std::string& name, int error, Console& console) {
  fatal_stop(console, "ERROR: Cannot open input file " + name, input_open_note(name, error));
}

}  // namespace dorek
