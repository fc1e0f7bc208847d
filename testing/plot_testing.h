// Test helpers for the plots: graph states filled as the report readers
// fill them, a kit with the program's colours drawing into a display list,
// and queries of that list.
#ifndef DOREK_TESTING_PLOT_TESTING_H_
#define DOREK_TESTING_PLOT_TESTING_H_

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphing/draw_kit.h"
#include "graphing/graph_state.h"
#include "graphing/plot_frame.h"
#include "graphing/recording_device.h"

namespace dorek::testing {

// A fitting report's state: NYR years from first_year, RELB (NYR + 1) and
// RELF (NYR) as given, and NQ series whose observed and estimated columns
// the caller fills (every value 1 until then).
inline void fill_fit_report(GraphState& g, float first_year, const std::vector<float>& relb,
                            const std::vector<float>& relf, int nq) {
  release_arrays(g);
  g.NYR = static_cast<int>(relf.size());
  g.NQ = nq;
  g.projection_years = 0;
  g.file_type = "FIT";
  for (RealArray* a : {&g.YEAR, &g.RELB}) a->allocate(g.NYR + 1);
  for (RealArray* a : {&g.RELF, &g.PLOTOBS, &g.PLOTEST}) a->allocate(g.NYR);
  for (RealTable* t : {&g.CPUE, &g.CPUEHAT, &g.CAT, &g.EFF, &g.EHAT}) t->allocate(g.NYR, nq);
  for (int i = 1; i <= g.NYR + 1; ++i) {
    g.YEAR(i) = first_year + static_cast<float>(i - 1);
    g.RELB(i) = relb.at(static_cast<size_t>(i - 1));
  }
  for (int i = 1; i <= g.NYR; ++i) {
    g.RELF(i) = relf[static_cast<size_t>(i - 1)];
    for (int j = 1; j <= nq; ++j) g.CPUE(i, j) = g.CPUEHAT(i, j) = 1;
  }
  for (int j = 1; j <= nq; ++j)
    g.STITLE(j) = "Series " + std::to_string(j) + ": index " + std::to_string(j);
}

// A projection report's state: the rows of B/Bmsy from first_year (the
// data years, the year after them and the projected years), F/Fmsy one
// row fewer, each with its 10th and 90th percentiles at 0.8 and 1.25
// times the estimate.
inline void fill_projection_report(GraphState& g, float first_year, const std::vector<float>& relb,
                                   const std::vector<float>& relf, int projection_years) {
  release_arrays(g);
  g.NYR = static_cast<int>(relb.size()) - 1;
  g.NQ = -1;
  g.projection_years = projection_years;
  g.file_type = "PRJ";
  for (RealArray* a : {&g.YEAR, &g.RELB, &g.RELBC10, &g.RELBC90}) a->allocate(g.NYR + 1);
  for (RealArray* a : {&g.RELF, &g.RELFC10, &g.RELFC90}) a->allocate(g.NYR);
  for (int i = 1; i <= g.NYR + 1; ++i) {
    g.YEAR(i) = first_year + static_cast<float>(i - 1);
    g.RELB(i) = relb[static_cast<size_t>(i - 1)];
    g.RELBC10(i) = 0.8f * g.RELB(i);
    g.RELBC90(i) = 1.25f * g.RELB(i);
  }
  for (int i = 1; i <= g.NYR; ++i) {
    g.RELF(i) = relf.at(static_cast<size_t>(i - 1));
    g.RELFC10(i) = 0.8f * g.RELF(i);
    g.RELFC90(i) = 1.25f * g.RELF(i);
  }
}

// A kit with the program's colours on a recording device of the given
// area, and a graph state with the screen's colour slots.
struct PlotCanvas {
  explicit PlotCanvas(DeviceArea area = {0, 192, 0, 144}) : device(area) {
    kit.settings = default_kit_settings();
    define_plot_colours(kit);
    kit::select_device(kit, &device);
    set_screen_colours(g);
  }
  Rgb colour(int index) const { return kit.settings.colours[static_cast<size_t>(index)]; }
  std::vector<const DisplayItem*> items(DisplayItem::Kind kind) const {
    std::vector<const DisplayItem*> out;
    for (const DisplayItem& i : device.items())
      if (i.kind == kind) out.push_back(&i);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const DisplayItem* i : items(DisplayItem::Kind::kText)) out.push_back(i->text);
    return out;
  }
  const DisplayItem* text(const std::string& t) const {
    for (const DisplayItem* i : items(DisplayItem::Kind::kText))
      if (i->text == t) return i;
    return nullptr;
  }
  // Lines or markers drawn in the colour of index.
  std::vector<const DisplayItem*> in_colour(DisplayItem::Kind kind, int index) const {
    std::vector<const DisplayItem*> out;
    for (const DisplayItem* i : items(kind))
      if (i->stroke.colour == colour(index)) out.push_back(i);
    return out;
  }
  // Where a graph point of the last plot lands on the device: in picture
  // units mapped as fitted_mapping maps the picture (one to one on the
  // screen's 192 x 144 units).
  Point at(float x, float y) {
    Point p;
    kit::graspa(kit, x, y, p.x, p.y);
    const std::array<float, 8> m = fitted_mapping(kit);
    return {m[4] + (p.x - m[0]) * (m[5] - m[4]) / (m[1] - m[0]),
            m[6] + (p.y - m[2]) * (m[7] - m[6]) / (m[3] - m[2])};
  }
  RecordingDevice device;
  DrawKit kit;
  GraphState g;
};

struct PlotFixture : ::testing::Test, PlotCanvas {};

}  // namespace dorek::testing

#endif  // DOREK_TESTING_PLOT_TESTING_H_
