/*
 * Implements the channel. Worker output builds up in pending_ without the lock and moves into
 * ready_ under the mutex at a line end or before a read. notified_ lets notify_ fire once until
 * take() clears it. read_line waits on input_ready_, which give_line and end_input signal.
 */
#include "windowed_console/console_channel.h"

namespace dorek {

void ConsoleChannel::write(std::string_view text) {
  pending_.append(text);
  // A line end anywhere in text hands over all of it, including any part after the last line end.
  if (text.find('\n') != std::string_view::npos) flush();
}

void ConsoleChannel::flush() {
  if (pending_.empty()) return;
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    if (!output_dropped_) {
      ready_.append(pending_);
      // Only the first hand-over since the last take() posts; later ones just add to ready_.
      post = !notified_;
      notified_ = true;
    }
  }
  pending_.clear();
  if (post) notify_();
}

bool ConsoleChannel::read_line(std::string& line) {
  flush();
  line.clear();
  std::unique_lock lock(mutex_);
  if (input_.empty() && !input_ended_) {
    reading_ = true;
    const bool post = !notified_ && !output_dropped_;
    notified_ = true;
    if (post) {
      // Unlocked so that notify_ runs outside the lock; the wait predicate then rechecks the input
      // state.
      lock.unlock();
      notify_();
      lock.lock();
    }
    input_ready_.wait(lock, [this] { return !input_.empty() || input_ended_; });
    reading_ = false;
  }
  // At end of input, input_ is already empty, because end_input clears it.
  if (input_ended_) return false;
  line = std::move(input_.front());
  input_.pop_front();
  return true;
}

ConsoleChannel::Batch ConsoleChannel::take() {
  std::lock_guard lock(mutex_);
  // reading_ shows whether the worker is blocked in read_line right now.
  Batch batch{std::move(ready_), reading_};
  ready_.clear();
  notified_ = false;
  return batch;
}

void ConsoleChannel::give_line(std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (input_ended_) return;
    input_.push_back(std::move(line));
  }
  input_ready_.notify_one();
}

void ConsoleChannel::end_input() {
  {
    std::lock_guard lock(mutex_);
    input_ended_ = true;
    input_.clear();
  }
  input_ready_.notify_all();
}

void ConsoleChannel::drop_output() {
  std::lock_guard lock(mutex_);
  output_dropped_ = true;
  ready_.clear();
}

}  // namespace dorek
