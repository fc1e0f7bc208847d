#include "base/output_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace dorek {
namespace {

// The one message of an output that could not be written whole, with the
// system's text for the error or the program's own reason, and the stop
// that follows it: status 1, the error number, and the reason as the
// message gave it. Something other than a regular file at the name: a
// directory (also through a link) as the rename would say it, anything
// else in the program's words.
TEST(OutputFailure, OneMessageThenTheStop) {
  const struct {
    const char* what;
    std::function<void(Console&)> stop;
    const char* line;
    int error_number;
    const char* reason;
  } cases[] = {
      {"the system's reason", [](Console& c) { output_failure(c, "run.fit", ENOSPC); },
       "FATAL: Cannot write output file \"run.fit\": No space left on device.", ENOSPC,
       "No space left on device"},
      {"the program's own reason",
       [](Console& c) { output_failure(c, "run.prj", EBUSY, "It is held"); },
       "FATAL: Cannot write output file \"run.prj\": It is held.", EBUSY, "It is held"},
      {"an empty reason is the system's",
       [](Console& c) { output_failure(c, "run.det", EDQUOT, ""); },
       "FATAL: Cannot write output file \"run.det\": Disk quota exceeded.", EDQUOT,
       "Disk quota exceeded"},
      {"a directory", [](Console& c) { not_regular_failure(c, "run.bot", "a directory"); },
       "FATAL: Cannot write output file \"run.bot\": Is a directory.", EISDIR, "Is a directory"},
      {"a link to a directory",
       [](Console& c) { not_regular_failure(c, "run.bot", "a symbolic link to a directory"); },
       "FATAL: Cannot write output file \"run.bot\": Is a directory.", EISDIR, "Is a directory"},
      {"a pipe", [](Console& c) { not_regular_failure(c, "run.prn", "a named pipe (FIFO)"); },
       "FATAL: Cannot write output file \"run.prn\": It is a named pipe (FIFO), not a regular "
       "file.",
       EINVAL, "It is a named pipe (FIFO), not a regular file"},
  };
  for (const auto& c : cases) {
    StringConsole console;
    try {
      c.stop(console);
      ADD_FAILURE() << c.what << ": no stop";
    } catch (const OutputFailure& failure) {
      EXPECT_EQ(failure.status(), 1) << c.what;
      EXPECT_EQ(failure.error_number(), c.error_number) << c.what;
      EXPECT_EQ(failure.reason(), c.reason) << c.what;
    }
    EXPECT_EQ(console.output(), std::string(c.line) + "\n") << c.what;
  }
  EXPECT_EQ(output_failure_message("a.sum", EACCES),
            "FATAL: Cannot write output file \"a.sum\": Permission denied.");
}

}  // namespace
}  // namespace dorek
