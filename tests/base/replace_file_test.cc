// Replacing a data file whole: what is left on success and on every kind
// of failure, and the lock's say over it (tests/base/replace_file_posix_test.cc
// has what permission bits, the umask and signals do).

#include "base/replace_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_lock.h"
#include "tests/base/base_test_dir.h"
#include "tests/base/replace_file_test.h"
#include "tests/support/file_kinds.h"

namespace {

using base_test::read;
using base_test::write;

class ReplaceFile : public base_test::ReplaceFileTest {};

TEST_F(ReplaceFile, RefusedWhileItsLockCannotBeHad) {
  const std::string file = path("VNX.DAT");
  write(file, "old");
  // A lock file that leads nowhere: the directory itself would take the write.
  SUPPORT_MAKE_SYMLINK("gone/lock", lock_file_path(file));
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
    const char* setup;  // "file" or "dir"
    Replace how;
    std::string reason;
  } cases[] = {
      {"a directory of that name", "dir", Replace::kAllowed, "open " + file + ": Is a directory"},
      {"a file there, nothing to be replaced", "file", Replace::kNever,
       "create " + file + ": File exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string s = c.setup;
    if (s == "file") {
      write(file, "old");
    } else if (s == "dir") {
      ASSERT_TRUE(std::filesystem::create_directory(file));
    }
    std::vector<std::string> before = names();
    Status r = replace(file, "new", c.how);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.to_string(), c.reason);
    EXPECT_EQ(names(), before) << "no temporary file is left";
    if (s == "file") {
      EXPECT_EQ(read(file), "old");
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

TEST_F(ReplaceFile, ALinkLeadingNowhereIsThereWhenNothingMayBeReplaced) {
  const std::string file = path("CFG.DAT");
  SUPPORT_MAKE_SYMLINK("nowhere", file);
  std::vector<std::string> before = names();
  Status r = replace(file, "new", Replace::kNever);
  EXPECT_EQ(r.to_string(), "create " + file + ": File exists");
  EXPECT_EQ(names(), before) << "no temporary file is left";
}

// A hook that returns false makes the replacement fail before the rename; one that returns true
// lets it go on.
bool stop_before_rename() { return false; }

TEST_F(ReplaceFile, AWriteStoppedBeforeTheRenameLeavesTheOldFile) {
  const std::string file = path("SLIPS.DAT");
  write(file, "old");
  // The hook is global, so it is cleared straight after the call, before any check, and no later
  // test runs with it.
  set_replace_hook(stop_before_rename);
  Status s = replace(file, "new");
  set_replace_hook(nullptr);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"SLIPS.DAT"});
}

}  // namespace
