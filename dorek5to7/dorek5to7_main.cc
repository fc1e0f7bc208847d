// dorek5to7: converts a version-5 input file into a .d7inp file.
#include <cstdio>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/platform.h"
#include "dorek5to7/converter_main.h"

int main(int argc, char** argv) {
  dorek::ignore_file_size_signal();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  dorek::StdConsole console;
  int status = dorek::converter_main(args, console);
  std::fflush(stdout);
  return status;
}
