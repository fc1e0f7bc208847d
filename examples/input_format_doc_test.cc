// The examples of doc/input-format.md as a reader meets them. A block
// whose fence names a file (```d7inp first.d7inp) is a whole input: it is
// written under that name and run by its program, in the order of the
// page, in one folder that holds the shipped logistic bootstrap's .bio
// file (the control-file examples project it), and must end with exit
// status 0. A block that names no file shows lines of an input: they must
// stand, one after another, in a whole input of the page or in a shipped
// example of the same kind, so that every line the page shows is one that
// runs. A console block (```console key) shows what a program prints for
// a whole input of the page with a line or two changed, as the text says:
// the key names the change in the table below, and the block's lines must
// stand, one after another, in the console of that run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/other_user.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::minutes kRunLimit(5);

struct DocBlock {
  std::string kind;  // "d7inp", "ctl" or "inp"
  std::string file;  // empty for a part of an input
  int line = 0;      // line of the opening fence
  std::vector<std::string> lines;
};

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// The fenced blocks of the page whose first word is an input kind.
std::vector<DocBlock> input_blocks(const std::string& page) {
  std::vector<DocBlock> blocks;
  const std::vector<std::string> lines = testing::split_lines(page);
  bool inside = false, wanted = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("```", 0) != 0) {
      if (inside && wanted) blocks.back().lines.push_back(trim_right(line));
      continue;
    }
    if (inside) {
      inside = false;
      continue;
    }
    inside = true;
    std::istringstream info(line.substr(3));
    DocBlock b;
    info >> b.kind >> b.file;
    b.line = static_cast<int>(i) + 1;
    wanted = b.kind == "d7inp" || b.kind == "ctl" || b.kind == "inp";
    if (wanted) blocks.push_back(b);
  }
  EXPECT_FALSE(inside) << "a fence is not closed";
  return blocks;
}

std::vector<DocBlock> page_blocks() {
  return input_blocks(testing::read_file(fs::path(DOREK_SOURCE_DIR) / "doc" / "input-format.md"));
}

const char* program_of(const std::string& kind) {
  if (kind == "d7inp") return "dorek7";
  if (kind == "ctl") return "dorekp";
  return "dorek5to7";
}

TEST(InputFormatDoc, EveryWholeInputRuns) {
  const std::vector<DocBlock> blocks = page_blocks();
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  const char* bootstrap = "albacore-logistic-bot.d7inp";
  fs::copy_file(fs::path(DOREK_SOURCE_DIR) / "examples" / bootstrap, dir / bootstrap);
  const testing::ProgramRun boot = testing::run_binary(testing::program_path("dorek7"), {bootstrap},
                                                       dir, std::nullopt, kRunLimit);
  ASSERT_EQ(boot.status, 0) << boot.out;

  std::vector<std::string> kinds_run;
  for (const DocBlock& b : blocks) {
    if (b.file.empty()) continue;
    SCOPED_TRACE("doc/input-format.md line " + std::to_string(b.line) + ": " + b.file);
    // A name used twice would meet the first run's report and its question.
    ASSERT_FALSE(fs::exists(dir / b.file));
    std::string text;
    for (const std::string& line : b.lines) text += line + "\n";
    testing::write_file(dir / b.file, text);
    const testing::ProgramRun run = testing::run_binary(testing::program_path(program_of(b.kind)),
                                                        {b.file}, dir, std::nullopt, kRunLimit);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    kinds_run.push_back(b.kind);
  }
  for (const char* kind : {"d7inp", "ctl", "inp"})
    EXPECT_NE(std::find(kinds_run.begin(), kinds_run.end(), kind), kinds_run.end())
        << "no whole " << kind << " example found";
}

// The console blocks of the page, also those indented in a list item
// (their lines without the fence's indent).
std::vector<DocBlock> console_blocks(const std::string& page) {
  std::vector<DocBlock> blocks;
  const std::vector<std::string> lines = testing::split_lines(page);
  bool inside = false, wanted = false;
  size_t indent = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line.compare(first, 3, "```") != 0) {
      if (inside && wanted)
        blocks.back().lines.push_back(trim_right(line.substr(std::min(indent, line.size()))));
      continue;
    }
    if (inside) {
      inside = false;
      continue;
    }
    inside = true;
    indent = first;
    std::istringstream info(line.substr(first + 3));
    DocBlock b;
    info >> b.kind >> b.file;
    b.line = static_cast<int>(i) + 1;
    wanted = b.kind == "console";
    if (wanted) blocks.push_back(b);
  }
  return blocks;
}

// The change that a console block of the page shows the output of: lines
// of a whole input of the page replaced (by nothing, one line or several).
struct ConsoleRun {
  const char* key;
  const char* input;
  std::vector<std::pair<std::string, std::string>> edits;
  int status;
  // Files beside the input, empty: a run that stops in the control file
  // needs its .bio file only to be there.
  std::vector<std::string> present = {};
  // The input of mode 000, run by another user than its owner (the tests
  // run as root, whom no mode stops).
  bool unreadable = false;
  // Files beside the input, copied from the shipped logistic bootstrap's
  // outputs (examples/expected/albacore-logistic-bot): a run that goes on
  // past the control file needs its real .bio file.
  std::vector<std::string> bootstrap_files = {};
  // The program run on the input, when it is not the input's own (dorekp
  // given a .d7inp file).
  const char* program = nullptr;
  // The command line's argument, when it is not the input's name, and the
  // arguments after it.
  std::string argument = {};
  std::vector<std::string> more_arguments = {};
};

// The folder that the page writes for the input's folder.
constexpr const char* kPageFolder = "/home/me/stock";

// The survey of two-series.d7inp with every value that it gives replaced
// by one value (written in at most six characters).
std::vector<std::pair<std::string, std::string>> survey_at(std::string to) {
  const char* values[] = {"1.05", "0.85", "0.83", "0.91", "-1",   "0.77", "0.82",
                          "0.71", "0.42", "0.51", "0.52", "0.44", "0.53", "0.69",
                          "0.63", "0.44", "0.52", "0.58", "0.48", "0.77"};
  to.resize(7, ' ');
  std::vector<std::pair<std::string, std::string>> edits;
  for (int k = 0; k < 20; ++k) {
    const std::string year = std::to_string(1995 + k);
    std::string value = values[k];
    if (value == "-1") continue;  // missing already
    value.resize(7, ' ');
    edits.push_back({year + "   " + value + "0.3", year + "   " + to + "0.3"});
  }
  return edits;
}

// The survey of two-series.d7inp with every value missing.
std::vector<std::pair<std::string, std::string>> survey_without_values() { return survey_at("-1"); }

const std::vector<ConsoleRun>& console_runs() {
  static const std::vector<ConsoleRun> k = {
      {.key = "name-without-extension",
       .input = "first.d7inp",
       .edits = {},
       .status = 1,
       .argument = "first"},
      {"unquoted-title",
       "first.d7inp",
       {{"\"Made-up stock, logistic model\"", "Made-up stock, logistic model"}},
       0},
      {"curly-quotes",
       "first.d7inp",
       {{"\"Made-up stock, logistic model\"", "\u201CMade-up stock, logistic model\u201D"}},
       0},
      {"control-character",
       "first.d7inp",
       {{"\"Made-up stock, logistic model\"", "\"Made-up stock,\x1b logistic model\""}},
       1},
      // "\357\273\277": a UTF-8 byte-order mark.
      {"byte-order-mark-and-form-feeds",
       "first.d7inp",
       {{"DOREK-V7", "\357\273\277DOREK-V7"},
        {"\"Made-up stock, logistic model\"", "\f\n\f\"Made-up stock, logistic model\""}},
       0},
      // The file saved as UTF-16, little-endian with its mark: every line
      // of the page's file becomes such bytes.
      {"utf-16", "first.d7inp", {}, 1},
      // The last line a stretch of zeros.
      {"zero-filled", "first.d7inp", {{"2014   2.35    94.0", std::string(600, '\0')}}, 1},
      // A line of notes saved with a mark, and the file with its own.
      {"joined-files",
       "first.d7inp",
       {{"DOREK-V7", "\357\273\277# Notes of the run\n\357\273\277DOREK-V7"}},
       1},
      {"unreadable-input", "first.d7inp", {}, 1, {}, true},
      {"years-after-the-last-series", "first.d7inp", {{"20 1", "19 1"}}, 0},
      {"missing-value", "first.d7inp", {{"1999   3.38   137.1", "1999   NA     137.1"}}, 1},
      {"negative-value", "first.d7inp", {{"1999   3.38   137.1", "1999   -3.38  137.1"}}, 0},
      {"missing-index", "two-series.d7inp", {{"1999   -1     0.3", "1999   NA     0.3"}}, 1},
      {"cv-in-per-cent", "two-series.d7inp", {{"1995   1.05   0.3", "1995   1.05   30"}}, 0},
      {"series-without-values", "two-series.d7inp", survey_without_values(), 1},
      {"constant-index", "two-series.d7inp", survey_at("0.60"), 0},
      {"percentile-not-whole", "first.d7inp", {{"FIT 112", "BOT 1 3 0.9"}}, 0},
      {"fewer-series-than-q-lines", "two-series.d7inp", {{"20 2", "20 1"}}, 1},
      {"pos-in-fractions",
       "first.d7inp",
       {{"LOGISTIC YLD SSE", "GENFIT YLD SSE"},
        {"2.0 8", "2.0 8 48"},
        {"q      0.004  1    1.0    1e-4   0.1",
         "q      0.004  1    1.0    1e-4   0.1\npos    0.45   1    0.25   0.75   8.0"}},
       1},
      {"cpue-without-catch", "first.d7inp", {{"1999   3.38   137.1", "1999   3.38   0"}}, 0},
      {"effort-zero-catch-missing",
       "two-series.d7inp",
       {{"LOGISTIC YLD MLE", "LOGISTIC EFT MLE"},
        {"1999   40.6   137.1   0.2", "1999    0      -1     0.2"}},
       0},
      {"thousands-separator",
       "two-series.d7inp",
       {{"1999   40.6   137.1   0.2", "1999   40.6   1,137.1   0.2"}},
       0},
      {"zero-effort",
       "two-series.d7inp",
       {{"1999   40.6   137.1   0.2", "1999    0     137.1   0.2"}},
       1},
      {"prior-cv-zero",
       "first.d7inp",
       {{"LOGISTIC YLD SSE", "LOGISTIC YLD MAP"},
        {"B1K    0.9    1    0.5    1.2    penalty 0.0",
         "B1K    0.9    1    0.5    1.2    prior normal 0.9 0"}},
       1},
      {"prior-below-bounds",
       "first.d7inp",
       {{"LOGISTIC YLD SSE", "LOGISTIC YLD MAP"},
        {"B1K    0.9    1    0.5    1.2    penalty 0.0",
         "B1K    0.9    1    0.5    1.2    prior uniform -1 -0.5"}},
       1},
      {"year-left-out", "first.d7inp", {{"2005   2.12   148.2", ""}}, 1},
      {"title-cut",
       "first.d7inp",
       {{"\"Made-up stock, logistic model\"", "\"" + std::string(116, 'M') + "\""}},
       0},
      {"title-past-column-120",
       "first.d7inp",
       {{"\"Made-up stock, logistic model\"", "\"" + std::string(130, 'M') + "\""}},
       0},
      {"decimal-comma", "first.d7inp", {{"1999   3.38   137.1", "1999   3.38   137,1"}}, 0},
      {"zero-by-decimal-comma", "first.d7inp", {{"1999   3.38   137.1", "1999   0,338  137.1"}}, 1},
      {"hash-for-penalty",
       "first.d7inp",
       {{"B1K    0.9    1    0.5    1.2    penalty 0.0",
         "B1K    0.9    1    0.5    1.2    # no penalty"}},
       1},
      {"q-without-weight",
       "first.d7inp",
       {{"q      0.004  1    1.0    1e-4   0.1", "q      0.004  1    1e-4   0.1"}},
       1},
      {"bounds-upper-first",
       "first.d7inp",
       {{"MSY    120    1    30     400", "MSY    120    1    400    30"}},
       1},
      {"msy-guess-and-bounds-zero",
       "first.d7inp",
       {{"MSY    120    1    30     400", "MSY    0      1    0      0"}},
       1},
      {"msy-caution",
       "first.d7inp",
       {{"MSY    120    1    30     400", "MSY    10     1    5      400"}},
       0},
      {"control-file-cv", "catch-then-f.ctl", {{"0.0", "1.5"}}, 1, {"albacore-logistic-bot.bio"}},
      {"short-series", "two-series.d7inp", {{"2014   40.0    94.0   0.2", ""}}, 1},
      {"short-last-series", "two-series.d7inp", {{"2014   0.77   0.3", ""}}, 1},
      {"long-series",
       "two-series.d7inp",
       {{"2014   40.0    94.0   0.2", "2014   40.0    94.0   0.2\n2015   41.0    93.0   0.2"}},
       1},
      {"control-file-control-character",
       "catch-then-f.ctl",
       {{"\"Albacore: five years at a catch of 15, then F at 80 % of Fmsy\"",
         "\"Albacore: five\x1b years at a catch of 15, then F at 80 % of Fmsy\""}},
       1},
      {"control-file-type",
       "catch-then-f.ctl",
       {{"x 10 0.8 FMSY", "x 10 0.8 fmsy"}},
       1,
       {"albacore-logistic-bot.bio"}},
      {"control-file-blank-line",
       "catch-then-f.ctl",
       {{"# 1995-2004: F at 0.8 Fmsy", " "}},
       1,
       {"albacore-logistic-bot.bio"}},
      {"control-file-repeat-count",
       "catch-then-f.ctl",
       {{"x 5 15.0 YABS", "x 0 15.0 YABS"}},
       1,
       {"albacore-logistic-bot.bio"}},
      {"control-file-bio-left-half-written",
       "catch-then-f.ctl",
       {},
       1,
       {"albacore-logistic-bot.bio.incomplete"}},
      {.key = "control-file-unquoted-path",
       .input = "catch-then-f.ctl",
       .edits = {{"\"albacore-logistic-bot.bio\"", "../boot/albacore-logistic-bot.bio"}},
       .status = 1},
      {.key = "control-file-comment-first",
       .input = "catch-then-f.ctl",
       .edits = {{"DOREKP-V4", "# Albacore projection\nDOREKP-V4"}},
       .status = 1,
       .present = {"albacore-logistic-bot.bio"}},
      {.key = "control-file-bio-path",
       .input = "catch-then-f.ctl",
       .edits = {{"\"albacore-logistic-bot.bio\"", "\"..\\boot\\albacore-logistic-bot.bio\""}},
       .status = 1,
       .present = {"albacore-logistic-bot.bio"}},
      {.key = "control-file-det-for-bio",
       .input = "catch-then-f.ctl",
       .edits = {{"\"albacore-logistic-bot.bio\"", "\"albacore-logistic-bot.det\""}},
       .status = 1,
       .bootstrap_files = {"albacore-logistic-bot.det"}},
      {.key = "control-file-fmsy-per-cent",
       .input = "catch-then-f.ctl",
       .edits = {{"x 10 0.8 FMSY", "x 10 50 FMSY"}},
       .status = 0,
       .bootstrap_files = {"albacore-logistic-bot.bio"}},
      {.key = "control-file-catch-in-kilograms",
       .input = "catch-then-f.ctl",
       .edits = {{"x 5 15.0 YABS", "x 5 15000 YABS"}},
       .status = 0,
       .bootstrap_files = {"albacore-logistic-bot.bio"}},
      {.key = "older-file-ends-early",
       .input = "older.ctl",
       .edits = {{"4", "6"}},
       .status = 1,
       .present = {"albacore-logistic-bot.bio"}},
      {.key = "dorekp-given-d7inp",
       .input = "first.d7inp",
       .edits = {},
       .status = 1,
       .program = "dorekp"},
      {.key = "version-5-k-guess-outside-bounds",
       .input = "stock5.inp",
       .edits = {{"1000                  guess of K", "0.25                  guess of K"}},
       .status = 0},
      {"version-5-control-character",
       "stock5.inp",
       {{"\"Made-up stock, version 5\"", "\"Made-up\x1b stock, version 5\""}},
       1},
      {.key = "version-5-k-guess-zero",
       .input = "stock5.inp",
       .edits = {{"1000                  guess of K", "0                     guess of K"}},
       .status = 1},
      {.key = "version-5-current-format",
       .input = "first.d7inp",
       .edits = {},
       .status = 1,
       .program = "dorek5to7"},
      {.key = "version-5-dorekp-control-file",
       .input = "catch-then-f.ctl",
       .edits = {},
       .status = 1,
       .program = "dorek5to7"},
      {.key = "version-5-option-first",
       .input = "stock5.inp",
       .edits = {},
       .status = 1,
       .argument = "-nocom",
       .more_arguments = {"stock5.inp"}},
  };
  return k;
}

// True when the lines of part stand one after another in whole.
bool holds(const std::vector<std::string>& whole, const std::vector<std::string>& part) {
  if (part.empty() || part.size() > whole.size()) return false;
  for (size_t start = 0; start + part.size() <= whole.size(); ++start) {
    size_t k = 0;
    while (k < part.size() && whole[start + k] == part[k]) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

TEST(InputFormatDoc, EveryPartStandsInAnInputThatRuns) {
  const std::vector<DocBlock> blocks = page_blocks();
  int parts = 0;
  for (const DocBlock& part : blocks) {
    if (!part.file.empty()) continue;
    ++parts;
    std::vector<std::vector<std::string>> inputs;
    for (const DocBlock& b : blocks)
      if (!b.file.empty() && b.kind == part.kind) inputs.push_back(b.lines);
    for (const fs::path& folder : {fs::path(DOREK_SOURCE_DIR) / "examples",
                                   fs::path(DOREK_SOURCE_DIR) / "examples" / "version5"})
      for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().extension() == "." + part.kind) {
          std::vector<std::string> lines;
          for (const std::string& line : testing::split_lines(testing::read_file(e.path())))
            lines.push_back(trim_right(line));
          inputs.push_back(lines);
        }
    bool found = false;
    for (const std::vector<std::string>& input : inputs) found = found || holds(input, part.lines);
    EXPECT_TRUE(found) << "doc/input-format.md line " << part.line << ": the lines of this "
                       << part.kind << " block stand in no whole input";
  }
  EXPECT_GT(parts, 0) << "no part of an input found";
}

TEST(InputFormatDoc, EveryConsoleBlockIsWhatTheProgramPrints) {
  const std::string page =
      testing::read_file(fs::path(DOREK_SOURCE_DIR) / "doc" / "input-format.md");
  const std::vector<DocBlock> inputs = input_blocks(page);
  const std::vector<DocBlock> blocks = console_blocks(page);
  EXPECT_FALSE(blocks.empty()) << "no console block found";
  std::vector<std::string> keys_shown;
  for (const DocBlock& block : blocks) {
    SCOPED_TRACE("doc/input-format.md line " + std::to_string(block.line) + ": " + block.file);
    keys_shown.push_back(block.file);
    const auto run_of = std::find_if(console_runs().begin(), console_runs().end(),
                                     [&](const ConsoleRun& r) { return r.key == block.file; });
    ASSERT_NE(run_of, console_runs().end()) << "a console block names no run of the table";
    const auto input = std::find_if(inputs.begin(), inputs.end(),
                                    [&](const DocBlock& b) { return b.file == run_of->input; });
    ASSERT_NE(input, inputs.end()) << "no whole input " << run_of->input << " on the page";
    for (const auto& [from, to] : run_of->edits)
      ASSERT_EQ(std::count(input->lines.begin(), input->lines.end(), from), 1) << from;
    std::string text;
    for (const std::string& line : input->lines) {
      std::string changed = line + "\n";
      for (const auto& [from, to] : run_of->edits)
        if (line == from) changed = to.empty() ? "" : to + "\n";
      text += changed;
    }
    if (std::string(run_of->key) == "utf-16") {
      std::string wide = "\xFF\xFE";
      for (char c : text) wide += {c, '\0'};
      text = wide;
    }
    std::optional<testing::ScopedTempDir> own;
    std::optional<testing::SharedTempDir> shared;
    std::optional<testing::ProgramCopy> copy;
    const char* program = run_of->program ? run_of->program : program_of(input->kind);
    std::vector<std::string> command = {testing::program_path(program)};
    if (run_of->unreadable) {
      if (!testing::can_become_other_user()) continue;  // needs root: files of another user
      shared.emplace(0777);
      copy.emplace(program);
      ASSERT_TRUE(shared->reachable() && copy->reachable());
      command = testing::as_other_user({copy->path()});
    } else {
      own.emplace();
    }
    const fs::path& folder = run_of->unreadable ? shared->path() : own->path();
    testing::write_file(folder / run_of->input, text);
    for (const std::string& name : run_of->present) testing::write_file(folder / name, "");
    for (const std::string& name : run_of->bootstrap_files)
      fs::copy_file(
          fs::path(DOREK_SOURCE_DIR) / "examples" / "expected" / "albacore-logistic-bot" / name,
          folder / name);
    if (run_of->unreadable) fs::permissions(folder / run_of->input, fs::perms::none);
    command.push_back(run_of->argument.empty() ? run_of->input : run_of->argument);
    command.insert(command.end(), run_of->more_arguments.begin(), run_of->more_arguments.end());
    const testing::ProgramRun run = testing::run_binary(
        command.front(), {command.begin() + 1, command.end()}, folder, std::nullopt, kRunLimit);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, run_of->status) << run.out;
    std::vector<std::string> printed;
    for (const std::string& line : testing::split_lines(testing::replace_all(
             testing::replace_all(run.out, fs::canonical(folder).string(), kPageFolder),
             folder.string(), kPageFolder)))
      printed.push_back(trim_right(line));
    EXPECT_TRUE(holds(printed, block.lines)) << "the block's lines stand not so in:\n" << run.out;
  }
  for (const ConsoleRun& r : console_runs())
    EXPECT_NE(std::find(keys_shown.begin(), keys_shown.end(), r.key), keys_shown.end())
        << "no console block shows the run " << r.key;
}

}  // namespace
}  // namespace dorek
