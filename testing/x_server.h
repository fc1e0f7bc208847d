// An X server of a test's own (Xvfb, on a display number it finds free):
// for windows that need a real X connection, and for a test that cuts that
// connection by ending the server, as a logout or a dropped ssh -X link
// cuts a user's.
#ifndef DOREK_TESTING_X_SERVER_H_
#define DOREK_TESTING_X_SERVER_H_

#include <sys/types.h>

#include <string>

namespace dorek::testing {

class XServer {
 public:
  // Starts Xvfb and returns once it takes connections (it names its
  // display then). Throws std::runtime_error when it cannot be started or
  // ends first.
  XServer();
  // Ends the server, if it still runs, and waits for its end.
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // The display, as DISPLAY names it (":1").
  const std::string& display() const { return display_; }
  // Ends the server: every connection to it breaks. It only sends a
  // signal, so a child process made after the server may call it too.
  void end() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace dorek::testing

#endif  // DOREK_TESTING_X_SERVER_H_
