#include "graphing/band_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "testing/plot_testing.h"

namespace dorek {
namespace {

using Kind = DisplayItem::Kind;
using testing::fill_projection_report;
constexpr float kTol = 1e-3f;

// Data years 2001 to 2005, 2006 the year after, projected 2007 to 2009.
void fill_three_year_projection(GraphState& g, int projection_years = 3) {
  const size_t rows = 6 + static_cast<size_t>(projection_years);
  std::vector<float> relb(rows), relf(rows - 1);
  for (size_t i = 0; i < rows; ++i) relb[i] = 1.4f - 0.1f * static_cast<float>(i);
  for (size_t i = 0; i + 1 < rows; ++i) relf[i] = 0.5f + 0.1f * static_cast<float>(i);
  fill_projection_report(g, 2001, relb, relf, projection_years);
  g.run_title = "Albacore, F = Fmsy";
}

// The segments of the centre line in colour index: pairs of points.
std::vector<std::pair<Point, Point>> segments(const testing::PlotCanvas& c, int index) {
  std::vector<std::pair<Point, Point>> out;
  for (const DisplayItem* i : c.in_colour(Kind::kPolyline, index))
    if (i->points.size() == 2) out.push_back({i->points[0], i->points[1]});
  return out;
}

void expect_at(Point p, Point q) {
  EXPECT_NEAR(p.x, q.x, kTol);
  EXPECT_NEAR(p.y, q.y, kTol);
}

struct BandPlot : testing::PlotFixture {};

TEST_F(BandPlot, BiomassBandOnScreen) {
  fill_three_year_projection(g);
  g.RELB(2) = 4.0f;  // the centre does not set the value axis; the upper line does
  plot_relative_ci(kit, g, kOutputScreen, 1);
  EXPECT_EQ(g.current_plot, -1);
  EXPECT_EQ(g.year_min, 2000);
  EXPECT_EQ(g.year_max, 2010);
  EXPECT_EQ(g.value_max, 1.8f);  // 1.25 * 1.4 = 1.75

  // The band: the 10th and then the 90th percentile line through the nine
  // years, solid, in colour 34 at width 0.2.
  const auto band = in_colour(Kind::kPolyline, 34);
  ASSERT_EQ(band.size(), 2u);
  for (int line = 0; line < 2; ++line) {
    const RealArray& values = line == 0 ? g.RELBC10 : g.RELBC90;
    ASSERT_EQ(band[line]->points.size(), 9u);
    for (int i = 1; i <= 9; ++i) expect_at(band[line]->points[i - 1], at(g.YEAR(i), values(i)));
    EXPECT_TRUE(band[line]->stroke.dash.empty());
    EXPECT_FLOAT_EQ(band[line]->stroke.width, 0.2f);
  }
  // The centre: 2001 to 2006 joined in colour 31, nothing from 2006 to
  // 2007, then 2007 to 2009 in colour 33; at width 0.4.
  const auto fitted = segments(*this, 31), projected = segments(*this, 33);
  ASSERT_EQ(fitted.size(), 5u);
  ASSERT_EQ(projected.size(), 2u);
  for (int i = 1; i <= 5; ++i) {
    expect_at(fitted[i - 1].first, at(g.YEAR(i), g.RELB(i)));
    expect_at(fitted[i - 1].second, at(g.YEAR(i + 1), g.RELB(i + 1)));
  }
  expect_at(projected[0].first, at(2007, g.RELB(7)));
  expect_at(projected[1].second, at(2009, g.RELB(9)));
  EXPECT_FLOAT_EQ(in_colour(Kind::kPolyline, 33)[0]->stroke.width, 0.4f);
  // On screen every point carries the circle, in its part's colour.
  const auto m_fitted = in_colour(Kind::kMarker, 31), m_projected = in_colour(Kind::kMarker, 33);
  EXPECT_EQ(m_fitted.size(), 6u);
  EXPECT_EQ(m_projected.size(), 3u);
  for (const auto* m : m_fitted) EXPECT_EQ(m->shape, MarkerShape::kFilledCircle);
  for (const auto* m : m_projected) EXPECT_EQ(m->shape, MarkerShape::kFilledCircle);

  // The legend in black, centred along the Y axis; the title block.
  ASSERT_NE(text("B/B"), nullptr);
  EXPECT_EQ(text("B/B")->colour, colour(1));
  ASSERT_NE(text("MSY"), nullptr);
  EXPECT_LT(text("MSY")->size, text("B/B")->size);
  const std::vector<std::string> t = texts();
  EXPECT_EQ(t[t.size() - 2], "Albacore, F = Fmsy");
  EXPECT_EQ(t.back(), "Relative Biomass with 80% CI (3 yr Projection)");
  // The dashed line at 1.0.
  const auto black = in_colour(Kind::kPolyline, 1);
  EXPECT_EQ(std::count_if(black.begin(), black.end(),
                          [](const DisplayItem* i) { return !i->stroke.dash.empty(); }),
            1);
}

TEST_F(BandPlot, FishingMortalityBandEndsAYearEarlier) {
  fill_three_year_projection(g);
  plot_relative_ci(kit, g, kOutputScreen, 2);
  EXPECT_EQ(g.current_plot, -2);
  EXPECT_EQ(g.year_max, 2010);  // YEAR(NYR) = 2008
  const auto band = in_colour(Kind::kPolyline, 34);
  ASSERT_EQ(band.size(), 2u);
  EXPECT_EQ(band[0]->points.size(), 8u);
  expect_at(band[1]->points.back(), at(2008, g.RELFC90(8)));
  // F of 2006, the year after the last data year, is the first projected
  // point, as the projection report's table gives it.
  const auto fitted = segments(*this, 31), projected = segments(*this, 33);
  EXPECT_EQ(fitted.size(), 4u);  // 2001 to 2005
  ASSERT_EQ(projected.size(), 2u);
  expect_at(projected[0].first, at(2006, g.RELF(6)));
  ASSERT_NE(text("F/F"), nullptr);
  EXPECT_EQ(texts().back(), "Relative Fishing Mortality with 80% CI (3 yr Projection)");
}

// What differs by mode: printed and exported pictures mark projected
// points with squares, files break the band lines and draw no titles; the
// print colours draw the centre line in black with a grey band.
TEST(BandPlotModes, MarkersBandLinesAndTitles) {
  struct Case {
    int mode;
    DeviceArea area;
    bool print_colours;
    bool squares, broken_band, titles;
  } cases[] = {
      {kOutputScreen, {0, 192, 0, 144}, false, false, false, true},
      {kOutputPrinter, {0, 297, 0, 210}, true, true, false, true},
      {kOutputEps, {0, 208, 0, 269}, false, true, true, false},
      {kOutputWmf, {0, 200, 0, 150}, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    testing::PlotCanvas f(c.area);
    fill_three_year_projection(f.g);
    if (c.print_colours) set_print_colours(f.g);
    plot_relative_ci(f.kit, f.g, c.mode, 1);
    const int main = c.print_colours ? 1 : 31, projection = c.print_colours ? 1 : 33;
    int circles = 0, squares = 0;
    for (const DisplayItem* m : f.items(Kind::kMarker)) {
      EXPECT_TRUE(m->stroke.colour == f.colour(main) || m->stroke.colour == f.colour(projection));
      circles += m->shape == MarkerShape::kFilledCircle;
      squares += m->shape == MarkerShape::kOpenSquare;
    }
    EXPECT_EQ(circles, c.squares ? 6 : 9);
    EXPECT_EQ(squares, c.squares ? 3 : 0);
    const auto band = f.in_colour(Kind::kPolyline, 34);
    ASSERT_EQ(band.size(), 2u);
    EXPECT_EQ(band[0]->stroke.dash.empty(), !c.broken_band);
    const std::vector<std::string> t = f.texts();
    EXPECT_EQ(std::find(t.begin(), t.end(), "Albacore, F = Fmsy") != t.end(), c.titles);
  }
}

TEST_F(BandPlot, NoProjectedYearsDrawOneUnbrokenLine) {
  fill_three_year_projection(g, 0);
  plot_relative_ci(kit, g, kOutputEps, 1);
  EXPECT_EQ(segments(*this, 31).size(), 5u);  // six points, all fitted
  EXPECT_TRUE(in_colour(Kind::kPolyline, 33).empty());
  for (const DisplayItem* m : items(Kind::kMarker)) EXPECT_EQ(m->shape, MarkerShape::kFilledCircle);
  testing::PlotCanvas screen;
  fill_three_year_projection(screen.g, 0);
  plot_relative_ci(screen.kit, screen.g, kOutputScreen, 2);
  EXPECT_EQ(screen.texts().back(), "Relative Fishing Mortality with 80% CI");
}

}  // namespace
}  // namespace dorek
