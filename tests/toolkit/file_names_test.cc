#include "toolkit/file_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/file_kinds.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two names that differ only by case stand apart where the system
    // keeps them apart.
    if (support::names_differ_by_case()) touch("ReadMe.TXT");
    for (const char* n : {"readme.txt", "Game.ZIP", ".hidden", "UPPER.DOC"}) touch(n);
    std::filesystem::create_directory(dir_ + "/DIR.ZIP");
  }
  void touch(const std::string& name) { support::write_file(temp_.file(name), ""); }
  support::TempDir temp_;
  std::string dir_ = temp_.path();
};

TEST_F(FileNames, DirectoryReadOnceFindsWhatEachLookupFinds) {
  odk::DirectoryNames names(dir_);
  struct Case {
    const char* name;
    const char* found;  // "" when nothing is found
  } cases[] = {
      {"readme.txt", "readme.txt"},  // an exact match wins
      {"game.zip", "Game.ZIP"},      // the name as the directory holds it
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
  if (support::names_differ_by_case()) {
    // Beside readme.txt, the exact match wins.
    EXPECT_EQ(names.find("ReadMe.TXT"), dir_ + "/ReadMe.TXT");
    EXPECT_EQ(odk::find_file_nocase(dir_ + "/ReadMe.TXT"), dir_ + "/ReadMe.TXT");
  }
}

}  // namespace
