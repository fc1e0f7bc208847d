// The examples of doc/input-format.md as a reader meets them. A block
// whose fence names a file (```d7inp first.d7inp) is a whole input: it is
// written under that name and run by its program, in the order of the
// page, in one folder that holds the shipped logistic bootstrap's .bio
// file (the control-file examples project it), and must end with exit
// status 0. A block that names no file shows lines of an input: they must
// stand, one after another, in a whole input of the page or in a shipped
// example of the same kind, so that every line the page shows is one that
// runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace dorek
