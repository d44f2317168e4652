// Replacing a data file whole on POSIX systems: the modes it gives and
// keeps, what permission bits refuse (as an ordinary user: root is refused
// nothing), and a signal in the middle.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/replace_file.h"
#include "tests/base/as_nobody.h"
#include "tests/base/base_test_dir.h"
#include "tests/base/replace_file_test.h"

namespace {

using base_test::as_nobody;
using base_test::read;
using base_test::write;

// Adds nothing to the shared fixture but a suite name of its own. The tests change things that
// belong to the whole process, such as the umask, the SIGTERM handler and the replace hook, so
// each puts them back before its first ASSERT that could leave the test early.
class ReplaceFilePosix : public base_test::ReplaceFileTest {};

TEST_F(ReplaceFilePosix, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode) {
  const std::string file = path("VNX.DAT");
  // A new file starts from 0666 less the mask: 0666 without 027 is 0640, the mode expected below.
  mode_t old_mask = umask(027);
  Status made = replace(file, "first");
  umask(old_mask);
  ASSERT_TRUE(made.ok()) << made.to_string();
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // 0604 differs from the 0640 the file was made with, so finding it afterwards shows that the
  // mode came from the file replaced.
  ASSERT_EQ(chmod(file.c_str(), 0604), 0);
  ASSERT_TRUE(replace(file, "second").ok());
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(read(file), "second");
  EXPECT_EQ(names(), std::vector<std::string>{"VNX.DAT"}) << "no temporary, and no lock taken here";
}

TEST_F(ReplaceFilePosix, ARefusalSaysWhichStepOnWhichPathAndWhy) {
  // Permission bits do not stop root, so the replacement must run as another user, and only root
  // can become one.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary user";
  const std::string file = path("CFG.DAT");
  const struct {
    const char* what;
    mode_t dir_mode;
    mode_t file_mode;
    std::string reason;
  } cases[] = {
      {"a file there may not be written", 0777, 0444, "open " + file + ": Permission denied"},
      {"the directory may not be written", 0555, 0666,
       "create " + path(".CFG.DAT.XXXXXX") + ": Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Opens the directory up again, so the setup does not depend on the mode the previous case
    // left.
    chmod(dir().c_str(), 0777);
    unlink(file.c_str());
    write(file, "old");
    chmod(file.c_str(), c.file_mode);
    std::vector<std::string> before = names();
    chmod(dir().c_str(), c.dir_mode);
    EXPECT_TRUE(as_nobody([&] {
      Status r = replace(file, "new");
      return !r.ok() && r.to_string() == c.reason;
    })) << c.reason;
    chmod(dir().c_str(), 0777);
    EXPECT_EQ(names(), before) << "no temporary file is left";
    EXPECT_EQ(read(file), "old");
    unlink(file.c_str());
  }
}

// A signal that arrives in the middle waits for the replacement to end.
std::string g_file;
// A signal handler is given only the signal number, so what it sees is passed through globals.
bool g_new_at_signal = false;
bool g_signalled = false;
void on_term(int) {
  g_signalled = true;
  g_new_at_signal = base_test::read(g_file) == "new";
}
// Called just before the rename, while the old file is still in place; returning true lets the
// replacement go on. If the signal were not held back, on_term would read "old".
bool signal_before_rename() {
  kill(getpid(), SIGTERM);
  return true;
}

TEST_F(ReplaceFilePosix, ASignalWaitsUntilTheFileIsReplaced) {
  g_file = path("VNX.DAT");
  write(g_file, "old");
  struct sigaction sa = {}, old_sa;
  sa.sa_handler = on_term;
  sigaction(SIGTERM, &sa, &old_sa);
  set_replace_hook(signal_before_rename);
  Status s = replace(g_file, "new");
  // The hook is global, so it is cleared before anything else can replace a file.
  set_replace_hook(nullptr);
  sigaction(SIGTERM, &old_sa, nullptr);
  ASSERT_TRUE(s.ok()) << s.to_string();
  EXPECT_TRUE(g_signalled);
  EXPECT_TRUE(g_new_at_signal) << "the signal came while the old file was still there";
}

}  // namespace
