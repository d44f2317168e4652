#include "toolkit/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vnxnames.XXXXXX";
    dir_ = mkdtemp(tmpl);
    for (const char* n : {"ReadMe.TXT", "readme.txt", "Game.ZIP", ".hidden", "UPPER.DOC"}) touch(n);
    mkdir((dir_ + "/DIR.ZIP").c_str(), 0755);
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  void touch(const std::string& name) {
    FILE* f = std::fopen((dir_ + "/" + name).c_str(), "w");
    std::fclose(f);
  }
  std::string dir_;
};

TEST_F(FileNames, DirectoryReadOnceFindsWhatEachLookupFinds) {
  odk::DirectoryNames names(dir_);
  struct Case {
    const char* name;
    const char* found;  // "" when nothing is found
  } cases[] = {
      {"readme.txt", "readme.txt"},  // an exact match wins
      {"ReadMe.TXT", "ReadMe.TXT"},
      {"game.zip", "Game.ZIP"},
      {"upper.doc", "UPPER.DOC"},
      {".hidden", ""},               // hidden names are never found
      {".HIDDEN", ""},
      {"dir.zip", ""},               // only regular files
      {"missing.txt", ""},
      {"", ""},
      {"../readme.txt", ""},         // a bare name only
  };
  for (const Case& c : cases) {
    std::string want = c.found[0] ? dir_ + "/" + c.found : "";
    EXPECT_EQ(names.find(c.name), want) << c.name;
    if (std::string(c.name).find('/') == std::string::npos && c.name[0] != '\0') {
      EXPECT_EQ(odk::find_file_nocase(dir_ + "/" + c.name), want) << c.name;
    }
  }
}

}  // namespace
