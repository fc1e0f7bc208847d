/*
 * Checks WRTMSG with the messages in its table and with a number that is not, reading the console
 * through a StringConsole and the report through a string stream. Each output is compared with the
 * message's 77-column line, or with nothing when its switch is 0 or negative.
 */
#include "fitting/report/messages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace dorek {
namespace {

// Pads a message to the 77 columns of the written line, so the text must be at most 77 characters
// long.
std::string padded77(const std::string& text) { return text + std::string(77 - text.size(), ' '); }

TEST(Wrtmsg, MessagesBySwitches) {
  const struct {
    int number;
    int to_console, to_report;
    const char* text;
  } cases[] = {
      {1, 1, 1, "ERROR: Unable to converge on parameter estimates."},
      {6, 1, 0, "WARNING: In this condition, results are not valid."},
      {14, 0, 2, "Another run with new starting estimates and/or seed is recommended."},
      {1, 0, 0, "ERROR: Unable to converge on parameter estimates."},
      {6, -1, 1, "WARNING: In this condition, results are not valid."},
  };
  for (const auto& c : cases) {
    StringConsole console;
    std::ostringstream report;
    WRTMSG(c.number, c.to_console, c.to_report, console, report);
    const std::string line = padded77(c.text) + "\n";
    EXPECT_EQ(console.output(), c.to_console > 0 ? line : "") << c.number;
    EXPECT_EQ(report.str(), c.to_report > 0 ? line : "") << c.number;
  }
}

// An unknown number reaches the console even though to_console is 0, and the report stays empty.
TEST(Wrtmsg, NumberNotInTheTable) {
  StringConsole console;
  std::ostringstream report;
  WRTMSG(7, 0, 1, console, report);
  EXPECT_EQ(console.output(), "  Message 7  not found in WRTMSG.\n");
  EXPECT_EQ(report.str(), "");
  EXPECT_EQ(wrtmsg_text(7), "");
}

}  // namespace
}  // namespace dorek
