/*
 * Builds the graphing program's main window and carries out its commands. The constructor lays out
 * the cells, menus and hot keys, and binds the drawing kit to the graphics frame. start() reads
 * the first report. From then on, every menu entry, icon, box click and shortcut reaches
 * dispatch() with a callback code. The graph state g_ decides which commands act: NQ is 0 with no
 * file, positive for a FIT or BOT report's series count, and -1 for a projection report.
 * current_plot names the plot on show, and the print, clipboard and export commands redraw or copy
 * that plot.
 */
#include "vistel/vistel_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

#include "base/platform.h"
#include "base/text.h"
#include "graphing/band_plot.h"
#include "graphing/export.h"
#include "graphing/export_files.h"
#include "graphing/index_plot.h"
#include "graphing/plot_frame.h"
#include "graphing/relative_plot.h"

namespace dorek {

namespace {

// The kit's character font is switched to kPlotFont only between begin_screen_plot and
// end_screen_plot, and back to this one afterwards.
constexpr int kScreenFont = 20;  // between plots
constexpr int kPlotFont = 1;     // while a screen plot is drawn
constexpr const char* kDefaultFile = "dorek.fit";
constexpr const char* kOpenFilter = "*.fit;*.bot;*.prj|DOREK files      ";

constexpr const char* kHelpText =
    "Vistel plots DOREK FIT, BOT, & PRJ files.|Alt-H   Help|Ctrl-O Open file|Ctrl-P  Print|"
    "Alt-1   Plot CPUE series #1...|Alt-0  Plot CPUE series #10|Alt- -  Plot Rel.B & F||"
    "Click filename or graph number to change.";
constexpr const char* kAboutText =
    "Vistel Version 1.3|January, 2012||Author:|The dorek developers|The dorek project|"
    "Web: see the README of the dorek suite||E-mail: see the README of the dorek suite||"
    "Available at no cost";

// Access keys of the series entries "Series 1" to "Series 10".
constexpr char kSeriesKeys[kMaxGraphSeries] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};

// The window's icon: two series on the plots' background.
QIcon vistel_icon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(QColor::fromRgbF(0.95, 0.95, 0.85));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromRgbF(0, 0, 0.6), 3));
  p.drawPolyline(QPolygonF({{3, 8}, {12, 14}, {20, 22}, {29, 18}}));
  p.setPen(QPen(QColor::fromRgbF(0, 0.5, 0), 3));
  p.drawPolyline(QPolygonF({{3, 27}, {12, 22}, {20, 12}, {29, 15}}));
  p.end();
  return QIcon(pixmap);
}

}  // namespace

// Built once on first call. The loop maps 1024 plus '1' to '9' to series 1 to 9, and 1024 plus '0'
// to series 10 (code 210), giving 18 keys in all.
const std::vector<HotKey>& vistel_hot_keys() {
  static const std::vector<HotKey> keys = [] {
    std::vector<HotKey> k = {
        {1, kCodeAbout},      // Ctrl-A
        {15, kCodeOpen},      // Ctrl-O
        {16, kCodePrint},     // Ctrl-P
        {18, kCodeRelative},  // Ctrl-R
        {1024 + '-', kCodeRelative},
        {513, kCodeHelp},  // F1
        {1024 + 'H', kCodeHelp},
        {1024 + 'h', kCodeHelp},
    };
    for (int n = 1; n <= 9; ++n) k.push_back({1024 + '0' + n, kCodeSeries1 + n - 1});
    k.push_back({1024 + '0', kCodeSeries1 + 9});
    return k;
  }();
  return keys;
}

// Example: {"\"my", "run.fit\"", "x"} joins to "my run.fit\"" once the quote appears and returns
// "my run.fit". With no closing quote, every argument is joined and the whole text after the
// opening quote is returned.
std::string first_argument(const std::vector<std::string>& args) {
  if (args.empty()) return "";
  const std::string& first = args[0];
  if (first.empty() || (first[0] != '"' && first[0] != '\'')) return first;
  const char quote = first[0];
  std::string joined = first.substr(1);
  for (size_t i = 1; joined.find(quote) == std::string::npos && i < args.size(); ++i)
    joined += " " + args[i];
  return joined.substr(0, joined.find(quote));
}

// The widgets must exist before select_device, because frame_ is created in build_widgets. The
// plot colours are defined before the first clear, so the frame starts in the background colour.
VistelWindow::VistelWindow(KitDialogs& dialogs, int eps_font)
    : dialogs_(dialogs), eps_font_(eps_font), printer_(std::make_unique<QPrinter>()) {
  printer_->setPageOrientation(QPageLayout::Landscape);
  // There is no kit to install and so no installation to check.
  kit_.settings = default_kit_settings();
  kit::GSETCHARFONT(kit_, kScreenFont);
  kit::chaswi(kit_, 0);
  kit::brkswi(kit_, 1);
  kit::grfmod(kit_, 1);
  // NQ 0 is the no-file state that the output and next-graph commands check.
  g_.NQ = 0;
  g_.projection_years = 0;

  setWindowTitle("Vistel Ver. 1.3");
  setWindowIcon(vistel_icon());
  build_widgets();
  build_menus();
  // Fixes the window to the central widget's cell size, so it cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  kit::select_device(kit_, &frame_->device());
  define_plot_colours(kit_);
  kit::clear_device(kit_);
  set_screen_colours(g_);
  define_hot_keys();
}

VistelWindow::~VistelWindow() { release_arrays(g_); }

// The grid is 28 columns by 22 rows. The frame takes rows 0 to 20. Row 21 holds the series count
// (column 0), the graph number (column 1), the file name (columns 2 to 25) and the about and help
// icons (columns 26 and 27).
void VistelWindow::build_widgets() {
  auto* master = new QWidget(this);
  master->setFixedSize(cell_rect(0, 0, 28, 22).size());
  setCentralWidget(master);

  frame_ = new GraphicsFrame(master);
  frame_->setGeometry(cell_rect(0, 0, 28, 21));

  auto panel = [&](int column, int width) {
    auto* p = new QFrame(master);
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setGeometry(cell_rect(column, 21, width, 1));
    // The entry fills the panel's contents rectangle, so it sits inside the sunken border.
    auto* box = new TextEntry(p);
    box->setGeometry(p->contentsRect());
    return box;
  };
  series_count_box_ = panel(0, 1);
  graph_number_box_ = panel(1, 1);
  file_name_box_ = panel(2, 24);
  for (TextEntry* box : {series_count_box_, graph_number_box_}) {
    box->setAlignment(Qt::AlignCenter);
    box->setText(" ");
  }
  file_name_box_->setText("No file");
  // A click on the graph number steps to the next graph, and a click on the file name opens the
  // browser.
  graph_number_box_->on_click = [this] { dispatch(kCodeNextGraph); };
  file_name_box_->on_click = [this] { dispatch(kCodeOpen); };

  auto icon = [&](int column, QStyle::StandardPixmap picture, const char* tip, int code) {
    auto* button = new QToolButton(master);
    button->setGeometry(cell_rect(column, 21, 1, 1));
    button->setIcon(style()->standardIcon(picture));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, code] { dispatch(code); });
  };
  icon(26, QStyle::SP_MessageBoxInformation, "About", kCodeAbout);
  icon(27, QStyle::SP_MessageBoxQuestion, "Help", kCodeHelp);
}

void VistelWindow::build_menus() {
  QMenuBar* bar = menuBar();
  auto menu = [&](const char* label, char key) { return bar->addMenu(menu_label(label, key)); };
  // Records each entry by its code so that menu_entry and apply_menus can find it. The series
  // entries are also kept in ISRA_ for relabelling.
  auto entry = [&](QMenu* m, const char* label, char key, int code) {
    QAction* a = m->addAction(menu_label(label, key));
    connect(a, &QAction::triggered, this, [this, code] { dispatch(code); });
    entries_[code] = a;
    return a;
  };
  QMenu* file = menu("File", 'F');
  entry(file, "Open...", 'O', kCodeOpen);
  file->addSeparator();
  entry(file, "Exit", 'x', kCodeExit);

  QMenu* plot = menu("Plot", 'P');
  entry(plot, "Relative benchmarks", 'R', kCodeRelative);
  plot->addSeparator();
  for (int i = 1; i <= kMaxGraphSeries; ++i)
    ISRA_[i - 1] = entry(plot, ("Series " + std::to_string(i)).c_str(), kSeriesKeys[i - 1],
                         kCodeSeries1 + i - 1);

  QMenu* ci = menu("CI-Plot", 'C');
  entry(ci, "Relative biomass", 'b', kCodeBandBiomass);
  entry(ci, "Relative F", 'F', kCodeBandF);

  QMenu* output = menu("Output", 'O');
  entry(output, "to Clipboard", 'C', kCodeClipboard);
  output->addSeparator();
  entry(output, "to Printer...", 'P', kCodePrint);
  output->addSeparator();
  entry(output, "to EPS file", 'E', kCodeEps);
  entry(output, "to WMF file", 'W', kCodeWmf);
}

void VistelWindow::define_hot_keys() {
  for (const HotKey& key : vistel_hot_keys()) {
    auto* shortcut = new QShortcut(key_sequence(key.key_code), this);
    const int code = key.callback;
    connect(shortcut, &QShortcut::activated, this, [this, code] { dispatch(code); });
  }
}

QString VistelWindow::series_count_box() const { return series_count_box_->text(); }
QString VistelWindow::graph_number_box() const { return graph_number_box_->text(); }
QString VistelWindow::file_name_box() const { return file_name_box_->text(); }
QWidget* VistelWindow::file_name_widget() const { return file_name_box_; }
QWidget* VistelWindow::graph_number_widget() const { return graph_number_box_; }

QAction* VistelWindow::menu_entry(int code) const {
  const auto it = entries_.find(code);
  return it == entries_.end() ? nullptr : it->second;
}

// Requires build_menus to have run: entries_.at throws for a code that has no entry. Series labels
// take the report's titles, and entries past the report's series are disabled.
void VistelWindow::apply_menus(const MenuState& menus) {
  for (int i = 1; i <= kMaxGraphSeries; ++i) {
    ISRA_[i - 1]->setText(menu_label(menus.series(i).label, kSeriesKeys[i - 1]));
    ISRA_[i - 1]->setEnabled(menus.series(i).enabled);
  }
  for (int code : {kCodeRelative, kCodePrint, kCodeClipboard, kCodeEps, kCodeWmf})
    entries_.at(code)->setEnabled(menus.plots_and_output);
  for (int code : {kCodeBandBiomass, kCodeBandF}) entries_.at(code)->setEnabled(menus.bands);
}

void VistelWindow::set_no_file_state() { apply_menus(no_file_menu_state()); }

// The window is shown before the file is read. The default file is used only when the given name
// is blank after trimming. The first plot is drawn only when the read succeeds (file_status 0).
void VistelWindow::start(const std::string& name) {
  INFILE_VT_ = name;
  show();
  if (trim_right(INFILE_VT_).empty() && file_exists(kDefaultFile)) INFILE_VT_ = kDefaultFile;
  if (trim_right(INFILE_VT_).empty()) {
    set_no_file_state();
    return;
  }
  READFILE_in_window();
  if (g_.file_status == 0) show_first_plot();
}

// On a failed read, the outcome carries the reason for the file-name box, blank count boxes, a
// request to clear the frame, and the no-file menu state.
void VistelWindow::READFILE_in_window() {
  const ReadFileOutcome out = READFILE(g_, INFILE_VT_, stem_, files_);
  file_name_box_->setText(file_name_text(out.file_name_box));
  series_count_box_->setText(QString::fromStdString(out.series_count_box));
  if (out.graph_number_box)
    graph_number_box_->setText(QString::fromStdString(*out.graph_number_box));
  if (out.clear_graphics_frame) {
    kit::clear_device(kit_);
    frame_->flush();
  }
  apply_menus(out.menus);
}

// A report with series opens on relative biomass and F. Otherwise the biomass band is tried, which
// draws only for a projection report (NQ -1).
void VistelWindow::show_first_plot() {
  if (g_.NQ > 0)
    show_relative_bf();
  else
    show_relative_ci(1);
}

void VistelWindow::begin_screen_plot() {
  kit::clear_device(kit_);
  kit::GSETCHARFONT(kit_, kPlotFont);
}

void VistelWindow::end_screen_plot() {
  frame_->flush();
  kit::GSETCHARFONT(kit_, kScreenFont);
}

// strint pads to width 2, so plot 0 shows as " 0". The graph-number box is set after drawing
// because plot_relative_bf updates current_plot.
void VistelWindow::show_relative_bf() {
  if (g_.NQ == 0) return;
  begin_screen_plot();
  plot_relative_bf(kit_, g_, kOutputScreen);
  end_screen_plot();
  graph_number_box_->setText(QString::fromStdString(kit::strint(g_.current_plot, 2).substr(0, 2)));
}

void VistelWindow::show_relative_ci(int choice) {
  // Bands exist only in projection reports. For any other NQ, the screen and current_plot stay as
  // they were.
  if (g_.NQ != -1) return;
  begin_screen_plot();
  plot_relative_ci(kit_, g_, kOutputScreen, choice);
  end_screen_plot();
  graph_number_box_->setText(choice == 2 ? "F" : "B");
}

void VistelWindow::show_cpue_series(int n) {
  // Example: with NQ 2, series 7 returns at once. With NQ 0 or -1, every series request returns.
  if (n > g_.NQ) return;
  begin_screen_plot();
  plot_cpue(kit_, g_, n, kOutputScreen);
  end_screen_plot();
  graph_number_box_->setText(QString::fromStdString(kit::strint(g_.current_plot, 2).substr(0, 2)));
}

// current_plot 1 to 10 is a series and -1 or -2 is the biomass or F band, so -plot gives choice 1
// or 2. Any other value, 0 included, draws relative biomass and F.
void VistelWindow::draw_current_plot(int output_mode) {
  const int plot = g_.current_plot;
  if (plot >= 1 && plot <= kMaxGraphSeries)
    plot_cpue(kit_, g_, plot, output_mode);
  else if (plot == -1 || plot == -2)
    plot_relative_ci(kit_, g_, output_mode, -plot);
  else
    plot_relative_bf(kit_, g_, output_mode);
}

void VistelWindow::dispatch(int code) {
  // After the end of the program, every code is ignored, including those from shortcuts still
  // pending.
  if (ended_) return;
  // Codes 201 to 210 become series 1 to 10. Example: 203 gives series 3.
  if (code >= kCodeSeries1 && code < kCodeSeries1 + kMaxGraphSeries) {
    show_cpue_series(code - kCodeSeries1 + 1);
    return;
  }
  switch (code) {
    case kCodeRelative:
      show_relative_bf();
      break;
    case kCodeBandBiomass:
      show_relative_ci(1);
      break;
    case kCodeBandF:
      show_relative_ci(2);
      break;
    case kCodeNextGraph:
      next_graph();
      break;
    case kCodeOpen:
      open_command();
      break;
    case kCodePrint:
      print_command();
      break;
    case kCodeClipboard:
      clipboard_command();
      break;
    case kCodeEps:
    case kCodeWmf:
      export_command(code);
      break;
    case kCodeHelp:
      dialogs_.info_box("Vistel Help", kHelpText);
      break;
    case kCodeAbout:
      dialogs_.info_box("About Vistel", kAboutText);
      break;
    case kCodeExit:
      end_program();
      break;
    // Unknown codes, for example 0 or 999, show an error box and change nothing.
    default:
      dialogs_.error_box("Oops!", "SORRY...|That choice is|not programmed yet.");
      break;
  }
}

// With NQ 0, nothing is drawn, even though current_plot may still name a plot of an earlier
// report.
void VistelWindow::next_graph() {
  if (g_.NQ == -1) {
    // Relative biomass and F, the biomass band, the F band, and back.
    if (g_.current_plot == 0)
      show_relative_ci(1);
    else if (g_.current_plot == -1)
      show_relative_ci(2);
    else
      show_relative_bf();
  } else if (g_.NQ > 0) {
    // Relative biomass and F, series 1 to NQ, and back.
    if (g_.current_plot >= g_.NQ)
      show_relative_bf();
    else
      show_cpue_series(g_.current_plot + 1);
  }
}

void VistelWindow::open_command() {
  // The browser may change start_folder_, so both the name and the folder are saved for a failed
  // open to put back.
  const std::string previous_name = INFILE_VT_, previous_folder = start_folder_;
  INFILE_VT_ = dialogs_.file_browser("Open DOREK File", INFILE_VT_, start_folder_, kOpenFilter);
  if (trim_right(INFILE_VT_).empty()) {
    // Cancelled: the open file and its plot stay; the next browser opens
    // with an empty name.
    INFILE_VT_.clear();
    return;
  }
  READFILE_in_window();
  // A failed read has already put the window in the no-file state. Only the names are restored, so
  // the next browser starts from the last good file.
  if (g_.file_status == 0) {
    show_first_plot();
  } else {
    INFILE_VT_ = previous_name;
    start_folder_ = previous_folder;
  }
}

// The output commands draw the plot that current_plot names from the graph
// state; with no file open there is nothing of the open file to draw (a
// failed read may have left a previous file's arrays), so they do nothing.
void VistelWindow::print_command() {
  if (g_.NQ == 0) return;
  // Declining the printer dialog returns before the colours change. Once accepted, the screen
  // colours are restored whether printing succeeds or fails.
  if (!dialogs_.printer_control(*printer_)) return;
  set_print_colours(g_);
  std::string error;
  const bool printed = print_page(
      *printer_, kit_, [&] { draw_current_plot(kOutputPrinter); }, error);
  set_screen_colours(g_);
  if (!printed) dialogs_.error_box("Print", error);
}

void VistelWindow::clipboard_command() {
  if (g_.NQ == 0) return;
  // Copies the frame's current picture without redrawing it, so the display list is unchanged.
  frame_->copy_to_clipboard();
}

void VistelWindow::export_command(int code) {
  if (g_.NQ == 0) return;
  const bool eps = code == kCodeEps;
  // The name comes from the report's stem and the plot on show. For example, stem "alb" with plot
  // 0 gives "alb_relbf".
  const std::string name =
      export_file_name(stem_, g_.current_plot, eps ? ExportKind::kEps : ExportKind::kWmf);
  const ExportResult result =
      eps ? export_eps(kit_, name, eps_font_, [&] { draw_current_plot(kOutputEps); })
          : export_wmf(kit_, name, [&] { draw_current_plot(kOutputWmf); });
  const char* title = eps ? "EPS Export" : "WMF Export";
  // The export's message reports either the file written or the reason it could not be written.
  if (result.ok)
    dialogs_.info_box(title, result.message);
  else
    dialogs_.error_box(title, result.message);
}

void VistelWindow::end_program() {
  // Setting ended_ before close() stops the closeEvent that close() triggers from repeating the
  // release and the quit.
  if (ended_) return;
  ended_ = true;
  release_arrays(g_);
  close();
  QCoreApplication::quit();
}

// Both Exit and closing the window go through end_program, so they end the program the same way.
void VistelWindow::closeEvent(QCloseEvent* event) {
  end_program();
  event->accept();
}

}  // namespace dorek
