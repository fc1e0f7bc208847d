// Export of the plot on show to an EPS or WMF file: the kit's state is
// saved, the file device selected and set up, the plot drawn on it (by the
// caller's draw, with output mode 3 or 4), the file written, and the kit
// put back on the device and state it had.
#ifndef DOREK_GRAPHING_EXPORT_H_
#define DOREK_GRAPHING_EXPORT_H_

#include <functional>
#include <string>

#include "graphing/draw_kit.h"

namespace dorek {

// The EPS driver's page and the WMF driver's drawing area, millimetres.
constexpr float kEpsPageWidth = 208.0f, kEpsPageHeight = 269.0f;
constexpr float kWmfWidth = 200.0f, kWmfHeight = 150.0f;

// What the export command shows: ok, "File written to " and the name; or
// not ok and the reason, for an error box ("|" starts a new line).
struct ExportResult {
  bool ok = false;
  std::string message;
};

// The EPS file goes through a temporary file of its own beside final_name
// (vt_temp_XXXXXX.eps), which fix_eps_file turns into the final file and
// which is removed afterwards. eps_font is 101 (Helvetica) or 102 (Times).
ExportResult export_eps(DrawKit& kit, const std::string& final_name, int eps_font,
                        const std::function<void()>& draw);
ExportResult export_wmf(DrawKit& kit, const std::string& final_name,
                        const std::function<void()>& draw);

// The EPS character font that VISTEL_FONT chooses: 102 when its value
// starts with "T" or "t", otherwise (unset too) 101.
int eps_font_from(const char* vistel_font);

}  // namespace dorek

#endif  // DOREK_GRAPHING_EXPORT_H_
