// Advance widths of the two text faces, from the standard Helvetica and
// Times-Roman metrics (Arial, Nimbus Sans and Liberation Sans share the
// first, Times New Roman and Nimbus Roman the second), so that the kit can
// lay out and justify text the same way on every device.
#ifndef DOREK_GRAPHING_FONT_METRICS_H_
#define DOREK_GRAPHING_FONT_METRICS_H_

#include <string_view>

#include "graphing/draw_device.h"

namespace dorek {

// Width of text in em (the font size) in the given face. Characters
// outside printable ASCII count as an average letter.
float text_width_em(FontFamily family, std::string_view text);

// Vertical extent of the faces in em, for bounding boxes: from the lowest
// descender to above the highest accent.
constexpr float kFontDescentEm = 0.25f;
constexpr float kFontAscentEm = 0.95f;

}  // namespace dorek

#endif  // DOREK_GRAPHING_FONT_METRICS_H_
