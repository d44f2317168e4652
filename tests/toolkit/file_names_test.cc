/*
 * Runs two lookups that ignore case against the same names and expects them to agree: a
 * DirectoryNames object built once for a directory, and find_file_nocase, which takes a whole
 * path. The fixture fills a temporary directory before the test builds the object, and one table
 * drives both.
 */
#include "toolkit/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"ReadMe.TXT", "readme.txt", "Game.ZIP", ".hidden", "UPPER.DOC"}) touch(n);
    mkdir((dir_ + "/DIR.ZIP").c_str(), 0755);
  }
  void touch(const std::string& name) { support::write_file(temp_.file(name), ""); }
  support::TempDir temp_;
  // Initialised from temp_, so it has to stay declared after it.
  std::string dir_ = temp_.path();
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
    // The result carries the spelling on disk: "game.zip" wants dir_ + "/Game.ZIP".
    std::string want = c.found[0] ? dir_ + "/" + c.found : "";
    EXPECT_EQ(names.find(c.name), want) << c.name;
    // Joined to dir_, an empty name or one with a slash would no longer be a bare name, so only
    // DirectoryNames is asked.
    if (std::string(c.name).find('/') == std::string::npos && c.name[0] != '\0') {
      EXPECT_EQ(odk::find_file_nocase(dir_ + "/" + c.name), want) << c.name;
    }
  }
}

}  // namespace
