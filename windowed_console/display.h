// The display of a windowed build's window: before Qt starts, whether
// there is one to open the window on; while the program runs, the end of
// the window alone when the display goes.
#ifndef DOREK_WINDOWED_CONSOLE_DISPLAY_H_
#define DOREK_WINDOWED_CONSOLE_DISPLAY_H_

#include <functional>
#include <string>

#include "windowed_console/console_window.h"

struct xcb_connection_t;

namespace dorek {

// The look for a display for the window, before Qt starts. While the
// object lives, it holds the connection that it made to the X display:
// an X server with no other client (a bare Xvfb) resets as its last
// client leaves and refuses connections for that moment, which could be
// the one when Qt connects.
class DisplayCheck {
 public:
  DisplayCheck();
  ~DisplayCheck();
  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;

  // Why Qt would find no display for the window, as a clause ("DISPLAY is
  // not set"); empty when a Qt platform is named (QT_QPA_PLATFORM, as
  // offscreen is for a run without a display) or a display can be
  // reached: the X display of DISPLAY, reached as Qt reaches it (with its
  // authorization), or the Wayland display of WAYLAND_DISPLAY (its
  // socket, a name in XDG_RUNTIME_DIR or a path). Qt itself would abort on
  // the missing display with advice that does not help here.
  const std::string& missing() const { return missing_; }

 private:
  xcb_connection_t* connection_ = nullptr;
  std::string missing_;
};

// The line that a windowed build writes to standard error when it has no
// display for its window (cause as DisplayCheck::missing gives it),
// before it ends with status 1: what to run instead.
std::string no_display_message(const WindowSettings& settings, const std::string& cause);

// The line on standard error when the display of a window whose program
// still runs is gone.
std::string display_lost_note(const WindowSettings& settings);

// While the object lives, the loss of the X display that the window is
// shown on (the X server's end, a dropped ssh -X link, a logout) ends the
// window only. Qt's X platform finds the connection broken on the
// window's thread, warns "The X11 connection broke ..." and ends the
// process at once (exit(1)), even while the program's thread puts its
// outputs in place. The message handler that the object installs sees
// that warning first, and every other message of Qt, and passes them on
// to the handler before it. At the first message on the window's thread
// with the connection in error (Qt's warning, or that of a drawing that
// failed before it), it writes display_lost_note, ends the program's
// input (its questions get end of input), sends its later console output
// nowhere, waits for its thread to end (its commit, or the whole run) and
// gives the program's exit status to end, which ends the process. On a
// platform other than X (offscreen) it does nothing. Made once the
// program has started, on the window's thread; one at a time.
class DisplayLoss {
 public:
  // Must not return: it ends the process with the status.
  using End = std::function<void(int status)>;

  DisplayLoss(const WindowSettings& settings, ConsoleWindow& window, End end);
  ~DisplayLoss();
  DisplayLoss(const DisplayLoss&) = delete;
  DisplayLoss& operator=(const DisplayLoss&) = delete;
};

}  // namespace dorek

#endif  // DOREK_WINDOWED_CONSOLE_DISPLAY_H_
