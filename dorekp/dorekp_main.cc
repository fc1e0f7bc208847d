// dorekp: projects the bootstrap trials of a dorek7 bootstrap run under
// the yearly catch or F scenario of a control file.
#include <cstdio>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/platform.h"
#include "dorekp/projection_main.h"

int main(int argc, char** argv) {
  dorek::ignore_file_size_signal();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  dorek::StdConsole console;
  int status = dorek::projection_main(args, console);
  std::fflush(stdout);
  return status;
}
