/*
 * Starts Xvfb as a child with -displayfd, reads the display number that it writes on a pipe once
 * it takes connections, and keeps the child's pid so that end() can signal it and the destructor
 * can reap it. A server that ends before it names a display is signalled, reaped and reported with
 * a std::runtime_error.
 */
#include "testing/x_server.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace dorek::testing {

namespace {

// The descriptor on which Xvfb writes its display number.
constexpr int kDisplayFd = 3;

}  // namespace

XServer::XServer() {
  // O_CLOEXEC keeps both ends out of Xvfb; only the dup2 onto kDisplayFd reaches it, because the
  // copy that dup2 makes stays open across exec.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-nolisten",
                                    "tcp"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], kDisplayFd);
  const int started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  // With the parent's write end closed above, Xvfb holds the only write end, so read returns 0
  // once Xvfb has ended.
  if (started != 0) {
    ::close(ends[0]);
    throw std::runtime_error(std::string("cannot start Xvfb: ") + std::strerror(started));
  }
  // The number and a line end once it takes connections; the end of the
  // pipe without them when it ends first.
  std::string number;
  char c = 0;
  for (;;) {
    const ssize_t got = ::read(ends[0], &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // The end of the pipe, an error or the line end stops the loop; for "1\n" number is "1" and
    // display_ becomes ":1".
    if (got <= 0 || c == '\n') break;
    number += c;
  }
  ::close(ends[0]);
  // c is not '\n' when the pipe ended first; an empty number means Xvfb wrote a bare line end.
  if (c != '\n' || number.empty()) {
    end();
    int status = 0;
    // Reaps the signalled child and retries when a signal interrupts the wait.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    throw std::runtime_error("Xvfb ended before it took connections");
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  end();
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

// Only sends SIGTERM; the child stays unreaped until the destructor waits for it.
void XServer::end() const { ::kill(pid_, SIGTERM); }

}  // namespace dorek::testing
