/*
 * Records drawing calls as libuemf WMF records and writes them out as one placeable metafile. The
 * constructor opens the list with the map mode, window origin and extent, a transparent background
 * and baseline text alignment. polyline, text and marker then append records, each first selecting
 * a pen, brush or font. The select_ methods create a new object only when the wanted one differs
 * from the selected one, and swap_in deletes the one it replaces. Impl owns the records until the
 * destructor frees them; write assembles header, records and end record in libuemf's buffer and
 * passes the bytes to write_file_replacing.
 */
#include "graphing/wmf_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/text.h"
#include "graphing/export_files.h"

extern "C" {
#include <uwmf.h>
}

namespace dorek {

namespace {

// With 10 logical units to the millimetre, a 200 mm wide area gets a window extent of 2000.
constexpr double kUnitsPerMm = 10.0;  // logical units of 0.1 mm

// NaN and infinities become 0. The first clamp to ±40000 keeps lround from overflowing and the
// second fits int16, so 40000.0 gives 32767 and -12.6 gives -13.
int16_t to16(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int16_t>(std::clamp(std::lround(std::clamp(v, -4e4, 4e4)), -32768L, 32767L));
}

// Each channel is clamped to 0–1, scaled to 255 and rounded, so 0.5 gives 128 (127.5 rounds up).
U_COLORREF colour_ref(Rgb c) {
  auto byte = [](float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return U_RGB(byte(c.r), byte(c.g), byte(c.b));
}

}  // namespace

// The handle table, the records in file order, and the pen, brush, font and text colour last
// selected, so repeated calls with the same values add no records.
struct WmfDevice::Impl {
  WMFHANDLES* handles = nullptr;
  std::vector<char*> records;             // owned, in order
  // These indexes mean something only while the matching have_ flag is set.
  uint32_t pen = 0, brush = 0, font = 0;  // selected objects (0: none)
  bool have_pen = false, have_brush = false, have_font = false, have_text_colour = false;
  Rgb pen_colour, brush_colour, text_colour;
  int pen_width = 0;
  bool brush_filled = false;
  int font_height = 0, font_angle = 0;
  FontFamily font_family = FontFamily::kSans;
};

WmfDevice::WmfDevice(float width_mm, float height_mm)
    : width_(width_mm), height_(height_mm), impl_(new Impl) {
  wmf_htable_create(128, 128, &impl_->handles);
  // The window extent spans the whole area in 0.1 mm units; anisotropic mapping lets a reader
  // stretch x and y separately to the header's size.
  const int16_t w = to16(width_ * kUnitsPerMm), h = to16(height_ * kUnitsPerMm);
  add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
  add(U_WMRSETWINDOWORG_set(U_POINT16{0, 0}));
  add(U_WMRSETWINDOWEXT_set(U_POINT16{w, h}));
  add(U_WMRSETBKMODE_set(U_TRANSPARENT));
  add(U_WMRSETTEXTALIGN_set(U_TA_BASELINE | U_TA_LEFT));
}

WmfDevice::~WmfDevice() {
  // The records were allocated by libuemf and stay with Impl after write, so they are freed only
  // here.
  for (char* r : impl_->records) std::free(r);
  wmf_htable_free(&impl_->handles);
  delete impl_;
}

void WmfDevice::add(char* record) {
  // A null record from a libuemf setter is dropped, so the list holds only real records.
  if (record != nullptr) impl_->records.push_back(record);
}

void WmfDevice::swap_in(uint32_t created, uint32_t& current, bool& have) {
  // The new object is selected before the old one is deleted, so a selected object is never
  // deleted; current is then set to the new index.
  add(wselectobject_set(created, impl_->handles));
  if (have) add(wdeleteobject_set(&current, impl_->handles));
  current = created;
  have = true;
}

void WmfDevice::select_pen(Rgb colour, float width) {
  // Width in logical units, rounded and held to 0–1000 (0 to 100 mm); a non-finite width becomes
  // 0, and 0.4 mm gives 4.
  const int w = static_cast<int>(
      std::clamp(std::lround(std::isfinite(width) ? width * kUnitsPerMm : 0), 0L, 1000L));
  if (impl_->have_pen && impl_->pen_colour == colour && impl_->pen_width == w) return;
  uint32_t pen = 0;
  add(wcreatepenindirect_set(&pen, impl_->handles,
                             U_PEN_set(U_PS_SOLID, static_cast<uint16_t>(w), colour_ref(colour))));
  swap_in(pen, impl_->pen, impl_->have_pen);
  impl_->pen_colour = colour;
  impl_->pen_width = w;
}

void WmfDevice::select_brush(bool filled, Rgb colour) {
  // An unfilled brush looks the same in any colour, so only a change of fill, or of colour while
  // filled, makes a new brush.
  if (impl_->have_brush && impl_->brush_filled == filled &&
      (!filled || impl_->brush_colour == colour))
    return;
  uint32_t brush = 0;
  add(wcreatebrushindirect_set(
      &brush, impl_->handles,
      U_WLOGBRUSH_set(filled ? U_BS_SOLID : U_BS_NULL, colour_ref(colour), 0)));
  swap_in(brush, impl_->brush, impl_->have_brush);
  impl_->brush_filled = filled;
  impl_->brush_colour = colour;
}

void WmfDevice::select_font(float size, float angle, FontFamily family) {
  // Height in logical units, at least 1: 3.5 mm gives 35.
  const int height = std::max(1, static_cast<int>(to16(size * kUnitsPerMm)));
  // Escapement and orientation are in tenths of a degree; fmod keeps the angle within ±360, so
  // 450° gives 900.
  const int tenths = static_cast<int>(to16(std::fmod(angle, 360.0f) * 10));
  if (impl_->have_font && impl_->font_height == height && impl_->font_angle == tenths &&
      impl_->font_family == family)
    return;
  char face_sans[] = "Arial", face_serif[] = "Times New Roman";
  // A negative height asks for that em height rather than the cell height.
  U_FONT* uf = U_FONT_set(static_cast<int16_t>(-height), 0, static_cast<int16_t>(tenths),
                          static_cast<int16_t>(tenths), U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, 0, 0,
                          0, 0, family == FontFamily::kSerif ? face_serif : face_sans);
  uint32_t font = 0;
  add(wcreatefontindirect_set(&font, impl_->handles, uf));
  // The font struct is freed once its create record is built.
  std::free(uf);
  swap_in(font, impl_->font, impl_->have_font);
  impl_->font_height = height;
  impl_->font_angle = tenths;
  impl_->font_family = family;
}

void WmfDevice::polyline(std::span<const Point> points, const Stroke& stroke) {
  select_pen(stroke.colour, stroke.width);
  // Metafile pens end in round caps: each dash is shortened by half the
  // width at both ends, so that the gaps are not filled in.
  const bool dashed = !stroke.dash.empty();
  for (std::vector<Point>& piece : dash_pieces(points, stroke.dash)) {
    if (dashed) trim_piece_ends(piece, stroke.width / 2);
    // A record holds at most 32767 points; chunks step by 32766 so each starts on the last point
    // of the one before and the line stays joined. 40000 points give records of 32767 and 7234
    // points; a one-point piece adds none.
    for (size_t from = 0; from + 1 < piece.size(); from += 32766) {
      const size_t n = std::min<size_t>(piece.size() - from, 32767);
      std::vector<U_POINT16> pts(n);
      for (size_t i = 0; i < n; ++i)
        pts[i] = {to16(piece[from + i].x * kUnitsPerMm),
                  to16((height_ - piece[from + i].y) * kUnitsPerMm)};
      add(U_WMRPOLYLINE_set(static_cast<uint16_t>(n), pts.data()));
    }
  }
}

void WmfDevice::text(Point start, float angle, float size, FontFamily family, std::string_view text,
                     Rgb colour) {
  // Empty text adds no record, not even a font or colour change.
  if (text.empty()) return;
  select_font(size, angle, family);
  if (!impl_->have_text_colour || !(impl_->text_colour == colour)) {
    add(U_WMRSETTEXTCOLOR_set(colour_ref(colour)));
    impl_->text_colour = colour;
    impl_->have_text_colour = true;
  }
  // One byte a character, as the ANSI character set of the fonts has them.
  std::string s = text_as_latin1(utf8_prefix(text, 30000));
  add(U_WMRTEXTOUT_set(
      U_POINT16{to16(start.x * kUnitsPerMm), to16((height_ - start.y) * kUnitsPerMm)}, s.data()));
}

void WmfDevice::marker(Point centre, MarkerShape shape, float size, const Stroke& stroke) {
  // r is half the marker width: a 2 mm marker has r = 1 mm, 10 units.
  const double r = size / 2;
  auto px = [&](double x) { return to16(x * kUnitsPerMm); };
  auto py = [&](double y) { return to16((height_ - y) * kUnitsPerMm); };
  select_pen(stroke.colour, stroke.width);
  switch (shape) {
    case MarkerShape::kFilledCircle:
      select_brush(true, stroke.colour);
      // After the flip, centre.y + r is the top edge, so each rectangle goes top-left to
      // bottom-right.
      add(U_WMRELLIPSE_set(U_RECT16_set(U_POINT16{px(centre.x - r), py(centre.y + r)},
                                        U_POINT16{px(centre.x + r), py(centre.y - r)})));
      break;
    case MarkerShape::kOpenSquare:
      select_brush(false, stroke.colour);
      add(U_WMRRECTANGLE_set(U_RECT16_set(U_POINT16{px(centre.x - r), py(centre.y + r)},
                                          U_POINT16{px(centre.x + r), py(centre.y - r)})));
      break;
    case MarkerShape::kCross: {
      // The cross is two diagonal polylines drawn with the pen only, so the brush is left as it
      // was.
      const U_POINT16 a[2] = {{px(centre.x - r), py(centre.y - r)},
                              {px(centre.x + r), py(centre.y + r)}};
      const U_POINT16 b[2] = {{px(centre.x - r), py(centre.y + r)},
                              {px(centre.x + r), py(centre.y - r)}};
      add(U_WMRPOLYLINE_set(2, a));
      add(U_WMRPOLYLINE_set(2, b));
      break;
    }
  }
}

bool WmfDevice::write(const std::string& path, std::string& error) const {
  // libuemf builds the whole metafile in its buffer and writes it out with
  // unchecked calls at the end (a file cut by a full disk would pass): it
  // writes to the null device here, and the buffer, complete once
  // wmf_finish has filled in the header, goes through the suite's
  // whole-file writer.
  WMFTRACK* track = nullptr;
  if (wmf_start("/dev/null", 0x10000, 0x10000, &track) != 0 || track == nullptr) {
    error = "Cannot write " + path + " (the metafile cannot be started)";
    return false;
  }
  // Once ok is false the && skips all further appends.
  bool ok = true;
  // The header size is in inches, and 254 units per inch matches the 0.1 mm logical unit.
  U_PAIRF* size =
      U_PAIRF_set(static_cast<float>(width_ / 25.4), static_cast<float>(height_ / 25.4));
  ok = ok && wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(size, 254)), track,
                               1) == 0;
  std::free(size);
  // Records are appended with the last argument 0, unlike the header and end records made here
  // with 1; they stay in Impl.
  for (char* r : impl_->records)
    ok = ok && wmf_append(reinterpret_cast<U_METARECORD*>(r), track, 0) == 0;
  ok = ok && wmf_append(reinterpret_cast<U_METARECORD*>(U_WMREOF_set()), track, 1) == 0;
  // The header's object count comes from libuemf's high-water mark of
  // object handles, which it keeps for the whole process: set it to this
  // file's.
  wmf_highwater(U_HIGHWATER_CLEAR);
  wmf_highwater(impl_->handles->peak);
  // wmf_finish runs even after a failed append, so the track is always finished before it is
  // freed.
  ok = wmf_finish(track) == 0 && ok;
  // The bytes are copied out before wmf_free releases the buffer; on failure nothing is kept.
  const std::string bytes = ok ? std::string(track->buf, track->used) : std::string();
  wmf_free(&track);
  if (!ok) {
    error = "Cannot write " + path + " (the metafile cannot be built)";
    return false;
  }
  return write_file_replacing(path, bytes, error);
}

}  // namespace dorek
