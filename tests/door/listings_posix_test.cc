// VNX.DAT written where the system stops a write short: a file-size limit
// (setrlimit), as on a full disk.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "door/table_file.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::owner_directory;
using support::read_file;
using support::write_file;

std::vector<std::string> names_here() { return support::names_in("."); }

class ListingsFullDisk : public ::testing::Test {
  support::InTempDir work_;  // the working directory
};

TEST_F(ListingsFullDisk, WriteTheDiskWillNotTakeLeavesTheOldFileAlone) {
  std::string before = owner_directory({"Bob"}).substr(0, 100);
  write_file("VNX.DAT", before);
  std::string after = owner_directory({"Bob", "Jane"});
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  small.rlim_cur = 500;  // less than the table: the write stops short, as on a full disk
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  bool written = write_table("VNX.DAT", after.data(), after.size());
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(written);
  EXPECT_EQ(read_file("VNX.DAT"), before);
  EXPECT_EQ(names_here(), std::vector<std::string>{"VNX.DAT"});
}

}  // namespace
