// Test support for the graphing program's window: one Qt application on
// the offscreen platform, dialogs answered by the test, report files in a
// fresh folder (fixtures cut from real runs, or a real dorek7 run of a
// shipped example), and a working directory set for one test.
#ifndef DOREK_TESTING_VISTEL_TESTING_H_
#define DOREK_TESTING_VISTEL_TESTING_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPrinter>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/platform.h"
#include "testing/program_run.h"
#include "testing/tool_testing.h"
#include "vistel/gui_kit.h"

namespace dorek::testing {

namespace fs = std::filesystem;

// One application for the test process, on the offscreen platform unless
// another is asked for. It is made before the first test and deleted
// after the last, while Qt's own statics still stand, so that the
// libraries under it clean up (and leave nothing for the leak checker).
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[13] = "vistel_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
inline ::testing::Environment* const kQtApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

inline QApplication& application() { return *static_cast<QApplication*>(QApplication::instance()); }

// Dialogs whose answers the test sets beforehand, and a record of what
// was asked.
struct ScriptedDialogs : KitDialogs {
  struct Box {
    bool error = false;
    std::string title, message;
  };
  // File browser: the next answers in turn (an empty one, or none left,
  // cancels); the folder a chosen file comes from becomes the folder.
  std::deque<std::string> files;
  int browsed = 0;
  std::string browser_title, browser_name, browser_folder, browser_filter;
  // Printer dialog: the answer, and the PDF file the printer writes to.
  bool print = false;
  std::string pdf;
  int printer_asked = 0;
  std::vector<Box> boxes;

  std::string file_browser(const std::string& title, const std::string& name, std::string& folder,
                           const std::string& kit_filter) override {
    ++browsed;
    browser_title = title;
    browser_name = name;
    browser_folder = folder;
    browser_filter = kit_filter;
    std::string chosen;
    if (!files.empty()) {
      chosen = files.front();
      files.pop_front();
    }
    if (!chosen.empty()) folder = fs::path(chosen).parent_path().string();
    return chosen;
  }
  bool printer_control(QPrinter& printer) override {
    ++printer_asked;
    if (print) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
    }
    return print;
  }
  void info_box(const std::string& title, const std::string& message) override {
    boxes.push_back({false, title, message});
  }
  void error_box(const std::string& title, const std::string& message) override {
    boxes.push_back({true, title, message});
  }
};

inline std::string fixture_path(const std::string& name) {
  return std::string(DOREK_SOURCE_DIR) + "/graphing/testdata/" + name;
}

// Copies a report fixture into dir under the name as.
inline fs::path copy_fixture(const std::string& name, const fs::path& dir, const std::string& as) {
  const fs::path to = dir / as;
  fs::copy_file(fixture_path(name), to, fs::copy_options::overwrite_existing);
  return to;
}

// Runs the real dorek7 on the shipped example input in dir and returns
// the report it wrote (input name with the extension ".fit").
inline fs::path real_fit_report(const fs::path& dir,
                                const std::string& example = "albacore-logistic") {
  const fs::path input = dir / (example + ".d7inp");
  fs::copy_file(std::string(DOREK_SOURCE_DIR) + "/examples/" + example + ".d7inp", input,
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(run_program({program_path("dorek7"), input.string()}), 0);
  return dir / (example + ".fit");
}

// Pixels of image within tolerance (in each of red, green, blue) of c.
inline int pixels_near(const QImage& image, QRgb c, int tolerance = 24) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += std::abs(qRed(p) - qRed(c)) <= tolerance &&
           std::abs(qGreen(p) - qGreen(c)) <= tolerance &&
           std::abs(qBlue(p) - qBlue(c)) <= tolerance;
    }
  return n;
}

// The working directory for the life of the object.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~WorkingDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

}  // namespace dorek::testing

#endif  // DOREK_TESTING_VISTEL_TESTING_H_
