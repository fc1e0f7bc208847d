#include "graphing/relative_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "testing/plot_testing.h"

namespace dorek {
namespace {

using Kind = DisplayItem::Kind;
using testing::fill_fit_report;
using testing::fill_projection_report;
constexpr float kTol = 1e-3f;

struct RelativePlot : testing::PlotFixture {};

TEST_F(RelativePlot, FitReportOnScreen) {
  fill_fit_report(g, 1971, {1.37f, 1.2f, 1.0f, 0.9f, 0.95f, 1.0f}, {0.3f, 0.6f, 0.9f, 1.1f, 0.8f},
                  2);
  g.run_title = "Albacore logistic fit";
  g.current_plot = 2;
  plot_relative_bf(kit, g, kOutputScreen);
  EXPECT_EQ(g.current_plot, 0);
  EXPECT_EQ(g.year_min, 1970);
  EXPECT_EQ(g.year_max, 1980);  // the year after the last data year, 1976, up to 1980
  EXPECT_EQ(g.value_max, 1.4f);

  // Biomass: one line through the six years at width 0.4, a marker at
  // each and three in the legend, all in colour 31.
  const auto b_lines = in_colour(Kind::kPolyline, 31);
  ASSERT_EQ(b_lines.size(), 1u);
  ASSERT_EQ(b_lines[0]->points.size(), 6u);
  EXPECT_FLOAT_EQ(b_lines[0]->stroke.width, 0.4f);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(b_lines[0]->points[i - 1].x, at(g.YEAR(i), g.RELB(i)).x, kTol);
    EXPECT_NEAR(b_lines[0]->points[i - 1].y, at(g.YEAR(i), g.RELB(i)).y, kTol);
  }
  const auto b_markers = in_colour(Kind::kMarker, 31);
  EXPECT_EQ(b_markers.size(), 6u + 3);
  for (const DisplayItem* m : b_markers) EXPECT_EQ(m->shape, MarkerShape::kFilledCircle);
  // F: one point fewer, squares, colour 32; drawn after the biomass.
  const auto f_lines = in_colour(Kind::kPolyline, 32);
  ASSERT_EQ(f_lines.size(), 1u);
  EXPECT_EQ(f_lines[0]->points.size(), 5u);
  EXPECT_GT(f_lines[0], b_lines[0]);
  const auto f_markers = in_colour(Kind::kMarker, 32);
  EXPECT_EQ(f_markers.size(), 5u + 3);
  for (const DisplayItem* m : f_markers) EXPECT_EQ(m->shape, MarkerShape::kOpenSquare);

  // The legends, each in its series' colour, with MSY as a subscript.
  ASSERT_NE(text(" B/B"), nullptr);
  EXPECT_EQ(text(" B/B")->colour, colour(31));
  EXPECT_FLOAT_EQ(text(" B/B")->angle, 90);
  ASSERT_NE(text(" F/F"), nullptr);
  EXPECT_EQ(text(" F/F")->colour, colour(32));
  const std::vector<std::string> t = texts();
  EXPECT_EQ(std::count(t.begin(), t.end(), "MSY"), 2);
  // The B legend at the axis's lower end, the F legend at its upper end.
  EXPECT_LT(text(" B/B")->points[0].y, text(" F/F")->points[0].y);

  // The reference line at 1.0, dashed 1.6 / 0.2 on screen, in black, and
  // no line where a projection would begin.
  const auto black = in_colour(Kind::kPolyline, 1);
  const auto ref = std::find_if(black.begin(), black.end(),
                                [](const DisplayItem* i) { return !i->stroke.dash.empty(); });
  ASSERT_NE(ref, black.end());
  EXPECT_EQ((*ref)->stroke.dash, (std::vector<float>{1.6f, 0.2f, 1.6f, 0.2f}));
  EXPECT_NEAR((*ref)->points[0].y, at(1971, 1.0f).y, kTol);
  EXPECT_NEAR((*ref)->points[0].x, 9 * 3.5f, kTol);
  EXPECT_NEAR((*ref)->points[1].x, 192 - 3 * 3.5f, kTol);
  EXPECT_TRUE(in_colour(Kind::kPolyline, 9).empty());
  EXPECT_EQ(std::count_if(black.begin(), black.end(),
                          [](const DisplayItem* i) { return !i->stroke.dash.empty(); }),
            1);

  // The title block.
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[t.size() - 2], "Albacore logistic fit");
  EXPECT_EQ(t.back(), "Relative Biomass and Fishing Mortality");
}

// A projection report: the broken vertical line halfway between the year
// after the last data year and the first projected year, and the title's
// projection part; files have a heavier black line and no title block.
TEST(RelativePlotProjection, StartOfTheProjectionInEachMode) {
  struct Case {
    int mode;
    int projection_years;
    DeviceArea area;
    int line_colour;
    float width_ratio;  // vertical line : reference line
    const char* title;  // nullptr: no title block
  } cases[] = {
      {kOutputScreen,
       5,
       {0, 192, 0, 144},
       9,
       1,
       "Relative Biomass and Fishing Mortality (5 yr Projection)"},
      {kOutputScreen,
       12,
       {0, 192, 0, 144},
       9,
       1,
       "Relative Biomass and Fishing Mortality (12 yr Projection)"},
      // No projected years: the line still stands, the title has no projection part.
      {kOutputScreen, 0, {0, 192, 0, 144}, 9, 1, "Relative Biomass and Fishing Mortality"},
      {kOutputPrinter,
       5,
       {0, 297, 0, 210},
       9,
       1,
       "Relative Biomass and Fishing Mortality (5 yr Projection)"},
      {kOutputEps, 5, {0, 208, 0, 269}, 1, 3, nullptr},
      {kOutputWmf, 5, {0, 200, 0, 150}, 1, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.projection_years);
    testing::PlotCanvas f(c.area);
    // Data years 1990 to 2009, 2010 the year after, then the projection.
    std::vector<float> relb(21 + static_cast<size_t>(c.projection_years), 0.9f);
    std::vector<float> relf(relb.size() - 1, 0.7f);
    fill_projection_report(f.g, 1990, relb, relf, c.projection_years);
    f.g.run_title = "Projection at F = Fmsy";
    plot_relative_bf(f.kit, f.g, c.mode);
    const float x = f.at(2010.5f, 0).x;
    const DisplayItem* vertical = nullptr;
    const DisplayItem* reference = nullptr;
    for (const DisplayItem* i : f.items(Kind::kPolyline)) {
      if (i->points.size() == 2 && std::fabs(i->points[0].x - x) < kTol &&
          std::fabs(i->points[1].x - x) < kTol && i->stroke.colour == f.colour(c.line_colour))
        vertical = i;
      if (!i->stroke.dash.empty() && i->points[0].y == i->points[1].y) reference = i;
    }
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_FALSE(vertical->stroke.dash.empty());  // broken-line style 8
    EXPECT_NEAR(vertical->stroke.width / reference->stroke.width, c.width_ratio, 1e-4);
    // From the X axis to the top of the Y axis.
    EXPECT_NEAR(std::min(vertical->points[0].y, vertical->points[1].y), f.at(0, 0).y, kTol);
    EXPECT_NEAR(std::max(vertical->points[0].y, vertical->points[1].y), f.at(0, f.g.value_max).y,
                kTol);
    const float gap = c.mode >= kOutputEps ? 0.6f : 0.2f;
    ASSERT_EQ(reference->stroke.dash.size(), 4u);
    EXPECT_NEAR(reference->stroke.dash[1] / reference->stroke.dash[0], gap / 1.6f, 1e-4);
    const std::vector<std::string> t = f.texts();
    const bool has_title = std::find(t.begin(), t.end(), "Projection at F = Fmsy") != t.end();
    EXPECT_EQ(has_title, c.title != nullptr);
    if (c.title != nullptr) {
      EXPECT_EQ(t.back(), c.title);
    }
  }
}

TEST_F(RelativePlot, ATitleWithTheKitsEscapesIsDrawnAsWritten) {
  fill_fit_report(g, 1971, {1, 1, 1}, {1, 1}, 1);
  g.run_title = "Cod *F076YYY*FR 3*IQ*. run **";
  plot_relative_bf(kit, g, kOutputScreen);
  ASSERT_NE(text(g.run_title), nullptr);
  // Only the two legends draw markers.
  EXPECT_EQ(items(Kind::kMarker).size(), 3u + 3 + 2 + 3);
}

TEST(ProjectionTitleLine, DigitsWithoutBlanks) {
  EXPECT_EQ(projection_title_line("Relative F", 0), "Relative F");
  EXPECT_EQ(projection_title_line("Relative F", 1), "Relative F (1 yr Projection)");
  EXPECT_EQ(projection_title_line("Relative F", 99), "Relative F (99 yr Projection)");
}

}  // namespace
}  // namespace dorek
