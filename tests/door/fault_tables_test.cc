// Faults under the data layer: a writer killed at any point of a table
// write, and writes the system refuses (read-only file or directory, a
// file-size limit, a full filesystem).  Each case runs the writer in a
// child process, as a door node would be, so that it can be killed or
// made an ordinary user.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/records.h"
#include "door/table_file.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uid_t kNobody = 65534;

std::string read_all(const std::string& path) { return support::read_file(path, "<missing>"); }

// Names in `dir` that begin with a dot: the data layer's temporaries and
// lock files.
std::vector<std::string> hidden_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& n : support::names_in(dir)) {
    if (n[0] == '.') names.push_back(n);
  }
  return names;
}

// Two images of one table that differ in every byte.
std::string image(std::size_t size, int which) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char b = static_cast<unsigned char>(i * 7 + 1);
    s[i] = static_cast<char>(which == 0 ? b : b ^ 0xFF);
  }
  return s;
}

// Runs `body` in a child in directory `dir`; its result, or false when the
// child died.
bool in_child(const std::string& dir, const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(3);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TableFaults : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir_ + "/" + name; }
  support::TempDir temp_;  // removed whatever modes a test left on it
  std::string dir_ = temp_.path();
};

// A node killed (kill -9) at random points while it rewrites its tables
// over and over, hundreds of times: each table afterwards holds its old
// image or its new one, never a mixture or a part.
TEST_F(TableFaults, AWriterKilledAnywhereLeavesTheOldImageOrTheNew) {
  struct Table {
    const char* name;
    std::size_t size;
  };
  const Table tables[] = {{kOwnerDirectoryFileName, kOwnerDirectoryFileSize},
                          {kSlipFileName, kSlipFileSize}};
  // The kills must fall on both sides of the renames, so the random wait
  // before each spans a few of a new child's writes, however long this
  // machine (an emulated one, say) takes for them; 3 ms at the least.
  long long write_us = 0;
  for (const Table& t : tables) {
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(in_child(dir_, [&] {
      std::string first = image(t.size, 0);
      return write_table(t.name, first.data(), first.size());
    }));
    write_us = std::max<long long>(write_us, std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::steady_clock::now() - start)
                                                 .count());
  }
  const long long wait_span_us = std::max(3000LL, 4 * write_us);
  std::mt19937 random(8);
  int seen[2] = {0, 0};
  const int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(3);
      for (int i = 1;; ++i) {
        for (const Table& t : tables) {
          // A read-modify-write under the table's lock, as the door does.
          TableLock lock(t.name);
          std::string now(t.size, '\0');
          read_table(t.name, &now[0], now.size());
          std::string next = image(t.size, now == image(t.size, 0) ? 1 : 0);
          write_table(t.name, next.data(), next.size());
        }
      }
    }
    usleep(static_cast<useconds_t>(static_cast<long long>(random()) % wait_span_us));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    for (const Table& t : tables) {
      std::string bytes = read_all(path(t.name));
      bool old_or_new = bytes == image(t.size, 0) || bytes == image(t.size, 1);
      ASSERT_TRUE(old_or_new) << t.name << " torn after round " << round << ": "
                              << bytes.size() << " bytes";
      ++seen[bytes == image(t.size, 1)];
    }
  }
  // The kills fell on both sides of the renames.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  // What a kill leaves behind is hidden: temporaries and the lock files,
  // never a name a caller could see or a reader would take for a table.
  for (const std::string& n : hidden_names(dir_)) EXPECT_EQ(n[0], '.');
}

// Writes the system refuses, each made by an ordinary user (the tests run
// as root, for whom permissions do not count): the write reports failure,
// the old file is exactly as it was, and no temporary is left.
TEST_F(TableFaults, ARefusedWriteLeavesTheOldFileAndNoTemporary) {
  struct Case {
    const char* what;
    mode_t dir_mode;
    mode_t file_mode;
    rlim_t size_limit;  // RLIM_INFINITY: none
  };
  const Case cases[] = {
      {"read-only file", 0777, 0444, RLIM_INFINITY},
      {"read-only directory", 0555, 0666, RLIM_INFINITY},
      {"file-size limit below the table's size", 0777, 0666, 1000},
  };
  const std::string old_image = image(kSlipFileSize, 0);
  const std::string new_image = image(kSlipFileSize, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chmod(dir_.c_str(), 0700);
    unlink(path(kSlipFileName).c_str());
    for (const std::string& n : hidden_names(dir_)) unlink((dir_ + "/" + n).c_str());
    ASSERT_TRUE(in_child(dir_, [&] {
      return write_table(kSlipFileName, old_image.data(), old_image.size());
    }));
    ASSERT_EQ(chmod(path(kSlipFileName).c_str(), c.file_mode), 0);
    ASSERT_EQ(chown(path(kSlipFileName).c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(dir_.c_str(), c.dir_mode), 0);
    bool wrote = in_child(dir_, [&] {
      signal(SIGXFSZ, SIG_IGN);  // a full disk gives an error, not a signal
      rlimit limit{c.size_limit, c.size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return true;
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return true;
      return write_table(kSlipFileName, new_image.data(), new_image.size());
    });
    EXPECT_FALSE(wrote);
    EXPECT_TRUE(read_all(path(kSlipFileName)) == old_image);
    for (const std::string& n : hidden_names(dir_)) {
      EXPECT_NE(n.rfind("." + std::string(kSlipFileName) + ".", 0), 0u) << "left behind: " << n;
    }
  }
}

// A filesystem that is full: the write fails for want of space, the old
// file stays.  Needs a small tmpfs, which only root can mount.
TEST_F(TableFaults, AFullFilesystemLeavesTheOldFile) {
  std::string mnt = dir_ + "/full";
  ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
    rmdir(mnt.c_str());
    GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() {
      umount2(path.c_str(), MNT_DETACH);
      rmdir(path.c_str());
    }
  } unmount{mnt};
  const std::string old_image = image(kSlipFileSize, 0);
  const std::string new_image = image(kSlipFileSize, 1);
  ASSERT_TRUE(in_child(mnt, [&] {
    return write_table(kSlipFileName, old_image.data(), old_image.size());
  }));
  // Fill every block that is left.
  int fd = open((mnt + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
  bool wrote = in_child(mnt, [&] {
    return write_table(kSlipFileName, new_image.data(), new_image.size());
  });
  EXPECT_FALSE(wrote);
  EXPECT_TRUE(read_all(mnt + "/" + kSlipFileName) == old_image);
  for (const std::string& n : hidden_names(mnt)) {
    EXPECT_NE(n.rfind("." + std::string(kSlipFileName) + ".", 0), 0u) << "left behind: " << n;
  }
}

// A node whose table lock is a lock file another user made: readable by
// all, it still locks; for its owner alone, no lock can be had, and the
// node then reads the table but does not write it.
TEST_F(TableFaults, AReadModifyWriteWritesOnlyUnderTheTablesLock) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary user";
  const struct {
    const char* what;
    mode_t lock_mode;
    bool written;
  } cases[] = {
      {"lock file readable by all", 0644, true},
      {"lock file for its owner alone", 0600, false},
  };
  const std::string old_image = image(kSlipFileSize, 0);
  const std::string new_image = image(kSlipFileSize, 1);
  const std::string lock_file = path(".SLIPS.DAT.lock");
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(in_child(dir_, [&] {
      return write_table(kSlipFileName, old_image.data(), old_image.size());
    }));
    ASSERT_EQ(chmod(path(kSlipFileName).c_str(), 0666), 0);
    int fd = open(lock_file.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(chown(lock_file.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(lock_file.c_str(), c.lock_mode), 0);
    bool as_expected = in_child(dir_, [&] {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return false;
      TableLock lock(kSlipFileName);
      std::string now(kSlipFileSize, '\0');
      if (read_table(kSlipFileName, &now[0], now.size()) != TableRead::kOk) return false;
      if (now != old_image) return false;
      if (lock.held() != c.written) return false;
      if (lock.held()) {
        // Another node must find the lock taken.
        bool taken = !in_child(dir_, [] {
          int other = open(".SLIPS.DAT.lock", O_RDONLY);
          return other >= 0 && flock(other, LOCK_EX | LOCK_NB) == 0;
        });
        if (!taken) return false;
      }
      return write_table(kSlipFileName, new_image.data(), new_image.size()) == c.written;
    });
    EXPECT_TRUE(as_expected);
    EXPECT_TRUE(read_all(path(kSlipFileName)) == (c.written ? new_image : old_image));
    unlink(lock_file.c_str());
  }
}

}  // namespace
