// Library vistel_program (folder vistel/): vistel's window and commands on
// Qt Widgets, with its main. It uses graphing_qt/ and graphing/.
//
// The graphing program's main window and its commands: a fixed window of
// 28 x 22 cells whose upper 21 rows are the graphics frame and whose
// bottom row holds the series-count box, the graph-number box, the
// file-name box and the about and help icons; the menus File, Plot,
// CI-Plot and Output with their access keys; the hot keys.
//
// Every menu entry, icon, box click and hot key calls dispatch with its
// callback code, and dispatch carries out the command: show a plot, open a
// report, print, copy to the clipboard, export to EPS or WMF, help, about,
// or the end of the program. The window owns the run's state: the graph
// state, the drawing kit and the main program's names (the file to open,
// the browser's folder, the export stem).
#ifndef DOREK_VISTEL_VISTEL_WINDOW_H_
#define DOREK_VISTEL_VISTEL_WINDOW_H_

#include <QMainWindow>
#include <QPrinter>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphing/draw_kit.h"
#include "graphing/graph_state.h"
#include "graphing/read_file.h"
#include "graphing_qt/qt_devices.h"
#include "vistel/gui_kit.h"

class QAction;

namespace dorek {

// Callback codes.
constexpr int kCodeExit = -1;
constexpr int kCodePrint = 103;
constexpr int kCodeOpen = 104;
constexpr int kCodeRelative = 105;
constexpr int kCodeBandBiomass = 106;
constexpr int kCodeBandF = 107;
constexpr int kCodeClipboard = 108;
constexpr int kCodeSeries1 = 201;  // 201 to 210: series 1 to 10
constexpr int kCodeEps = 301;
constexpr int kCodeWmf = 302;
constexpr int kCodeHelp = 401;
constexpr int kCodeNextGraph = 402;
constexpr int kCodeAbout = 405;

// The hot keys in the kit's key codes (gui_kit.h) and their callbacks.
struct HotKey {
  int key_code;
  int callback;
};
const std::vector<HotKey>& vistel_hot_keys();

// The file to open from the command-line arguments after the program
// name: the first argument, or, when it begins with a double or single
// quote, the text up to the matching quote (arguments split at blanks
// joined again with one blank); empty without an argument.
std::string first_argument(const std::vector<std::string>& args);

class VistelWindow : public QMainWindow {
 public:
  // Builds the window, its menus and hot keys and the graphics frame with
  // the program's colours (start-up steps up to showing the window). The
  // dialogs outlive the window.
  VistelWindow(KitDialogs& dialogs, int eps_font);
  ~VistelWindow() override;

  // The rest of start-up: with no name, "dorek.fit" when the working
  // directory holds it; then the file opened and its first plot drawn,
  // or the no-file state.
  void start(const std::string& name);

  // Carries out the command of a callback code.
  void dispatch(int code);
  // True once the program has ended (code -1 or the window closed).
  bool ended() const { return ended_; }

  // What the window shows, for tests.
  const GraphState& state() const { return g_; }
  const std::string& file_to_open() const { return INFILE_VT_; }
  const std::string& start_folder() const { return start_folder_; }
  QString series_count_box() const;
  QString graph_number_box() const;
  QString file_name_box() const;
  // The menu entry of a callback code (null for codes without one).
  QAction* menu_entry(int code) const;
  GraphicsFrame& graphics_frame() { return *frame_; }
  QWidget* file_name_widget() const;
  QWidget* graph_number_widget() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_widgets();
  void build_menus();
  void define_hot_keys();
  void set_no_file_state();
  void apply_menus(const MenuState& menus);
  void READFILE_in_window();
  void show_first_plot();

  // The redraw procedures: a plot on the screen and the graph-number box.
  void show_relative_bf();
  void show_relative_ci(int choice);
  void show_cpue_series(int n);
  void begin_screen_plot();
  void end_screen_plot();
  // The plot current_plot names, on the kit's current device.
  void draw_current_plot(int output_mode);

  void open_command();
  void next_graph();
  void print_command();
  void clipboard_command();
  void export_command(int code);
  void end_program();

  KitDialogs& dialogs_;
  int eps_font_;
  GraphState g_;
  DrawKit kit_;
  DiskReportFiles files_;
  std::string INFILE_VT_;
  std::string start_folder_ = ".";
  std::string stem_;  // the export names' base, from the open report
  bool ended_ = false;
  std::unique_ptr<QPrinter> printer_;

  GraphicsFrame* frame_ = nullptr;
  TextEntry* series_count_box_ = nullptr;
  TextEntry* graph_number_box_ = nullptr;
  TextEntry* file_name_box_ = nullptr;
  QAction* ISRA_[kMaxGraphSeries] = {};
  std::map<int, QAction*> entries_;  // menu entries by callback code
};

}  // namespace dorek

#endif  // DOREK_VISTEL_VISTEL_WINDOW_H_
