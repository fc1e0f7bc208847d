// Helpers of the window tests (their main, window_test_main.cc, makes the
// Qt application): waits with a deadline, so that a test fails instead of
// hanging, and typing into the input line.
#ifndef DOREK_TESTING_WINDOW_TESTING_H_
#define DOREK_TESTING_WINDOW_TESTING_H_

#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>

#include "windowed_console/console_window.h"

namespace dorek::testing {

// Long enough for a loaded machine under the sanitizers; a run that
// takes longer has hung.
constexpr int kWaitLimitMs = 60000;

// Processes events until the program waits for a line of input.
inline bool wait_for_question(const ConsoleWindow& window) {
  return QTest::qWaitFor([&window] { return window.waiting_for_input(); }, kWaitLimitMs);
}

// Processes events until the window has shown the program's end.
inline bool wait_for_end(const ConsoleWindow& window) {
  return QTest::qWaitFor([&window] { return window.program_ended(); }, kWaitLimitMs);
}

// Types line into the input line and presses Enter.
inline void enter_line(ConsoleWindow& window, const QString& line) {
  QTest::keyClicks(window.input_line(), line);
  QTest::keyClick(window.input_line(), Qt::Key_Return);
}

}  // namespace dorek::testing

#endif  // DOREK_TESTING_WINDOW_TESTING_H_
