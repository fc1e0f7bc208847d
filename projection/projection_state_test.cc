/*
 * Checks that PTYPE texts match only as exactly four blank-padded, case-sensitive characters. Also
 * checks that set_projection_year stores the padded text, its enum and the value, up to the last
 * projection-year index.
 */
#include "projection/projection_state.h"

#include <gtest/gtest.h>

#include <memory>

namespace dorek {
namespace {

TEST(ProjectionState, TypesAreComparedExactlyAsFourCharacters) {
  struct Case {
    const char* text;
    ProjType type;
  } cases[] = {
      {"YABS", ProjType::kYabs},    {"YREL", ProjType::kYrel},
      {"MSY", ProjType::kMsy},  // stored as "MSY "
      {"MSY ", ProjType::kMsy},     {"FREL", ProjType::kFrel},
      {"FMSY", ProjType::kFmsy},    {"yabs", ProjType::kInvalid},  // case matters
      {"MS", ProjType::kInvalid},   {"", ProjType::kInvalid},
      {" MSY", ProjType::kInvalid},  // leading blank
  };
  for (const Case& c : cases) EXPECT_EQ(proj_type(c.text), c.type) << c.text;
}

TEST(ProjectionState, ProjectionYearKeepsPaddedText) {
  // ProjectionRun is large, so the test puts it on the heap rather than the stack.
  auto run = std::make_unique<ProjectionRun>();
  set_projection_year(run->settings, 1, 0.5, "MSY");
  // Index 100 is kMaxProjYears, the array's top. "xx" is padded to "xx  ", which matches no type
  // and gives kInvalid.
  set_projection_year(run->settings, 100, 2.0, "xx");
  EXPECT_EQ(run->settings.PTYPE(1), "MSY ");
  EXPECT_EQ(run->settings.ptype(1), ProjType::kMsy);
  EXPECT_EQ(run->settings.PTYPE(100), "xx  ");
  EXPECT_EQ(run->settings.ptype(100), ProjType::kInvalid);
  EXPECT_EQ(run->settings.DATA(100), 2.0);
}

}  // namespace
}  // namespace dorek
