#include "graphing/plot_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphing/font_metrics.h"
#include "graphing/recording_device.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

using Kind = DisplayItem::Kind;
constexpr float kTol = 1e-3f;

GraphState with_years(std::initializer_list<float> years) {
  GraphState g;
  g.YEAR.allocate(static_cast<int>(years.size()));
  int i = 1;
  for (float y : years) g.YEAR(i++) = y;
  return g;
}

TEST(YearAxis, WorkedValues) {
  struct Case {
    float first, last, year_min, year_max;
  } cases[] = {
      {1963, 2009, 1960, 2010},  // down to 1960; 2009 up to 2010
      {1965, 2007, 1965, 2010},  // a multiple of 5 stays
      {1964.5f, 2010, 1965,
       2011},  // a half rounds away from zero; a multiple of 5 at the end adds 1
      {1961, 2011, 1960, 2015},
      {2010, 2010, 2010, 2011},  // a single year
      {-3, -1, 0, 5},            // Fortran's mod keeps the dividend's sign
  };
  for (const Case& c : cases) {
    GraphState g = with_years({c.first, c.last});
    set_year_axis(g, 2);
    EXPECT_EQ(g.year_min, c.year_min) << c.first;
    EXPECT_EQ(g.year_max, c.year_max) << c.last;
  }
  // A single year given as both ends.
  GraphState one = with_years({2010});
  set_year_axis(one, 1);
  EXPECT_EQ(one.year_min, 2010);
  EXPECT_EQ(one.year_max, 2011);
}

TEST(YearAxis, HugeAndNonFiniteYearsOverflowNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  GraphState g = with_years({3e38f, -3e38f});
  set_year_axis(g, 2);
  EXPECT_TRUE(std::isfinite(g.year_min));  // every float that big is a multiple of 5 or close
  EXPECT_NEAR(g.year_min, 3e38f, 3e38f * 1e-6f);
  EXPECT_NEAR(g.year_max, -3e38f, 3e38f * 1e-6f);
  GraphState h = with_years({inf, std::numeric_limits<float>::quiet_NaN()});
  set_year_axis(h, 2);
  EXPECT_FALSE(std::isfinite(h.year_min));
  EXPECT_TRUE(std::isnan(h.year_max));
}

TEST(ValueAxis, WorkedValues) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float m, top;
  } cases[] = {
      {1.05f, 1.1f},
      {1.10f, 1.2f},
      {2.349f, 2.4f},
      {0.8f, 1.1f},
      {1.37f, 1.4f},
      {0, 1.1f},          // nothing to show, or every array empty
      {-5, 1.1f},         // a negative largest value
      {12.3449f, 12.4f},  // 1234.49 rounds to 1234
      {123456.7f, 123456.8f},
      {inf, 1.1f},
      {-inf, 1.1f},
      {std::numeric_limits<float>::quiet_NaN(), 1.1f},
  };
  for (const Case& c : cases) EXPECT_EQ(value_axis_max(c.m), c.top) << c.m;
  // Beyond a 32-bit integer, and beyond 100 m in single precision: the
  // top lies just above m and stays finite.
  for (float m : {3e7f, 1e30f, 3.4e38f}) {
    const float top = value_axis_max(m);
    EXPECT_TRUE(std::isfinite(top)) << m;
    EXPECT_GE(top, m * (1 - 1e-6f)) << m;
    EXPECT_LE(top, m * (1 + 1e-5f) + 0.2f) << m;
  }
}

TEST(FittedMapping, WorkedValues) {
  struct Case {
    DeviceArea area;
    std::array<float, 8> mapping;
  } cases[] = {
      // 297 by 210: full size, 1/1.8 of the free room left and below.
      {{0, 297, 0, 210}, {0, 192, 0, 144, 58.3333f, 250.3333f, 36.6667f, 180.6667f}},
      // 150 by 100: s = 0.694, a picture of 133.3 by 100.
      {{0, 150, 0, 100}, {0, 192, 0, 144, 9.2593f, 142.5926f, 0, 100}},
      // An area away from the origin.
      {{10, 307, 20, 230}, {0, 192, 0, 144, 68.3333f, 260.3333f, 56.6667f, 200.6667f}},
  };
  for (const Case& c : cases) {
    RecordingDevice device(c.area);
    DrawKit k;
    k.settings = default_kit_settings();
    kit::select_device(k, &device);
    const std::array<float, 8> before = kit::vp2enq(k);
    const std::array<float, 8> fitted = fitted_mapping(k);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(fitted[i], c.mapping[i], kTol) << i;
    EXPECT_EQ(kit::vp2enq(k), before);
  }
  // A device whose area is not a number: full size.
  RecordingDevice odd({0, std::numeric_limits<float>::quiet_NaN(), 0, 100});
  DrawKit k;
  kit::select_device(k, &odd);
  const std::array<float, 8> fitted = fitted_mapping(k);
  EXPECT_EQ(fitted[7] - fitted[6], 144);
}

// The frame of a relative plot, 1960 to 2010 and 0 to 1.1, in each mode on
// a device of that mode's kind: where the axes land, the title block only
// on the screen and the printer, the mapping put back.
TEST(PlotFrame, DisplayListOfEachMode) {
  struct Case {
    int mode;
    DeviceArea area;
    float dx, dy;  // the picture's lower left corner on the device
    float w;
    bool title;
  } cases[] = {
      {kOutputScreen, {0, 192, 0, 144}, 0, 0, 3.5f, true},
      {kOutputPrinter, {0, 297, 0, 210}, 58.3333f, 36.6667f, 3.5f, true},
      {kOutputEps, {0, 208, 0, 269}, 8.8889f, 69.4444f, 4.4f, false},
      {kOutputWmf, {0, 200, 0, 150}, 4.4444f, 3.3333f, 3.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RecordingDevice device(c.area);
    DrawKit k;
    k.settings = default_kit_settings();
    kit::select_device(k, &device);
    const std::array<float, 8> before = kit::vp2enq(k);
    GraphState g = with_years({1963, 1985, 2009});
    g.current_plot = 5;
    g.run_title = "South Atlantic albacore, logistic fit " + std::string(40, 'x');
    bool series_drawn = false;
    draw_plot_frame(k, g, c.mode,
                    {0, 3, value_axis_max(0.93f), "Relative Biomass and Fishing Mortality"},
                    [&](float w, float h) {
                      EXPECT_EQ(w, c.w);
                      EXPECT_EQ(h, c.w);
                      series_drawn = true;
                    });
    EXPECT_TRUE(series_drawn);
    EXPECT_EQ(g.current_plot, 0);
    EXPECT_EQ(g.year_min, 1960);
    EXPECT_EQ(g.year_max, 2010);
    EXPECT_EQ(g.value_min, 0);
    EXPECT_EQ(g.value_max, 1.1f);
    EXPECT_EQ(kit::vp2enq(k), before);

    const float w = c.w, x0 = c.dx + 9 * w, y0 = c.dy + 5 * w;
    const float x1 = c.dx + 192 - 3 * w, y1 = c.dy + 144 - 5 * w;
    const DisplayList& items = device.items();
    ASSERT_FALSE(items.empty());
    // First the frame, in colour 1 at width 0.2.
    ASSERT_EQ(items[0].kind, Kind::kPolyline);
    const std::vector<Point> box = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    ASSERT_EQ(items[0].points.size(), box.size());
    for (size_t i = 0; i < box.size(); ++i) {
      EXPECT_NEAR(items[0].points[i].x, box[i].x, kTol);
      EXPECT_NEAR(items[0].points[i].y, box[i].y, kTol);
    }
    EXPECT_EQ(items[0].stroke.colour, (Rgb{0, 0, 0}));
    EXPECT_FLOAT_EQ(items[0].stroke.width, 0.2f);
    EXPECT_TRUE(items[0].stroke.dash.empty());

    std::vector<const DisplayItem*> texts;
    for (const DisplayItem& i : items)
      if (i.kind == Kind::kText) texts.push_back(&i);
    // The values of 6 X ticks and 9 Y ticks, "Year", and the title block.
    ASSERT_EQ(texts.size(), 6u + 9 + 1 + (c.title ? 2 : 0));
    EXPECT_EQ(texts[0]->text, "1960");
    EXPECT_EQ(texts[5]->text, "2010");
    EXPECT_EQ(texts[6]->text, "0.00");
    EXPECT_EQ(texts[7]->text, "0.14");  // 1.1 / 8 = 0.1375
    EXPECT_EQ(texts[14]->text, "1.10");
    const DisplayItem& year = *texts[15];
    EXPECT_EQ(year.text, "Year");
    EXPECT_FLOAT_EQ(year.size, w);
    EXPECT_NEAR(year.points[0].x + text_width_em(FontFamily::kSans, "Year") * w / 2,
                c.dx + 96 + 3 * w, kTol);
    EXPECT_NEAR(year.points[0].y, c.dy + 2 * w, kTol);
    if (c.title) {
      EXPECT_EQ(texts[16]->text, g.run_title.substr(0, 65));
      EXPECT_NEAR(texts[16]->points[0].y, c.dy + 144 - 2 * w, kTol);
      EXPECT_EQ(texts[17]->text, "Relative Biomass and Fishing Mortality");
      EXPECT_NEAR(texts[17]->points[0].y, c.dy + 144 - 4 * w, kTol);
      EXPECT_NEAR(
          texts[17]->points[0].x + text_width_em(FontFamily::kSans, texts[17]->text) * w / 2,
          c.dx + 96 + 3 * w, kTol);
    }
    for (const DisplayItem* t : texts) EXPECT_EQ(t->colour, (Rgb{0, 0, 0}));
  }
}

// The title block shows the first 65 characters of the run title, held in
// UTF-8: a character of two, three or four bytes counts as one, and the
// cut never falls inside one. A title of 65 characters or fewer is shown
// whole, without trailing blanks.
TEST(PlotFrame, TitleBlockShowsTheFirst65CharactersOfTheRunTitle) {
  using testing::repeated;
  const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
  const struct {
    const char* what;
    std::string title, shown;
  } cases[] = {
      {"ASCII", repeated("x", 70), repeated("x", 65)},
      {"two-byte letters", repeated(e, 70), repeated(e, 65)},
      {"ASCII, then two-byte letters", repeated("a", 60) + repeated(e, 10),
       repeated("a", 60) + repeated(e, 5)},
      {"three-byte signs", repeated(euro, 36), repeated(euro, 36)},
      {"four-byte signs", repeated(clef, 27) + repeated("b", 40),
       repeated(clef, 27) + repeated("b", 38)},
      {"65 letters and blanks", repeated(e, 64) + "   x", repeated(e, 64)},
      {"a star, which is no kit escape", "5 * 2" + repeated(e, 66), "5 * 2" + repeated(e, 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDevice device({0, 192, 0, 144});
    DrawKit k;
    k.settings = default_kit_settings();
    kit::select_device(k, &device);
    GraphState g = with_years({1963, 1985, 2009});
    g.run_title = c.title;
    draw_plot_frame(k, g, kOutputScreen, {0, 3, 1.1f, "Title line"}, nullptr);
    std::vector<std::string> texts;
    for (const DisplayItem& i : device.items())
      if (i.kind == Kind::kText) texts.push_back(i.text);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], c.shown);
    EXPECT_EQ(texts.back(), "Title line");
  }
}

}  // namespace
}  // namespace dorek
