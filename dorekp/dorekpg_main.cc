// dorekpg: dorekp with its console in a window.
#include "dorekp/projection_main.h"
#include "windowed_console/windowed_main.h"

int main(int argc, char** argv) {
  return dorek::windowed_main(argc, argv, dorek::kDorekpgWindow, dorek::projection_main);
}
