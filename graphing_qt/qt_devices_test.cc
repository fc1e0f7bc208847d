/*
 * Tests the Qt devices end to end. print_page prints the sample plot onto a landscape A4 PDF page,
 * which is read back with pdfinfo and pdftotext. A graphics frame's recorded display list is
 * painted offscreen, grabbed from the widget and put on the clipboard, and the pixels are checked.
 */
#include "graphing_qt/qt_devices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "graphing/plot_frame.h"
#include "testing/sample_picture_testing.h"
#include "testing/tool_testing.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// One application for the test process, on the offscreen platform unless
// another is asked for.
QApplication& application() {
  // QApplication keeps references to argc and argv, so both are static and outlive the application
  // object.
  static int argc = 1;
  static char name[] = "graphing_tests";
  static char* argv[] = {name, nullptr};
  // The last argument 0 keeps any platform already set in the environment. This must run before
  // the QApplication is built, because the platform is chosen then.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  return app;
}

// print_page must switch the kit to the printer only for the length of draw, and then give the
// screen device back.
TEST(QtPrinter, PageToPdfHoldsThePicture) {
  application();
  DOREK_REQUIRE_PROGRAM("pdftotext");
  DOREK_REQUIRE_PROGRAM("pdfinfo");
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  const fs::path pdf = dir / "page.pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Landscape);
  DrawKit kit;
  kit.settings = default_kit_settings();
  RecordingDevice screen;
  kit::select_device(kit, &screen);
  std::string error;
  // Filled inside draw, the only time kit.device is the printer's device.
  DeviceArea printed{};
  ASSERT_TRUE(print_page(
      printer, kit,
      [&] {
        printed = kit.device->area();
        testing::draw_sample_plot(kit, kOutputPrinter);
      },
      error))
      << error;
  EXPECT_EQ(kit.device, &screen);
  // The printable area of a landscape A4 page, in millimetres.
  EXPECT_GT(printed.xmax, 250);
  // The upper bounds sit just above the A4 sides of 297 and 210 mm; the lower bounds leave room
  // for the printer's margins.
  EXPECT_LT(printed.xmax, 297.1f);
  EXPECT_GT(printed.ymax, 160);
  EXPECT_LT(printed.ymax, 210.1f);
  int status = 0;
  const std::string info = testing::run_command("pdfinfo " + testing::quoted(pdf), status);
  ASSERT_EQ(status, 0) << info;
  // Exactly one page: the pattern needs the count to end the line.
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  const std::string text =
      testing::run_command("pdftotext -layout " + testing::quoted(pdf) + " -", status);
  ASSERT_EQ(status, 0) << text;
  // The backslash pair in the literal is a single backslash in the extracted text.
  for (const char* word : {"Albacore (South) \\ run 100%", "Relative (test) plot", "Year", "1960",
                           "2010", "0.8", "B/B", "MSY"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
}

TEST(QtScreen, GraphicsFramePaintsItsDisplayList) {
  application();
  GraphicsFrame frame;
  frame.resize(768, 576);
  DrawKit kit;
  kit.settings = default_kit_settings();
  // Colour 0 becomes (0.95, 0.95, 0.85): times 255 that is 242.25 and 216.75, which is where 242
  // and 217 in the corner check come from.
  kit::GDEFINERGB(kit, 0, 0.95f, 0.95f, 0.85f);
  kit::select_device(kit, &frame.device());
  kit::clear_device(kit);
  testing::draw_sample_plot(kit, kOutputScreen);
  frame.flush();
  // picture renders the list into an image, while grab goes through paintEvent. Both must give the
  // same result at the frame's size.
  for (const QImage& image : {frame.picture(QSize(768, 576)), frame.grab().toImage()}) {
    ASSERT_EQ(image.size(), QSize(768, 576));
    EXPECT_EQ(image.pixel(2, 2), qRgb(242, 242, 217));  // colour 0 in 8 bits
    // The biomass line and its markers in colour 31, (0, 0, 0.6).
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c(image.pixel(x, y));
        // A window around 0.6 * 255 = 153 in blue, with little red or green, counts the pixels of
        // colour 31.
        blue += c.red() < 40 && c.green() < 40 && c.blue() > 120 && c.blue() < 180;
      }
    EXPECT_GT(blue, 500);
  }
  frame.copy_to_clipboard();
  // The clipboard must hold the picture at the frame's own size of 768 x 576.
  EXPECT_EQ(QGuiApplication::clipboard()->image(), frame.picture(QSize(768, 576)));
}

}  // namespace
}  // namespace dorek
