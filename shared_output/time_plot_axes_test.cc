/*
 * Checks the three axis functions against tables of cases: the index plot's top and bottom and the
 * ratio plot's top. Each case gives an input and the expected value, and streams the input into
 * the failure message so a failing case can be told apart.
 */
#include "shared_output/time_plot_axes.h"

#include <gtest/gtest.h>

namespace dorek {
namespace {

TEST(TimePlotScales, IndexAxisTop) {
  struct Case {
    float largest, top;
  } cases[] = {
      {0.15f, 1.0f},                             // truncation toward zero: P = 1
      {1.5f, 1.6f},     {8, 10},      {10, 12},  // log10 exact at 10: P = 10, q = 1
      {850, 1000},      {1.0f, 1.2f}, {0.95f, 1.0f}, {2.3f, 2.4f},
      {0.0015f, 0.01f}, {3.2f, 4.0f}, {7.9f, 8.0f},  {1234, 1600},
  };
  for (const Case& c : cases) {
    // The tolerance is relative, 1e-6 of the expected top, so that single-precision rounding of
    // factor times P passes (1234 gives 1.6f times 1000).
    EXPECT_NEAR(cpue_plot_top(c.largest), c.top, 1e-6f * c.top) << c.largest;
  }
}

TEST(TimePlotScales, IndexAxisBottom) {
  struct Case {
    float smallest, top, bottom;
  } cases[] = {
      {0.8f, 1.0f, 0.75f}, {0.3f, 1.0f, 0.25f},
      {0.2f, 1.0f, 0},     {0.75f, 1.0f, 0.5f},   // not above 0.75 top
      {0.6f, 1.0f, 0.5f},  {1e36f, 1.0f, 0.75f},  // no positive value at all
  };
  for (const Case& c : cases) {
    // Exact equality holds because each expected bottom is the same float product, 0.75f, 0.5f or
    // 0.25f times 1.0f, or 0.
    EXPECT_EQ(cpue_plot_bottom(c.smallest, c.top), c.bottom) << c.smallest;
  }
}

TEST(TimePlotScales, RatioAxisTop) {
  struct Case {
    float largest, top;
  } cases[] = {{1.0f, 1.5f}, {1.2f, 1.5f}, {1.5f, 2.0f}, {0, 0.5f}, {0.49f, 0.5f}, {3.7f, 4.0f}};
  for (const Case& c : cases) EXPECT_EQ(ratio_plot_top(c.largest), c.top) << c.largest;
}

}  // namespace
}  // namespace dorek
