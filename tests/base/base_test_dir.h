// A fresh directory for each test of the base, removed afterwards, and
// small file helpers (tests/base/as_nobody.h runs a step as an ordinary
// user, on POSIX systems).

#ifndef VORNIX_TESTS_BASE_BASE_TEST_DIR_H_
#define VORNIX_TESTS_BASE_BASE_TEST_DIR_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace base_test {

inline void write(const std::string& file, const std::string& bytes) {
  ASSERT_TRUE(support::write_file(file, bytes)) << file;
}
inline std::string read(const std::string& file) { return support::read_file(file, "<missing>"); }
// Whether anything is there, a link to nowhere too.
inline bool exists(const std::string& file) {
  std::error_code ec;
  std::filesystem::file_type t = std::filesystem::symlink_status(file, ec).type();
  return t != std::filesystem::file_type::not_found && t != std::filesystem::file_type::none;
}

// A fresh directory for each test, removed afterwards whatever modes the
// test left on it.
class TempDirTest : public ::testing::Test {
 protected:
  const std::string& dir() const { return dir_.path(); }
  std::string path(const std::string& name) const { return dir_.file(name); }

 private:
  support::TempDir dir_;
};

}  // namespace base_test

#endif  // VORNIX_TESTS_BASE_BASE_TEST_DIR_H_
