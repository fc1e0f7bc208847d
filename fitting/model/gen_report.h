// The report sections of the generalized-model drivers: the comparison of
// the logistic fit with the generalized or Fox fit (GENFIT) and the table
// of the exponent grid (GENGRID), and the rows of the .gen table. Columns
// are those of the report's fixed layout (column 1 is the first).
#ifndef DOREK_FITTING_MODEL_GEN_REPORT_H_
#define DOREK_FITTING_MODEL_GEN_REPORT_H_

#include <ostream>
#include <string_view>

#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/gen_driver_state.h"

namespace dorek {

// The literature reference that ends the caution after an F test of the
// model shape.
inline constexpr std::string_view kShapeTestReference =
    "See Prager (2002), Fisheries Research 58: 41-57.";

// Comparison section: two empty lines, the title naming the GENERALIZED or
// FOX model, a rule and the column line (with "AIC_c" for "MLE", "MAP").
void write_comparison_head(std::ostream& out, const FitState& s);

// One row of the comparison, for "L" preceded by an empty line: code,
// exponent, Bmsy/K, B1/K, MSY, Fmsy, q1, objective and, for "MLE" and
// "MAP", the AICc.
void write_comparison_row(std::ostream& out, const FitState& s, char shape, const FitOutcome& fit,
                          double exponent, double phi, double aic);

// The test of Ho: exponent = 2 ("SSE", shape "G"), from FSTAT, IDF1, IDF2
// and FPROB, with the caution line after a test.
void write_f_test_line(std::ostream& out, const GenDriverState& g, double fL, double fG);

// An empty line and the note on the MSY and Fmsy bounds of the second fit
// (those in force now); in a "BOT" run the note that the user's bounds
// were restored.
void write_bounds_note(std::ostream& out, const FitState& s);

// The objective's name in the grid table: OBJFNTYPE, "NLL" for "MLE".
std::string_view grid_objective_name(ObjFnType t);

// Grid table: two empty lines, the title, a rule, the column line and its
// underline, which differ between "SSE"/"LAV" and "MLE"/"MAP".
void write_grid_head(std::ostream& out, const FitState& s);

// The logistic row of the grid table (exponent 2.00, Bmsy/K 0.50) from row
// 0 of FITTAB, ERRTAB and AICTAB, and an empty line.
void write_grid_logistic_row(std::ostream& out, const FitState& s, const GenDriverState& g);

// The row of grid position k; fL the logistic objective, mark '*' or '-';
// with_fprob: the "SSE" best row that ends in FPROB.
void write_grid_row(std::ostream& out, const FitState& s, const GenDriverState& g, int k, double fL,
                    char mark, bool with_fprob);

// The foot of the grid table; best the lowest grid objective.
void write_grid_foot(std::ostream& out, const FitState& s, const GenDriverState& g, double fL,
                     double best);

// The header line of the .gen table.
std::string gen_header_line();

// One row of the .gen table: exponent, position, B1/K, MSY, Fmsy, q1,
// Bmsy, B/Bmsy, F/Fmsy, the equilibrium yield
//   Ye = gamma MSY (x - x^n), x = B(NYR+1)/K, gamma = n^(n/(n-1))/(n-1),
// the objective and the result code. n is the fit's exponent; BMSY, K,
// BIOMASS and FMORT are those left by the fit just made.
std::string gen_row_line(const FitState& s, double posn, const FitOutcome& fit);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_GEN_REPORT_H_
