#include "fitting/control/model_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace dorek {
namespace {

// The shape of every model type, and the model-and-conditioning code of
// each type under each conditioning, by the keywords the reports write.
TEST(ModelForm, ShapeAndCodeOfEveryModelType) {
  struct Case {
    ModelType type;
    const char* shape;
    const char* yield_code;
    const char* effort_code;
    bool follows_logistic;
  };
  const Case cases[] = {
      {ModelType::kLogistic, "L", "LOGYLD", "LOGEFT", false},
      {ModelType::kFox, "F", "FOXYLD", "FOXEFT", true},
      {ModelType::kGenfit, "G", "GENYLD", "GENEFT", true},
      {ModelType::kGengrid, "G", "GENYLD", "GENEFT", true},
      {ModelType::kNone, " ", "      ", "      ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(keyword(c.type)));
    const ModelShape shape = shape_of(c.type);
    EXPECT_EQ(keyword(shape), c.shape);
    EXPECT_EQ(keyword(model_and_conditioning(shape, CondType::kYield)), c.yield_code);
    EXPECT_EQ(keyword(model_and_conditioning(shape, CondType::kEffort)), c.effort_code);
    EXPECT_EQ(model_and_conditioning(shape, CondType::kNone), ModConType::kNone);
    EXPECT_EQ(follows_logistic_fit(shape), c.follows_logistic);
  }
}

// K = 2 MSY/Fmsy, e MSY/Fmsy, MSY/(Fmsy phi): at n = 2 (phi 1/2) the
// generalized K is the logistic one, at n = 1.001 (phi 1/e) the Fox one.
TEST(ModelForm, CarryingCapacityByShape) {
  EXPECT_EQ(carrying_capacity(ModelShape::kLogistic, 100.0, 0.25, 7.0), 800.0);
  EXPECT_DOUBLE_EQ(carrying_capacity(ModelShape::kFox, 100.0, 0.25, 7.0), 400.0 * std::exp(1.0));
  EXPECT_EQ(carrying_capacity(ModelShape::kGeneralized, 100.0, 0.25, 2.0), 800.0);
  EXPECT_DOUBLE_EQ(carrying_capacity(ModelShape::kGeneralized, 100.0, 0.25, 1.001),
                   400.0 * std::exp(1.0));
  // n = 3: phi = 3^(-1/2).
  EXPECT_DOUBLE_EQ(carrying_capacity(ModelShape::kGeneralized, 100.0, 0.25, 3.0),
                   400.0 * std::sqrt(3.0));
}

}  // namespace
}  // namespace dorek
