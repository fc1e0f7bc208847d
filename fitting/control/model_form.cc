/*
 * Maps a model type to its shape, then a shape and conditioning to the code that selects the model
 * routine; each none (or unlisted) input yields none.
 */
#include "fitting/control/model_form.h"

namespace dorek {

ModelShape shape_of(ModelType type) {
  switch (type) {
    case ModelType::kLogistic:
      return ModelShape::kLogistic;
    case ModelType::kFox:
      return ModelShape::kFox;
    case ModelType::kGenfit:
    // Both generalized types share one shape, and so one code per conditioning.
    case ModelType::kGengrid:
      return ModelShape::kGeneralized;
    case ModelType::kNone:
      break;
  }
  return ModelShape::kNone;
}

ModConType model_and_conditioning(ModelShape shape, CondType cond) {
  // Checked before the shape, so no conditioning gives none even for a real shape.
  if (cond == CondType::kNone) return ModConType::kNone;
  // Any conditioning other than yield is taken as effort.
  const bool yld = cond == CondType::kYield;
  switch (shape) {
    case ModelShape::kLogistic:
      return yld ? ModConType::kLogYld : ModConType::kLogEft;
    case ModelShape::kFox:
      return yld ? ModConType::kFoxYld : ModConType::kFoxEft;
    case ModelShape::kGeneralized:
      return yld ? ModConType::kGenYld : ModConType::kGenEft;
    case ModelShape::kNone:
      break;
  }
  return ModConType::kNone;
}

}  // namespace dorek
