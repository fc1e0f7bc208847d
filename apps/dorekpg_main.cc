// dorekpg: dorekp with its console in a window.
#include "apps/projection_main.h"
#include "apps/windowed_main.h"

int main(int argc, char** argv) {
  return dorek::windowed_main(argc, argv, dorek::kDorekpgWindow, dorek::projection_main);
}
