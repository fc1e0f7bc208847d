#include "graphing/index_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "testing/plot_testing.h"

namespace dorek {
namespace {

using Kind = DisplayItem::Kind;
constexpr float kTol = 1e-3f;
constexpr float M = kMissingValue;

// Points of x = 10, 20, 30, ... on axes that map graph values 0 to 100
// one to one onto picture units: which neighbours are joined and which
// points are marked.
TEST(LineWithGaps, JoinsOnlyNeighbouringPresentPoints) {
  struct Case {
    std::vector<float> y;
    int count;
    float missing;
    std::vector<int> joined;  // i: a segment from point i to point i + 1 (from 1)
    std::vector<int> marked;
  } cases[] = {
      // One missing value inside: no line into or out of it, no marker.
      {{1, 2, M, 4, 5}, 5, -1, {1, 4}, {1, 2, 4, 5}},
      // A present point between two missing ones: its marker, no line.
      {{M, 2, M}, 3, -1, {}, {2}},
      // The first point is never joined to anything.
      {{3, M, M, 4}, 4, -1, {}, {1, 4}},
      // Only values below the code are missing: -1 and -0.5 are drawn.
      {{-1, -0.5f, 3}, 3, -1, {1, 2}, {1, 2, 3}},
      // count takes the first points only; below 1 draws nothing.
      {{1, 2, 3}, 2, -1, {1}, {1, 2}},
      {{1, 2, 3}, 0, -1, {}, {}},
      // A positive code: values above it are missing.
      {{1, 6, 2, 3}, 4, 5, {3}, {1, 3, 4}},
      // Code 0: nothing is missing.
      {{1, -2, 3}, 3, 0, {1, 2}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.y) + " count " + std::to_string(c.count));
    testing::PlotCanvas f;
    for (int axis : {1, 2}) {
      kit::axipos(f.kit, 1, 0, 0, 100, axis);
      kit::axisca(f.kit, 1, 5, 0, 100, axis);
    }
    std::vector<float> x;
    for (size_t i = 0; i < c.y.size(); ++i) x.push_back(10.0f * static_cast<float>(i + 1));
    draw_line_with_gaps(f.kit, x, c.y, c.count, kMarkerCircle, c.missing);
    std::vector<int> joined, marked;
    for (const DisplayItem* l : f.items(Kind::kPolyline)) {
      ASSERT_EQ(l->points.size(), 2u);
      const int i = static_cast<int>(std::lround(l->points[0].x / 10));
      EXPECT_NEAR(l->points[1].x, 10.0f * static_cast<float>(i + 1), kTol);
      EXPECT_NEAR(l->points[0].y, c.y[static_cast<size_t>(i - 1)], kTol);
      joined.push_back(i);
    }
    for (const DisplayItem* m : f.items(Kind::kMarker))
      marked.push_back(static_cast<int>(std::lround(m->points[0].x / 10)));
    EXPECT_EQ(joined, c.joined);
    EXPECT_EQ(marked, c.marked);
  }
}

struct IndexPlot : testing::PlotFixture {
  IndexPlot() {
    testing::fill_fit_report(g, 1981, std::vector<float>(7, 1), std::vector<float>(6, 1), 2);
    const float obs[] = {1.0f, 1.5f, M, 2.0f, 2.5f, 1.8f};
    const float est[] = {1.1f, M, 1.6f, 1.9f, 2.2f, 2.0f};
    for (int i = 1; i <= 6; ++i) {
      g.CPUE(i, 2) = obs[i - 1];
      g.CPUEHAT(i, 2) = est[i - 1];
    }
    g.run_title = "Namibian hake, generalized model, " + std::string(40, 'x');
    g.STITLE(2) = "Series 2: Survey index";
  }
};

TEST_F(IndexPlot, ObservedAndEstimatedWithGapsOnScreen) {
  plot_cpue(kit, g, 2, kOutputScreen);
  EXPECT_EQ(g.current_plot, 2);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(g.PLOTOBS(i), g.CPUE(i, 2));
    EXPECT_EQ(g.PLOTEST(i), g.CPUEHAT(i, 2));
  }
  // Missing values do not count; the axis starts at 0.
  EXPECT_EQ(g.value_min, 0);
  EXPECT_FLOAT_EQ(g.value_max, 1.1f * 2.5f);
  EXPECT_EQ(g.year_min, 1980);
  EXPECT_EQ(g.year_max, 1990);  // YEAR(NYR) = 1986

  // Observed: 1981-1982, then 1984-1985-1986 (1983 missing), colour 31.
  const auto obs = in_colour(Kind::kPolyline, 31);
  ASSERT_EQ(obs.size(), 3u);
  EXPECT_NEAR(obs[0]->points[0].x, at(1981, 0).x, kTol);
  EXPECT_NEAR(obs[0]->points[1].x, at(1982, 0).x, kTol);
  EXPECT_NEAR(obs[1]->points[0].x, at(1984, 0).x, kTol);
  EXPECT_NEAR(obs[1]->points[0].y, at(0, 2.0f).y, kTol);
  for (const DisplayItem* l : obs) EXPECT_FLOAT_EQ(l->stroke.width, 0.2f);
  EXPECT_EQ(in_colour(Kind::kMarker, 31).size(), 5u + 3);
  // Estimated: 1981 alone, then 1983 to 1986 (1982 missing), colour 32.
  const auto est = in_colour(Kind::kPolyline, 32);
  ASSERT_EQ(est.size(), 3u);
  EXPECT_NEAR(est[0]->points[0].x, at(1983, 0).x, kTol);
  const auto est_markers = in_colour(Kind::kMarker, 32);
  EXPECT_EQ(est_markers.size(), 5u + 3);
  for (const DisplayItem* m : est_markers) EXPECT_EQ(m->shape, MarkerShape::kOpenSquare);

  // Legends in their series' colours at the two ends of the Y axis, the
  // axis title in black at its middle.
  ASSERT_NE(text(" Obs"), nullptr);
  ASSERT_NE(text(" Est"), nullptr);
  ASSERT_NE(text("CPUE Index"), nullptr);
  EXPECT_EQ(text(" Obs")->colour, colour(31));
  EXPECT_EQ(text(" Est")->colour, colour(32));
  EXPECT_EQ(text("CPUE Index")->colour, colour(1));
  EXPECT_LT(text(" Obs")->points[0].y, text("CPUE Index")->points[0].y);
  EXPECT_LT(text("CPUE Index")->points[0].y, text(" Est")->points[0].y);
  // The title block: the run title's first 65 characters and the series
  // title, centred on x = 106.5 at y = 137 and 130.
  const std::vector<std::string> t = texts();
  EXPECT_EQ(t[t.size() - 2], g.run_title.substr(0, 65));
  EXPECT_EQ(t.back(), "Series 2: Survey index");
  EXPECT_NEAR(text("Series 2: Survey index")->points[0].y, 130, kTol);
  EXPECT_NEAR(text(g.run_title.substr(0, 65))->points[0].y, 137, kTol);
}

TEST_F(IndexPlot, FilesHaveNoTitleBlockAndEpsHasLargerCharacters) {
  for (int mode : {kOutputEps, kOutputWmf}) {
    testing::PlotCanvas f({0, 208, 0, 269});
    f.g = std::move(g);
    plot_cpue(f.kit, f.g, 2, mode);
    g = std::move(f.g);
    EXPECT_EQ(f.text("Series 2: Survey index"), nullptr) << mode;
    ASSERT_NE(f.text("Year"), nullptr);
    EXPECT_NEAR(f.text("Year")->size, mode == kOutputEps ? 4.4f : 3.5f, kTol);
    // The frame starts at (9w, 5h) of the picture, which sits on the
    // 208 x 269 device at full size from (16 / 1.8, 125 / 1.8).
    const float w = mode == kOutputEps ? 4.4f : 3.5f;
    const Point origin = f.items(Kind::kPolyline)[0]->points[0];
    EXPECT_NEAR(origin.x, 16 / 1.8f + 9 * w, kTol);
    EXPECT_NEAR(origin.y, 125 / 1.8f + 5 * w, kTol);
  }
}

TEST_F(IndexPlot, ASeriesTitleWithTheKitsEscapesIsDrawnAsWritten) {
  g.STITLE(2) = "Series 2: CPUE*IKG*. *F074x";
  plot_cpue(kit, g, 2, kOutputPrinter);
  EXPECT_NE(text("Series 2: CPUE*IKG*. *F074x"), nullptr);
  EXPECT_EQ(items(Kind::kMarker).size(), 5u + 5 + 6);  // the series and the legends only
}

}  // namespace
}  // namespace dorek
