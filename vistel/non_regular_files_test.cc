// The four programs with something that is not a regular file in place of
// each of their inputs and outputs: a named pipe, /dev/zero through a
// link, a link to a named pipe, a directory. Each program refuses it with
// its message before it opens it and ends within a few seconds, with
// status 1 (vistel, a window program, shows the message in its file-name
// box and goes on); the special file is left as it was. Rows of links at
// the outputs of dorek7 and dorekp: a lock name that is a link to nothing,
// refused as a special file is; one that is a link to another's file, a
// second name of it, or a link to another folder's lock file, refused as a
// link with the file behind it left as it was; and a report or a companion file (an R
// file, a .prb file) that is a link to the file of a run that is still
// running (it holds that file's lock), refused as that run's outputs are.
// And the bounds of what a line of an input may be: at most 4096
// characters, and no control character.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/lock_mark.h"
#include "base/output_lock.h"
#include "base/text.h"
#include "numerics/fortran_format.h"
#include "testing/fit_input.h"
#include "testing/other_user.h"
#include "testing/program_run.h"
#include "testing/test_files.h"
#include "testing/version5_testing.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::replace_all;

// What stands in place of the file.
enum class Special {
  kPipe,
  kDevZeroLink,
  kPipeLink,
  kDirectory,
  kDanglingLink,
  kLinkToLive,
  kLinkToFile,       // a symbolic link to another's regular file
  kSecondName,       // a hard link: a second name of another's regular file
  kLinkToOtherLock,  // a symbolic link to another folder's lock file, left by a killed run
};

struct SpecialKind {
  Special special;
  const char* label;
  const char* kind;  // as the messages name it
};

const SpecialKind kSpecials[] = {
    {Special::kPipe, "pipe", "a named pipe (FIFO)"},
    {Special::kDevZeroLink, "devzero", "a symbolic link to a character device"},
    {Special::kPipeLink, "pipelink", "a symbolic link to a named pipe (FIFO)"},
    {Special::kDirectory, "directory", "a directory"},
};

const SpecialKind kDanglingLink = {Special::kDanglingLink, "dangling", "a dangling symbolic link"};
const SpecialKind kLinkToLive = {Special::kLinkToLive, "linked", ""};
// Links at a lock name, which the runs refuse as links: the kind is what the
// message says the name is.
const SpecialKind kLockLinks[] = {
    {Special::kLinkToFile, "filelink", "a symbolic link to \"keep.txt\""},
    {Special::kSecondName, "hardlink", "one of 2 names (hard links) of one file"},
    {Special::kLinkToOtherLock, "otherlock", "a symbolic link to \"other/left.bio.lock\""},
};

// What the file behind a link at a lock name holds, before and after.
constexpr const char* kKept = "the victim's file\n";

// The pipe that a link points to lies beside the files, under this name.
constexpr const char* kPipeElsewhere = "elsewhere.pipe";
// What a dangling link points to: nothing by that name.
constexpr const char* kNowhere = "nowhere";

// The report of the running run that a linked report leads to: "live"
// with the extension of the name at.
std::string live_report(const std::string& at) {
  return "live" + fs::path(at).extension().string();
}

void make_special(const fs::path& dir, const std::string& name, Special special) {
  const fs::path at = dir / name;
  switch (special) {
    case Special::kPipe:
      ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
      break;
    case Special::kDevZeroLink:
      fs::create_symlink("/dev/zero", at);
      break;
    case Special::kPipeLink:
      ASSERT_EQ(mkfifo((dir / kPipeElsewhere).c_str(), 0600), 0);
      fs::create_symlink(kPipeElsewhere, at);
      break;
    case Special::kDirectory:
      fs::create_directory(at);
      testing::write_file(at / "keep", "kept\n");
      break;
    case Special::kDanglingLink:
      fs::create_symlink(kNowhere, at);
      break;
    case Special::kLinkToLive:
      testing::write_file(dir / live_report(name), "the running run's report\n");
      fs::create_symlink(live_report(name), at);
      break;
    case Special::kLinkToFile:
      testing::write_file(dir / "keep.txt", kKept);
      fs::create_symlink("keep.txt", at);
      break;
    case Special::kSecondName:
      testing::write_file(dir / "keep.txt", kKept);
      fs::create_hard_link(dir / "keep.txt", at);
      break;
    case Special::kLinkToOtherLock:
      fs::create_directory(dir / "other");
      testing::leave_locks_of_a_killed_run({(dir / "other" / "left.bio").string()});
      fs::create_symlink("other/left.bio.lock", at);
      break;
  }
}

// The special file as it was made: same type, link target and content.
void expect_left_as_it_was(const fs::path& dir, const std::string& name, Special special) {
  const fs::path at = dir / name;
  struct stat st {};
  ASSERT_EQ(::lstat(at.c_str(), &st), 0) << name << " is gone";
  switch (special) {
    case Special::kPipe:
      EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
      break;
    case Special::kDevZeroLink:
      ASSERT_TRUE(S_ISLNK(st.st_mode)) << name;
      EXPECT_EQ(fs::read_symlink(at), "/dev/zero");
      EXPECT_TRUE(fs::is_character_file("/dev/zero"));
      break;
    case Special::kPipeLink:
      ASSERT_TRUE(S_ISLNK(st.st_mode)) << name;
      EXPECT_EQ(fs::read_symlink(at), kPipeElsewhere);
      EXPECT_TRUE(fs::is_fifo(dir / kPipeElsewhere));
      break;
    case Special::kDanglingLink:
      ASSERT_TRUE(S_ISLNK(st.st_mode)) << name;
      EXPECT_EQ(fs::read_symlink(at), kNowhere);
      EXPECT_FALSE(fs::exists(dir / kNowhere));
      break;
    case Special::kLinkToLive:
      ASSERT_TRUE(S_ISLNK(st.st_mode)) << name;
      EXPECT_EQ(fs::read_symlink(at), live_report(name));
      EXPECT_EQ(testing::read_file(dir / live_report(name)), "the running run's report\n");
      break;
    case Special::kLinkToFile:
      ASSERT_TRUE(S_ISLNK(st.st_mode)) << name;
      EXPECT_EQ(fs::read_symlink(at), "keep.txt");
      EXPECT_EQ(testing::read_file(dir / "keep.txt"), kKept);
      break;
    case Special::kSecondName:
      ASSERT_TRUE(S_ISREG(st.st_mode)) << name;
      EXPECT_EQ(st.st_nlink, 2u);
      EXPECT_TRUE(fs::equivalent(at, dir / "keep.txt"));
      EXPECT_EQ(testing::read_file(dir / "keep.txt"), kKept);
      break;
    case Special::kLinkToOtherLock:
      ASSERT_TRUE(S_ISLNK(st.st_mode)) << name;
      EXPECT_EQ(fs::read_symlink(at), "other/left.bio.lock");
      EXPECT_FALSE(marked_held((dir / "other" / "left.bio.lock").string()));
      break;
    case Special::kDirectory: {
      ASSERT_TRUE(S_ISDIR(st.st_mode)) << name;
      std::vector<std::string> entries;
      for (const auto& e : fs::directory_iterator(at)) entries.push_back(e.path().filename());
      EXPECT_EQ(entries, std::vector<std::string>{"keep"});
      EXPECT_EQ(testing::read_file(at / "keep"), "kept\n");
      break;
    }
  }
}

// A .bio file of three logistic trials over 1990 to 1993.
std::string three_trials() {
  std::string text = fixed_length("Test stock", 110) + "\n   3  L\n1990\n1994\n";
  for (int i = 1; i <= 3; ++i) {
    text +=
        fortran_format("(1x,250(:1x,es15.8))", std::vector<double>{100, 200, 190, 180, 170, 160});
    text +=
        "\n" + fortran_format("(1x,250(:1x,es15.8))", std::vector<double>{0.2, 0.1, 0.2, 0.3, 0.2});
    text += "\n";
  }
  return text;
}

const std::string kControl =
    "DOREKP-V4\n\"Test projection\"\ntrial.bio\n0\nBC 1\n0\n0 1 1\n1234\nx 3 1.0 FMSY\n%\n";

enum class Program { kDorek7, kDorekp, kDorek5to7, kVistel };

struct Slot {
  const char* name;  // what the row is about
  Program program;
  std::vector<std::string> args;                           // {DIR}: the folder
  std::vector<std::pair<std::string, std::string>> files;  // the files of a good run
  std::string at;        // the name in place of which the special file stands
  std::string expected;  // the end of the console text (vistel: its file-name box); {KIND}
};

std::string dorek7_input() {
  return testing::read_file(testing::example_path("albacore-logistic.d7inp"));
}

const std::string kDorek7Output =
    "FATAL: Output file \"{DIR}/{AT}\"\n"
    "   is a directory or other special file. Move it away or rename the input file.\n"
    "   It is {KIND}.\n";
const std::string kDorekpOutput =
    "FATAL: Output file ({AT}) is {KIND}, not a regular file.\n"
    "NOTE:  Full path: {AT}\n"
    "NOTE:  Move it away or rename the control file.\n";

std::vector<Slot> slots() {
  // An earlier report: the overwrite question is asked and answered yes
  // before a later output is refused.
  const std::vector<std::pair<std::string, std::string>> projection = {
      {"run.ctl", kControl}, {"trial.bio", three_trials()}, {"run.prj", "earlier report\n"}};
  return {
      {"Dorek7Input",
       Program::kDorek7,
       {"{DIR}/case.d7inp"},
       {},
       "case.d7inp",
       "FATAL: Input file \"{DIR}/case.d7inp\"\n"
       "   is not a regular file (a device, pipe or other special file).\n"
       "   It is {KIND}.\n"},
      {"Dorek7Report",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", dorek7_input()}},
       "case.fit",
       kDorek7Output},
      {"Dorek7Lock",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", dorek7_input()}},
       "case.fit.lock",
       kDorek7Output},
      {"Dorek7RFile",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", dorek7_input()}},
       "case.rdat",
       kDorek7Output},
      {"DorekpControlFile",
       Program::kDorekp,
       {"run"},
       {{"trial.bio", three_trials()}},
       "run.ctl",
       "\nFATAL: Input file \"run.ctl\" is {KIND}, not a regular file.\n"
       "NOTE:  Full path: run.ctl\n\n"},
      {"DorekpBio",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", kControl}},
       "trial.bio",
       "FATAL: BIO file (trial.bio) is {KIND}, not a regular file.\n"},
      {"DorekpReport",
       Program::kDorekp,
       {"run"},
       {projection[0], projection[1]},
       "run.prj",
       kDorekpOutput},
      {"DorekpTrajectories", Program::kDorekp, {"run"}, projection, "run.prb", kDorekpOutput},
      {"DorekpRFile", Program::kDorekp, {"run"}, projection, "run.rdat", kDorekpOutput},
      {"DorekpLock", Program::kDorekp, {"run"}, projection, "run.prj.lock", kDorekpOutput},
      {"Dorek5to7Input",
       Program::kDorek5to7,
       {"stock.inp"},
       {},
       "stock.inp",
       "ERROR: Input file stock.inp is {KIND}, not a regular file.\n       Program will end.\n"},
      {"Dorek5to7Output",
       Program::kDorek5to7,
       {"stock.inp"},
       {{"stock.inp", testing::make_version5({})}},
       "stock.d7inp",
       "ERROR: Output file {DIR}/stock.d7inp is {KIND}, not a regular file.\n"
       "       Program will end; move it away or rename the input file.\n"},
      {"VistelFitReport",
       Program::kVistel,
       {"x.fit"},
       {},
       "x.fit",
       "Not a regular file: x.fit is {KIND}\n"},
      {"VistelProjectionReport",
       Program::kVistel,
       {"x.prj"},
       {},
       "x.prj",
       "Not a regular file: x.prj is {KIND}\n"},
  };
}

struct Row {
  Slot slot;
  SpecialKind special;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.slot.name << " " << row.special.label; }

std::vector<Row> rows() {
  std::vector<Row> all;
  for (const Slot& slot : slots())
    for (const SpecialKind& special : kSpecials) all.push_back({slot, special});
  // A report or a companion file linked to the file of a run that is still
  // running: the message that another run writes the outputs, or that file.
  const struct {
    const char* slot;
    const char* expected;
  } linked[] = {
      {"Dorek7Report",
       "FATAL: Another run is writing \"{DIR}/case.fit\" and its companion files\n"
       "       (it holds the lock file \"{DIR}/live.fit.lock\").\n"
       "       This run stops and writes nothing; run it again when the other has ended.\n"},
      {"Dorek7RFile",
       "FATAL: Another run is writing \"{DIR}/case.rdat\"\n"
       "       (it holds the lock file \"{DIR}/live.rdat.lock\").\n"
       "       This run stops and writes nothing; run it again when the other has ended.\n"},
      {"DorekpReport",
       "FATAL: Another run is writing run.prj and its companion files (it holds the lock file "
       "live.prj.lock).\n"
       "NOTE:  This run stops and writes nothing; run it again when the other has ended.\n"},
      {"DorekpTrajectories",
       "FATAL: Another run is writing run.prb (it holds the lock file live.prb.lock).\n"
       "NOTE:  This run stops and writes nothing; run it again when the other has ended.\n"},
  };
  // A link at a lock name, to a file of another's (which anyone who may
  // write the folder could plant there) or to another folder's lock file:
  // refused as a link, naming the lock file and what to do.
  const std::string linked_lock =
      "FATAL: Cannot write output file \"{LOCK}\": It is {KIND}, not a lock file of its own.\n"
      "NOTE:  The run writes nothing, and the file behind it stays as it is (a run empties its "
      "lock file and writes into it): remove \"{LOCK}\" ({GONE}) and run again.\n";
  for (Slot slot : slots()) {
    const std::string name = slot.name;
    if (name == "Dorek7Lock" || name == "DorekpLock") {
      all.push_back({slot, kDanglingLink});
      const std::string lock = (name == "Dorek7Lock" ? "{DIR}/" : "") + slot.at;
      for (const SpecialKind& link : kLockLinks) {
        Slot linked_slot = slot;
        linked_slot.expected =
            replace_all(replace_all(linked_lock, "{GONE}",
                                    link.special == Special::kSecondName ? "only that name goes"
                                                                         : "only the link goes"),
                        "{LOCK}", lock);
        all.push_back({linked_slot, link});
      }
    }
    for (const auto& l : linked) {
      if (name != l.slot) continue;
      slot.expected = l.expected;
      all.push_back({slot, kLinkToLive});
    }
  }
  return all;
}

const char* program_name(Program p) {
  switch (p) {
    case Program::kDorek7:
      return "dorek7";
    case Program::kDorekp:
      return "dorekp";
    case Program::kDorek5to7:
      return "dorek5to7";
    case Program::kVistel:
      return "vistel";
  }
  return "";
}

std::string filled(std::string text, const fs::path& dir, const Row& row) {
  text = replace_all(text, "{DIR}", dir.string());
  text = replace_all(text, "{AT}", row.slot.at);
  return replace_all(text, "{KIND}", row.special.kind);
}

// Runs the program in dir with args, "y" for a question, and checks that
// it ends within 10 s with expected at the end of its console text and
// status 1 (vistel: in its file-name box, status 0).
// program_file: the program to run (the built one when empty); as_other:
// run it as the other user (testing/other_user.h).
void expect_refusal(Program program, const std::vector<std::string>& args, const fs::path& dir,
                    const std::string& expected, const std::string& program_file = {},
                    bool as_other = false) {
  const bool vistel = program == Program::kVistel;
  const fs::path pictures = dir / "pictures";
  if (vistel) {
    fs::create_directory(pictures);
    fs::permissions(pictures, fs::perms::all);  // the other user's vistel writes there
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VISTEL_TEST_GRAB", pictures.c_str(), 1);
  }
  // A run that blocks on a pipe or reads on without end fails here
  // instead of blocking the test run.
  std::vector<std::string> command = {
      program_file.empty() ? testing::program_path(program_name(program)) : program_file};
  command.insert(command.end(), args.begin(), args.end());
  if (as_other) command = testing::as_other_user(command);
  const testing::ProgramRun run =
      testing::run_binary(command.front(), {command.begin() + 1, command.end()}, dir,
                          std::string("y\n"), std::chrono::seconds(10));
  if (vistel) unsetenv("VISTEL_TEST_GRAB");
  ASSERT_FALSE(run.timed_out) << "no end within 10 s";
  if (vistel) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(testing::read_file(pictures / "file-name-box.txt"), expected);
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.ends_with(expected)) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// The names in dir, sorted.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class NonRegularFile : public ::testing::TestWithParam<Row> {};

TEST_P(NonRegularFile, IsRefusedAndLeftAsItWas) {
  const Row& row = GetParam();
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  for (const auto& [name, text] : row.slot.files) testing::write_file(dir / name, text);
  make_special(dir, row.slot.at, row.special.special);
  // The other folder's lock file behind a link, as make_special left it.
  const std::string other_lock = row.special.special == Special::kLinkToOtherLock
                                     ? testing::read_file(dir / "other" / "left.bio.lock")
                                     : "";
  // The running run that the linked report's outputs belong to.
  OutputLock running;
  const std::string live_lock = live_report(row.slot.at) + ".lock";
  if (row.special.special == Special::kLinkToLive) {
    int error = 0;
    ASSERT_EQ(running.acquire((dir / live_lock).string(), error), OutputLock::Outcome::kHeld);
  }
  std::vector<std::string> args;
  for (const std::string& a : row.slot.args) args.push_back(filled(a, dir, row));
  expect_refusal(row.slot.program, args, dir, filled(row.slot.expected, dir, row));
  expect_left_as_it_was(dir, row.slot.at, row.special.special);
  // Nothing else was written: no output, no temporary, no lock.
  std::vector<std::string> want{row.slot.at};
  for (const auto& [name, text] : row.slot.files) want.push_back(name);
  if (row.special.special == Special::kPipeLink) want.push_back(kPipeElsewhere);
  if (row.special.special == Special::kLinkToLive)
    want.insert(want.end(), {live_report(row.slot.at), live_lock});
  if (row.special.special == Special::kLinkToFile || row.special.special == Special::kSecondName)
    want.push_back("keep.txt");
  if (row.special.special == Special::kLinkToOtherLock) {
    want.push_back("other");
    EXPECT_EQ(testing::read_file(dir / "other" / "left.bio.lock"), other_lock);
  }
  if (row.slot.program == Program::kVistel) want.push_back("pictures");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(entries(dir), want);
  for (const auto& [name, text] : row.slot.files) EXPECT_EQ(testing::read_file(dir / name), text);
}

// Regular input files that a program refuses for what a line holds.
struct RefusedInput {
  const char* what;
  Program program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files;
  std::string expected;  // as expect_refusal takes it
};

// Each case in a folder of its own: refused as expected ({DIR} in it the
// folder), and nothing but its files is there after the run.
void expect_refusals(std::span<const RefusedInput> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    std::vector<std::string> want;
    for (const auto& [name, text] : c.files) {
      testing::write_file(dir / name, text);
      want.push_back(name);
    }
    if (c.program == Program::kVistel) want.push_back("pictures");
    std::sort(want.begin(), want.end());
    expect_refusal(c.program, c.args, dir, replace_all(c.expected, "{DIR}", dir.string()));
    EXPECT_EQ(entries(dir), want);
  }
}

// An input of regular files whose line never ends (100000 characters, as
// a binary file or a file without line ends has them) is refused at its
// 4097th character, naming the line, and nothing is written.
TEST(LineWithoutEnd, IsRefusedNamingTheLine) {
  const std::string endless(100000, 'x');
  const RefusedInput cases[] = {
      {"dorekp control file",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", "DOREKP-V4\n" + endless}, {"trial.bio", three_trials()}},
       "FATAL: Line 2 of control file (run.ctl) is longer than 4096 characters: this is no "
       "control file.\n"},
      {"dorekp .bio file",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", kControl}, {"trial.bio", fixed_length("Test stock", 110) + "\n" + endless}},
       "FATAL: Line 2 of BIO file (trial.bio) is longer than 4096 characters: this is no BIO "
       "file.\n"},
      {"version-5 input",
       Program::kDorek5to7,
       {"stock.inp"},
       {{"stock.inp", "FIT\n" + endless}},
       "FATAL input error: line 2 of input file is longer than 4096 characters.\n"},
      {"report",
       Program::kVistel,
       {"x.fit"},
       {{"x.fit", endless}},
       "Error in file: non-DOREK or old format?\n"},
  };
  expect_refusals(cases);
}

// A control character in a line that a program reads (a title, a name, a
// keyword) refuses the line: the message names the file and the line and
// says which character stands where, the shared note follows, and nothing
// is written (vistel names the line in its file-name box). One row a kind
// of text of each program's inputs. ({DIR}: the folder.)
TEST(ControlCharacter, IsRefusedNamingTheFileAndTheLine) {
  const std::string note =
      "NOTE:  Input files are plain text (ASCII, UTF-8 or Latin-1): tabs and form feeds are the "
      "only control characters they may hold.\n";
  const std::string albacore = dorek7_input();
  const auto dorek7 = [&](const char* from, const std::string& to) {
    return testing::replace_all(albacore, from, to);
  };
  const std::string nul(1, '\0');
  const std::string file_note = "NOTE:  The input file is \"{DIR}/case.d7inp\".\n";
  const RefusedInput cases[] = {
      {"dorek7 run title",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", dorek7("\"South Atlantic albacore", "\"South Atlantic" + nul + "albacore")}},
       "FATAL input read error in DOREK input file, line 10\n"
       "       The line holds a control character (code 0) in column 16.\n" +
           file_note + note},
      {"dorek7 keyword",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", dorek7("LOGISTIC YLD SSE", "LOGISTIC\x1b YLD SSE")}},
       "FATAL input read error in DOREK input file, line 15\n"
       "       The line holds a control character (code 27) in column 9.\n" +
           file_note + note},
      {"dorek7 series title",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", dorek7("\"Taiwanese longline", "\"Taiwanese\x7f longline")}},
       "FATAL input read error in DOREK input file, line 34\n"
       "       The line holds a control character (code 127) in column 11.\n" +
           file_note + note},
      // A CR that does not end the line: the line ends of an old Mac file.
      {"dorek7 version line",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", "DOREK-V7\r# run title\r'T'\r"}},
       "FATAL input read error in DOREK input file, line 1\n"
       "       The line holds a control character (code 13) in column 9.\n" +
           file_note + note},
      {"dorekp projection title",
       Program::kDorekp,
       {"run"},
       {{"run.ctl",
         testing::replace_all(kControl, "\"Test projection\"", "\"Test" + nul + "projection\"")},
        {"trial.bio", three_trials()}},
       "FATAL: Line 2 of control file (run.ctl) holds a control character (code 0) in column "
       "6.\n" +
           note},
      {"dorekp .bio file name",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", testing::replace_all(kControl, "trial.bio", "trial\x01.bio")},
        {"trial.bio", three_trials()}},
       "FATAL: Line 3 of control file (run.ctl) holds a control character (code 1) in column "
       "6.\n" +
           note},
      {"dorekp interval keyword",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", testing::replace_all(kControl, "BC 1", "BC\a 1")},
        {"trial.bio", three_trials()}},
       "FATAL: Line 5 of control file (run.ctl) holds a control character (code 7) in column "
       "3.\n" +
           note},
      {"dorekp .bio run title",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", kControl},
        {"trial.bio", testing::replace_all(three_trials(), "Test stock", "Test" + nul + "stock")}},
       "FATAL: Line 1 of BIO file (trial.bio) holds a control character (code 0) in column 5.\n" +
           note},
      {"version-5 run title",
       Program::kDorek5to7,
       {"stock.inp"},
       {{"stock.inp", testing::make_version5({{"TITLE", "\"Test" + nul + "stock\""}})}},
       "FATAL input error: line 2 of input file holds a control character (code 0) in column "
       "6.\n" +
           note},
      {"version-5 model keyword",
       Program::kDorek5to7,
       {"stock.inp"},
       {{"stock.inp", testing::make_version5({{"MODEL", "LOGISTIC YLD\x1bSSE"}})}},
       "FATAL input error: line 3 of input file holds a control character (code 27) in column "
       "13.\n" +
           note},
      {"fitting report title",
       Program::kVistel,
       {"x.fit"},
       {{"x.fit", "Test" + nul + "stock\n"}},
       "Error in file: line 1 holds a control character (code 0) in column 5\n"},
      {"projection report title",
       Program::kVistel,
       {"x.prj"},
       {{"x.prj", "\fDOREKP\n\nTest" + nul + "projection\n"}},
       "Error in file: line 3 holds a control character (code 0) in column 5\n"},
  };
  expect_refusals(cases);
}

// text as a Windows editor saves it as "Unicode": UTF-16, little-endian,
// after its mark (FF FE) when mark is set, else big-endian without one.
std::string utf16(const std::string& text, bool mark) {
  std::string out = mark ? "\xFF\xFE" : "";
  for (char c : text) {
    if (mark) {
      out += c;
      out += '\0';
    } else {
      out += '\0';
      out += c;
    }
  }
  return out;
}

// Text that is no plain text of one file: a file saved as UTF-16, with its
// mark or without (its NULs in every other byte), refuses its first line,
// and the message says that it looks like UTF-16 and is to be saved as
// UTF-8; a UTF-8 byte-order mark further on than the start of the file
// (where two files were joined) is named where it stands. Nothing is
// written.
TEST(TextThatIsNotPlain, IsNamedAsUtf16OrAsAJoinedFile) {
  const std::string note =
      "NOTE:  Input files are plain text (ASCII, UTF-8 or Latin-1): tabs and form feeds are the "
      "only control characters they may hold.\n"
      "NOTE:  The file looks like UTF-16 (it starts with the mark FF FE or FE FF, or holds a NUL "
      "in every other byte): save it as UTF-8.\n";
  const std::string bom_note =
      "NOTE:  A byte-order mark is passed over at the very start of a file only; one further on "
      "most often marks where two files were joined: remove it.\n";
  const std::string file_note = "NOTE:  The input file is \"{DIR}/case.d7inp\".\n";
  const std::string bom = "\xEF\xBB\xBF";
  const std::string albacore = dorek7_input();
  const RefusedInput cases[] = {
      {"dorek7 input in UTF-16 with its mark",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", utf16(albacore, true)}},
       "FATAL input read error in DOREK input file, line 1\n"
       "       The line holds a control character (code 0) in column 4.\n" +
           file_note + note},
      {"dorek7 input in UTF-16 without a mark",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", utf16(albacore, false)}},
       "FATAL input read error in DOREK input file, line 1\n"
       "       The line holds a control character (code 0) in column 1.\n" +
           file_note + note},
      // A file of notes and the input, each saved with a mark, joined.
      {"dorek7 input after a file of notes",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", bom + "# Notes of the run\n" + bom + albacore}},
       "FATAL input read error in DOREK input file, line 2\n"
       "       The line holds a byte-order mark (EF BB BF) in column 1.\n" +
           file_note + bom_note},
      {"dorekp control file in UTF-16",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", utf16(kControl, true)}, {"trial.bio", three_trials()}},
       "FATAL: Line 1 of control file (run.ctl) holds a control character (code 0) in column "
       "4.\n" +
           note},
      {"dorekp control file of two joined",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", replace_all(kControl, "x 3 1.0 FMSY\n", bom + "x 3 1.0 FMSY\n")},
        {"trial.bio", three_trials()}},
       "FATAL: Line 9 of control file (run.ctl) holds a byte-order mark (EF BB BF) in column "
       "1.\n" +
           bom_note},
      {"dorekp .bio file in UTF-16",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", kControl}, {"trial.bio", utf16(three_trials(), false)}},
       "FATAL: Line 1 of BIO file (trial.bio) holds a control character (code 0) in column 1.\n" +
           note},
      {"version-5 input in UTF-16",
       Program::kDorek5to7,
       {"stock.inp"},
       {{"stock.inp", utf16(testing::make_version5({}), true)}},
       "FATAL input error: line 1 of input file holds a control character (code 0) in column "
       "4.\n" +
           note},
      {"report in UTF-16",
       Program::kVistel,
       {"x.fit"},
       {{"x.fit", utf16("Test stock\n", true)}},
       "Error in file: line 1 holds a control character (code 0) in column 4; the file looks like "
       "UTF-16: save it as UTF-8\n"},
      {"report with a mark in its title",
       Program::kVistel,
       {"x.prj"},
       {{"x.prj", "\fDOREKP\n\n" + bom + "Test projection\n"}},
       "Error in file: line 3 holds a byte-order mark (EF BB BF) in column 1\n"},
  };
  expect_refusals(cases);
}

// A stretch of zeros where a file's text ends (what a crash or a full
// disk leaves) is no UTF-16, though it holds a NUL in every other byte:
// the refusal names it as a run of NUL bytes, with its line, after the
// shared note. Nothing is written.
TEST(ZeroFilledStretch, IsNamedAsARunOfNulBytes) {
  const std::string note =
      "NOTE:  Input files are plain text (ASCII, UTF-8 or Latin-1): tabs and form feeds are the "
      "only control characters they may hold.\n";
  const auto nul_note = [](int line, int column) {
    return "NOTE:  Line " + std::to_string(line) +
           " holds a run of NUL bytes (zeros) from column " + std::to_string(column) +
           ": not text, but what a crash or a full disk leaves in a file; restore the file from a "
           "copy, or write the lost lines again.\n";
  };
  const std::string zeros(600, '\0');
  const std::string file_note = "NOTE:  The input file is \"{DIR}/case.d7inp\".\n";
  const std::string albacore = dorek7_input();
  const std::string before_1977 = albacore.substr(0, albacore.find("1977"));
  const std::string version5 = testing::make_version5({});
  const std::string trials = three_trials();
  const RefusedInput cases[] = {
      {"dorek7 input whose series ends in zeros",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", before_1977 + zeros}},
       "FATAL input read error in DOREK input file, line 46\n"
       "       The line holds a control character (code 0) in column 1.\n" +
           file_note + note + nul_note(46, 1)},
      {"dorek7 input cut inside a yearly line",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", before_1977 + "1977   37" + zeros}},
       "FATAL input read error in DOREK input file, line 46\n"
       "       The line holds a control character (code 0) in column 10.\n" +
           file_note + note + nul_note(46, 10)},
      {"dorekp control file",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", kControl.substr(0, kControl.find("x 3")) + zeros},
        {"trial.bio", three_trials()}},
       "FATAL: Line 9 of control file (run.ctl) holds a control character (code 0) in column "
       "1.\n" +
           note + nul_note(9, 1)},
      {"dorekp .bio file",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", kControl}, {"trial.bio", trials.substr(0, trials.find("1994") + 5) + zeros}},
       "FATAL: Line 5 of BIO file (trial.bio) holds a control character (code 0) in column 1.\n" +
           note + nul_note(5, 1)},
      {"version-5 input",
       Program::kDorek5to7,
       {"stock.inp"},
       {{"stock.inp", version5.substr(0, version5.find('\n') + 1) + zeros}},
       "FATAL input error: line 2 of input file holds a control character (code 0) in column "
       "1.\n" +
           note + nul_note(2, 1)},
      {"report",
       Program::kVistel,
       {"x.fit"},
       {{"x.fit", "Test stock\n" + zeros}},
       "Error in file: line 2 holds a control character (code 0) in column 1; it starts a run of "
       "NUL bytes (zeros), as a crash or a full disk leaves in a file\n"},
  };
  expect_refusals(cases);
}

// An input that is there but that the user who runs the program may not
// read: a file of mode 000, and a file in a folder of mode 000 that the
// user may not search. The message names the file and the system's
// reason (once "line 1" with no file or reason, or "not found"); nothing
// is written. Run as another user, since the tests run as root, whom no
// mode stops.
TEST(UnreadableInput, IsNamedWithTheSystemsReason) {
  if (!testing::can_become_other_user()) GTEST_SKIP() << "needs root: files of another user";
  const struct {
    const char* what;
    Program program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files;
    std::string closed;  // the file or folder of mode 000
    std::string expected;
  } cases[] = {
      {"dorek7 input of mode 000",
       Program::kDorek7,
       {"case.d7inp"},
       {{"case.d7inp", dorek7_input()}},
       "case.d7inp",
       "FATAL input read error in DOREK input file, line 1\n"
       "NOTE:  The file \"{DIR}/case.d7inp\" cannot be opened for reading: Permission denied.\n"},
      {"dorek7 input in a closed folder",
       Program::kDorek7,
       {"sub/case.d7inp"},
       {{"sub/case.d7inp", dorek7_input()}},
       "sub",
       "FATAL input read error in DOREK input file, line 1\n"
       "NOTE:  The file \"sub/case.d7inp\" cannot be opened for reading: Permission denied.\n"},
      {"dorekp control file of mode 000",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", kControl}, {"trial.bio", three_trials()}},
       "run.ctl",
       "FATAL: Control file (run.ctl) cannot be opened.\n"
       "NOTE:  The file \"run.ctl\" cannot be opened for reading: Permission denied.\n"},
      {"dorekp control file in a closed folder",
       Program::kDorekp,
       {"sub/run"},
       {{"sub/run.ctl", kControl}},
       "sub",
       "FATAL: Control file (run.ctl) cannot be opened.\n"
       "NOTE:  The file \"sub/run.ctl\" cannot be opened for reading: Permission denied.\n"},
      {"dorekp .bio file of mode 000",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", kControl}, {"trial.bio", three_trials()}},
       "trial.bio",
       "FATAL: BIO file (trial.bio) cannot be opened.\n"
       "NOTE:  The file \"trial.bio\" cannot be opened for reading: Permission denied.\n"},
      {"dorekp .bio file in a closed folder",
       Program::kDorekp,
       {"run"},
       {{"run.ctl", replace_all(kControl, "trial.bio", "'sub/trial.bio'")},
        {"sub/trial.bio", three_trials()}},
       "sub",
       "FATAL: BIO file (trial.bio) cannot be opened.\n"
       "NOTE:  The file \"sub/trial.bio\" cannot be opened for reading: Permission denied.\n"},
      {"version-5 input of mode 000",
       Program::kDorek5to7,
       {"stock.inp"},
       {{"stock.inp", testing::make_version5({})}},
       "stock.inp",
       "ERROR: Cannot open input file {DIR}/stock.inp\n"
       "NOTE:  The file \"{DIR}/stock.inp\" cannot be opened for reading: Permission denied.\n"},
      {"version-5 input in a closed folder",
       Program::kDorek5to7,
       {"sub/stock.inp"},
       {{"sub/stock.inp", testing::make_version5({})}},
       "sub",
       "ERROR: Cannot open input file sub/stock.inp\n"
       "NOTE:  The file \"sub/stock.inp\" cannot be opened for reading: Permission denied.\n"},
      {"report of mode 000",
       Program::kVistel,
       {"x.fit"},
       {{"x.fit", "Test stock\n"}},
       "x.fit",
       "Error in file: x.fit cannot be opened for reading: Permission denied\n"},
      {"report in a closed folder",
       Program::kVistel,
       {"sub/x.prj"},
       {{"sub/x.prj", "\fDOREKP\n"}},
       "sub",
       "Error in file: sub/x.prj cannot be opened for reading: Permission denied\n"},
  };
  std::map<Program, std::unique_ptr<testing::ProgramCopy>> copies;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& copy = copies[c.program];
    if (!copy) copy = std::make_unique<testing::ProgramCopy>(program_name(c.program));
    ASSERT_TRUE(copy->reachable()) << copy->path();
    const testing::SharedTempDir shared(0777);
    ASSERT_TRUE(shared.reachable()) << shared.path();
    const fs::path& dir = shared.path();
    std::vector<std::string> want;
    for (const auto& [name, text] : c.files) {
      fs::create_directories((dir / name).parent_path());
      testing::write_file(dir / name, text);
      want.push_back(fs::path(name).begin()->string());
    }
    if (c.program == Program::kVistel) want.push_back("pictures");
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    fs::permissions(dir / c.closed, fs::perms::none);
    expect_refusal(c.program, c.args, dir, replace_all(c.expected, "{DIR}", dir.string()),
                   copy->path(), true);
    fs::permissions(dir / c.closed, fs::perms::owner_all);
    EXPECT_EQ(entries(dir), want);
    for (const auto& [name, text] : c.files) EXPECT_EQ(testing::read_file(dir / name), text);
  }
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  return std::string(info.param.slot.name) + "_" + info.param.special.label;
}

INSTANTIATE_TEST_SUITE_P(FourPrograms, NonRegularFile, ::testing::ValuesIn(rows()), row_name);

}  // namespace
}  // namespace dorek
