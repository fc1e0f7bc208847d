#include "base/shared_file_append.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/failing_file_calls.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileCalls;
using testing::read_file;
using testing::write_file;
using Step = FailingFileCalls::Step;

TEST(SharedFile, TheHeaderOnlyWhenEmptyAndAFailedLineCutOff) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("dorek.sum");
  StringConsole console;
  append_to_shared_file(name, "header\n", "run 1\n", console);
  append_to_shared_file(name, "header\n", "run 2\n", console);
  EXPECT_EQ(read_file(name), "header\nrun 1\nrun 2\n");
  // An empty file gets the header, as a new one does.
  write_file(tmp.file("empty.sum"), "");
  append_to_shared_file(tmp.file("empty.sum"), "header\n", "run\n", console);
  EXPECT_EQ(read_file(tmp.file("empty.sum")), "header\nrun\n");
  EXPECT_EQ(console.output(), "");

  struct Case {
    Step step;
    size_t after;
    int error;
    const char* reason;
  } cases[] = {
      {Step::kWrite, 0, ENOSPC, "No space left on device"},
      {Step::kWrite, 4, ENOSPC, "No space left on device"},  // part of the line went
      {Step::kSync, 0, EIO, "Input/output error"},
      {Step::kClose, 0, EIO, "Input/output error"},
  };
  for (const Case& c : cases) {
    FailingFileCalls calls("dorek.sum", c.step, c.after, c.error);
    console.clear();
    EXPECT_THROW(append_to_shared_file(name, "header\n", "run 3\n", console, calls), OutputFailure);
    EXPECT_EQ(console.output(),
              "FATAL: Cannot write output file \"" + name + "\": " + c.reason + ".\n");
    // Also a close that fails after the line went in whole takes it back.
    EXPECT_EQ(read_file(name), "header\nrun 1\nrun 2\n");
  }
  // The header of a new file fails with the line, and the file that the
  // call made goes again: a disk that is full leaves no empty file.
  for (const Step step : {Step::kWrite, Step::kSync, Step::kClose}) {
    FailingFileCalls calls("new.sum", step, 3);
    EXPECT_THROW(append_to_shared_file(tmp.file("new.sum"), "header\n", "run\n", console, calls),
                 OutputFailure);
    EXPECT_FALSE(fs::exists(tmp.file("new.sum")));
  }
  // An empty file that was there stays.
  FailingFileCalls calls("empty.sum", Step::kWrite);
  write_file(tmp.file("empty.sum"), "");
  EXPECT_THROW(append_to_shared_file(tmp.file("empty.sum"), "header\n", "run\n", console, calls),
               OutputFailure);
  EXPECT_EQ(read_file(tmp.file("empty.sum")), "");
}

// A file whose last line has no line end (cut short, or edited by hand):
// the text starts on a line of its own, and a note names the line; a line
// that fails takes the line end back with it. A file that ends its lines
// gets no note.
TEST(SharedFile, ALastLineWithoutItsEndIsEndedFirst) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("dorek.sum");
  const struct {
    const char* what;
    const char* before;
    const char* after;
    int line;  // named in the note; 0: none
  } cases[] = {
      {"a line cut short", "header\nrun 1\nrun 2 cut", "header\nrun 1\nrun 2 cut\nrun 3\n", 3},
      {"the header alone", "header", "header\nrun 3\n", 1},
      {"a CRLF file cut after its CR", "header\r\nrun 1\r", "header\r\nrun 1\r\nrun 3\n", 2},
      {"lines ended", "header\nrun 1\n", "header\nrun 1\nrun 3\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(name, c.before);
    StringConsole console;
    FailingFileCalls failing("dorek.sum", Step::kSync);
    EXPECT_THROW(append_to_shared_file(name, "header\n", "run 3\n", console, failing),
                 OutputFailure);
    EXPECT_EQ(read_file(name), c.before);
    console.clear();
    append_to_shared_file(name, "header\n", "run 3\n", console);
    EXPECT_EQ(read_file(name), c.after);
    EXPECT_EQ(console.output(),
              c.line == 0 ? std::string()
                          : "NOTE:  Line " + std::to_string(c.line) + " of \"" + name +
                                "\" had no line end (it was cut short, or edited by hand): the "
                                "run's line starts on a line of its own after it. Check that "
                                "line: it may be incomplete.\n");
  }
}

// A run that waits for the lock of a summary file that another run has
// just made, while that run's line fails and its file goes again: the
// waiting run's line is not lost in the removed file, it makes the file
// anew with its header.
TEST(SharedFile, ALineAfterARemovedNewFileIsKept) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("dorek.sum");
  FailingFileCalls calls("dorek.sum", Step::kWrite);
  StringConsole console;
  SharedFileAppend failing(name, console, calls);
  failing.lock();
  ASSERT_TRUE(fs::exists(name));
  std::thread waiting([&] {
    StringConsole own;
    append_to_shared_file(name, "header\n", "the waiting run\n", own);
  });
  // The other run has opened the new file and waits for its lock.
  EXPECT_TRUE(testing::wait_until([&] { return testing::someone_waits_for_lock(name); }));
  EXPECT_THROW(failing.append("header\n", "the failing run\n"), OutputFailure);
  waiting.join();
  EXPECT_EQ(read_file(name), "header\nthe waiting run\n");
}

TEST(SharedFile, WritersAtOnceNeverTearALineOrRepeatTheHeader) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("dorek.sum");
  const std::string header(300, 'h');
  constexpr int kWriters = 16, kLines = 5;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      StringConsole console;
      for (int k = 0; k < kLines; ++k)
        append_to_shared_file(name, header + "\n",
                              std::string(280, static_cast<char>('a' + w)) + "\n", console);
    });
  }
  for (std::thread& t : writers) t.join();
  const std::vector<std::string> lines = testing::split_lines(read_file(name));
  ASSERT_EQ(lines.size(), 1u + kWriters * kLines);
  EXPECT_EQ(lines[0], header);
  std::vector<int> per_writer(kWriters, 0);
  for (size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 280u) << i;
    const int w = lines[i][0] - 'a';
    ASSERT_TRUE(w >= 0 && w < kWriters) << lines[i];
    EXPECT_EQ(lines[i], std::string(280, lines[i][0])) << i;
    ++per_writer[static_cast<size_t>(w)];
  }
  EXPECT_EQ(per_writer, std::vector<int>(kWriters, kLines));
}

}  // namespace
}  // namespace dorek
