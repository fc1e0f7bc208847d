#include "graphing/graph_state.h"

namespace dorek {

void release_arrays(GraphState& g) {
  // The allocation test of one member stands for its whole set; after the
  // projection set is released RELB is no longer allocated, so at most one
  // of the two steps releases anything.
  if (g.RELBC10.allocated()) {
    for (RealArray* a : {&g.RELFC90, &g.RELFC10, &g.RELF, &g.YEAR, &g.RELBC90, &g.RELBC10, &g.RELB})
      a->release();
  }
  if (g.RELB.allocated()) {
    for (RealArray* a : {&g.PLOTEST, &g.PLOTOBS}) a->release();
    for (RealTable* t : {&g.CAT, &g.CPUEHAT, &g.CPUE, &g.EHAT, &g.EFF}) t->release();
    for (RealArray* a : {&g.YEAR, &g.RELF, &g.RELB}) a->release();
  }
}

void set_screen_colours(GraphState& g) {
  g.colour_main = 31;
  g.colour_second = 32;
  g.colour_band = 34;
  g.colour_projection = 33;
}

void set_print_colours(GraphState& g) {
  g.colour_main = 1;
  g.colour_second = 1;
  g.colour_band = 34;
  g.colour_projection = 1;
}

}  // namespace dorek
