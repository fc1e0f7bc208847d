#include "fitting/report/summary_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "base/input_line.h"
#include "base/output_failure.h"
#include "base/shared_file_append.h"
#include "base/text.h"
#include "fitting/control/model_form.h"
#include "fitting/report/report_lines.h"
#include "numerics/fortran_format.h"

namespace dorek {

namespace {

// Input names up to this length fill a fixed field, right-aligned, so the
// columns after it stay in place.
constexpr size_t kShortInputName = 20;

std::string fit_columns(const FitSummary& f) {
  return fortran_format("(1x,i4,10(1x,es10.3))", f.err, f.pwr, f.b1r, f.emsy, f.fmsy, f.msy, f.q1,
                        f.brel, f.frel, f.ye, f.aic);
}

}  // namespace

void write_sum_header(std::ostream& out) {
  // The names stand at fixed columns up to 300. "pwr.2" ends in column 69
  // (3x after "err.2"), one blank before "b1r.2" at t71: five blanks would
  // put its last character in column 71, where "b1r.2" overwrites it and
  // the two names run together, one name short of the 32 fields of a run
  // line.
  write_record(out,
               "('" + std::string(kSumHeaderStart) +
                   "',3x,'pwr.2',"
                   "t71,'b1r.2',t85,'emsy.2',t96,'Fmsy.2',t108,'msy.2',t121,'q.2',t129,'brel.2',"
                   "t140,'frel.2',t152,'ye.2',t158,'aic.2',t168,'err.g',t179,'pwr.g',"
                   "t189,'b1r.g',t199,'emsy.g',t210,'Fmsy.g',t222,'msy.g',t235,'q.g',t243,'brel.g',"
                   "t254,'frel.g',t267,'ye.g',t277,'aic.g',t287,'fprob',t294,'nstep.g')");
}

bool is_sum_header(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line.starts_with(kSumHeaderStart) &&
         (line.size() == kSumHeaderStart.size() || line[kSumHeaderStart.size()] == ' ');
}

void check_sum_file(const RunFileNames& files, Console& console) {
  const std::string name = sum_file_name(files);
  // A pipe or device is not opened to look: the open or the read could wait.
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) return;
  std::ifstream in(name, std::ios::binary);
  if (!in.is_open()) return;
  std::string line;
  const LineRead read = read_bounded_line(in, line);
  if (read == LineRead::kEnd || (read == LineRead::kLine && is_sum_header(line))) return;
  const std::string reason = "It is no summary file: its first line is not the header \"" +
                             std::string(kSumHeaderStart) + " ...\"";
  console.write_line(output_failure_message(name, reason));
  console.write_line(
      "NOTE:  The run writes nothing; give a summary file that dorek7 wrote, an empty file or a "
      "new name.");
  throw OutputFailure(EINVAL, reason);
}

std::string sum_header() {
  std::ostringstream header;
  write_sum_header(header);
  return header.str();
}

std::string sum_file_name(const RunFileNames& files) {
  return std::string(trim_right(files.SUMFILE));
}

std::string sum_record_line(const FitState& s, const RunFileNames& files, int aborted,
                            const LocalDateTime& now) {
  const std::string_view model = aborted != 0 ? "ABORTED " : keyword(s.MODELTYPE);
  const std::string_view infile = trim_right(files.INFILE);
  const std::string_view format = infile.size() <= kShortInputName
                                      ? "(i2.2,1x,a3,1x,i4,1x,i2.2,i2.2,1x,a20,1x,a3,1x,a8,1x,a3)"
                                      : "(i2.2,1x,a3,1x,i4,1x,i2.2,i2.2,1x,a,1x,a3,1x,a8,1x,a3)";
  std::string line =
      fortran_format(format, now.day, month_abbreviation(now.month), now.year, now.hour, now.minute,
                     infile, keyword(s.RUNTYPE), model, keyword(s.OBJFNTYPE));
  if (aborted != 0) {
    // The filler starts one blank after the first part (in column 56 when
    // the input name fits its field), also after a longer name, so no text
    // already written is overwritten.
    line += fortran_format("(1x,2(1x,'100',1x,10(8x,'NA',1x)),7x,'NA',2x,'NA')");
    return line;
  }
  line += fit_columns(s.LOG_SUMMARY);
  if (follows_logistic_fit(s.MODELSHAPE)) {
    line += fit_columns(s.GEN_SUMMARY);
    line += fortran_format("(1x,es10.3,3x,i3)", s.GEN_SUMMARY.fprob, s.NSTEP);
  } else {
    line += fit_columns(kNoGenSummary);
    line += fortran_format("(1x,es10.3,3x,i3)", -1.0, -1);
  }
  return line;
}

void write_sum_record(const FitState& s, const RunFileNames& files, int aborted,
                      const LocalDateTime& now, Console& console, FileCalls& calls) {
  if (!s.DO_SUMFILE) return;
  append_to_shared_file(sum_file_name(files), sum_header(),
                        sum_record_line(s, files, aborted, now) + "\n", console, calls);
}

}  // namespace dorek
