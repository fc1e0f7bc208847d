#include "testing/test_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "base/output_lock.h"

namespace dorek::testing {

namespace fs = std::filesystem;

namespace {

// The running test as "Suite.Name", with every character that a folder
// name had better not hold replaced by "_"; "test" outside a test.
std::string test_label() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string label =
      info == nullptr ? "test" : std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : label) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '.' || c == '-';
    if (!plain) c = '_';
  }
  return label;
}

std::atomic<int> folder_counter{0};

}  // namespace

std::string read_file(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& name, std::string_view text) {
  if (name.has_parent_path()) fs::create_directories(name.parent_path());
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
    text.replace(p, from.size(), to);
  return text;
}

std::string repeated(std::string_view text, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += text;
  return s;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> folder_entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool someone_waits_for_lock(const fs::path& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return false;
  // A waiter's line: "13: -> FLOCK  ADVISORY  WRITE 27054 fe:00:10953147 0 EOF",
  // the file as major:minor (hexadecimal) and inode.
  char file[64];
  std::snprintf(file, sizeof file, " %02x:%02x:%llu ", ::major(st.st_dev), ::minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  for (const std::string& line : split_lines(read_file("/proc/locks")))
    if (line.find(" -> FLOCK ") != std::string::npos && line.find(file) != std::string::npos)
      return true;
  return false;
}

void leave_locks_of_a_killed_run(const std::vector<std::string>& outputs) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputLocks locks;
    ::_exit(locks.acquire(outputs).refused() ? 1 : 0);  // ended before any release
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

ScopedTempDir::ScopedTempDir() {
  const fs::path root = fs::path(DOREK_BINARY_DIR) / "test-tmp";
  fs::create_directories(root);
  // A counter of fixed width: the folders of one process have names of one
  // length, so runs in two of them give reports of the same layout.
  char counter[16];
  std::snprintf(counter, sizeof counter, "%04d", folder_counter.fetch_add(1) + 1);
  const std::string name = test_label() + "-" + std::to_string(::getpid()) + "-" + counter;
  path_ = root / name;
  fs::remove_all(path_);  // a folder left by an earlier process of the same id
  fs::create_directories(path_);
  path_ = fs::canonical(path_);
}

ScopedTempDir::ScopedTempDir(const std::string& mkdtemp_template) {
  std::vector<char> name(mkdtemp_template.begin(), mkdtemp_template.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr)
    throw std::runtime_error("cannot make a folder from " + mkdtemp_template);
  path_ = fs::canonical(name.data());
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScopedTempDir::file(std::string_view name) const { return (path_ / name).string(); }

namespace {

// Sets or clears the file's append-only attribute; false when it cannot.
bool set_append_only(const fs::path& file, bool on) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace

ScopedAppendOnly::ScopedAppendOnly(const fs::path& file)
    : file_(file), set_(set_append_only(file, true)) {}

ScopedAppendOnly::~ScopedAppendOnly() {
  if (set_) set_append_only(file_, false);
}

}  // namespace dorek::testing
