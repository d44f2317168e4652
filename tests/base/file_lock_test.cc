// The lock of a data file: where its lock file is, and a refused lock
// (tests/base/file_lock_posix_test.cc sees it from other processes; the
// shared-directory test does on every system).

#include "base/file_lock.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/base/base_test_dir.h"

namespace {

// The directory part is kept and only the last component gets the dot and the suffix; the final
// case has a directory that is nothing but the slash.
TEST(LockFilePath, SitsHiddenBesideTheFile) {
  const struct {
    const char* file;
    const char* lock;
  } cases[] = {
      {"VNX.DAT", ".VNX.DAT.lock"},
      {"/bbs/door/VNXCFG.DAT", "/bbs/door/.VNXCFG.DAT.lock"},
      {"door/SLIPS.DAT", "door/.SLIPS.DAT.lock"},
      {"/VNX.DAT", "/.VNX.DAT.lock"},
  };
  for (const auto& c : cases) EXPECT_EQ(lock_file_path(c.file), c.lock);
}

class FileLockTest : public base_test::TempDirTest {};

TEST_F(FileLockTest, ARefusalLastsAsLongAsTheRefusedLock) {
  const std::string file = path("none/VNX.DAT");  // no such directory: no lock file
  EXPECT_TRUE(FileLock::refusal(file).ok());
  {
    FileLock lock(file);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.status().not_found());
    EXPECT_EQ(FileLock::refusal(file).to_string(),
              "open " + lock_file_path(file) + ": No such file or directory");
  }
  // The refusal went with the lock object, so a later attempt starts without it.
  EXPECT_TRUE(FileLock::refusal(file).ok());
}

}  // namespace
