/*
 * Writes the plot that the caller's draw produces to an EPS or WMF file and turns the outcome into
 * the message the export command shows. draw_on moves the kit onto the file device with the export
 * switches, runs draw, then returns the kit to its earlier device and saved state. For EPS, the
 * device's raw text goes into a temporary file beside the target; fix_eps_file builds the final
 * file from it, and the temporary is removed whether or not that worked. The WMF device writes its
 * own file.
 */
#include "graphing/export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "graphing/eps_device.h"
#include "graphing/export_files.h"
#include "graphing/fix_eps.h"
#include "graphing/wmf_device.h"

namespace dorek {

namespace {

// draw_on sets this font back after every export, whatever font was selected before; the tests
// expect char_font 20 afterwards.
constexpr int kScreenFont = 20;
constexpr int kWmfFont = 1;

// Draws on device with the export switches, then puts the kit back.
void draw_on(DrawKit& kit, DrawDevice& device, int font, const std::function<void()>& draw) {
  // Taken before select_device, so the kit can return to the device it was on, not merely to some
  // default.
  DrawDevice* previous = kit.device;
  kit::ginsav(kit);
  kit::select_device(kit, &device);
  kit::grfmod(kit, 0);
  kit::chaswi(kit, 0);
  kit::mixcha(kit);
  kit::chafnt(kit, font);
  draw();
  kit::select_device(kit, previous);
  kit::ginres(kit, 1);
  kit::chafnt(kit, kScreenFont);
}

ExportResult written(const std::string& name) { return {true, "File written to " + name}; }
ExportResult failed(const std::string& reason) { return {false, "File not written:|" + reason}; }

// The driver's text in the working file; a failure names the file the
// user asked for, which stays as it was.
bool write_text(const std::string& path, const std::string& text, const std::string& final_name,
                std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // The message names final_name, not the temporary path, because the temporary is removed before
  // the user sees the error.
  if (!out) error = "Cannot write " + final_name + " (" + std::strerror(errno) + ")";
  return static_cast<bool>(out);
}

}  // namespace

ExportResult export_eps(DrawKit& kit, const std::string& final_name, int eps_font,
                        const std::function<void()>& draw) {
  std::string error;
  const std::string temporary = make_temporary_beside(final_name, ".eps", error);
  if (temporary.empty()) return failed(error);
  EpsDevice device(kEpsPageWidth, kEpsPageHeight);
  draw_on(kit, device, eps_font, draw);
  // The && means fix_eps_file only runs once the raw text has been written whole; a failed write
  // keeps its own error.
  const bool ok = write_text(temporary, device.finish(), final_name, error) &&
                  fix_eps_file(temporary, final_name, error);
  // Runs on success and failure alike, so no vt_temp file stays beside the target; the tests count
  // them.
  std::remove(temporary.c_str());
  return ok ? written(final_name) : failed(error);
}

ExportResult export_wmf(DrawKit& kit, const std::string& final_name,
                        const std::function<void()>& draw) {
  std::string error;
  WmfDevice device(kWmfWidth, kWmfHeight);
  draw_on(kit, device, kWmfFont, draw);
  return device.write(final_name, error) ? written(final_name) : failed(error);
}

int eps_font_from(const char* vistel_font) {
  if (vistel_font != nullptr && (vistel_font[0] == 'T' || vistel_font[0] == 't'))
    return kFontSerifFace;
  return kFontSansFace;
}

}  // namespace dorek
