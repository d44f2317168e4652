#include "base/program_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/base/base_test_dir.h"

namespace {

class ProgramPath : public base_test::TempDirTest {
 protected:
  void SetUp() override {
    base_test::TempDirTest::SetUp();
    root_ = dir();
    for (const char* d : {"/a", "/b", "/c"}) mkdir((root_ + d).c_str(), 0755);
    make(root_ + "/a/tool", 0644);   // not executable
    mkdir((root_ + "/b/tool").c_str(), 0755);  // a directory, even if searchable
    make(root_ + "/c/tool", 0755);
  }
  static void make(const std::string& path, mode_t mode) {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("#!/bin/sh\n", f);
    std::fclose(f);
    chmod(path.c_str(), mode);
  }
  std::string root_;
};

TEST_F(ProgramPath, FindsTheFirstDirectoryHoldingAProgram) {
  const std::string a = root_ + "/a", b = root_ + "/b", c = root_ + "/c";
  const struct {
    std::string search_path;
    std::string found;
  } cases[] = {
      {a + ":" + b + ":" + c, c + "/tool"},   // a plain file and a directory are passed over
      {c + ":" + a, c + "/tool"},
      {a + ":" + b, ""},
      {"::" + c, c + "/tool"},               // empty entries are skipped
      {"", ""},
  };
  for (const auto& k : cases) EXPECT_EQ(find_on_path("tool", k.search_path), k.found) << k.search_path;
}

TEST_F(ProgramPath, NeverLooksInARelativeDirectory) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  // "c" and "." lead to a program from here, but only absolute entries count.
  EXPECT_EQ(find_on_path("tool", "c:./c:."), "");
  EXPECT_EQ(find_on_path("tool", "c:" + root_ + "/c"), root_ + "/c/tool");
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace
