// A fresh directory for each test of the base, removed afterwards; small
// file helpers; and a way to run a step as an ordinary user.

#ifndef VORNIX_TESTS_BASE_BASE_TEST_DIR_H_
#define VORNIX_TESTS_BASE_BASE_TEST_DIR_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace base_test {

constexpr uid_t kNobody = 65534;

inline void write(const std::string& file, const std::string& bytes) {
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr) << file;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}
inline std::string read(const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string bytes;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}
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

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vnxbase.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

}  // namespace base_test

#endif  // VORNIX_TESTS_BASE_BASE_TEST_DIR_H_
