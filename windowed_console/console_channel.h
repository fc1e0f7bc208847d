// The hand-over between a program that runs on a worker thread and the
// window that shows its console. The worker writes and reads through the
// Console interface; the window takes the output and gives lines of input.
// Everything shared lies behind one mutex, so the two sides may call in
// from their own threads at any time.
#ifndef DOREK_WINDOWED_CONSOLE_CONSOLE_CHANNEL_H_
#define DOREK_WINDOWED_CONSOLE_CONSOLE_CHANNEL_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "base/console.h"

namespace dorek {

class ConsoleChannel : public Console {
 public:
  // notify is called on the worker's thread, outside the lock, whenever
  // output becomes ready to show or the worker starts to wait for a line.
  // It must only post to the window's thread (it must not block); it is
  // called once per batch: after a call, it is called again only once
  // the window has taken what was ready (take()).
  explicit ConsoleChannel(std::function<void()> notify) : notify_(std::move(notify)) {}

  // Worker side. Output is handed over at every line end and before every
  // read, as a console flushes its line buffer.
  void write(std::string_view text) override;
  // Blocks until the window gives a line or ends the input; false at end
  // of input (also when the input has ended before the call).
  bool read_line(std::string& line) override;
  // Hands over output that waits for its line end (at the program's end).
  void flush();

  // Window side.
  struct Batch {
    std::string output;    // output handed over since the last take()
    bool reading = false;  // the worker waits for a line of input
  };
  Batch take();
  // Queues a line of input (without its line end) for the next read.
  void give_line(std::string line);
  // Ends the input: the read that waits, and every later one, returns
  // false. Lines already given but not yet read are dropped.
  void end_input();
  // Drops the output from now on, also what was handed over and not yet
  // taken, and asks the window to take nothing more: for a window that is
  // gone.
  void drop_output();

 private:
  std::function<void()> notify_;
  std::string pending_;  // the worker's own: output since the last hand-over

  std::mutex mutex_;
  std::condition_variable input_ready_;
  std::string ready_;
  bool reading_ = false;
  bool notified_ = false;
  std::deque<std::string> input_;
  bool input_ended_ = false;
  bool output_dropped_ = false;
};

}  // namespace dorek

#endif  // DOREK_WINDOWED_CONSOLE_CONSOLE_CHANNEL_H_
