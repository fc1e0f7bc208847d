/*
 * Writes the R data file of a bootstrap run as one nested R object, by the kelvo calls wrt_r_open,
 * blocks, then wrt_r_close on a shared KelvoState. wrt_rfile_boot returns at once unless DO_RFILE
 * is set; otherwise it opens the output, builds the state on it and hands off to write_boot_rdata.
 * write_boot_rdata fixes the block order: info, inputs, diagnostics, bootstrap. Each helper opens
 * its block, and an item or column flagged .last closes the enclosing vector, info or frame, so
 * that flag must sit on the final entry of each block.
 */
#include "rdata/boot_rfile.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "rdata/rfile_inputs.h"

namespace dorek {

namespace {

// Holds the program, version, run type and input path; the test expects a date field ahead of
// program, with its text taken from st.clock.
void write_info(KelvoState& st, const RFileRun& run, float version) {
  wrt_r_begin_info(st, "info");
  wrt_r_item(st, "program", {.cval = "DOREK"});
  const std::string version_str = version_text(version);
  wrt_r_item(st, "version", {.cval = version_str});
  // The keyword is trimmed on the right so R reads "BOT" and not a padded keyword.
  wrt_r_item(st, "run.type", {.cval = trim_right(keyword(run.fit.RUNTYPE))});
  const std::string input = input_file_text(run.files);
  wrt_r_item(st, "input.file", {.cval = input, .last = true});
}

void write_keywords(KelvoState& st, const FitState& fit) {
  wrt_r_begin_vector(st, "char");
  wrt_r_item(st, "title.main", {.cval = fit.TITLE});
  wrt_r_item(st, "model.type", {.cval = trim_right(keyword(fit.MODELTYPE))});
  wrt_r_item(st, "cond.type", {.cval = trim_right(keyword(fit.CONDTYPE))});
  wrt_r_item(st, "obj.fn", {.cval = trim_right(keyword(fit.OBJFNTYPE)), .last = true});
}

// A vector of one text a series, named by the series number ("01").
template <class F>
void write_series_texts(KelvoState& st, std::string_view name, const FitState& fit, F text) {
  wrt_r_begin_vector(st, name);
  // Items are named "01", "02", ... by series_number, and the item with i == NQ carries .last,
  // which closes the vector.
  for (int i = 1; i <= fit.NQ; ++i) {
    // The lambda's result is held in a named string so that it outlives the wrt_r_item call that
    // reads it.
    const std::string value(text(i));
    wrt_r_item(st, series_number(i), {.cval = value, .last = i == fit.NQ});
  }
}

void write_inputs(KelvoState& st, const FitState& fit) {
  wrt_r_begin_list(st, "inputs");
  // This file passes no verb setting but does pass annual_cv, and it leaves B1/K out of the real
  // settings; the test's R checks expect exactly these names.
  write_int_settings(st, fit, /*with_verb=*/false);
  write_estimate_flags(st, fit, /*with_annual_cv=*/true);
  write_real_settings(st, fit, /*with_b1k=*/false);
  write_keywords(st, fit);
  write_series_texts(st, "series.titles", fit, [&](int i) { return fit.QTITLE(i); });
  write_series_texts(st, "series.types", fit,
                     [&](int i) { return std::string(trim_right(keyword(fit.QTYPE(i)))); });
  // This writes NQ contiguous weights starting at EMPH(1) as an unnamed R vector; with four series
  // the test reads c(1, 0.5, 2, 1.5).
  wrt_r_truevector(st, "series.weights",
                   {.rdata = std::span<const double>(fit.EMPH.at(1), static_cast<size_t>(fit.NQ))});
  wrt_r_end_list(st);
}

void write_diagnostics(KelvoState& st, const BootCounters& counters, int err,
                       const ElapsedTime& elapsed) {
  wrt_r_begin_list(st, "diagnostics");
  wrt_r_item(st, "error.code", {.ival = err});
  write_cpu_time(st, elapsed);
  // The rejected-trial counts form one named vector, whose .last item closes it before the list
  // itself is ended.
  wrt_r_begin_vector(st, "rejected.trials");
  wrt_r_item(st, "no.convergence", {.ival = counters.N_NOCONV});
  wrt_r_item(st, "msy", {.ival = counters.N_MSY});
  wrt_r_item(st, "Fmsy", {.ival = counters.N_FMSY});
  wrt_r_item(st, "phi", {.ival = counters.N_PHI});
  wrt_r_item(st, "b1.k", {.ival = counters.N_B1K});
  wrt_r_item(st, "q", {.ival = counters.N_Q, .last = true});
  wrt_r_end_list(st);
}

void write_bootstrap(KelvoState& st, const FitState& fit, const BootTable& table) {
  struct Column {
    std::string name;
    int row;
  };
  std::vector<Column> columns = {{"B1.K", kBootRowB1K}, {"K", kBootRowK}, {"MSY", kBootRowMSY}};
  // Series i takes row kBootRowQ + i, so series 2 reads row 22, and the test finds 22001 as its
  // estimate.
  for (int i = 1; i <= fit.NQ; ++i) columns.push_back({"q." + series_number(i), kBootRowQ + i});
  // The gamma and phi columns appear only for the generalized shape, and they sit between the q
  // columns and Bmsy.
  if (fit.MODELSHAPE == ModelShape::kGeneralized) {
    columns.push_back({"gamma", kBootRowExponent});
    columns.push_back({"phi", kBootRowPhi});
  }
  columns.insert(columns.end(), {{"Bmsy", kBootRowBmsy},
                                 {"Fmsy", kBootRowFmsy},
                                 {"Bnext.Bmsy", kBootRowBnextBmsy},
                                 {"Flast.Fmsy", kBootRowFlastFmsy},
                                 {"Ynext.at.Fmsy", kBootRowYnextFmsy},
                                 {"Ynext.equil", kBootRowYnextEquil}});
  const std::vector<std::string> row_names = {"estimate", "lcl80", "ucl80", "lcl50",
                                              "ucl50",    "iqr",   "stderr"};
  wrt_r_begin_df(st, "bootstrap");
  for (size_t c = 0; c < columns.size(); ++c) {
    std::vector<double> values;
    // Each column takes the seven statistics in kBootRFileStats order; the MSY row 1 of a table
    // holding 1000 k + s gives 1001, 1004, 1005, 1006, 1007, 1008, 1010.
    for (int s : kBootRFileStats) values.push_back(table(columns[c].row, s));
    const bool last = c + 1 == columns.size();
    RColumn column{.rdata = values, .last = last};
    // Row names ride on the final column only, whose .last flag closes the frame with row.names.
    if (last) column.rownames = row_names;
    wrt_r_df_col(st, columns[c].name, column);
  }
}

}  // namespace

void write_boot_rdata(KelvoState& st, const RFileRun& run, float version,
                      const ElapsedTime& elapsed, int err, const BootTable& table) {
  wrt_r_open(st, run.files.RDATFILE);
  write_info(st, run, version);
  write_inputs(st, run.fit);
  write_diagnostics(st, run.botcounters, err, elapsed);
  write_bootstrap(st, run.fit, table);
  wrt_r_close(st);
}

void wrt_rfile_boot(const RFileRun& run, OutputFile& out, Console& console, float version,
                    const ElapsedTime& elapsed, int err, const BootTable& table) {
  if (!run.fit.DO_RFILE) return;
  // The output is opened only after the DO_RFILE check, so a switched-off run creates no file.
  out.open(run.files.RDATFILE, console);
  KelvoState st(out, console);
  write_boot_rdata(st, run, version, elapsed, err, table);
  out.finish();
}

}  // namespace dorek
