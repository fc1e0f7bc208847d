// vistel: draws the reports of dorek7 (.fit, .bot) and dorekp (.prj) in a
// window. The argument names the report to open; without one, dorek.fit
// in the working directory is opened when it is there.
//
// For tests only: when VISTEL_TEST_GRAB names a folder, the program takes
// a picture of its window after start-up (start.png) and after each
// next-graph command through one whole cycle of the plots (next1.png,
// next2.png, ...), writes what its file-name box shows after start-up to
// file-name-box.txt, then ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/platform.h"
#include "graphing/export.h"
#include "vistel/gui_kit.h"
#include "vistel/vistel_window.h"

namespace {

using dorek::VistelWindow;

// Lets the window reach the screen and paint, then takes its picture from
// the screen (the window system's own pixels), or from the widget where
// the platform has no screen to read.
QImage window_picture(QApplication& app, VistelWindow& window) {
  QElapsedTimer waited;
  waited.start();
  while (window.windowHandle() != nullptr && !window.windowHandle()->isExposed() &&
         waited.elapsed() < 5000)
    app.processEvents(QEventLoop::AllEvents, 50);
  window.repaint();
  app.processEvents();
  QImage picture;
  if (QScreen* screen = window.screen()) picture = screen->grabWindow(window.winId()).toImage();
  if (picture.isNull() || picture.size() != window.size()) picture = window.grab().toImage();
  return picture;
}

void save_plot_cycle(QApplication& app, VistelWindow& window, const std::string& folder) {
  window_picture(app, window).save(QString::fromStdString(folder + "/start.png"));
  std::ofstream(folder + "/file-name-box.txt") << window.file_name_box().toStdString() << '\n';
  if (window.state().NQ != 0) {
    const int first = window.state().current_plot;
    for (int step = 1; step <= 12; ++step) {
      window.dispatch(dorek::kCodeNextGraph);
      window_picture(app, window)
          .save(QString::fromStdString(folder + "/next" + std::to_string(step) + ".png"));
      if (window.state().current_plot == first) break;
    }
  }
  window.dispatch(dorek::kCodeExit);
}

}  // namespace

int main(int argc, char** argv) {
  // An export past a file-size limit is an error box, not the end of the
  // program.
  dorek::ignore_file_size_signal();
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  const std::vector<std::string> args(argv + 1, argv + argc);
  dorek::QtKitDialogs dialogs;
  VistelWindow window(dialogs, dorek::eps_font_from(std::getenv("VISTEL_FONT")));
  dialogs.set_parent(&window);
  window.start(dorek::first_argument(args));
  if (const char* folder = std::getenv("VISTEL_TEST_GRAB"); folder != nullptr && *folder != '\0') {
    save_plot_cycle(app, window, folder);
    return 0;
  }
  if (window.ended()) return 0;
  return app.exec();
}
