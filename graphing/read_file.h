// Opening a report: READFILE checks that the file exists, takes its type
// from the extension (FIT and BOT are fitting reports, PRJ a projection
// report, in any case), has the matching reader fill the graph state and
// says what the window shows afterwards: the file-name box, the
// series-count box and the menu entries. The window applies the outcome;
// nothing here draws.
#ifndef DOREK_GRAPHING_READ_FILE_H_
#define DOREK_GRAPHING_READ_FILE_H_

#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "graphing/graph_state.h"
#include "numerics/fixed_array.h"

namespace dorek {

// Where READFILE finds its files: the disk, or a table of texts in tests.
class ReportFiles {
 public:
  virtual ~ReportFiles() = default;
  virtual bool exists(const std::string& name) const = 0;
  // What the name is when it is no regular file ("a directory", "a named
  // pipe (FIFO)", ..., as special_file_kind says); empty otherwise.
  virtual std::string special_kind(const std::string&) const { return {}; }
  // The file opened for reading from its first line; null when it cannot
  // be opened.
  virtual std::unique_ptr<std::istream> open(const std::string& name) const = 0;
  // Why the name cannot be opened for reading (input_open_error,
  // base/input_file.h): 0 when it can.
  virtual int open_error(const std::string&) const { return 0; }
};

class DiskReportFiles final : public ReportFiles {
 public:
  bool exists(const std::string& name) const override;
  std::string special_kind(const std::string& name) const override;
  std::unique_ptr<std::istream> open(const std::string& name) const override;
  int open_error(const std::string& name) const override;
};

// The messages of the file-name box after a failed open.
inline constexpr std::string_view kFileNotFound = "File not found:";  // followed by the name
inline constexpr std::string_view kWrongExtension =
    "Filename must end in '.FIT', '.BOT', or '.PRJ'";
// "Not a regular file: NAME is KIND" (a directory, pipe, device or
// socket, or a link to one: never opened, since reading one could block).
inline constexpr std::string_view kNotRegularFile = "Not a regular file:";
inline constexpr std::string_view kUnreadableReport = "Error in file: non-DOREK or old format?";
// A line refused for a control character: "Error in file: line 3 holds a
// control character (code 0) in column 7"; a file that is there but cannot
// be opened (mode 000, a folder closed to the user): "Error in file: NAME
// cannot be opened for reading: Permission denied"; a file that holds
// nothing: "Error in file: NAME is empty".
inline constexpr std::string_view kRefusedReportLine = "Error in file: ";

struct SeriesMenuEntry {
  std::string label;
  bool enabled = false;
};

// Labels and enabled states of the menu entries that depend on the open
// file.
struct MenuState {
  // "Series 1" to "Series 10", or the titles of the open report's series.
  Array1<SeriesMenuEntry, 1, kMaxGraphSeries> series;
  // "Relative benchmarks", "to Printer...", "to Clipboard", "to EPS file"
  // and "to WMF file".
  bool plots_and_output = false;
  // "Relative biomass" and "Relative F" (the band plots of a projection).
  bool bands = false;
};

// The menus with no file open: the series entries read "Series 1" to
// "Series 10" and every entry above is disabled.
MenuState no_file_menu_state();

// What the window shows after READFILE.
struct ReadFileOutcome {
  std::string file_name_box;     // the file's name, or the reason it was not read
  std::string series_count_box;  // the series count in two characters, "P", or " "
  // A blank after a failure; after a successful read the graph-number box
  // is left to the plot drawn next.
  std::optional<std::string> graph_number_box;
  MenuState menus;
  bool clear_graphics_frame = false;  // a failure clears the picture
};

// Opens the report named by INFILE_VT ("\" in it is taken as "/"). On
// success g.file_status is 0 and g holds the report. On failure
// g.file_status is 2 (not found), 3 (wrong extension), 4 (not readable) or
// 5 (not a regular file),
// g.NQ is 0, INFILE_VT is made blank and the outcome holds the message.
// stem receives, for every existing file, its name up to the last point
// with the file's own name (not its directory) in small letters: the base
// of the export names.
ReadFileOutcome READFILE(GraphState& g, std::string& INFILE_VT, std::string& stem,
                         const ReportFiles& files);

}  // namespace dorek

#endif  // DOREK_GRAPHING_READ_FILE_H_
