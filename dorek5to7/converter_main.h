// Library dorek5to7_program (folder dorek5to7/): dorek5to7's run, shared by
// dorek5to7 and dorek5to7g, with their mains and the whole-run tests. It
// uses converter/ and, for dorek5to7g, windowed_console/.
//
// dorek5to7's main program: banner, command line, reading the version-5
// file, the derived values, writing the .d7inp file, "Done!".
#ifndef DOREK_DOREK5TO7_CONVERTER_MAIN_H_
#define DOREK_DOREK5TO7_CONVERTER_MAIN_H_

#include <functional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/platform.h"

namespace dorek {

// The converter's version number, written in the banner and the
// generation line of every file it writes.
constexpr float kConverterVersion = 0.62f;

// Runs dorek5to7 with the command-line arguments after the program name
// and returns the exit status: 0 after a conversion or the help text, 1
// after every error stop. clock gives the date and time of the generation
// line. The output file is written only after the whole input was read,
// and then whole: a failed run leaves an existing output as it was.
int converter_main(const std::vector<std::string>& args, Console& console,
                   const std::function<LocalDateTime()>& clock = local_now);

}  // namespace dorek

#endif  // DOREK_DOREK5TO7_CONVERTER_MAIN_H_
