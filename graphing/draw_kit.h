// The drawing kit of the graphing program: the state and operations of a
// small base graphics layer (colours, lines, broken lines, markers, text
// with in-string escapes, the 2-D mapping of the picture onto a device)
// and of a charting layer on top of it (axis position and scaling, axes
// with annotated ticks, axis titles, graph lines and markers, reference
// lines, graph-to-picture transformation). The operations keep the
// classic kit names (lincol, movto2, axisca, grid, ...), so the plots read
// as the kit calls they are.
//
// Coordinates: the picture runs 0 to 192 across and 0 to 144 up in
// picture units; graph coordinates are data values on the scaled axes.
// The 2-D mapping takes a picture rectangle onto a device rectangle (in
// the device's units, draw_device.h); selecting a device maps picture
// units one to one onto device units from the device's lower left corner.
//
// All state lives in one DrawKit record owned by the caller. Nothing here
// depends on a window system: the Qt devices are in qt_devices.h.
#ifndef DOREK_GRAPHING_DRAW_KIT_H_
#define DOREK_GRAPHING_DRAW_KIT_H_

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphing/draw_device.h"

namespace dorek {

// Colour indices 0 to 255; those the program does not define keep the
// kit's own palette (1 black, 9 middle grey, ...; see draw_kit.cc).
constexpr int kColourCount = 256;

// Font numbers with a meaning of their own: 101 and 102 choose the sans
// serif or serif face of the current device for the plain text fonts
// (1 and 20 among them); 74 and 76 are marker fonts, whose characters
// are drawn as markers.
constexpr int kFontSansFace = 101;
constexpr int kFontSerifFace = 102;

struct KitAxis {
  // Position in picture units. The Y axis, until axipos places it, starts
  // at the X axis's origin and ends as far below the top of the picture
  // as the X axis lies above its bottom.
  float x = 0, y = 0, length = 0;
  bool placed = false;
  // Scaling: the graph values at the two ends and the tick intervals.
  float minimum = 0, maximum = 1;
  int intervals = 1;
};

// Everything that ginsav saves and ginres restores.
struct KitSettings {
  std::array<Rgb, kColourCount> colours{};
  int line_colour = 1;
  float line_width = 0;  // picture units; 0 is the thinnest line
  int broken_style = 0;  // 0 solid; other styles in draw_kit.cc
  bool dashing = false;  // dashed: drawn, gap1, drawn, gap2 (picture units)
  float dash = 0, gap1 = 0, gap2 = 0;
  int char_font = 1;
  FontFamily face = FontFamily::kSans;  // chosen by fonts 101 and 102
  float char_width = 3, char_height = 3;
  int justification = -1;  // -1 left, 0 centred, 1 right of the start point
  Point text_start;
  Point pen;  // picture units
  bool pen_valid = false;
  // x from, x to, y from, y to of the picture, then of the device.
  std::array<float, 8> mapping{0, 192, 0, 144, 0, 192, 0, 144};
  std::array<KitAxis, 2> axes{};  // X, Y
  int graph_mode = 1;
  int char_switch = 0, broken_switch = 0;
  bool mixed_characters = false;
};

struct DrawKit {
  KitSettings settings;
  std::optional<KitSettings> saved;  // ginsav
  DrawDevice* device = nullptr;      // current output, not owned; none draws nothing
};

// The kit at start: the default palette, picture mapped one to one.
KitSettings default_kit_settings();

namespace kit {

// Devices and state.
// Makes device the output (null: none) and maps the picture one to one
// onto its units from its lower left corner.
void select_device(DrawKit& k, DrawDevice* device);
void ginsav(DrawKit& k);
// Restores what ginsav saved (mode is the kit's restore mode; 1 restores
// everything). Nothing saved: no change.
void ginres(DrawKit& k, int mode);
// Blanks the device in colour 0.
void clear_device(DrawKit& k);
std::array<float, 8> vp2enq(const DrawKit& k);
void setvp2(DrawKit& k, const std::array<float, 8>& mapping);
// Bounds of the plot frame or, as this kit keeps no frame, of the
// device's drawing area (device units); status 0. No device: all 0.
void grbenq(const DrawKit& k, int& status, float& xmin, float& xmax, float& ymin, float& ymax);

// Switches kept for the callers' sake; they change nothing drawn.
void chaswi(DrawKit& k, int on);
void brkswi(DrawKit& k, int on);
void mixcha(DrawKit& k);
void grfmod(DrawKit& k, int mode);

// Colours, lines and markers. Colour indices outside 0..255 are ignored.
void GDEFINERGB(DrawKit& k, int index, float red, float green, float blue);
void lincol(DrawKit& k, int colour);
void linwid(DrawKit& k, float width);
void broken(DrawKit& k, int style);
void dashed(DrawKit& k, int on, float dash, float gap1, float gap2);
void movto2(DrawKit& k, float x, float y);
void linto2(DrawKit& k, float x, float y);
// Marker at the pen. A five-digit number is a font (first two digits) and
// a character code (last three): 76089 a filled circle, 74077 an open
// square; any other number a cross.
void symbol(DrawKit& k, int number);
inline void GSETLINECOLOUR(DrawKit& k, int colour) { lincol(k, colour); }
inline void GSETLINEWIDTH(DrawKit& k, float width) { linwid(k, width); }
inline void GSETBROKENLINE(DrawKit& k, int style) { broken(k, style); }

// Text. Sizes in picture units; the height is the em of the face (text
// is laid out at the height; width only records the setting).
void chafnt(DrawKit& k, int font);
inline void GSETCHARFONT(DrawKit& k, int font) { chafnt(k, font); }
void chasiz(DrawKit& k, float width, float height);
void chajus(DrawKit& k, int justification);
void chabeg(DrawKit& k, float x, float y);
// Draws text from the start point, in the line colour, justified along
// its baseline. Escapes: "*F" and three digits select a font (74 and 76
// draw markers), "*FR" the regular font again, "*I" starts and "*." ends
// a subscript, "**" draws one star; any other "*" is drawn as it stands.
void chastr(DrawKit& k, std::string_view text);
// text with its escapes escaped ("*" doubled), so that chastr draws it as
// written: for titles that come from a report.
std::string literal_text(std::string_view text);
// The integer in width characters: right-aligned, or left-aligned and
// blank-padded for a negative width; asterisks when it does not fit.
std::string strint(int value, int width);

// Charting. Axis 1 is X, 2 is Y.
void axipos(DrawKit& k, int type, float x, float y, float length, int axis);
void axisca(DrawKit& k, int type, int intervals, float minimum, float maximum, int axis);
// Both axes as a closed frame with outward ticks at every interval and
// their values below (X) and left (Y) of the ticks.
void grid(DrawKit& k, int style, int x_ticks, int y_ticks);
// Axis title: side -1 below the picture's X axis, 1 above, -2 left of the
// Y axis (text turned 90 degrees), 2 right; its baseline lies offset
// picture units from that edge of the picture. justification along the
// axis: -1 at its start, 0 centred, 1 at its end.
void axnstr(DrawKit& k, std::string_view text, float offset, int side, int justification);
void grapol(DrawKit& k, std::span<const float> x, std::span<const float> y, int n);
// Marker at every (skip + 1)-th of the n points, from the first.
void grasym(DrawKit& k, std::span<const float> x, std::span<const float> y, int n, int marker,
            int skip);
// A line across the axes' frame at a graph value: axis 1 vertical at an x
// value, 2 horizontal at a y value; a label, when not empty, at its end.
void reflin(DrawKit& k, std::string_view text, float value, int label_position, int label_style,
            int axis);
void GGADDREFERENCELINE(DrawKit& k, std::string_view text, float value, int horizontal_position,
                        int vertical_position, int style, int axis);
void graspa(const DrawKit& k, float x, float y, float& xs, float& ys);

}  // namespace kit

// value in fixed point with the given decimals and a digit before the
// point ("0.50", "-0.25", "1960." for none).
std::string decimal_text(double value, int decimals);

// The text of chastr split at its escapes into runs of one kind.
struct TextRun {
  enum class Kind { kText, kSubscript, kMarker } kind = Kind::kText;
  std::string text;  // kMarker: one character per marker
  int font = 0;      // kMarker: the marker font
  bool operator==(const TextRun&) const = default;
};
std::vector<TextRun> parse_text_escapes(std::string_view text);

}  // namespace dorek

#endif  // DOREK_GRAPHING_DRAW_KIT_H_
