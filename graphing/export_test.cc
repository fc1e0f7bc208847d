/*
 * Tests the export names, the EPS font choice and both exports end to end in a temporary
 * directory, with a RecordingDevice as the screen that the kit must come back to. Some tests call
 * Ghostscript or wmf2svg and first check for them with DOREK_REQUIRE_PROGRAM. The Ghostscript
 * tests compare the declared box with what is actually drawn and read the texts back. The failure
 * tests check the message, check that an existing file or folder is left unchanged, and check that
 * no vt_temp file remains.
 */
#include "graphing/export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "graphing/export_files.h"
#include "graphing/plot_frame.h"
#include "graphing/recording_device.h"
#include "testing/failing_file_calls.h"
#include "testing/sample_picture_testing.h"
#include "testing/test_files.h"
#include "testing/tool_testing.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::read_file;
using testing::run_command;

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The first "%%BoundingBox: a b c d" line of text.
bool find_box(const std::string& text, Box& box) {
  std::smatch m;
  // Static, so the pattern is compiled only once; the numbers may be negative or have decimals,
  // and only the first match is read.
  static const std::regex kBox(R"(%%BoundingBox: (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+))");
  if (!std::regex_search(text, m, kBox)) return false;
  box = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
  return true;
}

// Files of dir whose name starts with "vt_temp".
int temporaries_in(const fs::path& dir) {
  int n = 0;
  // The prefix is the one make_temporary_beside gives its files, so any count above zero means an
  // export left its temporary behind.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("vt_temp")) ++n;
  return n;
}

struct ExportFixture : ::testing::Test {
  ExportFixture() {
    kit.settings = default_kit_settings();
    kit::select_device(kit, &screen);
  }
  // tmp has to be declared before dir, because members are initialized in declaration order and
  // dir is taken from tmp.path().
  const testing::ScopedTempDir tmp;
  const fs::path dir = tmp.path();
  // Selected as the kit's device before each test; an empty items() list afterwards shows that an
  // export drew nothing on the screen.
  RecordingDevice screen;
  DrawKit kit;
};

TEST(ExportNames, KeepTheDirectoryAndLowerTheFileName) {
  struct Case {
    const char* report;
    int plot;
    ExportKind kind;
    const char* name;
  } cases[] = {
      // The directory keeps its case, only the file's own name is lowered.
      {"C:\\Runs\\Cod.FIT", 2, ExportKind::kEps, "C:/Runs/cod_cpe02.eps"},
      {"/Data/Hake/Run.Bot", 10, ExportKind::kWmf, "/Data/Hake/run_cpe10.wmf"},
      {"/Data/Hake/Run.Bot", 9, ExportKind::kWmf, "/Data/Hake/run_cpe09.wmf"},
      {"ALB.PRJ", 0, ExportKind::kEps, "alb_relbf.eps"},
      {"ALB.PRJ", -1, ExportKind::kWmf, "alb_relb.wmf"},
      {"ALB.PRJ", -2, ExportKind::kEps, "alb_relf.eps"},
      // The last point decides, even in a folder name.
      {"My.Dir/Run", 0, ExportKind::kEps, "my_relbf.eps"},
      // No point, or a point first: an empty stem, the working directory.
      {"FITRUN", 0, ExportKind::kEps, "_relbf.eps"},
      {".fit", 1, ExportKind::kEps, "_cpe01.eps"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(export_file_name(export_stem(c.report), c.plot, c.kind), c.name) << c.report;
}

TEST(ExportNames, EpsFontFromTheEnvironmentValue) {
  EXPECT_EQ(eps_font_from(nullptr), 101);
  EXPECT_EQ(eps_font_from(""), 101);
  EXPECT_EQ(eps_font_from("Helvetica"), 101);
  EXPECT_EQ(eps_font_from("Times"), 102);
  EXPECT_EQ(eps_font_from("t"), 102);
}

TEST_F(ExportFixture, EpsFileIsRepairedAndItsTemporaryRemoved) {
  const fs::path target = dir / "cod_relbf.eps";
  // A colour the export does not set, so that reading 7 afterwards shows the saved state came
  // back.
  kit::lincol(kit, 7);
  const ExportResult r =
      export_eps(kit, target.string(), 101, [&] { testing::draw_sample_plot(kit, kOutputEps); });
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.message, "File written to " + target.string());
  EXPECT_EQ(temporaries_in(dir), 0);
  const std::string eps = read_file(target);
  EXPECT_TRUE(eps.starts_with("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: "));
  EXPECT_EQ(eps.find("(atend)"), std::string::npos);
  EXPECT_EQ(eps.find("%%Pages:"), std::string::npos);
  EXPECT_EQ(eps.find("%Begin page"), std::string::npos);
  // The header's first line, "%!PS-Adobe-3.0 EPSF-3.0" plus its newline, is 24 characters, so the
  // header box starts at 24. Searching from 30 passes over it, and any hit means a second box,
  // such as the trailer's, survived.
  EXPECT_EQ(eps.find("%%BoundingBox:", 30), std::string::npos);  // one box, in the header
  EXPECT_NE(eps.find("/Helvetica"), std::string::npos);
  EXPECT_EQ(eps.find("/Times-Roman"), std::string::npos);
  // The kit is back on the screen with its state.
  EXPECT_EQ(kit.device, &screen);
  EXPECT_EQ(kit.settings.line_colour, 7);
  // The screen font, kScreenFont, which draw_on sets after each export.
  EXPECT_EQ(kit.settings.char_font, 20);
  EXPECT_TRUE(screen.items().empty());
}

TEST_F(ExportFixture, EpsRendersInsideItsBoxWithItsText) {
  DOREK_REQUIRE_PROGRAM("gs");
  for (int font : {101, 102}) {
    const fs::path target = dir / ("plot" + std::to_string(font) + ".eps");
    ASSERT_TRUE(export_eps(kit, target.string(), font, [&] {
                  testing::draw_sample_plot(kit, kOutputEps);
                }).ok);
    const std::string eps = read_file(target);
    EXPECT_NE(eps.find(font == 102 ? "/Times-Roman" : "/Helvetica"), std::string::npos);
    Box declared, drawn;
    ASSERT_TRUE(find_box(eps, declared));
    int status = 0;
    // Ghostscript's bbox device measures what the file really marks. The checks that follow need
    // that box to lie inside the declared one, and the declared box to be less than 30 points
    // wider.
    const std::string bbox =
        run_command("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox " + quoted(target), status);
    ASSERT_EQ(status, 0) << bbox;
    ASSERT_TRUE(find_box(bbox, drawn)) << bbox;
    EXPECT_GE(drawn.x0, declared.x0);
    EXPECT_GE(drawn.y0, declared.y0);
    EXPECT_LE(drawn.x1, declared.x1);
    EXPECT_LE(drawn.y1, declared.y1);
    // Not much wider than what is drawn either (a few points of slack).
    EXPECT_LT(declared.x1 - declared.x0, drawn.x1 - drawn.x0 + 30);
    const std::string text = run_command(
        "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- " + quoted(target),
        status);
    ASSERT_EQ(status, 0) << text;
    for (const char* word : {"Year", "1960", "2010", "1.6", "B/B", "MSY"})
      EXPECT_NE(text.find(word), std::string::npos) << word << " in font " << font << ":\n" << text;
  }
}

TEST_F(ExportFixture, WmfReadsBackWithItsLinesAndText) {
  DOREK_REQUIRE_PROGRAM("wmf2svg");
  const fs::path target = dir / "cod_relbf.wmf";
  const ExportResult r =
      export_wmf(kit, target.string(), [&] { testing::draw_sample_plot(kit, kOutputWmf); });
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(temporaries_in(dir), 0);
  const fs::path svg = dir / "cod_relbf.svg";
  int status = 0;
  const std::string log = run_command("wmf2svg -o " + quoted(svg) + " " + quoted(target), status);
  ASSERT_EQ(status, 0) << log;
  const std::string text = read_file(svg);
  // The angle brackets make each word match a whole SVG text; for " B/B<" only the end and a
  // leading space are fixed.
  for (const char* word : {">Year<", ">1960<", ">2010<", ">1.6<", " B/B<", ">MSY<"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text.substr(0, 3000);
  EXPECT_NE(text.find("<polyline"), std::string::npos);
  EXPECT_NE(text.find("<ellipse"), std::string::npos);
  EXPECT_NE(text.find("<rect"), std::string::npos);
}

TEST_F(ExportFixture, AFileThatCannotBeWrittenIsAnErrorAndChangesNothing) {
  // A folder in the file's place. The second target sits in a folder that does not exist, so the
  // temporary file cannot even be made there.
  fs::create_directory(dir / "taken.eps");  // a folder where the file would go
  const std::string where[] = {(dir / "no such folder" / "x.eps").string(),
                               (dir / "taken.eps").string()};
  for (const std::string& target : where) {
    const ExportResult eps =
        export_eps(kit, target, 101, [&] { testing::draw_sample_plot(kit, kOutputEps); });
    EXPECT_FALSE(eps.ok) << target;
    EXPECT_TRUE(eps.message.starts_with("File not written:|")) << eps.message;
    const ExportResult wmf =
        export_wmf(kit, target, [&] { testing::draw_sample_plot(kit, kOutputWmf); });
    EXPECT_FALSE(wmf.ok) << target;
    // Even after a failed export the kit is back on the screen device.
    EXPECT_EQ(kit.device, &screen);
  }
  EXPECT_TRUE(fs::is_directory(dir / "taken.eps"));
  EXPECT_EQ(temporaries_in(dir), 0);
}

// A disk that takes all of a plot's file but its last byte (a file-size
// limit, past which every write fails with EFBIG): neither export reports
// a file written, the message names the file and the reason, and the
// file that was there before stays, with no temporary beside it.
TEST_F(ExportFixture, AFileThatDoesNotFitIsAnErrorAndLeavesTheOldFile) {
  const struct {
    const char* name;
    std::function<ExportResult(const std::string&)> run;
  } exports[] = {
      {"plot.eps",
       [&](const std::string& target) {
         return export_eps(kit, target, 101, [&] { testing::draw_sample_plot(kit, kOutputEps); });
       }},
      {"plot.wmf",
       [&](const std::string& target) {
         return export_wmf(kit, target, [&] { testing::draw_sample_plot(kit, kOutputWmf); });
       }},
  };
  for (const auto& e : exports) {
    // sized gets a complete export first, so that its size gives the byte count the limit below
    // stops one byte short of.
    const fs::path sized = dir / ("whole-" + std::string(e.name)), target = dir / e.name;
    ASSERT_TRUE(e.run(sized.string()).ok) << e.name;
    testing::write_file(target, "an earlier plot\n");
    ExportResult result;
    {
      // The limit is scoped, so it is lifted before the checks and before the next export's
      // full-size run.
      const testing::ScopedFileSizeLimit limit(fs::file_size(sized) - 1);
      result = e.run(target.string());
    }
    EXPECT_FALSE(result.ok) << e.name;
    EXPECT_EQ(result.message,
              "File not written:|Cannot write " + target.string() + " (File too large)");
    EXPECT_EQ(read_file(target), "an earlier plot\n") << e.name;
  }
  EXPECT_EQ(temporaries_in(dir), 0);
  // Only four entries should exist: whole-plot.eps, plot.eps, whole-plot.wmf and plot.wmf.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
}

TEST_F(ExportFixture, AnExistingFileIsReplacedAndKeepsItsMode) {
  const fs::path target = dir / "old.eps";
  { std::ofstream(target) << "old"; }
  // A mode other than the default umask would give, so that keeping it shows the file kept its own
  // permissions.
  fs::permissions(target, fs::perms(0640));
  ASSERT_TRUE(export_eps(kit, target.string(), 101, [&] {
                testing::draw_sample_plot(kit, kOutputEps);
              }).ok);
  EXPECT_TRUE(read_file(target).starts_with("%!PS"));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
}

}  // namespace
}  // namespace dorek
