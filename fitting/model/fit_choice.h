// The settings that choose one fit: the model it fits (its type, shape and
// the model-and-conditioning code that selects the model routine, and its
// exponent where the parameter vector does not carry it), the length of
// its parameter vector and its Monte Carlo searches. A fit takes
// them as a value from the one who starts it and passes them down to
// everything that fit runs (the restarts, the simplices, the searches, the
// work ahead, the objective and the unpacking of its parameter vector).
//
// The fit state's own fields of these names are the run's settings as the
// reader left them, and nothing writes them afterwards: a fit whose
// settings differ from the run's builds its own choice from them. So do
// the logistic start fit of "GENFIT", "FOX" and "GENGRID", the generalized
// or Fox fit (a quarter of the searches), the grid's fits (a search mode
// lower) and a bootstrap's refits (a search mode lower, a fifth of the
// searches).
//
// The exponent n of the production model is chosen the same way, once for
// each fit: 2 for a logistic fit, the Fox exponent for a Fox fit, the
// grid position's for each fit of the grid. A "GENFIT" fit estimates n: it
// starts from the exponent of its start point (FitEstimates::exponent),
// and its vectors carry n as their last element. Every fit returns the
// exponent it ended with in its estimates. The fit state keeps no copy:
// nothing but the fit that chose it decides the exponent an evaluation, a
// report line or a summary record uses.
#ifndef DOREK_FITTING_MODEL_FIT_CHOICE_H_
#define DOREK_FITTING_MODEL_FIT_CHOICE_H_

#include "fitting/control/fit_state.h"
#include "fitting/control/model_form.h"

namespace dorek {

struct FitChoice {
  ModelType MODELTYPE = ModelType::kNone;
  ModelShape MODELSHAPE = ModelShape::kNone;
  ModConType MODCONTYPE = ModConType::kNone;
  int NPARM = 0;    // elements of the parameter vector: NQ+3, NQ+4 for "GENFIT"
  int ISEARCH = 0;  // Monte Carlo search mode
  int NSEARCH = 0;  // trials of the first Monte Carlo searches of a fit
  // n of a fit whose vector does not carry it (every model type but
  // "GENFIT", which does not read it): 2 "LOGISTIC", 1.001 "FOX", the
  // grid position's for "GENGRID".
  double exponent = kLogisticExponent;

  friend bool operator==(const FitChoice&, const FitChoice&) = default;
};

// The run's own fit: its settings as read.
inline FitChoice run_choice(const FitState& s) {
  FitChoice choice{s.MODELTYPE, s.MODELSHAPE, s.MODCONTYPE, s.NPARM, s.ISEARCH, s.NSEARCH};
  choice.exponent = shape_exponent(s.MODELSHAPE);
  return choice;
}

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_FIT_CHOICE_H_
