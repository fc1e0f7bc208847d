// dorek7g: dorek7 with its console in a window.
#include "dorek7/fitting_main.h"
#include "windowed_console/windowed_main.h"

int main(int argc, char** argv) {
  return dorek::windowed_main(argc, argv, dorek::kDorek7gWindow, dorek::fitting_main);
}
