#include "fitting/model/boot_files.h"

#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "fitting/control/position.h"
#include "fitting/model/progress.h"
#include "numerics/bio_layout.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

std::span<const double> first(const SeriesArray<double>& q, int nq) {
  return std::span<const double>(q.data(), static_cast<size_t>(nq));
}

[[noreturn]] void file_error(Console& console, const char* what, const std::string& name) {
  fatal_stop(console, std::string("FATAL: Cannot ") + what + " file \"" + name + "\".");
}

void open_for_writing(std::ofstream& file, const std::string& name, Console& console) {
  file.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!file) file_error(console, "open output", name);
}

void write_lines(std::ofstream& file, const std::string& text, const std::string& name,
                 Console& console) {
  file << text << '\n';
  if (!file) file_error(console, "write", name);
}

// The rows "(i4,18(1x,es15.8))" of the .det file. The colon ends a row
// after its last value, where a Fortran record ends: without it the 1x of
// the next repetition would leave a blank at the end of the line.
constexpr const char* kDetRow = "(i4,18(:1x,es15.8))";

}  // namespace

std::string det_header(int nq) {
  std::vector<int> series;
  for (int i = 1; i <= nq; ++i) series.push_back(i);
  return fortran_format(
      "(\"trial\",t14,\"loss\",t32,\"msy\",t47,\"bmsy\",t63,\"brel\",t79,\"frel\",t95,\"b1.k\","
      "t114,\"Fmsy\",2x,10(:10x,\"q.\",i2.2,2x))",
      series);
}

std::string det_row(const FitState& s, const FitOutcome& fit) {
  const FitEstimates& e = fit.est;
  const double brel = s.BIOMASS(s.NYR + 1) / (s.BMSY + 1e-50);  // B./Bmsy
  const double frel = s.FMORT(0, s.NYR) / (e.fmsy + 1e-50);     // F./Fmsy, last data year
  return fortran_format(kDetRow, s.trial_counter, fit.objfn, e.msy, s.BMSY, brel, frel, e.b1k,
                        e.fmsy, first(e.q, s.NQ));
}

std::string bio_header(const FitState& s) {
  BioHeader h;
  h.title = s.TITLE;
  h.trials = s.NBOOT;
  h.shape = keyword(s.MODELSHAPE)[0];
  h.first_year = s.YEAR(1);
  h.end_year = s.YEAR(s.NYR + 1);
  h.reference_yield = s.OBS(0, s.NYR);
  return bio_header_text(h);
}

std::string bio_records(const FitState& s, double fmsy) {
  std::vector<double> biomass{s.BMSY};
  for (int j = 1; j <= s.NYR + 1; ++j) biomass.push_back(s.BIOMASS(j));
  std::vector<double> fmort{fmsy};
  for (int j = 1; j <= s.NYR; ++j) fmort.push_back(s.FMORT(0, j));
  if (s.MODELSHAPE == ModelShape::kGeneralized) fmort.push_back(s.EXPONENT);
  return bio_record_text(biomass) + '\n' + bio_record_text(fmort);
}

std::string boot_trial_record(const FitState& s, const FitOutcome& fit) {
  if (s.VERBOSE <= 0) return "";
  const int nrest = fit.restarts;
  const double b1k = fit.est.b1k, msy = fit.est.msy, fmsy = fit.est.fmsy, fval = fit.objfn;
  const SeriesArray<double>& q = fit.est.q;
  const bool generalized = s.MODELSHAPE == ModelShape::kGeneralized;
  const std::string_view label = generalized ? " phi:" : "B1/K:";
  const double value = generalized ? exp2pos(s.EXPONENT) : b1k;
  const std::string_view objective = objective_label(s.OBJFNTYPE);
  if (s.VERBOSE <= 2)
    return fortran_format(
        "(\"Tr:\",i4,2x,\"Cn:\",i3,2x,A,f6.3,2x,\"Fmsy:\",es9.3,2x,\"MSY:\",es9.3,2x,a3,\":\","
        "es15.8)",
        s.trial_counter, nrest + 1, label, value, fmsy, msy, objective, fval);
  // Cn is the count of minimiser runs at level 3 and the restart count above.
  const int cn = s.VERBOSE == 3 ? nrest + 1 : nrest;
  std::string text = fortran_format(
      "(\"Tr:\",i4,2x,\"Cn:\",i3,2x,A,f6.3,2x,\"Fmsy:\",es9.3,2x,\"MSY:\",es9.3,2x,a3,\":\","
      "es15.8,/,3x,\"q(i): \",10(es9.3,2x))",
      s.trial_counter, cn, label, value, fmsy, msy, objective, fval, first(q, s.NQ));
  if (s.VERBOSE >= 4) {
    text += '\n';
    text += fortran_format("(2x)");
  }
  return text;
}

BootFiles::~BootFiles() {
  // Open here means the last trial was never written.
  if (bio.is_open()) {
    bio.close();
    std::error_code ignored;
    std::filesystem::remove(bio_partial, ignored);
  }
  if (det.is_open()) det.close();
}

void write_boot_trial(const FitState& s, const RunFileNames& files, BootFiles& out,
                      Console& console, const FitOutcome& fit) {
  if (s.trial_counter == 1) {
    open_for_writing(out.det, files.DETFILE, console);
    write_lines(out.det, det_header(s.NQ), files.DETFILE, console);
    // The .bio file of an earlier run goes now, as the new one starts.
    out.bio_name = files.BIOFILE;
    out.bio_partial = partial_bio_name(files.BIOFILE);
    // Never a directory: the run checked its output names, and a directory
    // made since stays (the rename at the end then fails).
    std::error_code ignored;
    if (std::filesystem::symlink_status(files.BIOFILE, ignored).type() !=
        std::filesystem::file_type::directory)
      std::filesystem::remove(files.BIOFILE, ignored);
    open_for_writing(out.bio, out.bio_partial, console);
    write_lines(out.bio, bio_header(s), out.bio_partial, console);
  }
  write_lines(out.det, det_row(s, fit), files.DETFILE, console);
  write_lines(out.bio, bio_records(s, fit.est.fmsy), out.bio_partial, console);
  const std::string record = boot_trial_record(s, fit);
  if (!record.empty()) console.write_line(record);

  if (s.trial_counter == s.NBOOT) {
    out.bio.close();
    if (!out.bio) {
      std::error_code ignored;
      std::filesystem::remove(out.bio_partial, ignored);
      file_error(console, "write", out.bio_partial);
    }
    std::error_code error;
    std::filesystem::rename(out.bio_partial, out.bio_name, error);
    if (error) file_error(console, "complete", out.bio_name);
    out.det.close();
    if (!out.det) file_error(console, "write", files.DETFILE);
  }
}

}  // namespace dorek
