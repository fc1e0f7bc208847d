// Library windowed_console (folder windowed_console/): the windowed console
// of the windowed builds: a program's run on a worker thread, its console in
// a Qt window. It uses base/ and Qt, and knows no program.
//
// The main of a windowed build: the program's own run on a worker thread,
// its console in a window on the main thread.
#ifndef DOREK_WINDOWED_CONSOLE_WINDOWED_MAIN_H_
#define DOREK_WINDOWED_CONSOLE_WINDOWED_MAIN_H_

#include <functional>
#include <string>
#include <vector>

#include "base/console.h"
#include "windowed_console/console_window.h"

namespace dorek {

// A program's run as its console build calls it: the command-line
// arguments after the program name and the console; returns the exit
// status.
using ProgramMain = std::function<int(const std::vector<std::string>&, Console&)>;

// When this environment variable is set (to anything but "" or "0"), the
// window closes itself once the program has ended; scripts and tests use
// it to run a windowed build to its end.
constexpr const char* kCloseAtEndVariable = "DOREK_CLOSE_AT_END";

// Shows the console window with settings and runs program with the
// command line argv[1..] unchanged (Qt sees only the program name, so no
// argument is taken as one of Qt's options). The window stays open after
// the program ends; closing it ends the program's input. Returns the
// program's exit status once the window is closed and the program has
// ended. The loss of the window's display ends the window only: the
// process ends with the program's exit status once the program has ended
// (windowed_main does not return then). While the program runs, only its own
// thread takes the stop signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM), so that
// its commit holds them for the whole process; afterwards the calling
// thread takes them. Without a display, unless a Qt platform is named,
// it writes one line on standard error that says what to run instead and
// returns 1 before Qt starts.
int windowed_main(int argc, char** argv, const WindowSettings& settings,
                  const ProgramMain& program);

}  // namespace dorek

#endif  // DOREK_WINDOWED_CONSOLE_WINDOWED_MAIN_H_
