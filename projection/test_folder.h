// Test support: a fresh folder under the build tree for one test, unique
// to the test process (so two test runs at once never share one), and
// whole-file reads and writes.
#ifndef DOREK_PROJECTION_TEST_FOLDER_H_
#define DOREK_PROJECTION_TEST_FOLDER_H_

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace dorek::testing {

// DOREK_BINARY_DIR/test-runs/<group>-<pid>/<name>, emptied and created.
inline std::filesystem::path fresh_test_folder(const std::string& group, const std::string& name) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(DOREK_BINARY_DIR) / "test-runs" /
                 (group + "-" + std::to_string(::getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return fs::canonical(dir);
}

inline void write_text_file(const std::filesystem::path& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

inline std::string read_text_file(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace dorek::testing

#endif  // DOREK_PROJECTION_TEST_FOLDER_H_
