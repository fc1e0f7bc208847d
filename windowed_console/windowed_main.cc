#include "windowed_console/windowed_main.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/platform.h"
#include "base/stop_signals.h"
#include "windowed_console/display.h"

namespace dorek {

namespace {

bool close_at_end() {
  const char* value = std::getenv(kCloseAtEndVariable);
  return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

}  // namespace

int windowed_main(int argc, char** argv, const WindowSettings& settings,
                  const ProgramMain& program) {
  // Without a display Qt aborts with advice that does not fit: say what
  // to run instead, before Qt starts.
  std::optional<DisplayCheck> display(std::in_place);
  if (!display->missing().empty()) {
    std::fprintf(stderr, "%s\n", no_display_message(settings, display->missing()).c_str());
    return 1;
  }
  ignore_file_size_signal();
  // While the program runs, its own thread is the only one that takes a
  // stop signal sent to the process (a closed terminal, a logout), as a
  // console program's only thread is: the commit of its outputs holds
  // them there, and so for the whole process, until every output is in
  // place. This thread holds them back from before Qt starts, and so does
  // every thread that Qt or the window starts from it, which inherit its
  // mask; the program's thread lets them through. Once the program has
  // ended this thread takes them again, and a stop ends the process at
  // once, as it did before the program ended.
  std::optional<StopSignalsHeld> held_for_the_program(std::in_place);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  char fallback_name[] = "dorek";
  int qt_argc = 1;
  char* qt_argv[] = {argc > 0 ? argv[0] : fallback_name, nullptr};
  QApplication app(qt_argc, qt_argv);
  // Qt holds a connection of its own to the display now.
  display.reset();

  ConsoleWindow window(settings);
  window.set_close_at_end(close_at_end());
  QObject::connect(&window, &ConsoleWindow::program_finished, &window,
                   [&held_for_the_program] { held_for_the_program.reset(); });
  window.show();
  window.start([&program, args](Console& console) {
    const StopSignalsTaken taken;
    return program(args, console);
  });
  // The window's display gone: the process ends as below, from within
  // Qt's event processing, after the program's end.
  const DisplayLoss display_loss(settings, window, [&held_for_the_program](int status) {
    held_for_the_program.reset();
    std::exit(status);
  });
  app.exec();
  // The window is closed: a program still running gets end of input for
  // its questions and runs to its end.
  const int status = window.finish();
  held_for_the_program.reset();
  return status;
}

}  // namespace dorek
