// dorek5to7's command line: the usage and help texts, the input's full
// path and the output's name, and the "-nocom" option.
#ifndef DOREK_CONVERTER_COMMAND_LINE_H_
#define DOREK_CONVERTER_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "base/console.h"
#include "converter/converter_state.h"

namespace dorek {

// The output name of an input path: the path without its extension (what
// follows the last "." when it stands after the last "/" or "\"),
// directory included, then ".d7inp".
std::string converter_output_name(const std::string& infile);

// Takes the arguments after the program name. Sets INFILE, OUTFILE and
// COMMENTS and writes the "Reading" line. Ends the run with
// ProgramStop(0) after the help text, and after its message with
// ProgramStop(1) when no argument is given, when the input is not found
// (naming the argument read, with the usage line), when it is a .d7inp
// file already (its version line, shared_output/dorek7_input.h), and when
// the output would be the input file itself (the same name, or the same
// file through a link), which is never overwritten.
void read_command_line(const std::vector<std::string>& args, ConverterState& st, Console& console);

// The "Writing" line and the option's line, once the input has been read
// and the conversion can go ahead: no file is promised that a stop on the
// way would never write.
void announce_conversion(const ConverterState& st, Console& console);

// "ERROR: Cannot open input file NAME", then the note with the system's
// reason (error, as input_open_error gives it), and the end of the run.
[[noreturn]] void refuse_unopened_input(const std::string& name, int error, Console& console);

}  // namespace dorek

#endif  // DOREK_CONVERTER_COMMAND_LINE_H_
