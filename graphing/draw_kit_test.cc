#include "graphing/draw_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphing/font_metrics.h"
#include "graphing/recording_device.h"

namespace dorek {
namespace {

using Kind = DisplayItem::Kind;

struct KitFixture : ::testing::Test {
  KitFixture() {
    kit.settings = default_kit_settings();
    kit::select_device(kit, &device);
  }
  std::vector<DisplayItem> of_kind(Kind kind) const {
    std::vector<DisplayItem> out;
    for (const DisplayItem& i : device.items())
      if (i.kind == kind) out.push_back(i);
    return out;
  }
  RecordingDevice device;
  DrawKit kit;
};

TEST(TextEscapes, SplitsFontsSubscriptsAndMarkers) {
  using K = TextRun::Kind;
  struct Case {
    const char* text;
    std::vector<TextRun> runs;
  } cases[] = {
      // The relative plot's biomass legend: three markers, text, subscript.
      {"*F076YYY*FR B/B*IMSY*.", {{K::kMarker, "YYY", 76}, {K::kText, " B/B", 0}, {K::kSubscript, "MSY", 0}}},
      // The index plot's estimate legend.
      {"*F074MMM*FR Est", {{K::kMarker, "MMM", 74}, {K::kText, " Est", 0}}},
      // A font that is not a marker font draws plain text.
      {"*F020ab*FRc", {{K::kText, "abc", 0}}},
      // A star that starts no escape, and one at the end, stand as written.
      {"a*b*", {{K::kText, "a*b*", 0}}},
      // "*F" without three digits is no escape either.
      {"*F1x", {{K::kText, "*F1x", 0}}},
      // A doubled star is one star; it ends no run.
      {"a**Ib", {{K::kText, "a*Ib", 0}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_text_escapes(c.text), c.runs) << c.text;
}

TEST(TextEscapes, LiteralTextComesBackAsWritten) {
  // Titles from a report, with every escape of the kit in them.
  for (const char* title : {"Cod *F076YYY*FR 3*IQ*. 100%*", "**", "*", "plain", ""}) {
    const std::vector<TextRun> runs = parse_text_escapes(kit::literal_text(title));
    const std::string written = runs.empty() ? "" : runs[0].text;
    EXPECT_LE(runs.size(), 1u) << title;
    EXPECT_EQ(written, title);
  }
}

TEST(Strint, WidthsAndPadding) {
  EXPECT_EQ(kit::strint(3, 1), "3");
  EXPECT_EQ(kit::strint(10, 2), "10");
  EXPECT_EQ(kit::strint(3, 2), " 3");   // right-aligned in the graph-number box
  EXPECT_EQ(kit::strint(5, -2), "5 ");  // left-aligned: a title drops the blank
  EXPECT_EQ(kit::strint(123, -2), "**");
  EXPECT_EQ(kit::strint(123, 2), "**");
  EXPECT_EQ(kit::strint(-4, 0), "-4");
}

TEST_F(KitFixture, SelectingADeviceMapsThePictureOneToOne) {
  RecordingDevice paper({10, 307, 5, 215});
  kit::select_device(kit, &paper);
  const std::array<float, 8> expected{0, 192, 0, 144, 10, 202, 5, 149};
  EXPECT_EQ(kit::vp2enq(kit), expected);
  int status = -1;
  float x0, x1, y0, y1;
  kit::grbenq(kit, status, x0, x1, y0, y1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ((DeviceArea{x0, x1, y0, y1}), (DeviceArea{10, 307, 5, 215}));
}

TEST_F(KitFixture, LinesCarryColourWidthAndDashesInDeviceUnits) {
  kit::GDEFINERGB(kit, 31, 0, 0, 0.6f);
  kit::setvp2(kit, {0, 192, 0, 144, 0, 96, 0, 72});  // half size
  kit::lincol(kit, 31);
  kit::linwid(kit, 0.4f);
  kit::dashed(kit, 1, 1.6f, 0.6f, 0.2f);
  kit::movto2(kit, 10, 20);
  kit::linto2(kit, 110, 20);
  ASSERT_EQ(device.items().size(), 1u);
  const DisplayItem& line = device.items()[0];
  EXPECT_EQ(line.points, (std::vector<Point>{{5, 10}, {55, 10}}));
  EXPECT_EQ(line.stroke.colour, (Rgb{0, 0, 0.6f}));
  EXPECT_FLOAT_EQ(line.stroke.width, 0.2f);
  EXPECT_EQ(line.stroke.dash, (std::vector<float>{0.8f, 0.3f, 0.8f, 0.1f}));
  // Dashing off: the broken-line style decides; 0 is solid.
  kit::dashed(kit, 0, 1.6f, 1.6f, 1.6f);
  kit::linto2(kit, 110, 40);
  EXPECT_TRUE(device.items().back().stroke.dash.empty());
  kit::broken(kit, 9);
  kit::linto2(kit, 10, 40);
  EXPECT_FALSE(device.items().back().stroke.dash.empty());
}

TEST_F(KitFixture, TextIsLaidOutWithTheFaceWidthsAndJustified) {
  kit::chasiz(kit, 3.5f, 3.5f);
  kit::chajus(kit, 0);
  kit::chabeg(kit, 106.5f, 137);
  kit::chastr(kit, "Year");
  ASSERT_EQ(device.items().size(), 1u);
  const DisplayItem& t = device.items()[0];
  const float width = text_width_em(FontFamily::kSans, "Year") * 3.5f;
  EXPECT_FLOAT_EQ(t.points[0].x, 106.5f - width / 2);
  EXPECT_FLOAT_EQ(t.points[0].y, 137);
  EXPECT_EQ(t.text, "Year");
  EXPECT_FLOAT_EQ(t.size, 3.5f);
  EXPECT_EQ(t.family, FontFamily::kSans);
  // Font 102 chooses the serif face for the plain fonts that follow.
  kit::chafnt(kit, 102);
  kit::chafnt(kit, 20);
  kit::chastr(kit, "Year");
  EXPECT_EQ(device.items().back().family, FontFamily::kSerif);
}

TEST_F(KitFixture, LegendDrawsMarkersTextAndSubscriptInARow) {
  kit::GDEFINERGB(kit, 32, 0, 0.5f, 0);
  kit::lincol(kit, 32);
  kit::chasiz(kit, 3.5f, 3.5f);
  kit::chajus(kit, -1);
  kit::chabeg(kit, 0, 0);
  kit::chastr(kit, "*F074MMM*FR F/F*IMSY*.");
  const auto markers = of_kind(Kind::kMarker);
  const auto texts = of_kind(Kind::kText);
  ASSERT_EQ(markers.size(), 3u);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(markers[0].shape, MarkerShape::kOpenSquare);
  EXPECT_EQ(markers[0].stroke.colour, (Rgb{0, 0.5f, 0}));
  EXPECT_EQ(texts[0].text, " F/F");
  EXPECT_EQ(texts[0].colour, (Rgb{0, 0.5f, 0}));
  EXPECT_FLOAT_EQ(texts[0].points[0].x, 3 * 0.9f * 3.5f);
  EXPECT_EQ(texts[1].text, "MSY");
  EXPECT_LT(texts[1].size, texts[0].size);
  EXPECT_LT(texts[1].points[0].y, 0);  // below the baseline
  EXPECT_FLOAT_EQ(texts[1].points[0].x,
                  texts[0].points[0].x + text_width_em(FontFamily::kSans, " F/F") * 3.5f);
}

TEST_F(KitFixture, AxesTransformAndReferenceLines) {
  kit::chasiz(kit, 3.5f, 3.5f);
  kit::axipos(kit, 1, 31.5f, 17.5f, 150, 1);
  kit::axisca(kit, 1, 5, 1960, 2010, 1);
  kit::axisca(kit, 1, 8, 0, 1.1f, 2);
  float xs, ys;
  kit::graspa(kit, 1985, 0.55f, xs, ys);
  EXPECT_FLOAT_EQ(xs, 31.5f + 75);
  // The Y axis stays where the kit puts it: from the X origin up to 17.5
  // below the top, 109 long.
  EXPECT_FLOAT_EQ(ys, 17.5f + 109.0f / 2);
  kit::reflin(kit, "", 1.0f, 3, 0, 2);
  const DisplayItem& line = device.items().back();
  const float y1 = 17.5f + 109.0f / 1.1f;
  ASSERT_EQ(line.points.size(), 2u);
  EXPECT_FLOAT_EQ(line.points[0].x, 31.5f);
  EXPECT_FLOAT_EQ(line.points[1].x, 181.5f);
  EXPECT_NEAR(line.points[0].y, y1, 1e-4);
  kit::GGADDREFERENCELINE(kit, "", 1990.5f, 1, 32760, 2, 1);
  const DisplayItem& vertical = device.items().back();
  EXPECT_FLOAT_EQ(vertical.points[0].x, 31.5f + 30.5f * 3);
  EXPECT_FLOAT_EQ(vertical.points[0].y, 17.5f);
  EXPECT_FLOAT_EQ(vertical.points[1].y, 126.5f);
}

TEST_F(KitFixture, GridAnnotatesEveryTick) {
  kit::chasiz(kit, 3.5f, 3.5f);
  kit::axipos(kit, 1, 31.5f, 17.5f, 150, 1);
  kit::axisca(kit, 1, 5, 1960, 2011, 1);
  kit::axisca(kit, 1, 8, 0, 1.2f, 2);
  kit::grid(kit, 2, 1, 1);
  std::vector<std::string> labels;
  for (const DisplayItem& t : of_kind(Kind::kText)) labels.push_back(t.text);
  const std::vector<std::string> expected = {
      "1960.0", "1970.2", "1980.4", "1990.6", "2000.8", "2011.0",                // X
      "0.00",   "0.15",   "0.30",   "0.45",   "0.60",   "0.75", "0.90", "1.05", "1.20"};  // Y
  EXPECT_EQ(labels, expected);
  const auto lines = of_kind(Kind::kPolyline);
  ASSERT_EQ(lines.size(), 1u + 6 + 9);  // the frame and one tick per value
  EXPECT_EQ(lines[0].points, (std::vector<Point>{{31.5f, 17.5f}, {181.5f, 17.5f}, {181.5f, 126.5f},
                                                 {31.5f, 126.5f}, {31.5f, 17.5f}}));
}

TEST_F(KitFixture, HugeAndNonFiniteValuesAreClippedOrLeftOut) {
  kit::axipos(kit, 1, 31.5f, 17.5f, 150, 1);
  kit::axisca(kit, 1, 5, 1960, 2010, 1);
  kit::axisca(kit, 1, 8, 0, 1.1f, 2);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float x[] = {1960, 1970, 1980, 1990, 2000};
  const float y[] = {0.5f, 3e38f, 0.5f, nan, 0.5f};
  kit::grapol(kit, x, y, 5);
  const auto lines = of_kind(Kind::kPolyline);
  // 1960-1970-1980 stays one line, cut where it leaves the safe region;
  // the point that is not a number leaves a gap.
  ASSERT_EQ(lines.size(), 2u);
  for (const DisplayItem& l : lines)
    for (Point p : l.points) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      EXPECT_LE(std::fabs(p.y), 144 + 10 * 192.0f);
    }
  const float y2[] = {inf, -inf, nan, 0.5f, 0.5f};
  kit::grasym(kit, x, y2, 5, 76089, 0);
  EXPECT_EQ(of_kind(Kind::kMarker).size(), 2u);
}

TEST(DashPieces, CutsAPolylineIntoItsDashes) {
  const Point line[] = {{0, 0}, {10, 0}};
  const float dash[] = {3, 1};
  const auto pieces = dash_pieces(line, dash);
  ASSERT_EQ(pieces.size(), 3u);  // 0-3, 4-7, 8-10
  EXPECT_EQ(pieces[0], (std::vector<Point>{{0, 0}, {3, 0}}));
  EXPECT_EQ(pieces[1], (std::vector<Point>{{4, 0}, {7, 0}}));
  EXPECT_EQ(pieces[2], (std::vector<Point>{{8, 0}, {10, 0}}));
  // A dash running round a corner keeps the corner.
  const Point corner[] = {{0, 0}, {2, 0}, {2, 2}};
  const float long_dash[] = {3, 5};
  const auto around = dash_pieces(corner, long_dash);
  ASSERT_EQ(around.size(), 1u);
  EXPECT_EQ(around[0], (std::vector<Point>{{0, 0}, {2, 0}, {2, 1}}));
  // Solid, or a pattern with a length that is not positive: whole.
  EXPECT_EQ(dash_pieces(line, {}).size(), 1u);
  const float bad[] = {1, 0};
  EXPECT_EQ(dash_pieces(line, bad)[0].size(), 2u);
}

TEST(DashPieces, TrimmedForRoundCaps) {
  std::vector<Point> dash = {{0, 0}, {3, 0}};
  trim_piece_ends(dash, 0.5f);
  EXPECT_EQ(dash, (std::vector<Point>{{0.5f, 0}, {2.5f, 0}}));
  // Round a corner: the cut follows the path.
  std::vector<Point> corner = {{0, 0}, {1, 0}, {1, 3}};
  trim_piece_ends(corner, 1.5f);
  EXPECT_EQ(corner, (std::vector<Point>{{1, 0.5f}, {1, 1.5f}}));
  // Too short: a dot halfway along.
  std::vector<Point> dot = {{0, 0}, {0, 0.8f}};
  trim_piece_ends(dot, 0.5f);
  EXPECT_EQ(dot, (std::vector<Point>{{0, 0.4f}, {0, 0.4f}}));
  std::vector<Point> thin = {{0, 0}, {1, 0}};
  trim_piece_ends(thin, 0);
  EXPECT_EQ(thin, (std::vector<Point>{{0, 0}, {1, 0}}));
}

TEST_F(KitFixture, SaveAndRestoreTheState) {
  kit::lincol(kit, 5);
  kit::chafnt(kit, 101);
  kit::ginsav(kit);
  kit::lincol(kit, 1);
  kit::chafnt(kit, 102);
  kit::setvp2(kit, {0, 1, 0, 1, 0, 2, 0, 2});
  kit::ginres(kit, 1);
  EXPECT_EQ(kit.settings.line_colour, 5);
  EXPECT_EQ(kit.settings.face, FontFamily::kSans);
  EXPECT_EQ(kit::vp2enq(kit), (std::array<float, 8>{0, 192, 0, 144, 0, 192, 0, 144}));
}

}  // namespace
}  // namespace dorek
