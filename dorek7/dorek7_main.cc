// dorek7: fits a surplus-production model to the series of a .d7inp file.
#include <cstdio>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/platform.h"
#include "dorek7/fitting_main.h"

int main(int argc, char** argv) {
  dorek::ignore_file_size_signal();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  dorek::StdConsole console;
  int status = dorek::fitting_main(args, console);
  std::fflush(stdout);
  return status;
}
