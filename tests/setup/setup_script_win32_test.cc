// The Windows set-up script, vornix-setup.cmd, run from the build
// directory (laid out as the zip is) by the command interpreter: it makes
// a door directory with the default VNXCFG.DAT, the sample screens and
// the wrapper vnx.cmd, and run again it replaces nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

// The script's exit status for `args`, its output in *shown.
int run_setup(const support::TempDir& scratch, const std::string& args, std::string* shown) {
  std::string out = scratch.file("shown.txt");
  int status = std::system(
      ("\"" VNX_SETUP_SCRIPT "\" " + args + " > " + out + " 2>&1").c_str());
  *shown = support::read_file(out);
  return status;
}

std::string screen(const char* name) {
  return support::read_file(std::string(VNX_SOURCE_DIR) + "/setup/screens/" + name, "<none>");
}

TEST(SetupScript, MakesADoorDirectoryAndRunAgainReplacesNothing) {
  support::TempDir scratch;
  const std::string door = scratch.file("door");
  std::string shown;
  ASSERT_EQ(run_setup(scratch, door, &shown), 0) << shown;
  EXPECT_EQ(support::names_in(door),
            (std::vector<std::string>{".VNXCFG.DAT.lock", "VNX.ANS", "VNX.ASC", "VNXCFG.DAT",
                                      "VNXOFF.ANS", "VNXOFF.ASC", "vnx.cmd"}));
  EXPECT_EQ(support::read_file(door + "/VNXCFG.DAT"), support::default_config());
  for (const char* name : {"VNX.ANS", "VNX.ASC", "VNXOFF.ANS", "VNXOFF.ASC"}) {
    EXPECT_EQ(support::read_file(door + "/" + name), screen(name)) << name;
  }
  std::string wrapper = support::read_file(door + "/vnx.cmd");
  EXPECT_NE(wrapper.find("cd /d \""), std::string::npos) << wrapper;
  EXPECT_NE(wrapper.find("vnx.exe\" %*"), std::string::npos) << wrapper;
  EXPECT_NE(shown.find("I/O Method                  Socket"), std::string::npos) << shown;

  // The sysop's own screen and configuration stay; the help screen is added.
  support::write_file(door + "/VNX.ANS", "my own screen");
  support::write_file(door + "/VNXCFG.DAT", support::default_config().substr(0, 10));
  ASSERT_EQ(run_setup(scratch, "/help-screen " + door, &shown), 0) << shown;
  EXPECT_EQ(support::read_file(door + "/VNX.ANS"), "my own screen");
  EXPECT_EQ(support::read_file(door + "/VNXCFG.DAT"), support::default_config().substr(0, 10));
  EXPECT_EQ(support::read_file(door + "/VNXHLP.ANS"), screen("VNXHLP.ANS"));
  EXPECT_NE(shown.find("kept   "), std::string::npos) << shown;
}

TEST(SetupScript, RefusesABadCommandLineAndAFileInTheDirectorysPlace) {
  support::TempDir scratch;
  std::string shown;
  EXPECT_EQ(run_setup(scratch, "", &shown), 2);
  EXPECT_NE(shown.find("usage: vornix-setup"), std::string::npos) << shown;
  support::write_file(scratch.file("taken"), "a file");
  EXPECT_EQ(run_setup(scratch, scratch.file("taken"), &shown), 1);
  EXPECT_NE(shown.find("is there and is not a directory"), std::string::npos) << shown;
}

}  // namespace
