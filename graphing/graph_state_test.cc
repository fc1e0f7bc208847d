#include "graphing/graph_state.h"

#include <gtest/gtest.h>

namespace dorek {
namespace {

// The ten arrays of a fitting report, allocated as its reader does.
void allocate_fit_set(GraphState& g, int nyr, int nq) {
  g.PLOTEST.allocate(nyr);
  g.PLOTOBS.allocate(nyr);
  g.YEAR.allocate(nyr + 1);
  g.RELF.allocate(nyr);
  g.RELB.allocate(nyr + 1);
  for (RealTable* t : {&g.CAT, &g.CPUEHAT, &g.CPUE, &g.EHAT, &g.EFF}) t->allocate(nyr, nq);
}

// The seven arrays of a projection report.
void allocate_projection_set(GraphState& g, int nyr) {
  for (RealArray* a : {&g.YEAR, &g.RELB, &g.RELBC10, &g.RELBC90}) a->allocate(nyr + 1);
  for (RealArray* a : {&g.RELF, &g.RELFC10, &g.RELFC90}) a->allocate(nyr);
}

int allocated_count(const GraphState& g) {
  int n = 0;
  for (const RealArray* a : {&g.YEAR, &g.RELB, &g.RELF, &g.PLOTOBS, &g.PLOTEST, &g.RELBC10,
                             &g.RELBC90, &g.RELFC10, &g.RELFC90})
    n += a->allocated();
  for (const RealTable* t : {&g.CPUE, &g.CPUEHAT, &g.CAT, &g.EFF, &g.EHAT}) n += t->allocated();
  return n;
}

TEST(ReleaseArrays, FreesWhicheverSetIsAllocatedAndNothingElse) {
  GraphState g;
  release_arrays(g);  // nothing allocated: nothing happens
  EXPECT_EQ(allocated_count(g), 0);

  allocate_fit_set(g, 3, 2);
  EXPECT_EQ(allocated_count(g), 10);
  g.CPUE(3, 2) = 1.5f;
  release_arrays(g);
  EXPECT_EQ(allocated_count(g), 0);
  release_arrays(g);  // a second call does nothing
  EXPECT_EQ(allocated_count(g), 0);

  // The projection set shares YEAR, RELB and RELF with the fitting set;
  // releasing it leaves nothing for the second step, so the fitting set
  // can be allocated afresh.
  allocate_projection_set(g, 4);
  EXPECT_EQ(allocated_count(g), 7);
  release_arrays(g);
  EXPECT_EQ(allocated_count(g), 0);
  allocate_fit_set(g, 4, 1);
  EXPECT_EQ(g.YEAR.size(), 5);
  EXPECT_EQ(g.CPUE.rows(), 4);
  EXPECT_EQ(g.CPUE.cols(), 1);
}

TEST(ReleaseArrays, NegativeExtentsGiveEmptyAllocatedArrays) {
  GraphState g;
  allocate_fit_set(g, -1, -3);
  EXPECT_TRUE(g.YEAR.allocated());
  EXPECT_EQ(g.YEAR.size(), 0);  // NYR+1 = 0
  EXPECT_EQ(g.RELF.size(), 0);
  EXPECT_TRUE(g.CPUE.allocated());
  EXPECT_EQ(g.CPUE.rows(), 0);
  EXPECT_EQ(g.CPUE.cols(), 0);
  release_arrays(g);
  EXPECT_EQ(allocated_count(g), 0);
}

TEST(RealTable, ColumnOfOneSeriesIsContiguous) {
  RealTable t;
  t.allocate(3, 2);
  t(1, 2) = 4;
  t(3, 2) = 6;
  const std::span<const float> c = t.column(2);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], 4);
  EXPECT_EQ(c[2], 6);
}

TEST(ColourSlots, ScreenAndPrintValues) {
  GraphState g;
  set_print_colours(g);
  EXPECT_EQ(g.colour_main, 1);
  EXPECT_EQ(g.colour_second, 1);
  EXPECT_EQ(g.colour_band, 34);
  EXPECT_EQ(g.colour_projection, 1);
  set_screen_colours(g);
  EXPECT_EQ(g.colour_main, 31);
  EXPECT_EQ(g.colour_second, 32);
  EXPECT_EQ(g.colour_band, 34);
  EXPECT_EQ(g.colour_projection, 33);
}

TEST(GraphState, StartsWithNothingOpen) {
  GraphState g;
  EXPECT_EQ(g.NQ, 0);
  EXPECT_EQ(g.projection_years, 0);
  EXPECT_EQ(g.file_status, 0);
  EXPECT_EQ(allocated_count(g), 0);
  EXPECT_EQ(kMissingValue, -1.0E30f);
}

}  // namespace
}  // namespace dorek
