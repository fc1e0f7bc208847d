#include "converter/command_line.h"

#include <string_view>

#include "base/input_file.h"
#include "base/output_file.h"
#include "base/path.h"
#include "base/platform.h"
#include "base/text.h"
#include "numerics/fortran_format.h"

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

}  // namespace

std::string converter_output_name(const std::string& infile) {
  PathParts parts;
  split_path(infile, parts);
  return parts.base + ".d7inp";
}

void read_command_line(const std::vector<std::string>& args, ConverterState& st, Console& console) {
  if (args.empty()) {
    console.write_line(fortran_format("(/A)", "ERROR: No input file specified. Program will end."));
    fatal_stop(console,
               fortran_format("(A)", "USAGE: dorek5to7[.exe] <inputfile> [-nocom[ments]]"));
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
    fatal_stop(console, "Error parsing input file -- not found?");
  }
  console.write_line("Reading " + st.INFILE);
  st.OUTFILE = converter_output_name(st.INFILE);
  console.write_line("Writing " + st.OUTFILE);
  // Nothing is written into, or in place of, a directory, pipe or device.
  if (const std::string kind = special_file_kind(st.OUTFILE); !kind.empty()) {
    console.write_line("ERROR: Output file " + st.OUTFILE + " is " + kind + ", not a regular file.");
    fatal_stop(console, "       Program will end; move it away or rename the input file.");
  }
  if (args.size() >= 2 && is_nocom_option(args[1])) {
    st.COMMENTS = 0;
    console.write_line("Output file will exclude most comments.");
  }
  // An input named *.d7inp, or linked to the output's name, would be
  // overwritten by its own conversion.
  if (same_file(st.INFILE, st.OUTFILE)) {
    console.write_line(
        "ERROR: Input and output are the same file; converting would overwrite the input.");
    console.write_line(
        "       Rename the input (its extension must not be \".d7inp\") or remove the link.");
    fatal_stop(console, "       Program will end; the input file is left unchanged.");
  }
}

void refuse_unopened_input(const std::string& name, int error, Console& console) {
  fatal_stop(console, "ERROR: Cannot open input file " + name, input_open_note(name, error));
}

}  // namespace dorek
