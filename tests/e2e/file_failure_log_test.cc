// A data file the door cannot read or write, under the real program: the
// caller gets the door's own notice, and the session log says which
// operation on which file failed and why.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::Caller;
using support::TempDir;

struct Case {
  const char* what;
  void (*disk)(const TempDir& dir);
  const char* keys;    // from the main menu
  const char* notice;  // what the caller is shown
  const char* logged;  // the reason, after the stamp
};

TEST(FileFailureLog, TheNoticeForTheCallerTheReasonForTheSysop) {
  const Case cases[] = {
      {"a directory lock that cannot be made",
       [](const TempDir& dir) {
         // The lock file would lie in a directory that is not there.
         ASSERT_EQ(symlink("gone/lock", dir.file(".VNX.DAT.lock").c_str()), 0);
       },
       "cy", "Could'nt Create 1st Record...",
       "Kelvane v1.00 node 1: file error caller=\"Jane Caller\" file=VNX.DAT outcome=failed "
       "reason=\"open .VNX.DAT.lock: No such file or directory\""},
      {"a directory that cannot be read",
       [](const TempDir& dir) { ASSERT_EQ(mkdir(dir.file("VNX.DAT").c_str(), 0755), 0); },
       "l", "No Records Exist...",
       "Kelvane v1.00 node 1: file error caller=\"Jane Caller\" file=VNX.DAT outcome=failed "
       "reason=\"read VNX.DAT: Is a directory\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
    std::string node = dir.file("node1");
    ASSERT_EQ(mkdir(node.c_str(), 0755), 0);
    support::write_file(node + "/DOOR32.SYS", support::door32(2, 3, "Jane Caller", 60, 0, 1));
    c.disk(dir);
    Caller door(support::program("vnx"), {node, "-log", dir.file("vnx.log")}, dir.path());
    ASSERT_TRUE(door.expect("Press Any Key To Continue"));
    door.send(" ");
    ASSERT_TRUE(door.expect("Press any key to continue..."));
    door.send(" ");
    ASSERT_TRUE(door.expect("Command:"));
    door.send(c.keys);
    ASSERT_TRUE(door.expect(c.notice));
    ASSERT_TRUE(door.expect("Command:"));
    door.send("g");
    EXPECT_EQ(door.wait_exit(), 10);
    std::string log = support::read_file(dir.file("vnx.log"));
    EXPECT_NE(log.find(std::string(c.logged) + "\n"), std::string::npos) << log;
  }
}

}  // namespace
