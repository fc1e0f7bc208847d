#include "windowed_console/windowed_main.h"

#include <QApplication>
#include <cstdlib>
#include <string_view>

#include "base/platform.h"

namespace dorek {

namespace {

bool close_at_end() {
  const char* value = std::getenv(kCloseAtEndVariable);
  return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

}  // namespace

int windowed_main(int argc, char** argv, const WindowSettings& settings,
                  const ProgramMain& program) {
  ignore_file_size_signal();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  char fallback_name[] = "dorek";
  int qt_argc = 1;
  char* qt_argv[] = {argc > 0 ? argv[0] : fallback_name, nullptr};
  QApplication app(qt_argc, qt_argv);

  ConsoleWindow window(settings);
  window.set_close_at_end(close_at_end());
  window.show();
  window.start([&program, args](Console& console) { return program(args, console); });
  app.exec();
  // The window is closed: a program still running gets end of input for
  // its questions and runs to its end.
  return window.finish();
}

}  // namespace dorek
