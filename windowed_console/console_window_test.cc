// The console window with small programs of the tests' own: its look per
// build, its menus, the worker thread, output as it comes, questions
// answered through the input line, closing during a question, saving the
// text.
#include "windowed_console/console_window.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/failing_file_calls.h"
#include "testing/test_files.h"
#include "testing/window_testing.h"

namespace dorek {
namespace {

using testing::enter_line;
using testing::wait_for_end;
using testing::wait_for_question;

QString plain(QString text) { return text.remove(QLatin1Char('&')); }

// The menu of the menu bar with that title (without its "&").
QMenu* find_menu(const ConsoleWindow& window, const QString& title) {
  for (QAction* action : window.menuBar()->actions())
    if (plain(action->text()) == title) return action->menu();
  return nullptr;
}

// The entries of a menu without their "&", separators left out.
std::vector<std::string> entries(QMenu* menu) {
  std::vector<std::string> names;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) names.push_back(plain(action->text()).toStdString());
  return names;
}

QAction* find_entry(const ConsoleWindow& window, const QString& menu, const QString& entry) {
  if (QMenu* m = find_menu(window, menu))
    for (QAction* action : m->actions())
      if (plain(action->text()) == entry) return action;
  return nullptr;
}

TEST(ConsoleWindow, EachBuildHasItsFixedSizeAndFont) {
  struct Case {
    WindowSettings settings;
    int width, height, points;
  };
  const Case cases[] = {
      {kDorek7gWindow, 800, 600, 10},
      {kDorekpgWindow, 760, 360, 12},
      {kDorek5to7gWindow, 960, 400, 12},
  };
  const bool consolas = QFontDatabase::hasFamily(QStringLiteral("Consolas"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.title);
    ConsoleWindow window(c.settings);
    window.show();
    EXPECT_EQ(window.windowTitle().toStdString(), c.settings.title);
    EXPECT_EQ(window.size(), QSize(c.width, c.height));
    EXPECT_FALSE(window.isMaximized());
    const QFont font = window.console_view()->font();
    EXPECT_EQ(font.pointSize(), c.points);
    const QFontInfo shown(font);
    // Where "Consolas" is missing, a monospaced font of the same size.
    if (consolas) {
      EXPECT_EQ(shown.family().toStdString(), "Consolas");
    }
    EXPECT_TRUE(shown.fixedPitch()) << shown.family().toStdString();
    // The text window takes three quarters of the main window's size.
    EXPECT_EQ(window.console_subwindow()->size(), QSize(c.width * 3 / 4, c.height * 3 / 4));
    EXPECT_TRUE(window.console_subwindow()->isVisible());
  }
}

TEST(ConsoleWindow, MenusHoldTheirEntries) {
  ConsoleWindow window(kDorek7gWindow);
  std::vector<std::string> titles;
  for (QAction* action : window.menuBar()->actions())
    titles.push_back(plain(action->text()).toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Window"}));
  EXPECT_EQ(entries(find_menu(window, "File")),
            (std::vector<std::string>{"Save", "Save As...", "Print Setup...", "Print...", "Quit"}));
  EXPECT_EQ(entries(find_menu(window, "Edit")),
            (std::vector<std::string>{"Undo", "Redo", "Cut", "Copy", "Paste", "Font..."}));
  // After the six commands, one entry for each text window.
  EXPECT_EQ(entries(find_menu(window, "Window")),
            (std::vector<std::string>{"Close", "Close All", "Tile", "Cascade", "Next", "Previous",
                                      "1 Console"}));
}

// The size of the running thread's stack.
size_t own_stack_size() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

TEST(ConsoleWindow, EveryWayOutOfTheProgramBecomesItsExitStatus) {
  struct Case {
    const char* what;
    ConsoleWindow::Program program;
    int status;
    std::string text;
  };
  const Case cases[] = {
      {"normal end",
       [](Console& c) {
         c.write_line("done");
         return 0;
       },
       0, "done\n"},
      // The program's own stops, thrown on the worker thread.
      {"fatal stop", [](Console& c) -> int { fatal_stop(c, "FATAL: Input file \"x\" not found."); },
       1, "FATAL: Input file \"x\" not found.\n"},
      {"normal stop", [](Console&) -> int { throw ProgramStop(0); }, 0, ""},
      {"status of its own", [](Console&) { return 3; }, 3, ""},
      // Anything else is a fatal stop with a message, never the end of the
      // whole process.
      {"other exception", [](Console&) -> int { throw std::runtime_error("out of range"); }, 1,
       "FATAL: The program stopped on an unexpected error: out of range\n"},
      {"not an exception", [](Console&) -> int { throw 42; }, 1,
       "FATAL: The program stopped on an unexpected error.\n"},
      // Output that never ends its line is shown at the end.
      {"last line without end",
       [](Console& c) {
         c.write("Done!");
         return 0;
       },
       0, "Done!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleWindow window(kDorek7gWindow);
    window.show();
    window.start(c.program);
    ASSERT_TRUE(wait_for_end(window));
    EXPECT_EQ(window.exit_status(), c.status);
    EXPECT_EQ(window.finish(), c.status);
    EXPECT_EQ(window.text().toStdString(), c.text);
    // The window stays open, showing the end; there is nothing to answer.
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.input_line()->isEnabled());
  }
}

TEST(ConsoleWindow, ProgramRunsOnAThreadWithA32MiBStack) {
  ConsoleWindow window(kDorek7gWindow);
  size_t size = 0;
  bool other_thread = false;
  const pthread_t window_thread = pthread_self();
  window.start([&](Console&) {
    size = own_stack_size();
    other_thread = !pthread_equal(pthread_self(), window_thread);
    return 0;
  });
  ASSERT_TRUE(wait_for_end(window));
  EXPECT_TRUE(other_thread);
  EXPECT_GE(size, 32u * 1024 * 1024);
}

TEST(ConsoleWindow, OutputComesAsWrittenAndQuestionsAreAnsweredOnTheInputLine) {
  ConsoleWindow window(kDorek7gWindow);
  window.show();
  window.start([](Console& c) {
    c.write_line("Reading input file");
    std::string answer;
    for (int i = 0; i < 2; ++i) {
      c.write("Overwrite? [default=yes] ---> ");
      c.read_line(answer);
      c.write_line("answer \"" + answer + "\"");
    }
    return 0;
  });
  ASSERT_TRUE(wait_for_question(window));
  // The line and the prompt are shown while the program waits.
  EXPECT_EQ(window.text().toStdString(), "Reading input file\nOverwrite? [default=yes] ---> ");
  enter_line(window, "n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.text().count(QStringLiteral("--->")) == 2; },
                              testing::kWaitLimitMs));
  ASSERT_TRUE(wait_for_question(window));
  // Enter alone answers with an empty line.
  enter_line(window, "");
  ASSERT_TRUE(wait_for_end(window));
  EXPECT_EQ(window.exit_status(), 0);
  // What was typed is echoed, as a terminal does.
  EXPECT_EQ(window.text().toStdString(),
            "Reading input file\n"
            "Overwrite? [default=yes] ---> n\n"
            "answer \"n\"\n"
            "Overwrite? [default=yes] ---> \n"
            "answer \"\"\n");
}

// A program that asks and reports whether it got a line or the end of
// input (status 7).
int ask(Console& c) {
  c.write("Hit Enter to continue ");
  std::string line;
  const bool got = c.read_line(line);
  c.write_line(got ? "line" : "end of input");
  return got ? 0 : 7;
}

TEST(ConsoleWindow, ClosingDuringAQuestionEndsTheInput) {
  {
    ConsoleWindow window(kDorek7gWindow);
    window.show();
    window.start(ask);
    ASSERT_TRUE(wait_for_question(window));
    EXPECT_TRUE(window.close());
    // The program gets end of input and runs to its end.
    EXPECT_EQ(window.finish(), 7);
  }
  {
    // Quit from the File menu does the same.
    ConsoleWindow window(kDorek7gWindow);
    window.show();
    window.start(ask);
    ASSERT_TRUE(wait_for_question(window));
    find_entry(window, "File", "Quit")->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.finish(), 7);
  }
  {
    // A window that goes away while its program waits ends it first.
    ConsoleWindow window(kDorek7gWindow);
    window.start(ask);
    ASSERT_TRUE(wait_for_question(window));
  }
}

TEST(ConsoleWindow, AClosedTextWindowComesBackForAQuestion) {
  ConsoleWindow window(kDorek7gWindow);
  window.show();
  QMdiSubWindow* text_window = window.console_subwindow();
  window.work_area()->setActiveSubWindow(text_window);
  find_entry(window, "Window", "Close")->trigger();
  EXPECT_FALSE(text_window->isVisible());
  // The Window menu's entry shows it again.
  find_entry(window, "Window", "1 Console")->trigger();
  EXPECT_TRUE(text_window->isVisible());
  find_entry(window, "Window", "Close All")->trigger();
  EXPECT_FALSE(text_window->isVisible());
  window.start(ask);
  ASSERT_TRUE(wait_for_question(window));
  EXPECT_TRUE(text_window->isVisible());
  enter_line(window, "");
  ASSERT_TRUE(wait_for_end(window));
  EXPECT_EQ(window.exit_status(), 0);
}

TEST(ConsoleWindow, SaveAsWritesTheText) {
  testing::ScopedTempDir dir;
  ConsoleWindow window(kDorek5to7gWindow);
  window.show();
  window.start([](Console& c) {
    c.write_line("----------");
    c.write_line(" Done!");
    c.write("last line");
    return 0;
  });
  ASSERT_TRUE(wait_for_end(window));
  const QString path = QString::fromStdString(dir.file("console.txt"));
  // The file dialog of Save As is answered with the file's name.
  QTimer::singleShot(0, [path] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      dialog->selectFile(path);
      QMetaObject::invokeMethod(dialog, "accept");
    }
  });
  find_entry(window, "File", "Save As...")->trigger();
  EXPECT_EQ(testing::read_file(path.toStdString()), "----------\n Done!\nlast line");
  // Save writes to the same file again.
  std::ofstream(path.toStdString()) << "changed";
  find_entry(window, "File", "Save")->trigger();
  EXPECT_EQ(testing::read_file(path.toStdString()), "----------\n Done!\nlast line");
  // A file that cannot be written is not made.
  const QString bad = QString::fromStdString(dir.file("no-such-folder/console.txt"));
  EXPECT_FALSE(window.save_text(bad, true));
  EXPECT_FALSE(QFileInfo::exists(bad));
  // A disk too small for the text leaves the file as it was, and nothing
  // beside it.
  std::ofstream(path.toStdString()) << "earlier";
  {
    const testing::ScopedFileSizeLimit limit(10);
    EXPECT_FALSE(window.save_text(path, true));
  }
  EXPECT_EQ(testing::read_file(path.toStdString()), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ConsoleWindow, EditEntriesCopyTheTextAndEditTheInputLine) {
  ConsoleWindow window(kDorek7gWindow);
  window.show();
  window.start(ask);
  ASSERT_TRUE(wait_for_question(window));
  window.console_view()->selectAll();
  window.console_view()->setFocus();
  find_entry(window, "Edit", "Copy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Hit Enter to continue ");
  QApplication::clipboard()->setText(QStringLiteral("yes"));
  find_entry(window, "Edit", "Paste")->trigger();
  EXPECT_EQ(window.input_line()->text().toStdString(), "yes");
  find_entry(window, "Edit", "Undo")->trigger();
  EXPECT_EQ(window.input_line()->text().toStdString(), "");
  find_entry(window, "Edit", "Redo")->trigger();
  EXPECT_EQ(window.input_line()->text().toStdString(), "yes");
  window.input_line()->selectAll();
  find_entry(window, "Edit", "Cut")->trigger();
  EXPECT_EQ(window.input_line()->text().toStdString(), "");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "yes");
  QTest::keyClick(window.input_line(), Qt::Key_Return);
  ASSERT_TRUE(wait_for_end(window));
  EXPECT_EQ(window.exit_status(), 0);
}

}  // namespace
}  // namespace dorek
