// The main of the window test binaries: one Qt application for the whole
// test process, on the offscreen platform unless another one is asked
// for. It lives in main, so it is gone before the process's exit and
// Qt's own globals go after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication app(qt_argc, qt_argv);
  app.setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
