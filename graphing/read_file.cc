#include "graphing/read_file.h"

#include <fstream>

#include "base/input_file.h"
#include "base/platform.h"
#include "base/text.h"
#include "graphing/column_reader.h"
#include "graphing/fit_report_reader.h"
#include "graphing/projection_report_reader.h"
#include "numerics/fortran_format.h"

namespace dorek {

bool DiskReportFiles::exists(const std::string& name) const { return file_exists(name); }

std::string DiskReportFiles::special_kind(const std::string& name) const {
  return special_file_kind(name);
}

std::unique_ptr<std::istream> DiskReportFiles::open(const std::string& name) const {
  auto in = std::make_unique<std::ifstream>(name, std::ios::binary);
  if (!*in) return nullptr;
  return in;
}

int DiskReportFiles::open_error(const std::string& name) const { return input_open_error(name); }

MenuState no_file_menu_state() {
  MenuState m;
  for (int i = 1; i <= kMaxGraphSeries; ++i) m.series(i) = {"Series " + std::to_string(i), false};
  return m;
}

namespace {

// The position (from 1) of the last "/" of name, 0 when it has none.
size_t last_separator(const std::string& name) {
  const size_t p = name.find_last_of('/');
  return p == std::string::npos ? 0 : p + 1;
}

// Whether in holds nothing but blanks, tabs, form feeds and line ends (a
// file of 0 bytes, or of a byte-order mark alone, included): a report as
// empty as one of 0 bytes. Reads from the start and leaves in there; a
// line that the readers refuse is no blank line.
bool holds_blank_lines_only(std::istream& in) {
  ReportLines lines(in);
  bool blank = true;
  while (blank && lines.next())
    blank = lines.line().find_first_not_of(" \t\f") == std::string::npos;
  blank = blank && lines.ended();
  lines.rewind();
  return blank;
}

// Runs the reader for the file type; false when the type is none of FIT,
// BOT and PRJ.
bool read_report(GraphState& g, const std::string& name, const ReportFiles& files) {
  const bool fit = g.file_type == "FIT" || g.file_type == "BOT";
  if (!fit && g.file_type != "PRJ") return false;
  std::unique_ptr<std::istream> in = files.open(name);
  if (!in) {
    g.file_status = 4;  // exists but cannot be read: as a report that ends at once
    if (const int error = files.open_error(name); error != 0)
      g.read_refusal = input_open_failure(name, error);
  } else if (holds_blank_lines_only(*in)) {
    // Not a report of some other text: say so, and which file it is.
    g.file_status = 4;
    g.read_refusal = name + " is empty";
  } else if (fit) {
    readafile(g, *in);
  } else {
    readpfile(g, *in);
  }
  return true;
}

// The window after a successful read.
ReadFileOutcome file_open_outcome(const GraphState& g, const std::string& name) {
  ReadFileOutcome out;
  out.file_name_box = name.substr(last_separator(name));
  for (int i = 1; i <= kMaxGraphSeries; ++i) {
    if (g.NQ < i)
      out.menus.series(i) = {"Series " + std::to_string(i), false};
    else
      out.menus.series(i) = {std::string(trim_right(utf8_first_characters(g.STITLE(i), 40))), true};
  }
  out.menus.bands = g.NQ <= 0;
  out.menus.plots_and_output = true;
  out.series_count_box = g.NQ > 0 ? fortran_format("(i2)", g.NQ) : "P";
  return out;
}

}  // namespace

ReadFileOutcome READFILE(GraphState& g, std::string& INFILE_VT, std::string& stem,
                         const ReportFiles& files) {
  ReadFileOutcome out;
  g.file_status = 0;
  g.read_refusal.clear();  // a file that is not read keeps no reason of the one before
  g.read_end.clear();
  std::string name(trim_right(INFILE_VT));
  replace_chars(name, '\\', '/');
  const std::string kind = files.special_kind(name);
  g.file_exists = kind.empty() && files.exists(name);
  if (!kind.empty()) {
    g.file_status = 5;
    out.file_name_box = std::string(kNotRegularFile) + " " + name + " is " + kind;
  } else if (const int error = g.file_exists ? 0 : files.open_error(name);
             error != 0 && !is_missing_file_error(error)) {
    // There, perhaps, but in a folder closed to the user: not "not found".
    g.file_status = 4;
    out.file_name_box = std::string(kRefusedReportLine) + input_open_failure(name, error);
  } else if (!g.file_exists) {
    g.file_status = 2;
    out.file_name_box = std::string(kFileNotFound) + name;
  } else {
    // The type: the three characters after the last point of the whole
    // name (folders included), or the first three with no point.
    const size_t dot = name.find_last_of('.');
    const size_t p = dot == std::string::npos ? 0 : dot + 1;
    g.file_type = p < name.size() ? name.substr(p, 3) : std::string();
    upcase(g.file_type);
    // The stem keeps its folder as given; only the file's own name is
    // lower-cased.
    stem = p > 1 ? name.substr(0, p - 1) : std::string();
    std::string own = stem.substr(last_separator(stem));
    lowcase(own);
    stem.replace(last_separator(stem), std::string::npos, own);

    if (!read_report(g, name, files)) {
      g.file_status = 3;
      out.file_name_box = kWrongExtension;
    } else if (g.file_status == 0) {
      return file_open_outcome(g, name);
    } else {
      out.file_name_box = !g.read_refusal.empty() ? std::string(kRefusedReportLine) + g.read_refusal
                          : g.read_end.empty()    ? std::string(kUnreadableReport)
                                               : std::string(kUnreadableReport) + " " + g.read_end;
    }
  }
  // The no-file state; the file-name box keeps the reason.
  INFILE_VT.clear();
  g.NQ = 0;
  out.series_count_box = std::string(1, ' ');
  out.graph_number_box = std::string(1, ' ');
  out.clear_graphics_frame = true;
  out.menus = no_file_menu_state();
  return out;
}

}  // namespace dorek
