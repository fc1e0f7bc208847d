// Start-up of the graphing program: the argument, the default report,
// the first plot; the real program started offscreen and under Xvfb,
// where it leaves a screenshot of each plot for review.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "testing/report_fixtures.h"
#include "testing/vistel_testing.h"
#include "vistel/vistel_window.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

TEST(FirstArgument, QuotedNamesMayHoldBlanks) {
  struct Case {
    std::vector<std::string> args;
    const char* name;
  } cases[] = {
      {{}, ""},
      {{"run.fit"}, "run.fit"},
      {{"run.fit", "other.prj"}, "run.fit"},  // only the first counts
      // As the projection program on another system quotes its report.
      {{"\"C:/My runs/alb.prj\""}, "C:/My runs/alb.prj"},
      {{"'my run.fit'"}, "my run.fit"},
      // A quoted name that a shell split at its blanks.
      {{"\"my", "long", "run.prj\"", "x"}, "my long run.prj"},
      // No closing quote: the rest of the arguments.
      {{"\"open.fit"}, "open.fit"},
      {{"\"\""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(first_argument(c.args), c.name) << c.args.size();
}

// The window started in a folder with the given reports and argument.
TEST(StartUp, ArgumentDefaultReportAndFirstPlot) {
  testing::application();
  struct Case {
    const char* comment;
    std::vector<std::pair<const char*, const char*>>
        files;  // fixture (nullptr: an empty file), name in the folder
    std::string argument;
    std::string file_name_box;
    int nq, plot;
    const char* series_box;
    const char* graph_box;
  } cases[] = {
      {"no argument, no dorek.fit", {}, "", "No file", 0, 0, " ", " "},
      {"no argument: dorek.fit",
       {{"cc-index.fit", "dorek.fit"}},
       "",
       "dorek.fit",
       2,
       0,
       " 2",
       " 0"},
      {"dorek.fit is looked for in small letters only",
       {{"cc-index.fit", "DOREK.FIT"}},
       "",
       "No file",
       0,
       0,
       " ",
       " "},
      {"an argument wins over dorek.fit",
       {{"cc-index.fit", "dorek.fit"}, {"projection-three-years.prj", "alb.prj"}},
       "alb.prj",
       "alb.prj",
       -1,
       -1,
       "P",
       "B"},
      {"a name with blanks",
       {{"projection-none.prj", "my run.PRJ"}},
       "my run.PRJ",
       "my run.PRJ",
       -1,
       -1,
       "P",
       "B"},
      {"a bootstrap report", {{"ce-b0-bot.bot", "b.bot"}}, "b.bot", "b.bot", 2, 0, " 2", " 0"},
      {"missing", {}, "absent.fit", "File not found:absent.fit", 0, 0, " ", " "},
      {"wrong extension",
       {{"cc-index.fit", "run.txt"}},
       "run.txt",
       "Filename must end in '.FIT', '.BOT', or '.PRJ'",
       0,
       0,
       " ",
       " "},
      {"not a report",
       {{"cc-index.d7inp", "input.fit"}},
       "input.fit",
       "Error in file: non-DOREK or old format?",
       0,
       0,
       " ",
       " "},
      // A file that holds nothing (no fixture: an empty file) is named.
      {"an empty report",
       {{nullptr, "run.fit"}},
       "run.fit",
       "Error in file: run.fit is empty",
       0,
       0,
       " ",
       " "},
      {"an empty projection report",
       {{nullptr, "runs/alb.PRJ"}},
       "runs\\alb.PRJ",
       "Error in file: runs/alb.PRJ is empty",
       0,
       0,
       " ",
       " "},
      {"an empty dorek.fit",
       {{nullptr, "dorek.fit"}},
       "",
       "Error in file: dorek.fit is empty",
       0,
       0,
       " ",
       " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    for (const auto& [fixture, name] : c.files) {
      if (fixture != nullptr) {
        testing::copy_fixture(fixture, dir, name);
      } else {
        fs::create_directories((dir / name).parent_path());
        testing::write_file(dir / name, "");
      }
    }
    testing::WorkingDirectory here(dir);
    testing::ScriptedDialogs dialogs;
    VistelWindow w(dialogs, 101);
    w.start(c.argument);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.file_name_box().toStdString(), c.file_name_box);
    EXPECT_EQ(w.state().NQ, c.nq);
    EXPECT_EQ(w.series_count_box(), QString(c.series_box));
    EXPECT_EQ(w.graph_number_box(), QString(c.graph_box));
    EXPECT_EQ(w.menu_entry(kCodeRelative)->isEnabled(), c.nq != 0);
    if (c.nq != 0) {
      EXPECT_EQ(w.state().current_plot, c.plot);
      EXPECT_GT(w.graphics_frame().device().items().size(), 50u);
    } else {
      EXPECT_EQ(w.file_to_open(), "");
      for (int code = 201; code <= 210; ++code) {
        EXPECT_FALSE(w.menu_entry(code)->isEnabled());
        EXPECT_EQ(w.menu_entry(code)->text().remove('&').toStdString(),
                  "Series " + std::to_string(code - 200));
      }
    }
    EXPECT_TRUE(dialogs.boxes.empty());
  }
}

// A real report cut short in its trajectory table (a run that stopped, a
// copy broken off) says in the file-name box where it ends and what was
// expected there, after the message of a file that cannot be read; the
// window is in the no-file state.
TEST(StartUp, ACutReportSaysWhereItEnds) {
  testing::application();
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  const std::vector<std::string> lines =
      testing::split_lines(testing::read_file(testing::real_fit_report(dir)));
  const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("Obs  or ID  ", 0) == 0;
  });
  ASSERT_NE(heading, lines.end());
  // The heading, the blank line after it and five rows of the 23 data years.
  const size_t kept = static_cast<size_t>(heading - lines.begin()) + 1 + 1 + 5;
  std::string cut;
  for (size_t i = 0; i < kept; ++i) cut += lines[i] + "\n";
  testing::write_file(dir / "cut.fit", cut);
  testing::ScriptedDialogs dialogs;
  VistelWindow w(dialogs, 101);
  w.start((dir / "cut.fit").string());
  EXPECT_EQ(w.file_name_box().toStdString(),
            "Error in file: non-DOREK or old format? The report ends after line " +
                std::to_string(kept) +
                ", in the population trajectory table (row 6 of 24 expected).");
  EXPECT_EQ(w.state().NQ, 0);
  EXPECT_EQ(w.series_count_box(), QString(" "));
  EXPECT_FALSE(w.menu_entry(kCodeRelative)->isEnabled());
  EXPECT_TRUE(dialogs.boxes.empty());
}

// A report of blank lines only is named as empty, as one of 0 bytes is;
// one of more data series than the window draws names the count and the
// limit. The window is in the no-file state.
TEST(StartUp, ABlankReportAndOneOfTooManySeriesAreNamed) {
  testing::application();
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  std::vector<std::string> lines =
      testing::split_lines(testing::read_file(testing::real_fit_report(dir)));
  const size_t sizes = testing::find_line(lines, "Number of years analyzed:");
  ASSERT_LT(sizes + 1, lines.size());
  testing::put_columns(lines[sizes + 1], 46, "      11");
  const int series_line = static_cast<int>(sizes) + 2;
  const std::string eleven = testing::join_lines(lines);
  const struct {
    const char* name;
    std::string text;
    std::string box;
  } cases[] = {
      {"blank.fit", "\n  \n\t\r\n\n", "Error in file: blank.fit is empty"},
      {"blank.prj", "   \n\n", "Error in file: blank.prj is empty"},
      {"eleven.fit", eleven,
       "Error in file: the report holds 11 data series (line " + std::to_string(series_line) +
           "); vistel draws at most 10"},
  };
  testing::WorkingDirectory here(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_file(dir / c.name, c.text);
    testing::ScriptedDialogs dialogs;
    VistelWindow w(dialogs, 101);
    w.start(c.name);
    EXPECT_EQ(w.file_name_box().toStdString(), c.box);
    EXPECT_EQ(w.state().NQ, 0);
    EXPECT_EQ(w.series_count_box(), QString(" "));
    EXPECT_FALSE(w.menu_entry(kCodeRelative)->isEnabled());
    EXPECT_TRUE(dialogs.boxes.empty());
  }
}

TEST(StartUp, TheEpsFontGoesIntoTheExports) {
  testing::application();
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  const fs::path fit = testing::copy_fixture("cc-index.fit", dir, "cc.fit");
  for (int font : {101, 102}) {
    testing::ScriptedDialogs dialogs;
    VistelWindow w(dialogs, font);
    w.start(fit.string());
    w.dispatch(kCodeEps);
    const std::string eps = testing::read_file(dir / "cc_relbf.eps");
    EXPECT_NE(eps.find(font == 102 ? "/Times-Roman" : "/Helvetica"), std::string::npos) << font;
  }
}

// Blue of the relative biomass line, (0, 0, 0.6).
int blue_pixels(const QImage& image) { return testing::pixels_near(image, qRgb(0, 0, 153), 30); }

// The program itself, offscreen: it opens what it is given, draws, takes
// its pictures and ends with status 0.
TEST(VistelProgram, StartsDrawsAndEnds) {
  struct Case {
    const char* comment;
    std::vector<std::pair<const char*, const char*>> files;
    std::vector<std::string> args;
    int pictures;  // start.png and next*.png
    bool drawn;
  } cases[] = {
      {"no argument, no report", {}, {}, 1, false},
      {"no argument: dorek.fit", {{"cc-index.fit", "dorek.fit"}}, {}, 4, true},
      // As the projection program starts it: the report's name, quoted.
      {"quoted name with blanks",
       {{"projection-three-years.prj", "alb run.prj"}},
       {"\"alb run.prj\""},
       4,
       true},
      {"missing report", {}, {"none.prj"}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    for (const auto& [fixture, name] : c.files) testing::copy_fixture(fixture, dir, name);
    const fs::path pictures = dir / "pictures";
    fs::create_directory(pictures);
    testing::WorkingDirectory here(dir);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VISTEL_TEST_GRAB", pictures.c_str(), 1);
    std::vector<std::string> argv = {testing::program_path("vistel")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run_program(argv), 0);
    unsetenv("VISTEL_TEST_GRAB");
    int count = 0;
    for (const auto& e : fs::directory_iterator(pictures)) count += e.path().extension() == ".png";
    EXPECT_EQ(count, c.pictures);
    const QImage start(QString::fromStdString((pictures / "start.png").string()));
    ASSERT_FALSE(start.isNull());
    EXPECT_EQ(blue_pixels(start) > 500, c.drawn) << blue_pixels(start);
  }
}

// The whole road: dorek7 bootstraps the shipped albacore example, dorekp
// projects it with the graphing program switched on in its control file
// and starts the vistel beside it on its report, which shows the
// projection's plots and ends.
TEST(VistelProgram, DorekpStartsItOnItsReport) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  auto copy_example = [&](const std::string& name, const std::string& from, const std::string& to) {
    std::string text = testing::read_file(std::string(DOREK_SOURCE_DIR) + "/examples/" + name);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << name << ": " << from;
    std::ofstream(dir / name, std::ios::binary) << text.replace(at, from.size(), to);
  };
  // Few trials, no questions; vistel on, no .prb and .rdat files.
  copy_example("albacore-logistic-bot.d7inp", "\nBOT 111 500 50\n", "\nBOT -1 30 80\n");
  copy_example("albacore-logistic-proj.ctl", "\n0 1 1 ", "\n1 0 0 ");
  testing::WorkingDirectory here(dir);
  ASSERT_EQ(run_program({testing::program_path("dorek7"), "albacore-logistic-bot.d7inp"}), 0);
  const fs::path pictures = dir / "pictures";
  fs::create_directory(pictures);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("VISTEL_TEST_GRAB", pictures.c_str(), 1);
  const int status = run_program({testing::program_path("dorekp"), "albacore-logistic-proj.ctl"});
  unsetenv("VISTEL_TEST_GRAB");
  EXPECT_EQ(status, 0);
  // The biomass band first, then the F band, the relative plot and the
  // biomass band again.
  for (const char* name : {"start.png", "next1.png", "next2.png", "next3.png"}) {
    const QImage image(QString::fromStdString((pictures / name).string()));
    ASSERT_FALSE(image.isNull()) << name;
    EXPECT_GT(blue_pixels(image), 500) << name;
    const bool band = std::string(name) != "next2.png";
    EXPECT_EQ(testing::pixels_near(image, qRgb(0, 128, 128), 16) > 100, band)
        << name;  // projected years
    EXPECT_EQ(testing::pixels_near(image, qRgb(0, 128, 0), 16) > 100, !band) << name;  // F/Fmsy
  }
  EXPECT_FALSE(fs::exists(pictures / "next4.png"));

  // The report as the window reads it.
  testing::ScriptedDialogs dialogs;
  VistelWindow w(dialogs, 101);
  w.start("albacore-logistic-proj.prj");
  ASSERT_EQ(w.state().file_status, 0) << w.file_name_box().toStdString();
  EXPECT_EQ(w.state().NQ, -1);
  EXPECT_EQ(w.state().projection_years, 15);
  EXPECT_EQ(w.state().NYR, 23 + 15);  // 1967 to 1989 and the projected years
  EXPECT_EQ(w.state().YEAR(1), 1967);
  EXPECT_EQ(w.series_count_box(), QString("P"));
  EXPECT_EQ(w.graphics_frame().device().items().back().text,
            "Relative Biomass with 80% CI (15 yr Projection)");
}

// Under a real X server (Xvfb): the program's window as the screen shows
// it, one picture of each plot, kept in the build tree for review
// (artifacts/vistel/).
TEST(VistelProgram, ScreenshotsOfEveryPlotUnderXvfb) {
  DOREK_REQUIRE_PROGRAM("xvfb-run");
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  const fs::path fit = testing::real_fit_report(dir);
  const fs::path prj = testing::copy_fixture("projection-three-years.prj", dir, "alb.prj");
  const fs::path shots = fs::path(DOREK_BINARY_DIR) / "artifacts" / "vistel";
  fs::remove_all(shots);  // only this run's pictures
  fs::create_directories(shots / "fit");
  fs::create_directories(shots / "prj");
  const std::string vistel = testing::quoted(testing::program_path("vistel"));
  // On an X server Qt talks to the session's D-Bus, whose library keeps a
  // buffer to the end: not a leak of ours for a sanitizer build to report.
  const fs::path suppressions = dir / "lsan.supp";
  std::ofstream(suppressions) << "leak:libdbus-1.so\n";
  const std::string script = "export LSAN_OPTIONS=suppressions=" + testing::quoted(suppressions) +
                             "; VISTEL_TEST_GRAB=" + testing::quoted(shots / "fit") + " " + vistel +
                             " " + testing::quoted(fit) +
                             " && VISTEL_TEST_GRAB=" + testing::quoted(shots / "prj") + " " +
                             vistel + " " + testing::quoted(prj);
  int status = 0;
  // A server number of this process's own to start from, so that servers
  // of tests running at the same time do not meet.
  const std::string server = std::to_string(100 + getpid() % 800);
  const std::string log =
      testing::run_command("env -u QT_QPA_PLATFORM xvfb-run -a -n " + server +
                               " -s '-screen 0 1024x768x24' sh -c " + testing::quoted(script),
                           status);
  ASSERT_EQ(status, 0) << log;
  // Each report's cycle of plots from its first, named by plot.
  const struct {
    const char* folder;
    const char* picture;
    const char* plot;
  } plots[] = {
      {"fit", "start.png", "relbf.png"}, {"fit", "next1.png", "cpe01.png"},
      {"prj", "start.png", "relb.png"},  {"prj", "next1.png", "relf.png"},
      {"prj", "next2.png", "relbf.png"},
  };
  for (const auto& p : plots) {
    const fs::path from = shots / p.folder / p.picture, to = shots / p.folder / p.plot;
    ASSERT_TRUE(fs::exists(from)) << from << "\n" << log;
    fs::rename(from, to);
    const QImage image(QString::fromStdString(to.string()));
    ASSERT_FALSE(image.isNull()) << to;
    // The whole window: 28 x 22 cells and the menu bar above them.
    EXPECT_EQ(image.width(), 28 * kCellPixels) << to;
    EXPECT_GT(image.height(), 22 * kCellPixels) << to;
    EXPECT_GT(blue_pixels(image), 500) << to;
  }
  // The pictures of each cycle's return to its first plot repeat one kept.
  for (const char* repeat : {"fit/next2.png", "prj/next3.png"}) fs::remove(shots / repeat);
}

}  // namespace
}  // namespace dorek
