// The hand-over between the worker and the window, without a window: the
// test plays the window's part from the main thread.
#include "windowed_console/console_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace dorek {
namespace {

using namespace std::chrono_literals;

// A read on its own thread; the test may wait for it with a deadline, so a
// read that never returns fails the test instead of hanging it.
struct Reader {
  explicit Reader(ConsoleChannel& channel)
      : done(std::async(std::launch::async, [&channel, this] {
          std::string line;
          const bool got = channel.read_line(line);
          return got ? "line:" + line : std::string("end of input");
        })) {}
  bool finished_within(std::chrono::milliseconds limit) {
    return done.wait_for(limit) == std::future_status::ready;
  }
  std::future<std::string> done;
};

// Waits up to two seconds for the worker to start waiting for a line.
bool wait_until_reading(ConsoleChannel& channel, std::string& output) {
  for (int i = 0; i < 200; ++i) {
    ConsoleChannel::Batch batch = channel.take();
    output += batch.output;
    if (batch.reading) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(ConsoleChannel, OutputIsHandedOverAtLineEndsOnceABatch) {
  int notified = 0;
  ConsoleChannel channel([&notified] { ++notified; });
  channel.write("Working");
  channel.write("...");
  // A line that has not ended stays with the worker, as in a line buffer.
  EXPECT_EQ(channel.take().output, "");
  EXPECT_EQ(notified, 0);
  channel.write("done\nnext ");
  channel.write("line\n");
  // One notice for everything ready until the window takes it.
  EXPECT_EQ(notified, 1);
  ConsoleChannel::Batch batch = channel.take();
  EXPECT_EQ(batch.output, "Working...done\nnext line\n");
  EXPECT_FALSE(batch.reading);
  channel.write("tail");
  channel.flush();
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(channel.take().output, "tail");
}

TEST(ConsoleChannel, ReadShowsThePromptAndWaitsForTheLine) {
  ConsoleChannel channel([] {});
  channel.write("Overwrite? ---> ");
  Reader reader(channel);
  std::string shown;
  ASSERT_TRUE(wait_until_reading(channel, shown));
  // The prompt without a line end is shown before the read waits.
  EXPECT_EQ(shown, "Overwrite? ---> ");
  EXPECT_FALSE(reader.finished_within(50ms));
  channel.give_line("y");
  ASSERT_TRUE(reader.finished_within(2s));
  EXPECT_EQ(reader.done.get(), "line:y");
  EXPECT_FALSE(channel.take().reading);
}

TEST(ConsoleChannel, LinesGivenAheadAreReadInOrderWithoutWaiting) {
  int notified = 0;
  ConsoleChannel channel([&notified] { ++notified; });
  channel.give_line("first");
  channel.give_line("");
  std::string line;
  ASSERT_TRUE(channel.read_line(line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(channel.read_line(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(notified, 0);
}

TEST(ConsoleChannel, EndOfInputEndsTheWaitingReadAndEveryLaterOne) {
  ConsoleChannel channel([] {});
  Reader reader(channel);
  std::string shown;
  ASSERT_TRUE(wait_until_reading(channel, shown));
  channel.end_input();
  ASSERT_TRUE(reader.finished_within(2s));
  EXPECT_EQ(reader.done.get(), "end of input");
  // A line given after the end is not read.
  channel.give_line("late");
  std::string line = "old";
  EXPECT_FALSE(channel.read_line(line));
  EXPECT_EQ(line, "");
}

// A window that is gone (its display lost): what was ready and every
// later line of output go nowhere, and the window is asked for nothing
// more, also by a read, which meets the end of input.
TEST(ConsoleChannel, DroppedOutputGoesNowhere) {
  int notified = 0;
  ConsoleChannel channel([&notified] { ++notified; });
  channel.write("ready before\n");
  EXPECT_EQ(notified, 1);
  channel.drop_output();
  channel.end_input();
  channel.write("later line\n");
  channel.write("Overwrite? ---> ");
  std::string line;
  EXPECT_FALSE(channel.read_line(line));
  channel.flush();
  EXPECT_EQ(notified, 1);
  const ConsoleChannel::Batch batch = channel.take();
  EXPECT_EQ(batch.output, "");
  EXPECT_FALSE(batch.reading);
  channel.write("after a take\n");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(channel.take().output, "");
}

}  // namespace
}  // namespace dorek
