// Tests that run a program, or a part of one, as another user than the
// test process's own: user and group 65534 ("nobody"), which a test that
// runs as root can become. A folder that such a run works in lies under
// the system's folder for temporary files, not under the build tree, whose
// folders above may be closed to other users (a checkout in a folder of
// mode 700), and the test checks that the user can reach it.
#ifndef DOREK_TESTING_OTHER_USER_H_
#define DOREK_TESTING_OTHER_USER_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/test_files.h"

namespace dorek::testing {

inline constexpr uid_t kOtherUser = 65534;

// Whether this process can act as the other user: it runs as root.
bool can_become_other_user();

// command (a program and its arguments) run as the other user with no
// groups of its own, through setpriv.
std::vector<std::string> as_other_user(const std::vector<std::string>& command);

// Runs part in a child process that has become the other user (its groups
// cleared, no privilege left) and returns what part returned; nothing when
// the child could not become that user or did not end normally.
std::optional<bool> run_as_other_user(const std::function<bool()>& part);

// Runs part in a child process that stays root but has lost CAP_FOWNER,
// the capability to act on the files of others, as root has in some
// containers: in a sticky folder it may then replace or remove only its own
// files and those in folders of its own. Returns what part returned;
// nothing when the child could not drop the capability or did not end
// normally.
std::optional<bool> run_as_root_without_fowner(const std::function<bool()>& part);

// Who runs a part of a test: the test's own process, the other user
// (run_as_other_user) or root without CAP_FOWNER
// (run_as_root_without_fowner).
enum class Runner { kTestProcess, kOtherUser, kRootWithoutFowner };

// Runs part as who says and returns what it returned (nothing as above).
std::optional<bool> run_as(Runner who, const std::function<bool()>& part);

// Whether the other user can read path (and so reach every folder above
// it), found as that user; the failure says what the test needs instead.
::testing::AssertionResult other_user_can_read(const std::filesystem::path& path);

// A new folder under the system's folder for temporary files with the
// mode given (0777: anyone may write there; 01777: a sticky folder, in
// which only a file's owner, the folder's or a privileged process may
// replace or remove a file), removed with everything in it when the object
// goes. reachable(): the other user can enter and write it (found as that
// user; false when this process cannot become it).
class SharedTempDir {
 public:
  explicit SharedTempDir(mode_t mode);
  const std::filesystem::path& path() const { return dir_.path(); }
  std::string file(std::string_view name) const { return dir_.file(name); }
  bool reachable() const { return reachable_; }

 private:
  ScopedTempDir dir_;
  bool reachable_ = false;
};

// A copy of the built program of that name (program_path) that the other
// user can run, in a folder of its own under the system's folder for
// temporary files (the build tree's folders may be closed to that user),
// removed when the object goes. reachable(): the other user can run it.
class ProgramCopy {
 public:
  explicit ProgramCopy(std::string_view name);
  const std::string& path() const { return path_; }
  bool reachable() const { return reachable_; }

 private:
  SharedTempDir dir_;
  std::string path_;
  bool reachable_ = false;
};

}  // namespace dorek::testing

#endif  // DOREK_TESTING_OTHER_USER_H_
