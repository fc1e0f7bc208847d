// dorek7g: dorek7 with its console in a window.
#include "apps/fitting_main.h"
#include "apps/windowed_main.h"

int main(int argc, char** argv) {
  return dorek::windowed_main(argc, argv, dorek::kDorek7gWindow, dorek::fitting_main);
}
