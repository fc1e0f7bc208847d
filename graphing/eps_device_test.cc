#include "graphing/eps_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphing/draw_kit.h"
#include "graphing/fix_eps.h"
#include "testing/test_files.h"
#include "testing/tool_testing.h"

namespace dorek {
namespace {

using dorek::testing::split_lines;

// The lines of an EPS file of texts drawn one below the other, before
// the export's repair.
std::vector<std::string> eps_of_texts(const std::vector<std::string>& texts) {
  EpsDevice device(208, 269);
  DrawKit k;
  k.settings = default_kit_settings();
  kit::select_device(k, &device);
  kit::chasiz(k, 2, 2);
  float y = 100;
  for (const std::string& t : texts) {
    kit::chabeg(k, 2, y);
    kit::chastr(k, t);
    y -= 10;
  }
  return split_lines(device.finish());
}

// The texts that Ghostscript reads from the EPS file (in UTF-8).
std::string ghostscript_text(const std::string& eps_text, int& status) {
  namespace fs = std::filesystem;
  const testing::ScopedTempDir tmp;
  const fs::path eps = tmp.path() / "texts.eps";
  { std::ofstream(eps) << eps_text; }
  return testing::run_command(
      "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- " + testing::quoted(eps),
      status);
}

// Texts from a report may hold anything: PostScript's own characters, a
// "%" that must not start a comment line, a line's worth of text. The
// file keeps within 80 characters a line, so that the repair loses
// nothing, and Ghostscript shows every text whole.
TEST(EpsDevice, TextsSurviveTheRepairAndRender) {
  const std::vector<std::string> texts = {
      "Albacore (South) \\ run 100% %%Pages: 1",
      "Run title " + std::string(100, 'x') + " end",
      "%%BoundingBox: 0 0 1 1",
  };
  const std::vector<std::string> raw = eps_of_texts(texts);
  for (const std::string& line : raw) EXPECT_LE(line.size(), 80u) << line;
  const std::string fixed = fix_eps_lines(raw);
  for (const std::string& line : split_lines(fixed))
    EXPECT_FALSE(line.starts_with("%%BoundingBox: 0 0 1 1")) << "a text passed for the box";

  DOREK_REQUIRE_PROGRAM("gs");
  int status = 0;
  const std::string out = ghostscript_text(fixed, status);
  ASSERT_EQ(status, 0) << out;
  for (const std::string& t : texts) EXPECT_NE(out.find(t), std::string::npos) << t << "\n" << out;
}

// A title in UTF-8 and the same in Latin-1 come out alike, in the fonts'
// Latin-1 encoding; a character outside Latin-1 becomes one "?", never two
// broken bytes. Ghostscript reads the texts back.
TEST(EpsDevice, Utf8AndLatin1TextsInTheLatin1Encoding) {
  const std::vector<std::string> drawn = {
      "Atl\xC3\xA2ntico Sul, C\xC3\xB4te",
      "Atl\xE2ntico Norte, C\xF4te",
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA 2\xE2\x82\xAC",
  };
  const std::vector<std::string> read = {
      "Atl\xC3\xA2ntico Sul, C\xC3\xB4te",
      "Atl\xC3\xA2ntico Norte, C\xC3\xB4te",
      "?\xC3\xB3"
      "d? 2?",
  };
  const std::string eps_text = fix_eps_lines(eps_of_texts(drawn));
  // Only Latin-1 bytes in the file: no lead byte of a UTF-8 sequence.
  EXPECT_EQ(eps_text.find("\xC3"), std::string::npos);
  EXPECT_EQ(eps_text.find("\xC5"), std::string::npos);

  DOREK_REQUIRE_PROGRAM("gs");
  int status = 0;
  const std::string out = ghostscript_text(eps_text, status);
  ASSERT_EQ(status, 0) << out;
  for (const std::string& t : read) EXPECT_NE(out.find(t), std::string::npos) << t << "\n" << out;
}

// Dashes end flat, so that a heavy broken line keeps its gaps; solid
// lines end round.
TEST(EpsDevice, DashedLinesEndFlat) {
  EpsDevice device(208, 269);
  const Point line[] = {{10, 10}, {100, 10}};
  device.polyline(line, Stroke{{0, 0, 0}, 0.6f, {2.0f, 0.8f}});
  device.polyline(line, Stroke{{0, 0, 0}, 0.6f, {}});
  const std::string text = device.finish();
  const size_t flat = text.find("0 setdash 0 setlinecap"),
               round = text.find("0 setdash 1 setlinecap");
  ASSERT_NE(flat, std::string::npos);
  ASSERT_NE(round, std::string::npos);
  EXPECT_LT(flat, round);
}

}  // namespace
}  // namespace dorek
