#include "vistel/vistel_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <functional>
#include <tuple>

#include "base/text.h"
#include "graphing/recording_device.h"
#include "testing/test_files.h"
#include "testing/vistel_testing.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::pixels_near;
using testing::ScriptedDialogs;

// Colours of the program, in 8 bits.
const QRgb kBackground = qRgb(242, 242, 217);  // 0: (0.95, 0.95, 0.85)
const QRgb kBlue = qRgb(0, 0, 153);            // 31: relative biomass, observed index
const QRgb kGreen = qRgb(0, 128, 0);           // 32: relative F, estimated index
const QRgb kTeal = qRgb(0, 128, 128);          // 33: projected years of a band
const QRgb kGrey = qRgb(77, 77, 77);           // 34: the band

struct WindowTest : ::testing::Test {
  WindowTest() { testing::application(); }
  VistelWindow& start(const std::string& name) {
    window = std::make_unique<VistelWindow>(dialogs, 101);
    window->start(name);
    return *window;
  }
  bool enabled(int code) const { return window->menu_entry(code)->isEnabled(); }
  QString label(int code) const { return window->menu_entry(code)->text(); }
  const DisplayList& screen() { return window->graphics_frame().device().items(); }

  const testing::ScopedTempDir tmp;
  const fs::path dir = tmp.path();
  ScriptedDialogs dialogs;
  std::unique_ptr<VistelWindow> window;
};

constexpr int kOutputCodes[] = {kCodeRelative, kCodePrint, kCodeClipboard, kCodeEps, kCodeWmf};

TEST_F(WindowTest, FitReportMenusBoxesAndNextGraphCycle) {
  const fs::path report = testing::copy_fixture("cc-index.fit", dir, "CC-Index.FIT");
  VistelWindow& w = start(report.string());
  ASSERT_EQ(w.state().file_status, 0);
  EXPECT_EQ(w.state().NQ, 2);
  EXPECT_EQ(w.file_name_box(), QString("CC-Index.FIT"));
  EXPECT_EQ(w.series_count_box(), QString(" 2"));
  // The first plot: relative biomass and F.
  EXPECT_EQ(w.state().current_plot, 0);
  EXPECT_EQ(w.graph_number_box(), QString(" 0"));
  // Series entries 1 and 2 carry the series titles and their access keys;
  // 3 to 10 are disabled. The band entries are disabled, the output on.
  EXPECT_EQ(label(201), QString("Series &1: Taiwanese longline CPUE"));
  EXPECT_EQ(label(202), QString("Series &2: Acoustic index"));
  EXPECT_TRUE(enabled(201) && enabled(202));
  for (int code = 203; code <= 210; ++code) EXPECT_FALSE(enabled(code)) << code;
  EXPECT_EQ(label(210), QString("Series 1&0"));
  EXPECT_FALSE(enabled(kCodeBandBiomass) || enabled(kCodeBandF));
  for (int code : kOutputCodes) EXPECT_TRUE(enabled(code)) << code;
  EXPECT_TRUE(enabled(kCodeOpen) && enabled(kCodeExit));

  // Next graph: series 1, series 2, relative plot again.
  const struct {
    int plot;
    const char* box;
    const char* title;
  } cycle[] = {{1, " 1", "Series 1: Taiwanese longline CPUE"},
               {2, " 2", "Series 2: Acoustic index"},
               {0, " 0", "Relative Biomass and Fishing Mortality"}};
  for (const auto& step : cycle) {
    w.dispatch(kCodeNextGraph);
    EXPECT_EQ(w.state().current_plot, step.plot);
    EXPECT_EQ(w.graph_number_box(), QString(step.box));
    ASSERT_FALSE(screen().empty());
    EXPECT_EQ(screen().front().kind, DisplayItem::Kind::kClear);
    EXPECT_EQ(screen().back().text, step.title);
  }
  // Band plots and a series beyond the report's two draw nothing.
  const DisplayList before = screen();
  for (int code : {kCodeBandBiomass, kCodeBandF, 203, 210}) {
    w.dispatch(code);
    EXPECT_EQ(w.state().current_plot, 0) << code;
    EXPECT_EQ(screen().size(), before.size()) << code;
  }
  w.dispatch(202);
  EXPECT_EQ(w.state().current_plot, 2);
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WindowTest, ProjectionReportCycleAndMenus) {
  const fs::path report = testing::copy_fixture("projection-three-years.prj", dir, "alb.PRJ");
  VistelWindow& w = start(report.string());
  ASSERT_EQ(w.state().file_status, 0);
  EXPECT_EQ(w.state().NQ, -1);
  EXPECT_EQ(w.series_count_box(), QString("P"));
  // The first plot: the biomass band.
  EXPECT_EQ(w.state().current_plot, -1);
  EXPECT_EQ(w.graph_number_box(), QString("B"));
  for (int code = 201; code <= 210; ++code) EXPECT_FALSE(enabled(code)) << code;
  EXPECT_EQ(label(203), QString("Series &3"));
  EXPECT_TRUE(enabled(kCodeBandBiomass) && enabled(kCodeBandF));
  for (int code : kOutputCodes) EXPECT_TRUE(enabled(code)) << code;
  // Next graph: the F band, the relative plot, the biomass band.
  const struct {
    int plot;
    const char* box;
  } cycle[] = {{-2, "F"}, {0, " 0"}, {-1, "B"}};
  for (const auto& step : cycle) {
    w.dispatch(kCodeNextGraph);
    EXPECT_EQ(w.state().current_plot, step.plot);
    EXPECT_EQ(w.graph_number_box(), QString(step.box));
  }
  // Series commands draw nothing with a projection report.
  w.dispatch(201);
  EXPECT_EQ(w.state().current_plot, -1);
  w.dispatch(kCodeRelative);
  EXPECT_EQ(screen().back().text, "Relative Biomass and Fishing Mortality (3 yr Projection)");
}

TEST_F(WindowTest, OpenFromTheFileBrowser) {
  const fs::path fit = testing::copy_fixture("cc-index.fit", dir, "cc-index.fit");
  const fs::path prj = testing::copy_fixture("projection-three-years.prj", dir, "three.prj");
  const fs::path txt = testing::copy_fixture("cc-index.fit", dir, "cc-index.txt");
  VistelWindow& w = start(fit.string());
  ASSERT_EQ(w.state().NQ, 2);

  // Cancelled: the file and its plot stay; the next browser opens with an
  // empty name.
  dialogs.files = {""};
  w.dispatch(kCodeOpen);
  EXPECT_EQ(dialogs.browser_title, "Open DOREK File");
  EXPECT_EQ(dialogs.browser_filter, "*.fit;*.bot;*.prj|DOREK files      ");
  EXPECT_EQ(dialogs.browser_filter.size(), 35u);
  EXPECT_EQ(dialogs.browser_name, fit.string());
  EXPECT_EQ(dialogs.browser_folder, ".");
  EXPECT_EQ(w.state().NQ, 2);
  EXPECT_EQ(w.file_name_box(), QString("cc-index.fit"));
  EXPECT_EQ(w.file_to_open(), "");

  // A projection report: its first plot.
  dialogs.files = {prj.string()};
  w.dispatch(kCodeOpen);
  EXPECT_EQ(dialogs.browser_name, "");
  EXPECT_EQ(w.state().NQ, -1);
  EXPECT_EQ(w.state().current_plot, -1);
  EXPECT_EQ(w.file_name_box(), QString("three.prj"));
  EXPECT_EQ(w.start_folder(), dir.string());

  // A wrong extension, then a missing file: the reason in the box, the
  // no-file state, and the previous name and folder put back.
  const struct {
    fs::path chosen;
    std::string message;
  } failures[] = {
      {txt, "Filename must end in '.FIT', '.BOT', or '.PRJ'"},
      {dir / "gone" / "none.fit", "File not found:" + (dir / "gone" / "none.fit").string()},
  };
  for (const auto& f : failures) {
    dialogs.files = {f.chosen.string()};
    w.dispatch(kCodeOpen);
    EXPECT_EQ(w.file_name_box().toStdString(), f.message);
    EXPECT_EQ(w.state().NQ, 0);
    EXPECT_EQ(w.series_count_box(), QString(" "));
    EXPECT_EQ(w.graph_number_box(), QString(" "));
    EXPECT_EQ(w.file_to_open(), prj.string());
    EXPECT_EQ(w.start_folder(), dir.string());
    for (int code = 201; code <= 210; ++code) EXPECT_FALSE(enabled(code));
    for (int code : kOutputCodes) EXPECT_FALSE(enabled(code));
    EXPECT_FALSE(enabled(kCodeBandBiomass) || enabled(kCodeBandF));
    EXPECT_TRUE(enabled(kCodeOpen));
    EXPECT_EQ(label(202), QString("Series &2"));  // the titles of the earlier report are gone
    ASSERT_EQ(screen().size(), 1u);               // the frame is cleared
    EXPECT_EQ(screen()[0].kind, DisplayItem::Kind::kClear);
  }
}

// After a failed open the previous report's plot number and arrays are
// still there; printing, exporting, copying and the next graph must not
// draw them.
TEST_F(WindowTest, WithNoFileOpenTheOutputCommandsDoNothing) {
  const fs::path fit = testing::copy_fixture("cc-index.fit", dir, "cc-index.fit");
  VistelWindow& w = start(fit.string());
  w.dispatch(202);
  dialogs.files = {(dir / "missing.fit").string()};
  w.dispatch(kCodeOpen);
  ASSERT_EQ(w.state().NQ, 0);
  ASSERT_EQ(w.state().current_plot, 2);
  dialogs.print = true;
  dialogs.pdf = (dir / "page.pdf").string();
  QGuiApplication::clipboard()->clear();
  for (int code : {kCodePrint, kCodeEps, kCodeWmf, kCodeClipboard, kCodeNextGraph, kCodeRelative,
                   kCodeSeries1, kCodeBandBiomass}) {
    w.dispatch(code);
    EXPECT_EQ(screen().size(), 1u) << code;
  }
  EXPECT_EQ(dialogs.printer_asked, 0);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // the report

  // Started without a file: the same.
  window.reset();
  testing::WorkingDirectory here(dir);
  VistelWindow& none = start("");
  EXPECT_EQ(none.file_name_box(), QString("No file"));
  none.dispatch(kCodePrint);
  none.dispatch(kCodeEps);
  EXPECT_EQ(dialogs.printer_asked, 0);
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WindowTest, HelpAboutAndCodesWithoutACommand) {
  testing::WorkingDirectory here(dir);
  VistelWindow& w = start("");
  w.dispatch(kCodeHelp);
  w.dispatch(kCodeAbout);
  w.dispatch(999);
  w.dispatch(0);
  ASSERT_EQ(dialogs.boxes.size(), 4u);
  EXPECT_FALSE(dialogs.boxes[0].error);
  EXPECT_EQ(dialogs.boxes[0].title, "Vistel Help");
  EXPECT_EQ(dialogs.boxes[0].message,
            "Vistel plots DOREK FIT, BOT, & PRJ files.|Alt-H   Help|Ctrl-O Open file|Ctrl-P  "
            "Print|Alt-1   Plot CPUE series #1...|Alt-0  Plot CPUE series #10|Alt- -  Plot Rel.B "
            "& F||Click filename or graph number to change.");
  EXPECT_EQ(dialogs.boxes[0].message.size(), 210u);
  EXPECT_EQ(dialogs.boxes[1].title, "About Vistel");
  EXPECT_TRUE(dialogs.boxes[1].message.starts_with("Vistel Version 1.3|January, 2012||Author:|"));
  EXPECT_TRUE(dialogs.boxes[1].message.ends_with("||Available at no cost"));
  for (size_t i : {2u, 3u}) {
    EXPECT_TRUE(dialogs.boxes[i].error);
    EXPECT_EQ(dialogs.boxes[i].title, "Oops!");
    EXPECT_EQ(dialogs.boxes[i].message, "SORRY...|That choice is|not programmed yet.");
  }
}

// Every way in reaches dispatch: the menu entries, the icons, a click on
// the graph-number and file-name boxes, and the hot keys.
TEST_F(WindowTest, MenuEntriesBoxesAndHotKeysDispatch) {
  const fs::path fit = testing::copy_fixture("cc-index.fit", dir, "cc-index.fit");
  VistelWindow& w = start(fit.string());
  w.menu_entry(202)->trigger();
  EXPECT_EQ(w.state().current_plot, 2);
  w.menu_entry(kCodeRelative)->trigger();
  EXPECT_EQ(w.state().current_plot, 0);
  QTest::mouseClick(w.graph_number_widget(), Qt::LeftButton);
  EXPECT_EQ(w.state().current_plot, 1);
  QTest::mouseClick(w.file_name_widget(), Qt::LeftButton);
  EXPECT_EQ(dialogs.browsed, 1);
  w.menu_entry(kCodeOpen)->trigger();
  EXPECT_EQ(dialogs.browsed, 2);

  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int plot;      // current_plot afterwards
    size_t boxes;  // boxes shown so far
  } keys[] = {
      {Qt::Key_2, Qt::AltModifier, 2, 0},                      // Alt-2: series 2
      {Qt::Key_R, Qt::ControlModifier, 0, 0},                  // Ctrl-R: relative plot
      {Qt::Key_1, Qt::AltModifier, 1, 0},                      // Alt-1
      {Qt::Key_Minus, Qt::AltModifier, 0, 0},                  // Alt with "-"
      {Qt::Key_7, Qt::AltModifier, 0, 0},                      // beyond the two series: nothing
      {Qt::Key_F1, Qt::NoModifier, 0, 1},                      // help
      {Qt::Key_H, Qt::AltModifier, 0, 2},                      // Alt-h
      {Qt::Key_H, Qt::AltModifier | Qt::ShiftModifier, 0, 3},  // Alt-H
      {Qt::Key_A, Qt::ControlModifier, 0, 4},                  // Ctrl-A: about
  };
  for (const auto& k : keys) {
    QTest::keyClick(&w, k.key, k.modifiers);
    EXPECT_EQ(w.state().current_plot, k.plot) << k.key;
    EXPECT_EQ(dialogs.boxes.size(), k.boxes) << k.key;
  }
  EXPECT_EQ(dialogs.boxes[0].title, "Vistel Help");
  EXPECT_EQ(dialogs.boxes[2].title, "Vistel Help");
  EXPECT_EQ(dialogs.boxes[3].title, "About Vistel");
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs.browsed, 3);
  QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(dialogs.printer_asked, 1);
  // Every hot key of the table is there once.
  EXPECT_EQ(vistel_hot_keys().size(), 18u);
  EXPECT_EQ(w.findChildren<QShortcut*>().size(), vistel_hot_keys().size());
}

// The window's layout in cells, its menus in order with their access keys
// and separators, and the two icons, which call about and help.
TEST_F(WindowTest, LayoutMenusAndIcons) {
  testing::WorkingDirectory here(dir);
  VistelWindow& w = start("");
  EXPECT_EQ(w.windowTitle(), QString("Vistel Ver. 1.3"));
  EXPECT_FALSE(w.windowIcon().isNull());
  QWidget* master = w.centralWidget();
  EXPECT_EQ(master->size(), cell_rect(0, 0, 28, 22).size());
  EXPECT_EQ(w.graphics_frame().geometry(), cell_rect(0, 0, 28, 21));
  // The boxes' panels along the bottom row.
  EXPECT_EQ(w.file_name_widget()->parentWidget()->geometry(), cell_rect(2, 21, 24, 1));
  EXPECT_EQ(w.graph_number_widget()->parentWidget()->geometry(), cell_rect(1, 21, 1, 1));
  EXPECT_EQ(w.file_name_box(), QString("No file"));

  std::string menus;
  for (QAction* m : w.menuBar()->actions()) {
    menus += m->text().toStdString() + ":";
    for (QAction* a : m->menu()->actions())
      menus += " " + (a->isSeparator() ? std::string("-") : a->text().toStdString());
    menus += "\n";
  }
  EXPECT_EQ(menus,
            "&File: &Open... - E&xit\n"
            "&Plot: &Relative benchmarks - Series &1 Series &2 Series &3 Series &4 Series &5 "
            "Series &6 Series &7 Series &8 Series &9 Series 1&0\n"
            "&CI-Plot: Relative &biomass Relative &F\n"
            "&Output: to &Clipboard - to &Printer... - to &EPS file to &WMF file\n");

  // The icons at columns 26 and 27: about, then help.
  std::vector<QToolButton*> icons;
  for (QToolButton* b : master->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    icons.push_back(b);
  std::sort(icons.begin(), icons.end(),
            [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0]->geometry(), cell_rect(26, 21, 1, 1));
  EXPECT_EQ(icons[1]->geometry(), cell_rect(27, 21, 1, 1));
  for (QToolButton* b : icons) QTest::mouseClick(b, Qt::LeftButton);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[0].title, "About Vistel");
  EXPECT_EQ(dialogs.boxes[1].title, "Vistel Help");
}

TEST_F(WindowTest, ScreenPictureColours) {
  const fs::path fit = testing::real_fit_report(dir);
  VistelWindow& w = start(fit.string());
  ASSERT_EQ(w.state().file_status, 0) << w.file_name_box().toStdString();
  const QImage relative = w.graphics_frame().grab().toImage();
  EXPECT_EQ(relative.size(), QSize(28 * kCellPixels, 21 * kCellPixels));
  EXPECT_EQ(relative.pixel(3, 3), kBackground);
  EXPECT_GT(pixels_near(relative, kBlue), 500);
  EXPECT_GT(pixels_near(relative, kGreen), 500);
  EXPECT_LT(pixels_near(relative, kTeal, 10), 20);

  const fs::path prj = testing::copy_fixture("projection-three-years.prj", dir, "three.prj");
  dialogs.files = {prj.string()};
  w.dispatch(kCodeOpen);
  const QImage band = w.graphics_frame().grab().toImage();
  EXPECT_EQ(band.pixel(3, 3), kBackground);
  EXPECT_GT(pixels_near(band, kBlue), 500);      // the fitted years
  EXPECT_GT(pixels_near(band, kTeal), 150);      // the projected years
  EXPECT_GT(pixels_near(band, kGrey, 12), 300);  // the band
  EXPECT_LT(pixels_near(band, kGreen, 10), 20);
}

TEST_F(WindowTest, ClipboardHoldsThePictureOnShow) {
  const fs::path fit = testing::copy_fixture("cc-index.fit", dir, "cc-index.fit");
  VistelWindow& w = start(fit.string());
  w.dispatch(201);
  const size_t items = screen().size();
  w.dispatch(kCodeClipboard);
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_EQ(copied, w.graphics_frame().picture(w.graphics_frame().size()));
  EXPECT_GT(pixels_near(copied, kBlue), 200);
  EXPECT_EQ(screen().size(), items);  // nothing redrawn
}

TEST_F(WindowTest, PrintDrawsThePlotOnShowInPrintColours) {
  DOREK_REQUIRE_PROGRAM("pdftotext");
  const fs::path fit = testing::copy_fixture("cc-index.fit", dir, "cc-index.fit");
  VistelWindow& w = start(fit.string());
  w.dispatch(202);
  const DisplayList shown = screen();
  dialogs.pdf = (dir / "page.pdf").string();

  // Declined: nothing printed, nothing changed.
  dialogs.print = false;
  w.dispatch(kCodePrint);
  EXPECT_EQ(dialogs.printer_asked, 1);
  EXPECT_FALSE(fs::exists(dialogs.pdf));

  dialogs.print = true;
  w.dispatch(kCodePrint);
  ASSERT_TRUE(fs::exists(dialogs.pdf));
  EXPECT_EQ(w.state().current_plot, 2);
  EXPECT_EQ(w.state().colour_main, 31);
  EXPECT_EQ(w.state().colour_second, 32);
  EXPECT_EQ(w.state().colour_band, 34);
  EXPECT_EQ(w.state().colour_projection, 33);
  EXPECT_EQ(screen().size(), shown.size());  // the screen is not redrawn
  EXPECT_TRUE(dialogs.boxes.empty());
  int status = 0;
  const std::string text =
      testing::run_command("pdftotext -layout " + testing::quoted(dialogs.pdf) + " -", status);
  ASSERT_EQ(status, 0) << text;
  for (const char* word : {"Albacore 1967-1972, CPUE and an index", "Series 2: Acoustic index",
                           "CPUE Index", "Obs", "Est", "Year", "1975"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  // Printed in black: the page holds no colour of the screen's series.
  DOREK_REQUIRE_PROGRAM("pdftoppm");
  testing::run_command(
      "pdftoppm -r 50 -png " + testing::quoted(dialogs.pdf) + " " + testing::quoted(dir / "page"),
      status);
  ASSERT_EQ(status, 0);
  const QImage page((dir / "page-1.png").string().c_str());
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(pixels_near(page, kBlue, 40), 0);
  EXPECT_EQ(pixels_near(page, kGreen, 40), 0);
}

// A plot exported to EPS and WMF: its name beside the report, the
// boxes, and the files as Ghostscript and libwmf read them.
struct ExportCase {
  int code;                              // the plot shown
  const char* name;                      // the export's name without extension
  std::vector<std::string> texts;        // drawn texts
  std::vector<QRgb> colours;             // colours the rendered EPS shows
  std::vector<std::string> svg_colours;  // the same as libwmf names them
};

struct ExportTest : WindowTest {
  void check_exports(const fs::path& report, const std::vector<ExportCase>& cases) {
    start(report.string());
    ASSERT_EQ(window->state().file_status, 0);
    std::string eps_files;
    for (const ExportCase& c : cases) {
      SCOPED_TRACE(c.name);
      window->dispatch(c.code);
      dialogs.boxes.clear();
      window->dispatch(kCodeEps);
      window->dispatch(kCodeWmf);
      const fs::path eps = dir / (std::string(c.name) + ".eps");
      const fs::path wmf = dir / (std::string(c.name) + ".wmf");
      eps_files.append(1, ' ').append(testing::quoted(eps));
      ASSERT_EQ(dialogs.boxes.size(), 2u);
      EXPECT_FALSE(dialogs.boxes[0].error || dialogs.boxes[1].error);
      EXPECT_EQ(dialogs.boxes[0].title, "EPS Export");
      EXPECT_EQ(dialogs.boxes[0].message, "File written to " + eps.string());
      EXPECT_EQ(dialogs.boxes[1].title, "WMF Export");
      EXPECT_EQ(dialogs.boxes[1].message, "File written to " + wmf.string());

      int status = 0;
      const fs::path svg = dir / (std::string(c.name) + ".svg");
      const std::string log = testing::run_command(
          "wmf2svg -o " + testing::quoted(svg) + " " + testing::quoted(wmf), status);
      ASSERT_EQ(status, 0) << log;
      const std::string svg_text = testing::read_file(svg);
      for (const std::string& t : c.texts) EXPECT_NE(svg_text.find(t), std::string::npos) << t;
      for (const std::string& colour : c.svg_colours)
        EXPECT_NE(svg_text.find("stroke:" + colour), std::string::npos) << colour;
      // The pictures of files carry no title block.
      EXPECT_EQ(svg_text.find(window->state().run_title.substr(0, 20)), std::string::npos);
    }
    // Ghostscript reads every EPS file in turn, one page each: its texts,
    // and the picture rendered.
    int status = 0;
    const std::string gs = "gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop ";
    std::string log = testing::run_command(
        gs + "-sDEVICE=txtwrite -sOutputFile=" + testing::quoted(dir / "text%d.txt") + eps_files,
        status);
    ASSERT_EQ(status, 0) << log;
    log = testing::run_command(gs + "-r72 -sDEVICE=png16m -sOutputFile=" +
                                   testing::quoted(dir / "picture%d.png") + eps_files,
                               status);
    ASSERT_EQ(status, 0) << log;
    for (size_t i = 0; i < cases.size(); ++i) {
      const ExportCase& c = cases[i];
      SCOPED_TRACE(c.name);
      const std::string page = std::to_string(i + 1);
      const std::string text = testing::read_file(dir / ("text" + page + ".txt"));
      for (const std::string& t : c.texts)
        EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
      EXPECT_EQ(text.find(window->state().run_title.substr(0, 20)), std::string::npos);
      // The series in their screen colours.
      const QImage picture(QString::fromStdString((dir / ("picture" + page + ".png")).string()));
      ASSERT_FALSE(picture.isNull());
      for (QRgb colour : c.colours)
        EXPECT_GT(pixels_near(picture, colour, 16), 30) << std::hex << colour;
    }
    // No temporary file is left beside the exports.
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_FALSE(e.path().filename().string().starts_with("vt_temp")) << e.path();
  }
};

TEST_F(ExportTest, EveryPlotOfARealFitReport) {
  DOREK_REQUIRE_PROGRAM("gs");
  DOREK_REQUIRE_PROGRAM("wmf2svg");
  check_exports(testing::real_fit_report(dir), {{kCodeRelative,
                                                 "albacore-logistic_relbf",
                                                 {"Year", "B/B", "F/F", "MSY"},
                                                 {kBlue, kGreen},
                                                 {"darkblue", "green"}},
                                                {201,
                                                 "albacore-logistic_cpe01",
                                                 {"Year", "Obs", "Est", "CPUE Index"},
                                                 {kBlue, kGreen},
                                                 {"darkblue", "green"}}});
}

TEST_F(ExportTest, EveryPlotOfAProjectionReport) {
  DOREK_REQUIRE_PROGRAM("gs");
  DOREK_REQUIRE_PROGRAM("wmf2svg");
  // Opened as "Alb.PRJ": the export names are in small letters.
  check_exports(testing::copy_fixture("projection-three-years.prj", dir, "Alb.PRJ"),
                {{kCodeRelative,
                  "alb_relbf",
                  {"Year", "B/B", "F/F", "1980"},
                  {kBlue, kGreen},
                  {"darkblue", "green"}},
                 {kCodeBandBiomass,
                  "alb_relb",
                  {"Year", "B/B", "MSY", "1980"},
                  {kBlue, kTeal, kGrey},
                  {"darkblue", "teal", "dimgray"}},
                 {kCodeBandF,
                  "alb_relf",
                  {"Year", "F/F", "MSY", "1976"},
                  {kBlue, kTeal, kGrey},
                  {"darkblue", "teal", "dimgray"}}});
}

// A report whose run and series titles are in UTF-8 (as dorek7 writes a
// UTF-8 input's) and one whose titles are in Latin-1 (older files): both
// show the same letters in the menus, on the screen and on paper. Long
// titles are cut by characters, never inside one: the first 65 of the run
// title in the title block, the first 40 of "Series 1: " and the series
// title in the menu.
TEST_F(WindowTest, TitlesInUtf8AndInLatin1) {
  DOREK_REQUIRE_PROGRAM("pdftotext");
  using testing::repeated;
  const std::string run_utf8 = "Atl\xC3\xA2ntico Sul, C\xC3\xB4te d'Ivoire";
  const std::string series_utf8 = "\xC3\x8Dndice ac\xC3\xBAstico";
  const std::string e = "\xC3\xA9", n_tilde = "\xC3\xB1";
  const struct {
    const char* what;
    std::string run_title, series_title;  // as the report holds them
    std::string run_held, run_shown, series_held, menu;
  } cases[] = {
      {"UTF-8", run_utf8, series_utf8, run_utf8, run_utf8, "Series 1: " + series_utf8,
       "Series 1: " + series_utf8},
      {"Latin-1", "Atl\xE2ntico Sul, C\xF4te d'Ivoire", "\xCDndice ac\xFAstico", run_utf8, run_utf8,
       "Series 1: " + series_utf8, "Series 1: " + series_utf8},
      // 70 and 40 letters of one byte each.
      {"Latin-1, long", repeated("\xE9", 70), repeated("\xF1", 40), repeated(e, 70),
       repeated(e, 65), "Series 1: " + repeated(n_tilde, 40), "Series 1: " + repeated(n_tilde, 30)},
      // 80 and 40 bytes: 70 and 20 letters.
      {"UTF-8, long", repeated("a", 60) + repeated(e, 10), repeated(n_tilde, 20),
       repeated("a", 60) + repeated(e, 10), repeated("a", 60) + repeated(e, 5),
       "Series 1: " + repeated(n_tilde, 20), "Series 1: " + repeated(n_tilde, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines =
        testing::split_lines(testing::read_file(testing::fixture_path("cc-index.fit")));
    lines[0] = fixed_length(c.run_title, 110) + lines[0].substr(110);
    for (std::string& line : lines)
      if (line.starts_with("RESULTS FOR DATA SERIES # 1"))
        line = line.substr(0, 79) + right_align(c.series_title, 40);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const fs::path fit = dir / (std::string(c.what) + ".fit");
    testing::write_file(fit, text);
    VistelWindow& w = start(fit.string());
    ASSERT_EQ(w.state().file_status, 0);
    // Held in UTF-8 whatever the file's encoding.
    EXPECT_EQ(w.state().run_title, c.run_held);
    EXPECT_EQ(w.state().STITLE(1), c.series_held);
    EXPECT_EQ(label(201).remove('&'), QString::fromUtf8(c.menu));
    w.dispatch(201);
    bool run_drawn = false, series_drawn = false;
    for (const DisplayItem& item : screen()) {
      run_drawn = run_drawn || item.text == c.run_shown;
      series_drawn = series_drawn || item.text == c.series_held;
    }
    EXPECT_TRUE(run_drawn);
    EXPECT_TRUE(series_drawn);
    // On paper through the window's own painter, read back by poppler.
    dialogs.print = true;
    dialogs.pdf = (dir / (std::string(c.what) + ".pdf")).string();
    w.dispatch(kCodePrint);
    int status = 0;
    const std::string printed =
        testing::run_command("pdftotext -layout " + testing::quoted(dialogs.pdf) + " -", status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find(c.run_shown), std::string::npos) << printed;
    // and not the first byte of a character after them.
    if (c.run_shown != c.run_held) {
      EXPECT_EQ(printed.find(c.run_held.substr(0, c.run_shown.size() + 1)), std::string::npos)
          << printed;
    }
    EXPECT_NE(printed.find(c.series_held), std::string::npos) << printed;
  }
}

// An export whose name a directory, a named pipe, or a link to a device
// or a pipe holds shows an error box that says what is there, leaves it
// as it was (the device untouched, the pipe never opened), and the
// program goes on.
TEST_F(WindowTest, AnExportThatCannotBeWrittenShowsAnErrorBox) {
  const fs::path fit = testing::copy_fixture("cc-index.fit", dir, "cc-index.fit");
  ASSERT_EQ(mkfifo((dir / "elsewhere.pipe").c_str(), 0600), 0);
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string reason;
  } cases[] = {
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "It is a named pipe (FIFO), not a regular file"},
      {"a link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
       "It is a symbolic link to a character device, not a regular file"},
      {"a link to a named pipe", [](const fs::path& p) { fs::create_symlink("elsewhere.pipe", p); },
       "It is a symbolic link to a named pipe (FIFO), not a regular file"},
  };
  for (const auto& c : cases) {
    for (const auto& [code, title, name] :
         {std::tuple{kCodeEps, "EPS Export", "cc-index_relbf.eps"},
          std::tuple{kCodeWmf, "WMF Export", "cc-index_relbf.wmf"}}) {
      SCOPED_TRACE(std::string(c.what) + " " + name);
      dialogs.boxes.clear();
      const fs::path at = dir / name;
      c.make(at);
      const auto before = fs::symlink_status(at).type();
      VistelWindow& w = start(fit.string());
      w.dispatch(code);
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_TRUE(dialogs.boxes[0].error);
      EXPECT_EQ(dialogs.boxes[0].title, title);
      EXPECT_EQ(dialogs.boxes[0].message,
                "File not written:|Cannot write " + at.string() + " (" + c.reason + ")");
      EXPECT_EQ(fs::symlink_status(at).type(), before);
      w.dispatch(202);
      EXPECT_EQ(w.state().current_plot, 2);
      fs::remove(at);
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir / "elsewhere.pipe"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // No temporary file is left.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_FALSE(e.path().filename().string().starts_with("vt_temp")) << e.path();
}

TEST_F(WindowTest, ExitReleasesTheArraysAndClosesTheWindow) {
  const fs::path fit = testing::copy_fixture("cc-index.fit", dir, "cc-index.fit");
  VistelWindow& w = start(fit.string());
  EXPECT_TRUE(w.isVisible());
  w.menu_entry(kCodeExit)->trigger();
  EXPECT_TRUE(w.ended());
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.state().RELB.allocated());
  EXPECT_FALSE(w.state().CPUE.allocated());
  w.dispatch(kCodeHelp);  // after the end nothing more happens
  EXPECT_TRUE(dialogs.boxes.empty());

  // Closing the window ends the program as Exit does.
  VistelWindow& other = start(fit.string());
  other.close();
  EXPECT_TRUE(other.ended());
  EXPECT_FALSE(other.state().RELB.allocated());
}

}  // namespace
}  // namespace dorek
