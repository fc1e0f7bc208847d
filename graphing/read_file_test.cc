#include "graphing/read_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "testing/report_fixtures.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

using namespace testing;

// Files held in memory; a name mapped to nullptr exists but cannot be
// opened.
class MemoryFiles final : public ReportFiles {
 public:
  void add(const std::string& name, const std::string* text) { files_[name] = text; }
  bool exists(const std::string& name) const override { return files_.count(name) > 0; }
  std::unique_ptr<std::istream> open(const std::string& name) const override {
    auto it = files_.find(name);
    if (it == files_.end() || it->second == nullptr) return nullptr;
    return std::make_unique<std::istringstream>(*it->second);
  }

 private:
  std::map<std::string, const std::string*> files_;
};

const std::string& fit_text() {
  static const std::string text = read_file(testdata_path("cc-index.fit"));
  return text;
}
const std::string& prj_text() {
  static const std::string text = read_file(testdata_path("projection-three-years.prj"));
  return text;
}
const std::string kNotAReport = "just some text\n";

struct Opened {
  GraphState g;
  ReadFileOutcome out;
  std::string infile, stem;
};

Opened open_file(const MemoryFiles& files, const std::string& name) {
  Opened o;
  o.infile = name;
  o.stem = "old stem";
  o.g.file_type = "OLD";
  o.g.NQ = 2;
  o.out = READFILE(o.g, o.infile, o.stem, files);
  return o;
}

void expect_no_file_state(const Opened& o) {
  EXPECT_EQ(o.g.NQ, 0);
  EXPECT_EQ(o.infile, "");
  EXPECT_EQ(o.out.series_count_box, " ");
  EXPECT_EQ(o.out.graph_number_box, " ");
  EXPECT_TRUE(o.out.clear_graphics_frame);
  EXPECT_FALSE(o.out.menus.plots_and_output);
  EXPECT_FALSE(o.out.menus.bands);
  for (int i = 1; i <= kMaxGraphSeries; ++i) {
    EXPECT_EQ(o.out.menus.series(i).label, "Series " + std::to_string(i));
    EXPECT_FALSE(o.out.menus.series(i).enabled);
  }
}

struct NameCase {
  const char* name;
  int status;         // file_status after READFILE
  const char* type;   // file_type
  const char* stem;   // the export stem
  const char* shown;  // the file-name box
};

// Every name below exists (as a report, or as a file that is none).
const NameCase kNames[] = {
    {"runs/Cod.fit", 0, "FIT", "runs/cod", "Cod.fit"},
    {"runs/Cod.Fit", 0, "FIT", "runs/cod", "Cod.Fit"},
    {"Runs/COD.FIT", 0, "FIT", "Runs/cod", "COD.FIT"},  // the folder keeps its case
    {"runs/cod.bot", 0, "BOT", "runs/cod", "cod.bot"},
    {"runs/cod.prj", 0, "PRJ", "runs/cod", "cod.prj"},
    {"runs/cod.PRJ", 0, "PRJ", "runs/cod", "cod.PRJ"},
    {"C:\\Runs\\Cod.FIT", 0, "FIT", "C:/Runs/cod", "Cod.FIT"},  // "\" is taken as "/"
    {"runs/cod.txt", 3, "TXT", "runs/cod", "Filename must end in '.FIT', '.BOT', or '.PRJ'"},
    // The only point lies in a folder name: the type is "DAT".
    {"C:\\my.data\\run", 3, "DAT", "C:/my", "Filename must end in '.FIT', '.BOT', or '.PRJ'"},
    // No point: the first three characters are the type, the stem is empty.
    {"fitted", 4, "FIT", "", "Error in file: non-DOREK or old format?"},
    {"prj", 0, "PRJ", "", "prj"},
    // A point in one of the last two places: too short a type.
    {"runs/cod.fi", 3, "FI", "runs/cod", "Filename must end in '.FIT', '.BOT', or '.PRJ'"},
    {"runs/cod.", 3, "", "runs/cod", "Filename must end in '.FIT', '.BOT', or '.PRJ'"},
    // A report whose reader fails, and a file that exists but cannot be
    // opened.
    {"runs/other.fit", 4, "FIT", "runs/other", "Error in file: non-DOREK or old format?"},
    {"runs/locked.fit", 4, "FIT", "runs/locked", "Error in file: non-DOREK or old format?"},
    // A file that holds nothing is named, of either kind.
    {"runs/empty.fit", 4, "FIT", "runs/empty", "Error in file: runs/empty.fit is empty"},
    {"C:\\Runs\\Empty.PRJ", 4, "PRJ", "C:/Runs/empty", "Error in file: C:/Runs/Empty.PRJ is empty"},
    // So is one of blank lines only (blanks, tabs, form feeds, CRLF line
    // ends), or of a byte-order mark alone.
    {"runs/blank.fit", 4, "FIT", "runs/blank", "Error in file: runs/blank.fit is empty"},
    {"runs/blank.prj", 4, "PRJ", "runs/blank", "Error in file: runs/blank.prj is empty"},
    {"runs/mark.bot", 4, "BOT", "runs/mark", "Error in file: runs/mark.bot is empty"},
    {"runs/dot.fit", 4, "FIT", "runs/dot", "Error in file: non-DOREK or old format?"},
};

TEST(READFILE, TypesStemsAndMessagesByName) {
  MemoryFiles files;
  for (const char* name :
       {"runs/Cod.fit", "runs/Cod.Fit", "Runs/COD.FIT", "runs/cod.bot", "C:/Runs/Cod.FIT",
        "runs/cod.txt", "C:/my.data/run", "runs/cod.fi", "runs/cod."})
    files.add(name, &fit_text());
  files.add("runs/cod.prj", &prj_text());
  files.add("runs/cod.PRJ", &prj_text());
  files.add("prj", &prj_text());
  files.add("fitted", &kNotAReport);
  files.add("runs/other.fit", &kNotAReport);
  files.add("runs/locked.fit", nullptr);
  const std::string empty;
  files.add("runs/empty.fit", &empty);
  files.add("C:/Runs/Empty.PRJ", &empty);
  const std::string blank = "\n   \n\t \r\n\f\n  ";
  files.add("runs/blank.fit", &blank);
  files.add("runs/blank.prj", &blank);
  const std::string mark = "\xEF\xBB\xBF";
  files.add("runs/mark.bot", &mark);
  const std::string dot = "\n\n   .\n\n";
  files.add("runs/dot.fit", &dot);
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    const Opened o = open_file(files, c.name);
    EXPECT_EQ(o.g.file_status, c.status);
    EXPECT_TRUE(o.g.file_exists);
    EXPECT_EQ(o.g.file_type, c.type);
    EXPECT_EQ(o.stem, c.stem);
    EXPECT_EQ(o.out.file_name_box, c.shown);
    if (c.status != 0) expect_no_file_state(o);
  }
}

// A report cut short keeps the box's message and adds where it ends and
// what was expected there; a file that is no report keeps the message
// alone. Then a second file: the reason of the first is gone.
TEST(READFILE, ACutReportSaysWhereItEnds) {
  const std::string cut_fit = fit_text().substr(0, fit_text().find("RESULTS FOR DATA SERIES # 2"));
  const size_t cut_fit_lines =
      static_cast<size_t>(std::count(cut_fit.begin(), cut_fit.end(), '\n'));
  const std::string cut_prj = prj_text().substr(0, prj_text().find("TRAJECTORY OF RELATIVE FISH"));
  const size_t cut_prj_lines =
      static_cast<size_t>(std::count(cut_prj.begin(), cut_prj.end(), '\n'));
  MemoryFiles files;
  files.add("cut.fit", &cut_fit);
  files.add("cut.prj", &cut_prj);
  files.add("text.fit", &kNotAReport);
  files.add("good.fit", &fit_text());
  // A report of more series than vistel draws.
  std::vector<std::string> lines = testing::split_lines(fit_text());
  const size_t sizes = find_line(lines, "Number of years analyzed:");
  put_columns(lines[sizes + 1], 46, "      11");
  const std::string eleven = join_lines(lines);
  files.add("eleven.fit", &eleven);
  const struct {
    const char* name;
    std::string shown;
  } cases[] = {
      {"cut.fit", "Error in file: non-DOREK or old format? The report ends after line " +
                      std::to_string(cut_fit_lines) +
                      ", before the results for data series 2 of 2 (a line \"RESULTS FOR DATA "
                      "SERIES\" expected)."},
      {"cut.prj", "Error in file: non-DOREK or old format? The report ends after line " +
                      std::to_string(cut_prj_lines) +
                      ", before the table of F/Fmsy (its heading line \"Year      estimate\" "
                      "expected)."},
      {"text.fit", "Error in file: non-DOREK or old format?"},
      {"eleven.fit", "Error in file: the report holds 11 data series (line " +
                         std::to_string(sizes + 2) + "); vistel draws at most 10"},
      {"good.fit", "good.fit"},
  };
  GraphState g;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string infile = c.name, stem;
    const ReadFileOutcome out = READFILE(g, infile, stem, files);
    EXPECT_EQ(out.file_name_box, c.shown);
  }
}

TEST(READFILE, MissingFileNamesItselfAndKeepsTheType) {
  MemoryFiles files;
  const Opened o = open_file(files, "C:\\runs\\gone.fit");
  EXPECT_EQ(o.g.file_status, 2);
  EXPECT_FALSE(o.g.file_exists);
  EXPECT_EQ(o.out.file_name_box, "File not found:C:/runs/gone.fit");
  EXPECT_EQ(o.g.file_type, "OLD");
  EXPECT_EQ(o.stem, "old stem");
  expect_no_file_state(o);
}

TEST(READFILE, FittingReportEnablesItsSeriesAndShowsTheCount) {
  MemoryFiles files;
  files.add("runs/cc-index.fit", &fit_text());
  const Opened o = open_file(files, "runs/cc-index.fit");
  ASSERT_EQ(o.g.file_status, 0);
  EXPECT_EQ(o.g.NQ, 2);
  EXPECT_EQ(o.infile, "runs/cc-index.fit");
  EXPECT_EQ(o.out.series_count_box, " 2");
  EXPECT_FALSE(o.out.graph_number_box.has_value());
  EXPECT_FALSE(o.out.clear_graphics_frame);
  EXPECT_TRUE(o.out.menus.plots_and_output);
  EXPECT_FALSE(o.out.menus.bands);
  EXPECT_EQ(o.out.menus.series(1).label, "Series 1: Taiwanese longline CPUE");
  EXPECT_TRUE(o.out.menus.series(1).enabled);
  EXPECT_EQ(o.out.menus.series(2).label, "Series 2: Acoustic index");
  EXPECT_TRUE(o.out.menus.series(2).enabled);
  for (int i = 3; i <= kMaxGraphSeries; ++i) {
    EXPECT_EQ(o.out.menus.series(i).label, "Series " + std::to_string(i));
    EXPECT_FALSE(o.out.menus.series(i).enabled);
  }
}

// The series title (columns 80 to 119 of the heading) in ASCII, in
// Latin-1 (a byte a letter, as older files have it) and in UTF-8 (as
// dorek7 writes it, at most 40 bytes): held in UTF-8 after "Series 1: ",
// and its menu entry shows the first 40 characters, not bytes, never a
// part of one.
TEST(READFILE, SeriesEntriesShowAtMostFortyCharactersOfTheTitle) {
  using testing::repeated;
  const std::string n_tilde = "\xC3\xB1", euro = "\xE2\x82\xAC";
  const struct {
    const char* what;
    std::string in_report, stitle, menu;
  } cases[] = {
      {"ASCII", "A title of forty characters, all in use.",
       "Series 1: A title of forty characters, all in use.",
       "Series 1: A title of forty characters, a"},
      {"Latin-1", repeated("\xF1", 40), "Series 1: " + repeated(n_tilde, 40),
       "Series 1: " + repeated(n_tilde, 30)},
      {"UTF-8", repeated(n_tilde, 20), "Series 1: " + repeated(n_tilde, 20),
       "Series 1: " + repeated(n_tilde, 20)},
      {"UTF-8 of three bytes a sign", "x" + repeated(euro, 13), "Series 1: x" + repeated(euro, 13),
       "Series 1: x" + repeated(euro, 13)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = fixture_lines("cc-index.fit");
    const size_t heading = find_line(lines, "RESULTS FOR ");
    put_columns(lines[heading], 80, c.in_report);  // each fills the 40 columns
    const std::string text = join_lines(lines);
    MemoryFiles files;
    files.add("long.fit", &text);
    const Opened o = open_file(files, "long.fit");
    ASSERT_EQ(o.g.file_status, 0);
    EXPECT_EQ(o.g.STITLE(1), c.stitle);
    EXPECT_EQ(o.out.menus.series(1).label, c.menu);
  }
}

TEST(READFILE, ProjectionReportEnablesTheBandsAndShowsP) {
  MemoryFiles files;
  files.add("runs/albacore.PRJ", &prj_text());
  const Opened o = open_file(files, "runs/albacore.PRJ");
  ASSERT_EQ(o.g.file_status, 0);
  EXPECT_EQ(o.g.NQ, -1);
  EXPECT_EQ(o.out.series_count_box, "P");
  EXPECT_TRUE(o.out.menus.bands);
  EXPECT_TRUE(o.out.menus.plots_and_output);
  for (int i = 1; i <= kMaxGraphSeries; ++i) EXPECT_FALSE(o.out.menus.series(i).enabled);
}

// The disk layer: a real fixture file read through its path.
TEST(READFILE, ReadsFromDisk) {
  std::string infile = testdata_path("ce-b0-bot.bot"), stem;
  GraphState g;
  const ReadFileOutcome out = READFILE(g, infile, stem, DiskReportFiles());
  ASSERT_EQ(g.file_status, 0);
  EXPECT_EQ(out.file_name_box, "ce-b0-bot.bot");
  EXPECT_EQ(stem, testdata_path("ce-b0-bot"));
  EXPECT_EQ(g.NQ, 2);
  std::string missing = testdata_path("no-such-report.fit");
  READFILE(g, missing, stem, DiskReportFiles());
  EXPECT_EQ(g.file_status, 2);
}

}  // namespace
}  // namespace dorek
