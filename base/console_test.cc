#include "base/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "testing/test_files.h"

namespace dorek {
namespace {

// What a child process writes through a StdConsole whose standard output
// is a file (block-buffered by the C library) and whose standard input is
// empty, when it ends without flushing, as a program that a signal stops
// does.
std::string written_before_an_abrupt_end(const std::function<void(StdConsole&)>& writes) {
  const testing::ScopedTempDir tmp;
  const std::string log = tmp.file("console.log");
  // The child must not inherit text that the test's own output still
  // buffers, or it would reach the file with the console's.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(in, 0) < 0) ::_exit(2);
    StdConsole console;
    writes(console);
    ::_exit(0);  // no flush of the C library's buffers
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return testing::read_file(log);
}

// The console reaches the file a line at a time: every line that was
// ended is there, and the text of a question before its answer is read;
// only the line still being written is lost.
TEST(StdConsole, WritesEachLineAsItEnds) {
  const struct {
    const char* what;
    std::function<void(StdConsole&)> writes;
    const char* written;
  } cases[] = {
      {"a line, then part of one",
       [](StdConsole& c) {
         c.write_line("--- DOREK ---");
         c.write("Trial ");
         c.write("1");
       },
       "--- DOREK ---\n"},
      {"lines ended in one write, and a line in pieces",
       [](StdConsole& c) {
         c.write("first\nsecond\n");
         c.write("third ");
         c.write("line\n");
       },
       "first\nsecond\nthird line\n"},
      {"a question without a line end, then its answer read",
       [](StdConsole& c) {
         c.write("Overwrite? ");
         std::string answer;
         c.read_line(answer);
       },
       "Overwrite? "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(written_before_an_abrupt_end(c.writes), c.written) << c.what;
}

}  // namespace
}  // namespace dorek
