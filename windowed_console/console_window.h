// The windowed console of dorek7g, dorekpg and dorek5to7g: a main window
// whose work area holds a text window for the program's console, a line
// of input for the program's questions, and the File, Edit and Window
// menus. The program runs on a worker thread and writes and reads through
// the Console interface only; it never touches a widget.
#ifndef DOREK_WINDOWED_CONSOLE_CONSOLE_WINDOW_H_
#define DOREK_WINDOWED_CONSOLE_CONSOLE_WINDOW_H_

#include <QFont>
#include <QMainWindow>
#include <QString>
#include <QStringDecoder>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include "windowed_console/console_channel.h"

class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QThread;

namespace dorek {

// The fixed look of one windowed build.
struct WindowSettings {
  const char* title;  // the program's name, the main window's title
  int width;          // main window, pixels
  int height;
  int font_points;              // size of the text windows' font
  const char* console_program;  // the same program's console build
};

constexpr WindowSettings kDorek7gWindow{"dorek7g", 800, 600, 10, "dorek7"};
constexpr WindowSettings kDorekpgWindow{"dorekpg", 760, 360, 12, "dorekp"};
constexpr WindowSettings kDorek5to7gWindow{"dorek5to7g", 960, 400, 12, "dorek5to7"};

// The first text window takes this share of the main window's width and
// height.
constexpr double kFirstTextWindowShare = 0.75;

// Stack of the program's worker thread: the programs were written for a
// large main-thread stack.
constexpr std::size_t kWorkerStackBytes = 32u * 1024u * 1024u;

// "Consolas" at that size, or the system's monospaced font of the same
// size where "Consolas" is not installed.
QFont console_font(int points);

class ConsoleWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The program's run: takes the console, returns the exit status.
  using Program = std::function<int(Console&)>;

  explicit ConsoleWindow(const WindowSettings& settings, QWidget* parent = nullptr);
  // Ends the program's input and waits for the worker to end.
  ~ConsoleWindow() override;

  // Starts program on a worker thread; once per window. A ProgramStop
  // that leaves it gives its status, any other exception a message and
  // status 1.
  void start(Program program);
  // Ends the program's input (its reads get end of input from now on),
  // waits for the worker to end and returns the program's exit status
  // (-1 when no program was started).
  int finish();
  // finish() for a window that can no longer be shown (its display is
  // gone): the program's console output goes nowhere from now on.
  int finish_unseen();
  bool program_ended() const { return ended_; }
  // The program's exit status once it has ended, else -1.
  int exit_status() const { return ended_ ? status_.load() : -1; }
  // The program waits for a line of input.
  bool waiting_for_input() const { return waiting_; }

  // Closes the window by itself once the program has ended.
  void set_close_at_end(bool close) { close_at_end_ = close; }

  // The program's text window and its text.
  QPlainTextEdit* console_view() const { return view_; }
  QMdiSubWindow* console_subwindow() const { return subwindow_; }
  QString text() const;
  QLineEdit* input_line() const { return input_; }
  QMdiArea* work_area() const { return area_; }

  // Writes the active text window's text (the console's when none is
  // active) to path, whole or not at all; false with a message box on
  // failure unless quiet.
  bool save_text(const QString& path, bool quiet = false);

 signals:
  void program_finished(int status);
  void input_wanted();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_menus();
  void take_output();
  void append_text(const QString& text);
  void enter_line();
  void on_program_ended(int status);
  QPlainTextEdit* active_view() const;
  void save();
  void save_as();
  QPrinter& printer();
  void print_setup();
  void print();
  void choose_font();
  void fill_window_menu();

  WindowSettings settings_;
  QMdiArea* area_ = nullptr;
  QMdiSubWindow* subwindow_ = nullptr;
  QPlainTextEdit* view_ = nullptr;
  QLineEdit* input_ = nullptr;
  QMenu* window_menu_ = nullptr;
  std::unique_ptr<QPrinter> printer_;  // made at the first print set-up or print
  QString file_name_;  // where Save writes, once Save As has named it
  QStringDecoder decoder_{QStringDecoder::Utf8};

  std::unique_ptr<ConsoleChannel> channel_;
  std::unique_ptr<QThread> worker_;
  std::atomic<int> status_{-1};
  bool ended_ = false;
  bool waiting_ = false;
  bool close_at_end_ = false;
};

}  // namespace dorek

#endif  // DOREK_WINDOWED_CONSOLE_CONSOLE_WINDOW_H_
