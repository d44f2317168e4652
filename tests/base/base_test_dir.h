// A fresh directory for each test of the base, removed afterwards; small
// file helpers; and a way to run a step as an ordinary user.

#ifndef VORNIX_TESTS_BASE_BASE_TEST_DIR_H_
#define VORNIX_TESTS_BASE_BASE_TEST_DIR_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace base_test {

constexpr uid_t kNobody = 65534;

inline void write(const std::string& file, const std::string& bytes) {
  ASSERT_TRUE(support::write_file(file, bytes)) << file;
}
inline std::string read(const std::string& file) { return support::read_file(file, "<missing>"); }
// Whether anything is there, a link to nowhere too.
inline bool exists(const std::string& file) {
  struct stat st;
  return lstat(file.c_str(), &st) == 0;
}

// Runs `body` in a child turned into user nobody; its result, false when
// the child died or could not become nobody.
inline bool as_nobody(const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
