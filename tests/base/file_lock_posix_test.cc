// The lock of a data file, seen from other processes: forked children
// that try it with flock and with record locks, and permission bits, on
// POSIX systems.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/file_lock.h"
#include "tests/base/as_nobody.h"
#include "tests/base/base_test_dir.h"

namespace {

using base_test::as_nobody;
using base_test::exists;
using base_test::write;

// Whether another process could take the lock of `file` at once.
bool free_elsewhere(const std::string& file) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(lock_file_path(file).c_str(), O_RDONLY);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes a record lock over the whole lock file of `file` at once, as
// wine's server takes one for the Windows build's lock; it is kept until
// this process ends.
bool take_record_lock(const std::string& file) {
  int fd = open(lock_file_path(file).c_str(), O_RDWR);
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return fd >= 0 && fcntl(fd, F_SETLK, &whole) == 0;
}

// Whether another process could take that record lock at once.
bool records_free_elsewhere(const std::string& file) {
  pid_t pid = fork();
  if (pid == 0) _exit(take_record_lock(file) ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileLockPosix : public base_test::TempDirTest {};

// The Windows build under wine locks with a record lock, which flock does
// not meet: the lock is a record lock too, so each keeps the other out.
TEST_F(FileLockPosix, ARecordLockAsWineTakesItIsMetBothWays) {
  const std::string file = path("REQUESTS.DAT");
  {
    FileLock lock(file);
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(records_free_elsewhere(file)) << "the Windows build would not wait";
  }
  EXPECT_TRUE(records_free_elsewhere(file));

  // Another process holds the record lock for half a second, then lets go
  // and says so: the lock here comes only after that.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string released = path("released");
  pid_t pid = fork();
  if (pid == 0) {
    if (!take_record_lock(file)) _exit(1);
    if (::write(ready[1], "x", 1) != 1) _exit(1);
    usleep(500 * 1000);
    write(released, "");
    _exit(0);  // the record lock goes with the process
  }
  close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1) << "the other process could not take its lock";
  close(ready[0]);
  {
    FileLock lock(file);
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(exists(released)) << "held while the other process held its record lock";
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST_F(FileLockPosix, HeldAgainstOthersUntilTheLastHolderGoes) {
  const std::string file = path("VNX.DAT");
  // In a child with an alarm: a lock that waited on itself would hang.
  pid_t pid = fork();
  if (pid == 0) {
    alarm(5);
    FileLock outer(file);
    if (!outer.held() || free_elsewhere(file)) _exit(1);
    {
      FileLock inner(file);
      if (!inner.held()) _exit(2);
    }
    if (free_elsewhere(file)) _exit(3);  // the inner lock going let the outer one go
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the nested lock waited on its own process";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not held or not exclusive, 2: nested not held, "
                                       "3: let go while the outer lock lived";
  EXPECT_TRUE(free_elsewhere(file)) << "the lock goes with the process";
  EXPECT_TRUE(exists(lock_file_path(file))) << "a lock file is never deleted";
  {
    FileLock again(file);
    EXPECT_TRUE(again.held());
    EXPECT_FALSE(free_elsewhere(file));
  }
  EXPECT_TRUE(free_elsewhere(file)) << "the last holder going lets the lock go";
}

// Permission bits must hold, so the lock is asked for as nobody.
TEST_F(FileLockPosix, AReadOnlyLockFileLocksAndAnUnreadableOneIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary user";
  const struct {
    const char* what;
    mode_t lock_mode;
    bool held;
  } cases[] = {
      {"lock file another user made, readable by all", 0644, true},
      {"lock file another user made, for its owner alone", 0600, false},
  };
  const std::string file = path("SLIPS.DAT");
  chmod(dir().c_str(), 0777);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(lock_file_path(file), "");
    chmod(lock_file_path(file).c_str(), c.lock_mode);
    bool as_expected = as_nobody([&] {
      FileLock lock(file);
      if (lock.held() != c.held) return false;
      if (c.held) return !free_elsewhere(file) && !records_free_elsewhere(file);
      return lock.status().to_string() == "open " + lock_file_path(file) + ": Permission denied" &&
             FileLock::refusal(file).to_string() == lock.status().to_string();
    });
    EXPECT_TRUE(as_expected);
  }
}

}  // namespace
