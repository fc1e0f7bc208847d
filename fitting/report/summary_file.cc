#include "fitting/report/summary_file.h"

#include <fstream>
#include <string_view>

#include "fitting/report/report_lines.h"
#include "numerics/fortran_format.h"
#include "numerics/text.h"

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
  // Names over the fields of a line whose input name fits its 20 columns:
  // "err" over the result code (i4), the others ending with their es10.3
  // values, "fprob" and "nstep.g" last.
  write_record(out,
               "('day month year time inpfile runtype modeltype objfntype err.2',"
               "t66,'pwr.2',t77,'b1r.2',t87,'emsy.2',t98,'Fmsy.2',t110,'msy.2',t123,'q.2',"
               "t131,'brel.2',t142,'frel.2',t155,'ye.2',t165,'aic.2',"
               "t171,'err.g',t181,'pwr.g',t192,'b1r.g',t202,'emsy.g',t213,'Fmsy.g',"
               "t225,'msy.g',t238,'q.g',t246,'brel.g',t257,'frel.g',t270,'ye.g',t280,'aic.g',"
               "t291,'fprob',t297,'nstep.g')");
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
  const bool second_fit =
      s.MODELSHAPE == ModelShape::kGeneralized || s.MODELSHAPE == ModelShape::kFox;
  if (second_fit) {
    line += fit_columns(s.GEN_SUMMARY);
    line += fortran_format("(1x,es10.3,3x,i3)", s.GEN_SUMMARY.fprob, s.NSTEP);
  } else {
    line += fit_columns(kNoGenSummary);
    line += fortran_format("(1x,es10.3,3x,i3)", -1.0, -1);
  }
  return line;
}

bool write_sum_record(const FitState& s, const RunFileNames& files, int aborted,
                      const LocalDateTime& now) {
  if (!s.DO_SUMFILE) return true;
  const std::string name(trim_right(files.SUMFILE));
  const bool existed = file_exists(name);
  std::ofstream out(name, std::ios::out | std::ios::app);
  if (!out) return false;
  if (!existed) write_sum_header(out);
  out << sum_record_line(s, files, aborted, now) << '\n';
  return static_cast<bool>(out);
}

}  // namespace dorek
