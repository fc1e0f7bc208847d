// dorek5to7g: dorek5to7 with its console in a window.
#include "dorek5to7/converter_main.h"
#include "windowed_console/windowed_main.h"

int main(int argc, char** argv) {
  return dorek::windowed_main(argc, argv, dorek::kDorek5to7gWindow,
                              [](const std::vector<std::string>& args, dorek::Console& console) {
                                return dorek::converter_main(args, console);
                              });
}
