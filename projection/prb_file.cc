/*
 * Writes the .prb file using the shared .bio header and record formatters. The stream overload
 * does all the formatting, and the OutputFile overload only opens PRBFILE before calling it.
 */
#include "projection/prb_file.h"

#include <sstream>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "shared_output/bio_layout.h"

namespace dorek {

void write_prb_file(const ProjectionRun& run, std::ostream& out) {
  const ProjectionState& s = run.settings;
  const int ny = run.NY;
  // The .bio layout without the reference yield and the exponent; a record
  // of at most 102 values is one line.
  BioHeader h;
  h.title = s.BIOTITLE;
  h.trials = run.NTRIAL;
  h.shape = keyword(s.SHAPE)[0];
  h.first_year = run.ID(ny);
  h.end_year = run.ID(ny + s.NPROJ);
  out << bio_header_text(h, false) << '\n';
  std::vector<double> values;
  for (int i = 1; i <= run.NTRIAL; ++i) {
    values.assign({run.BBMSY(i)});
    for (int j = ny; j <= ny + s.NPROJ; ++j) values.push_back(run.BIO(i, j));
    out << bio_record_text(values) << '\n';
    values.assign({run.BFMSY(i)});
    // F stops one year short of biomass: with NPROJ 2, EFF covers NY to NY+1 while BIO covers NY
    // to NY+2.
    for (int j = ny; j <= ny + s.NPROJ - 1; ++j) values.push_back(run.EFF(i, j));
    out << bio_record_text(values) << '\n';
  }
}

void write_prb_file(const ProjectionRun& run, OutputFile& out, Console& console) {
  out.open(run.settings.PRBFILE, console);
  write_prb_file(run, out);
}

}  // namespace dorek
