// The sysop console's socket directory on POSIX systems: closed to
// others by its mode, and never a link.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"
#include "toolkit/console_protocol.h"

namespace {

namespace console = odk::console;

TEST(ConsoleProtocol, SocketDirectoryIsClosedToOthersAndNeverALink) {
  // An ASSERT that fails returns early; the destructor still removes whatever was made by then.
  support::TempDir temp;
  std::string base = temp.path();
  std::string error;
  std::string made = base + "/made";
  ASSERT_TRUE(console::secure_dir(made, true, &error)) << error;
  struct stat st;
  ASSERT_EQ(stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string open_dir = base + "/open";
  ASSERT_EQ(mkdir(open_dir.c_str(), 0777), 0);
  // The umask cuts the mode given to mkdir (022 would leave 0755), so chmod is what really opens
  // the directory to everyone.
  chmod(open_dir.c_str(), 0777);
  ASSERT_TRUE(console::secure_dir(open_dir, false, &error)) << error;
  ASSERT_EQ(stat(open_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "ours, so closed";

  std::string link = base + "/link";
  ASSERT_EQ(symlink(made.c_str(), link.c_str()), 0);
  // The link's target already passed above, so only the link itself can be the reason for refusal.
  EXPECT_FALSE(console::secure_dir(link, true, &error));
  EXPECT_NE(error.find("not a directory"), std::string::npos) << error;

  std::string file = base + "/file";
  FILE* f = std::fopen(file.c_str(), "w");
  std::fclose(f);
  EXPECT_FALSE(console::secure_dir(file, true, &error));
  // With false a missing directory is an error, where true created it in the first call.
  EXPECT_FALSE(console::secure_dir(base + "/missing", false, &error));

  EXPECT_EQ(console::socket_path("/d", 3), "/d/node3.sock");
  EXPECT_EQ(console::socket_path("/d", 3, 77), "/d/node3.77.sock");
}

}  // namespace
