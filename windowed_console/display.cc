#include "windowed_console/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace dorek {

namespace {

// The value of an environment variable; empty when it is not set.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// True when the Wayland compositor's socket of name takes a connection.
bool wayland_display_reached(const std::string& name) {
  std::string path = name;
  if (!name.starts_with('/')) {
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socket_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) return false;
  const bool reached =
      ::connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket_fd);
  return reached;
}

// What the message handler of a DisplayLoss works with: set as the object
// is made, before the handler is installed, and never freed, so that a
// message on another thread as the object goes finds the handler before
// it.
struct Watch {
  WindowSettings settings{};
  std::atomic<ConsoleWindow*> window{nullptr};
  DisplayLoss::End end;
  xcb_connection_t* connection = nullptr;
  // Null only for a moment, as the handler is installed.
  std::atomic<QtMessageHandler> previous{nullptr};
  std::atomic<bool> lost{false};
};

Watch& watch() {
  static Watch* const the_watch = new Watch;
  return *the_watch;
}

void on_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  Watch& w = watch();
  if (const QtMessageHandler previous = w.previous.load())
    previous(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  ConsoleWindow* window = w.window.load();
  // With the connection broken, Qt's X platform ends the process as soon
  // as it is done with its message ("The X11 connection broke", or that
  // of a drawing that failed first): the handler must not return before
  // the program has ended.
  if (window == nullptr || QThread::currentThread() != window->thread() ||
      xcb_connection_has_error(w.connection) == 0 || w.lost.exchange(true))
    return;
  const std::string note = display_lost_note(w.settings) + "\n";
  std::fputs(note.c_str(), stderr);
  std::fflush(stderr);
  w.end(window->finish_unseen());
}

}  // namespace

DisplayCheck::DisplayCheck() {
  if (!variable("QT_QPA_PLATFORM").empty()) return;
  const std::string x = variable("DISPLAY");
  if (!x.empty()) {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) == 0) return;
  }
  const std::string wayland = variable("WAYLAND_DISPLAY");
  if (!wayland.empty() && wayland_display_reached(wayland)) return;
  const std::string x_display = "the X display \"" + x + "\" (DISPLAY)";
  const std::string wayland_display = "the Wayland display \"" + wayland + "\" (WAYLAND_DISPLAY)";
  if (wayland.empty())
    missing_ = x.empty() ? "DISPLAY is not set" : x_display + " cannot be reached";
  else
    missing_ = (x.empty() ? "DISPLAY is not set and " : x_display + " and ") + wayland_display +
               " cannot be reached";
}

DisplayCheck::~DisplayCheck() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

std::string no_display_message(const WindowSettings& settings, const std::string& cause) {
  const std::string windowed = settings.title;
  return "FATAL: " + windowed + " has no display for its window: " + cause + ". Run " +
         settings.console_program +
         ", its console build, instead, or set QT_QPA_PLATFORM=offscreen (with "
         "DOREK_CLOSE_AT_END=1 to end when the program ends).";
}

std::string display_lost_note(const WindowSettings& settings) {
  const std::string windowed = settings.title;
  return "NOTE: The display of " + windowed +
         "'s window is gone; the program runs on to its end without it (its questions get end "
         "of input), and " +
         windowed + " ends with its exit status.";
}

DisplayLoss::DisplayLoss(const WindowSettings& settings, ConsoleWindow& window, End end) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return;
  Watch& w = watch();
  w.settings = settings;
  w.end = std::move(end);
  w.connection = x11->connection();
  w.lost = false;
  w.window = &window;
  w.previous = qInstallMessageHandler(on_message);
}

DisplayLoss::~DisplayLoss() {
  Watch& w = watch();
  if (w.window.load() == nullptr) return;
  w.window = nullptr;
  qInstallMessageHandler(w.previous);
}

}  // namespace dorek
