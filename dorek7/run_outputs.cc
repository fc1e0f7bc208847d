/*
 * Declares which files a fitting run writes and in what order they are put in place.
 * kFittingOutputs pairs each name in RunFileNames with a predicate on the fit state, the
 * OutputFile that holds it, an optional fixed temporary suffix and its naming position.
 * written_outputs filters that table by the predicates. The other functions derive name lists for
 * the checks made before the work, and file lists for committing or discarding. The report appears
 * twice, as FITFILE and BOTFILE.
 */
#include "dorek7/run_outputs.h"

#include "base/output_checks.h"
#include "base/output_lock.h"
#include "fitting/control/command_line.h"
#include "fitting/report/summary_file.h"
#include "numerics/fortran_format.h"
#include "shared_output/bio_layout.h"

namespace dorek {

namespace {

bool bootstrap(const FitState& fit) { return fit.RUNTYPE == RunType::kBot; }
// fit_run is the complement of bootstrap, so exactly one of FITFILE and BOTFILE is written in any
// run.
bool fit_run(const FitState& fit) { return !bootstrap(fit); }
bool grid_table(const FitState& fit) {
  return fit_run(fit) && fit.MODELTYPE == ModelType::kGengrid;
}
bool r_file(const FitState& fit) { return fit.DO_RFILE; }
bool prn_table(const FitState& fit) { return fit_run(fit) && fit.DO_SFILE; }

OutputFile& bio_file(FittingRun& run) { return run.trial_files.bio; }
OutputFile& det_file(FittingRun& run) { return run.trial_files.det; }
OutputFile& gen_file(FittingRun& run) { return run.gen_file; }
OutputFile& rfile(FittingRun& run) { return run.rfile; }
OutputFile& prn_file(FittingRun& run) { return run.prn_file; }
OutputFile& report(FittingRun& run) { return run.report; }

}  // namespace

// written_outputs keeps this table order; written_files regroups it by NamedAt. For example, a
// bootstrap with DO_RFILE writes DET, BIO, RDAT and BOT, and these are committed as bio, det,
// rfile, report.
const std::array<FittingOutput, 7> kFittingOutputs{{
    {&RunFileNames::DETFILE, bootstrap, det_file, {}, NamedAt::kAmongTheOthers},
    {&RunFileNames::BIOFILE, bootstrap, bio_file, kPartialBioSuffix, NamedAt::kFirst},
    {&RunFileNames::GENFILE, grid_table, gen_file, {}, NamedAt::kAmongTheOthers},
    {&RunFileNames::PRNFILE, prn_table, prn_file, {}, NamedAt::kAmongTheOthers},
    {&RunFileNames::RDATFILE, r_file, rfile, {}, NamedAt::kAmongTheOthers},
    {&RunFileNames::FITFILE, fit_run, report, {}, NamedAt::kLast},
    {&RunFileNames::BOTFILE, bootstrap, report, {}, NamedAt::kLast},
}};

std::vector<const FittingOutput*> written_outputs(const FitState& fit) {
  std::vector<const FittingOutput*> outputs;
  for (const FittingOutput& output : kFittingOutputs)
    if (output.written(fit)) outputs.push_back(&output);
  return outputs;
}

std::vector<std::string> written_file_names(const FitState& fit, const RunFileNames& files) {
  std::vector<std::string> names;
  // The kLast names go first, so written.front() is always the report's name; own_output_names
  // relies on that.
  for (const FittingOutput* output : written_outputs(fit))
    if (output->named_at == NamedAt::kLast) names.push_back(files.*output->name);
  for (const FittingOutput* output : written_outputs(fit))
    if (output->named_at != NamedAt::kLast) names.push_back(files.*output->name);
  return names;
}

namespace {

// output_file_names without the summary file.
std::vector<std::string> own_output_names(const FitState& fit, const RunFileNames& files) {
  const std::vector<std::string> written = written_file_names(fit, files);
  // Example, a bootstrap without R file: BOTFILE, its lock, DETFILE, BIOFILE, BIOFILE plus
  // kPartialBioSuffix, then the locks of DETFILE and BIOFILE.
  std::vector<std::string> names{written.front(), output_lock_name(written.front())};
  for (const FittingOutput* output : written_outputs(fit)) {
    if (output->named_at == NamedAt::kLast) continue;
    names.push_back(files.*output->name);
    if (!output->fixed_suffix.empty())
      names.push_back(files.*output->name + std::string(output->fixed_suffix));
  }
  for (size_t i = 1; i < written.size(); ++i) names.push_back(output_lock_name(written[i]));
  return names;
}

}  // namespace

std::vector<std::string> output_file_names(const FitState& fit, const RunFileNames& files) {
  std::vector<std::string> names = own_output_names(fit, files);
  if (fit.DO_SUMFILE) names.push_back(files.SUMFILE);
  return names;
}

void check_output_files(const FitState& fit, const RunFileNames& files, Console& console) {
  const std::vector<std::string> written = written_file_names(fit, files);
  for (const std::string& name : output_file_names(fit, files)) {
    // A non-empty kind stops the run with a message naming the file and what it is.
    const std::string kind = output_name_kind(name, written);
    if (!kind.empty())
      fatal_stop(console, fortran_format(R"F(('FATAL: Output file "',A,'"',/,)F"
                                         R"F(t4,'is a directory or other special file. Move it )F"
                                         R"F(away or rename the input file.',/,)F"
                                         R"F(t4,'It is ',A,'.'))F",
                                         name, kind));
  }
  // Found now, not after the work, and never after the outputs are in place.
  if (fit.DO_SUMFILE) {
    // Lock names are labelled as such, so the summary file is refused if it is the input, any
    // output, any temporary or any lock.
    std::vector<OwnFile> own = {{files.INFILE, "input file"}};
    for (const std::string& name : own_output_names(fit, files))
      own.push_back({name, is_output_lock(name, written) ? "lock file" : "output"});
    check_not_own_file(files.SUMFILE, own, console);
    check_can_append(files.SUMFILE, console);
    check_sum_file(files, console);
  }
  // Spared files are checked against the run's own names whether or not a summary is kept.
  check_spared_files(spared_files(fit, files), own_output_names(fit, files), console);
}

void check_fixed_temporaries(const FitState& fit, const RunFileNames& files, Console& console) {
  // In the table only BIOFILE has a fixed suffix.
  for (const FittingOutput* output : written_outputs(fit))
    if (!output->fixed_suffix.empty())
      check_fixed_temporary(files.*output->name, output->fixed_suffix, console);
}

std::vector<OutputFile*> written_files(FittingRun& run) {
  std::vector<OutputFile*> files;
  // The outer loop over positions gives first, then the others in table order, then the report.
  for (const NamedAt at : {NamedAt::kFirst, NamedAt::kAmongTheOthers, NamedAt::kLast})
    for (const FittingOutput* output : written_outputs(run.fit))
      if (output->named_at == at) files.push_back(&output->file(run));
  return files;
}

std::vector<OutputFile*> all_files(FittingRun& run) {
  std::vector<OutputFile*> files;
  // The report is listed twice here, once for FITFILE and once for BOTFILE.
  for (const FittingOutput& output : kFittingOutputs) files.push_back(&output.file(run));
  return files;
}

}  // namespace dorek
