// Library test_support (folder testing/): the support that test binaries
// share (and only they link): files and temporary folders, running built and
// outside programs, failing file calls, fit inputs, and the fixtures and
// test data of several tests. It may use any library it supports.
//
// Files for tests: reading and writing whole files, splitting text into
// lines, a scoped temporary folder under the build tree, and a file made
// append-only for a while. Only test binaries link this library.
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

// The names in the folder (without the folder), sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& dir);

// Whether a process waits for an flock lock on the file, as the system's
// table of locks (/proc/locks) shows it: for a test that must act once a
// writer blocks on another's lock, not after a time.
bool someone_waits_for_lock(const std::filesystem::path& name);

// Takes the locks of a run's outputs (OutputLocks, marks and all) in a
// child process that then ends outright, as a run killed with SIGKILL
// does: the lock files stay behind, unlocked. A child that could not take
// them fails the test.
void leave_locks_of_a_killed_run(const std::vector<std::string>& outputs);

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
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name as a string.
  std::string file(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// While the object lives, the file is append-only (as "chattr +a" makes
// it): the system lets no rename replace it, nor anything remove it, though
// the process may still open it for writing, so an output's checks pass
// and its rename fails. set() is false where the file system or the
// process cannot do that (no such attribute, no privilege).
class ScopedAppendOnly {
 public:
  explicit ScopedAppendOnly(const std::filesystem::path& file);
  ~ScopedAppendOnly();
  ScopedAppendOnly(const ScopedAppendOnly&) = delete;
  ScopedAppendOnly& operator=(const ScopedAppendOnly&) = delete;
  bool set() const { return set_; }

 private:
  std::filesystem::path file_;
  bool set_ = false;
};

}  // namespace dorek::testing

#endif  // DOREK_TESTING_TEST_FILES_H_
