// Replacing a data file whole: what is left on success and on every kind
// of failure, and the lock's say over it.

#include "base/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/file_lock.h"
#include "tests/base/as_nobody.h"
#include "tests/base/base_test_dir.h"

namespace {

using base_test::as_nobody;
using base_test::exists;
using base_test::read;
using base_test::write;

class ReplaceFile : public base_test::TempDirTest {
 protected:
  std::vector<std::string> names() const { return support::names_in(dir()); }
  static Status replace(const std::string& file, const std::string& bytes,
                        Replace how = Replace::kAllowed) {
    return replace_file(file.c_str(), bytes.data(), bytes.size(), how);
  }
};

TEST_F(ReplaceFile, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode) {
  const std::string file = path("VNX.DAT");
  mode_t old_mask = umask(027);
  Status made = replace(file, "first");
  umask(old_mask);
  ASSERT_TRUE(made.ok()) << made.to_string();
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  ASSERT_EQ(chmod(file.c_str(), 0604), 0);
  ASSERT_TRUE(replace(file, "second").ok());
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(read(file), "second");
  EXPECT_EQ(names(), std::vector<std::string>{"VNX.DAT"}) << "no temporary, and no lock taken here";
}

TEST_F(ReplaceFile, RefusedWhileItsLockCannotBeHad) {
  const std::string file = path("VNX.DAT");
  write(file, "old");
  // A lock file that leads nowhere: the directory itself would take the write.
  ASSERT_EQ(symlink("gone/lock", lock_file_path(file).c_str()), 0);
  {
    FileLock lock(file);
    ASSERT_FALSE(lock.held());
    Status s = replace(file, "new");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.to_string(), lock.status().to_string());
    EXPECT_EQ(s.to_string(), "open " + lock_file_path(file) + ": No such file or directory");
  }
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{".VNX.DAT.lock", "VNX.DAT"}));
  // Once the refused lock is gone, the write is the caller's business again.
  EXPECT_TRUE(replace(file, "new").ok());
}

TEST_F(ReplaceFile, AFailureSaysWhichStepOnWhichPathAndWhy) {
  const std::string file = path("CFG.DAT");
  const struct {
    const char* what;
    mode_t dir_mode;
    const char* setup;  // "file 0444", "dir", "link" or "none"
    Replace how;
    bool needs_ordinary_user;
    std::string reason;
  } cases[] = {
      {"a file there may not be written", 0777, "file 0444", Replace::kAllowed, true,
       "open " + file + ": Permission denied"},
      {"the directory may not be written", 0555, "file 0666", Replace::kAllowed, true,
       "create " + path(".CFG.DAT.XXXXXX") + ": Permission denied"},
      {"a directory of that name", 0777, "dir", Replace::kAllowed, false,
       "open " + file + ": Is a directory"},
      {"a file there, nothing to be replaced", 0777, "file 0666", Replace::kNever, false,
       "create " + file + ": File exists"},
      {"a link there leading nowhere, nothing to be replaced", 0777, "link", Replace::kNever,
       false, "create " + file + ": File exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_ordinary_user && geteuid() != 0) continue;
    chmod(dir().c_str(), 0777);
    std::string s = c.setup;
    if (s.rfind("file", 0) == 0) {
      unlink(file.c_str());
      write(file, "old");
      chmod(file.c_str(), static_cast<mode_t>(std::stoi(s.substr(5), nullptr, 8)));
    } else if (s == "dir") {
      ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
    } else if (s == "link") {
      ASSERT_EQ(symlink("nowhere", file.c_str()), 0);
    }
    std::vector<std::string> before = names();
    chmod(dir().c_str(), c.dir_mode);
    auto attempt = [&] {
      Status r = replace(file, "new", c.how);
      return !r.ok() && r.to_string() == c.reason;
    };
    EXPECT_TRUE(c.needs_ordinary_user ? as_nobody(attempt) : attempt()) << c.reason;
    chmod(dir().c_str(), 0777);
    EXPECT_EQ(names(), before) << "no temporary file is left";
    if (s.rfind("file", 0) == 0) {
      EXPECT_EQ(read(file), "old");
    }
    if (s == "dir") rmdir(file.c_str());
    unlink(file.c_str());
  }
}

bool stop_before_rename() { return false; }

TEST_F(ReplaceFile, AWriteStoppedBeforeTheRenameLeavesTheOldFile) {
  const std::string file = path("SLIPS.DAT");
  write(file, "old");
  set_replace_hook(stop_before_rename);
  Status s = replace(file, "new");
  set_replace_hook(nullptr);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"SLIPS.DAT"});
}

// A signal that arrives in the middle waits for the replacement to end.
std::string g_file;
bool g_new_at_signal = false;
bool g_signalled = false;
void on_term(int) {
  g_signalled = true;
  g_new_at_signal = base_test::read(g_file) == "new";
}
bool signal_before_rename() {
  kill(getpid(), SIGTERM);
  return true;
}

TEST_F(ReplaceFile, ASignalWaitsUntilTheFileIsReplaced) {
  g_file = path("VNX.DAT");
  write(g_file, "old");
  struct sigaction sa = {}, old_sa;
  sa.sa_handler = on_term;
  sigaction(SIGTERM, &sa, &old_sa);
  set_replace_hook(signal_before_rename);
  Status s = replace(g_file, "new");
  set_replace_hook(nullptr);
  sigaction(SIGTERM, &old_sa, nullptr);
  ASSERT_TRUE(s.ok()) << s.to_string();
  EXPECT_TRUE(g_signalled);
  EXPECT_TRUE(g_new_at_signal) << "the signal came while the old file was still there";
}

}  // namespace
