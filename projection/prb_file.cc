#include "projection/prb_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "numerics/fortran_format.h"
#include "numerics/text.h"

namespace dorek {

void write_prb_file(const ProjectionRun& run, std::ostream& out) {
  const ProjectionState& s = run.settings;
  const int ny = run.NY;
  out << fortran_format("(a110,/,i4,2x,a1,2(/,i4))", fixed_length(s.BIOTITLE, kProjTitleLength),
                        run.NTRIAL, keyword(s.SHAPE), run.ID(ny), run.ID(ny + s.NPROJ))
      << '\n';
  // The colon ends a record after its last value, so no blank follows it.
  const FortranFormat record("(1x,200(:1x,es15.8))");
  std::vector<double> values;
  for (int i = 1; i <= run.NTRIAL; ++i) {
    values.assign({run.BBMSY(i)});
    for (int j = ny; j <= ny + s.NPROJ; ++j) values.push_back(run.BIO(i, j));
    out << fortran_write(record, values) << '\n';
    values.assign({run.BFMSY(i)});
    for (int j = ny; j <= ny + s.NPROJ - 1; ++j) values.push_back(run.EFF(i, j));
    out << fortran_write(record, values) << '\n';
  }
}

void write_prb_file(const ProjectionRun& run, Console& console) {
  const std::string& name = run.settings.PRBFILE;
  std::ostringstream text;
  write_prb_file(run, text);
  std::ofstream file(name, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!file) fatal_stop(console, "FATAL: Cannot open output file \"" + name + "\".");
  file << text.str();
  file.close();
  if (!file) {
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    fatal_stop(console, "FATAL: Cannot write file \"" + name + "\".");
  }
}

}  // namespace dorek
