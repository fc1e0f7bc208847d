/*
 * Exercises write_whole_file in per-test folders under the build tree. One test replaces a longer
 * file and checks its content, its mode and that no temporary remains. The other writes into a
 * missing folder and checks the error text and that nothing was created.
 */
#include "numerics/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dorek {
namespace {

namespace fs = std::filesystem;

fs::path fresh_folder(const std::string& name) {
  // The process id in the path keeps concurrent runs apart, and remove_all clears leftovers from
  // an aborted run.
  fs::path dir = fs::path(DOREK_BINARY_DIR) / "test-runs" /
                 ("output_file-" + std::to_string(::getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(WriteWholeFile, ReplacesAndKeepsPermissions) {
  const fs::path dir = fresh_folder("Replace");
  const fs::path name = dir / "out.d7inp";
  // The old content is longer than the new, so a leftover tail would show if the file were
  // overwritten in place instead of replaced.
  std::ofstream(name) << "a much longer old content\n";
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(write_whole_file(name.string(), "new\n", error)) << error;
  EXPECT_EQ(read_file(name), "new\n");
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(dir), 1u);  // no temporary file left
  fs::remove_all(dir);
}

TEST(WriteWholeFile, FailureLeavesNothing) {
  const fs::path dir = fresh_folder("Failure");
  std::string error;
  EXPECT_FALSE(write_whole_file((dir / "missing" / "out.d7inp").string(), "new\n", error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(entries(dir), 0u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dorek
