// Library test_support (folder testing/): the support that test binaries
// share (and only they link): files and temporary folders, running built and
// outside programs, failing file calls, fit inputs, and the fixtures and
// test data of several tests. It may use any library it supports.
//
// Files for tests: reading and writing whole files, splitting text into
// lines, and a scoped temporary folder under the build tree. Only test
// binaries link this library.
#ifndef DOREK_TESTING_TEST_FILES_H_
#define DOREK_TESTING_TEST_FILES_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dorek::testing {

// The whole file, bytes as they stand; empty when it cannot be read.
std::string read_file(const std::filesystem::path& name);

// Creates or replaces the file (and its folder) with text.
void write_file(const std::filesystem::path& name, std::string_view text);

// The lines of text without their line ends; a last line without a line
// end counts, an empty text has no line.
std::vector<std::string> split_lines(const std::string& text);

// text with every from replaced by to, from left to right (what to brings
// in is not looked at again).
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// text n times over: a title of n letters of one, two or more bytes.
std::string repeated(std::string_view text, int n);

// Whether a process waits for an flock lock on the file, as the system's
// table of locks (/proc/locks) shows it: for a test that must act once a
// writer blocks on another's lock, not after a time.
bool someone_waits_for_lock(const std::filesystem::path& name);

// A new, empty folder for one test's files, removed with everything in it
// when the object goes. It lies under the build tree's "test-tmp" folder
// and its name holds the running test's name, the process id and a
// counter of the process, so two test processes (two ctest runs of one
// build, or tests run in parallel) never share a folder. The path is
// canonical: it is the name the programs under test resolve it to.
class ScopedTempDir {
 public:
  ScopedTempDir();
  // The folder that mkdtemp makes from the template, an absolute path that
  // ends in "XXXXXX": its path has the template's length wherever the
  // build tree is, so that reports showing the path of an input in it
  // have one layout on every machine. Throws std::runtime_error when it
  // cannot be made.
  explicit ScopedTempDir(const std::string& mkdtemp_template);
  // A folder that every user can reach, for a test that runs a program as
  // another user (as_other_user in testing/program_run.h): a new one under
  // the system's folder for temporary files (temp_directory_path, so
  // TMPDIR when it is set), named after the running test, of mode 0755,
  // whatever the folders above the checkout allow. Whether that user
  // reaches it still depends on TMPDIR: such a test checks that it does
  // (other_user_can_read) before it relies on it. Throws
  // std::runtime_error when it cannot be made.
  struct ForEveryUser {};
  explicit ScopedTempDir(ForEveryUser);
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name as a string.
  std::string file(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace dorek::testing

#endif  // DOREK_TESTING_TEST_FILES_H_
