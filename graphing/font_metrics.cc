/*
 * Works out how wide a text is, in em, from two fixed tables of per-character widths, one for each
 * face. text_width_em picks the table by family and reads the text as single bytes. It adds up
 * their widths in thousandths of an em and divides the total by 1000.
 */
#include "graphing/font_metrics.h"

#include <array>

#include "base/text.h"

namespace dorek {

namespace {

// Widths in 1/1000 em of the characters 32 (blank) to 126 ("~").
// clang-format off
constexpr std::array<short, 95> kSansWidths = {
    278, 278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333, 278, 278,   //  !"#$%&'()*+,-./
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,   // 0-9 :;<=>?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @A-O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // P-Z [\]^_
    222, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // `a-o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};       // p-z {|}~
// Same layout as kSansWidths: entry c - 32 holds the width of character code c, for the 95 codes
// 32 to 126.
constexpr std::array<short, 95> kSerifWidths = {
    250, 333, 408, 500, 500, 833, 778, 333, 333, 333, 500, 564, 250, 333, 250, 278,  //  !"#$%&'()*+,-./
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444,  // 0-9 :;<=>?
    921, 722, 667, 667, 722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,  // @A-O
    556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611, 333, 278, 333, 469, 500,  // P-Z [\]^_
    333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500,  // `a-o
    500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541};      // p-z {|}~
// clang-format on

}  // namespace

float text_width_em(FontFamily family, std::string_view text) {
  // Every family other than kSerif, not only sans, is measured with the sans table.
  const auto& widths = family == FontFamily::kSerif ? kSerifWidths : kSansWidths;
  long total = 0;
  // Each byte outside 32..126 adds 600; in the sans face "A" followed by byte 200 gives 667 + 600
  // = 1267 thousandths.
  for (unsigned char c : text_as_latin1(text)) total += (c >= 32 && c <= 126) ? widths[c - 32] : 600;
  // Dividing by 1000 turns thousandths of an em into em, so the 1267 above becomes 1.267.
  return static_cast<float>(total) / 1000.0f;
}

}  // namespace dorek
