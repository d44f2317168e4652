// The file system the door runs on: the real one and the in-memory one
// keep the same promises (reads up to a limit, links never followed,
// appends and replacements whole or not at all, every failure as
// "operation path: reason"); the in-memory one fails on demand.

#include "base/file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <memory>
#include <string>

#include "base/file_lock.h"
#include "base/memory_file_system.h"
#include "tests/base/base_test_dir.h"

namespace {

// One file system under test and the directory its names lie in.
class FileSystemContract : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter picks the side: true runs the test on the real disk, false on memory_.
  bool real() const { return GetParam(); }
  // Points fs_ and dir_ at the side under test, so the test bodies never need to know which one
  // they have. mkdtemp writes the chosen name into tmpl itself, which is why it is a writable
  // array and is copied to dir_ only afterwards.
  void SetUp() override {
    if (real()) {
      char tmpl[] = "/tmp/vnxfs.XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      dir_ = tmpl;
      fs_ = &real_file_system();
    } else {
      dir_ = MemoryFileSystem::kDirectory;
      fs_ = &memory_;
    }
  }
  // Only the real side leaves something behind. memory_ is a member, and gtest builds a new
  // fixture for each test, so its files go with it.
  void TearDown() override {
    if (real()) {
      EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The name is all that matters here: the tests expect the link to be refused or looked at, never
  // read through, so the in-memory link needs no target.
  void make_link(const std::string& name) {
    if (real()) {
      ASSERT_EQ(symlink("/etc/hostname", path(name).c_str()), 0);
    } else {
      memory_.put_link(path(name));
    }
  }
  // A failed read comes back as its message in angle brackets, so a comparison with the expected
  // bytes fails showing the reason instead of an empty string.
  std::string read_all(const std::string& name) {
    std::string bytes;
    Status s = fs_->read(path(name), 1 << 20, &bytes);
    return s.ok() ? bytes : "<" + s.to_string() + ">";
  }

  std::string dir_;
  MemoryFileSystem memory_;
  // Not owned: it points at memory_ or at the real file system, whichever SetUp chose.
  FileSystem* fs_ = nullptr;
};

TEST_P(FileSystemContract, AReadTakesAtMostItsLimitAndAMissingFileIsNotFound) {
  ASSERT_TRUE(fs_->replace(path("VNX.DAT"), "abcdef").ok());
  std::string bytes;
  // A file longer than the limit is no error: 4 of the 6 bytes come back with an ok status.
  ASSERT_TRUE(fs_->read(path("VNX.DAT"), 4, &bytes).ok());
  EXPECT_EQ(bytes, "abcd");
  EXPECT_EQ(read_all("VNX.DAT"), "abcdef");

  // bytes still holds "abcd" from the first read; the check below for "" shows that a failed read
  // empties its output and leaves no stale data.
  Status missing = fs_->read(path("SLIPS.DAT"), 10, &bytes);
  EXPECT_TRUE(missing.not_found());
  EXPECT_EQ(missing.to_string(), "open " + path("SLIPS.DAT") + ": No such file or directory");
  EXPECT_EQ(bytes, "");
}

TEST_P(FileSystemContract, ALinkIsNeverFollowedButSeenAsALink) {
  make_link("LIST1.LST");
  std::string bytes;
  Status read = fs_->read(path("LIST1.LST"), 100, &bytes);
  EXPECT_FALSE(read.ok());
  // A refused link must not look like a missing file, or a caller that treats "not found" as
  // "start afresh" would go on over it.
  EXPECT_FALSE(read.not_found());
  EXPECT_EQ(read.error_number(), ELOOP) << read.to_string();
  std::unique_ptr<FileSystem::AppendFile> file;
  EXPECT_EQ(fs_->open_append(path("LIST1.LST"), &file).error_number(), ELOOP);
  FileInfo info;
  // stat succeeds where read and open_append are refused, and describes the link itself.
  ASSERT_TRUE(fs_->stat(path("LIST1.LST"), &info).ok());
  EXPECT_EQ(info.kind, FileKind::kLink);
  EXPECT_FALSE(info.regular());
  // Removing the name takes the link, not what it points at.
  ASSERT_TRUE(fs_->remove(path("LIST1.LST")).ok());
  EXPECT_TRUE(fs_->stat(path("LIST1.LST"), &info).not_found());
}

TEST_P(FileSystemContract, AReplacementAndARemovalAreWholeAndSayWhatFailed) {
  ASSERT_TRUE(fs_->replace(path("REQUESTS.DAT"), "old").ok());
  ASSERT_TRUE(fs_->replace(path("REQUESTS.DAT"), "new image").ok());
  EXPECT_EQ(read_all("REQUESTS.DAT"), "new image");
  // With kNever an existing file is a failure, EEXIST, and its bytes stay as they were.
  Status again = fs_->replace(path("REQUESTS.DAT"), "x", Replace::kNever);
  EXPECT_EQ(again.error_number(), EEXIST);
  EXPECT_EQ(read_all("REQUESTS.DAT"), "new image");

  ASSERT_TRUE(fs_->remove(path("REQUESTS.DAT")).ok());
  Status gone = fs_->remove(path("REQUESTS.DAT"));
  EXPECT_TRUE(gone.not_found());
  EXPECT_EQ(gone.to_string(), "remove " + path("REQUESTS.DAT") + ": No such file or directory");
}

TEST_P(FileSystemContract, AppendsGoToTheEndOfAFileMadeWhenMissing) {
  std::unique_ptr<FileSystem::AppendFile> file;
  ASSERT_TRUE(fs_->open_append(path("LIST2.LST"), &file).ok());
  // Opening alone creates the file, before any append, and it can be read while the handle is
  // still open.
  EXPECT_EQ(read_all("LIST2.LST"), "") << "made at the open";
  ASSERT_TRUE(file->append("\r\n\rONE").ok());
  ASSERT_TRUE(file->append("\r\n\rTWO").ok());
  EXPECT_EQ(read_all("LIST2.LST"), "\r\n\rONE\r\n\rTWO");
}

TEST_P(FileSystemContract, AStatTellsARegularFileItsSizeAndWhetherItRuns) {
  ASSERT_TRUE(fs_->replace(path("GAME.ZIP"), "12345").ok());
  FileInfo info;
  ASSERT_TRUE(fs_->stat(path("GAME.ZIP"), &info).ok());
  EXPECT_TRUE(info.regular());
  EXPECT_FALSE(info.executable);
  EXPECT_EQ(info.size, 5u);
  EXPECT_TRUE(fs_->exists(path("GAME.ZIP")));
  EXPECT_FALSE(fs_->exists(path("NONE.ZIP")));
  EXPECT_EQ(fs_->stat(path("NONE.ZIP"), &info).to_string(),
            "stat " + path("NONE.ZIP") + ": No such file or directory");
  std::string cwd;
  ASSERT_TRUE(fs_->current_directory(&cwd).ok());
  EXPECT_EQ(cwd[0], '/');
}

// The second file is made while the first still exists, so the two names must differ. The prefix
// is looked for straight after a slash, since make_temporary gives a whole path and not a bare
// name.
TEST_P(FileSystemContract, EachTemporaryFileIsNewEmptyAndGoesWhenRemoved) {
  std::string first, second, bytes;
  ASSERT_TRUE(fs_->make_temporary("vnx-test-", &first).ok());
  ASSERT_TRUE(fs_->make_temporary("vnx-test-", &second).ok());
  EXPECT_NE(first, second);
  EXPECT_NE(first.find("/vnx-test-"), std::string::npos) << first;
  for (const std::string& t : {first, second}) {
    EXPECT_TRUE(fs_->read(t, 100, &bytes).ok());
    EXPECT_EQ(bytes, "");
    EXPECT_TRUE(fs_->remove(t).ok());
    EXPECT_TRUE(fs_->read(t, 100, &bytes).not_found());
  }
}

// Bool() yields false and true, so every TEST_P above runs twice, and the lambda ends the test
// names in InMemory or Real.
INSTANTIATE_TEST_SUITE_P(RealAndInMemory, FileSystemContract, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "Real" : "InMemory");
                         });

// The real append under a disk that will not take the whole record (a
// file-size limit stands in for a full disk): what did go in is taken back.
TEST(RealFileSystem, AnAppendTheDiskWillNotTakeIsTakenBack) {
  char tmpl[] = "/tmp/vnxfs.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string file = std::string(tmpl) + "/LIST1.LST";
  FileSystem& fs = real_file_system();
  std::unique_ptr<FileSystem::AppendFile> list;
  ASSERT_TRUE(fs.open_append(file, &list).ok());
  // These 100 bytes go in before the limit is lowered. With the limit at 130, the next record of
  // 73 bytes has room for only 30, so it is cut in the middle, and the file must come back to
  // exactly these 100.
  ASSERT_TRUE(list->append(std::string(100, 'h')).ok());
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // Only the soft limit is changed. The hard limit stays as it was, so an ordinary user can raise
  // the soft one again afterwards.
  struct rlimit small = old_limit;
  small.rlim_cur = 130;
  // Going past the file-size limit raises SIGXFSZ, which by default ends the process; ignored, the
  // write fails with EFBIG instead, "File too large".
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  Status s = list->append(std::string(73, 'r'));
  // The limit holds for the whole process, so it is lifted before the checks, which may themselves
  // write to a file.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(s.to_string(), "write " + file + ": File too large");
  EXPECT_EQ(base_test::read(file), std::string(100, 'h'));
  list.reset();
  EXPECT_EQ(std::system(("rm -rf '" + std::string(tmpl) + "'").c_str()), 0);
}

// An append goes inside the file's one lock (base/file_lock.h), the lock
// its replacements are made under: while another process holds it, the
// record waits, and it goes on the end once the lock is let go.
TEST(RealFileSystem, AnAppendWaitsForTheFilesLockHeldElsewhere) {
  support::TempDir dir;
  const std::string file = dir.file("LIST1.LST");
  // Two pipes keep the processes in step: the child reports on held that it has the lock, and the
  // parent tells it on release to let go.
  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  // The fork comes before the appender thread is started, since a forked child gets only the
  // thread that called fork.
  pid_t pid = fork();
  if (pid == 0) {
    // The child has its own copy of release[1], so it would never see end of file if the parent
    // gave up early. The alarm ends it after 20 seconds, and its lock with it.
    alarm(20);
    FileLock lock(file);
    char c = lock.held() ? 'y' : 'n';
    if (::write(held[1], &c, 1) != 1) _exit(1);
    if (::read(release[0], &c, 1) < 0) _exit(1);
    // _exit runs no destructors, so the child does not remove the directory the parent still uses;
    // its lock ends with the process.
    _exit(0);
  }
  char c = 0;
  // Blocks until the child has tried for the lock, so the append below cannot get there first.
  ASSERT_EQ(::read(held[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  std::unique_ptr<FileSystem::AppendFile> list;
  // Opening must succeed while the lock is held elsewhere; only the append waits, which is why it
  // alone goes on a thread.
  ASSERT_TRUE(real_file_system().open_append(file, &list).ok());
  std::atomic<bool> done{false};
  std::thread appender([&] {
    EXPECT_TRUE(list->append("record").ok());
    done = true;
  });
  // Gives the thread time to reach the lock before the file is checked to be still empty.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(done) << "the record went in while another process held the file's lock";
  EXPECT_EQ(base_test::read(file), "");
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  appender.join();
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(base_test::read(file), "record");
  for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}

// Each failure laid on the in-memory file system comes back with its
// operation, its path and the reason a real disk would give, and changes
// nothing.
TEST(MemoryFileSystemFaults, AFailureOnDemandSaysOperationPathAndReasonAndChangesNothing) {
  using Op = MemoryFileSystem::Op;
  struct Case {
    Op op;
    int err;
    // A plain function pointer is enough because none of the lambdas captures anything; each gets
    // the file system of its own case.
    Status (*act)(MemoryFileSystem&);
    const char* said;
  } cases[] = {
      {Op::kRead, EIO,
       [](MemoryFileSystem& fs) {
         std::string b;
         return fs.read("VNX.DAT", 795, &b);
       },
       "read VNX.DAT: Input/output error"},
      {Op::kReplace, EROFS,
       [](MemoryFileSystem& fs) { return fs.replace("VNX.DAT", "new", Replace::kAllowed); },
       "write VNX.DAT: Read-only file system"},
      {Op::kOpenAppend, EACCES,
       [](MemoryFileSystem& fs) {
         std::unique_ptr<FileSystem::AppendFile> f;
         return fs.open_append("VNX.DAT", &f);
       },
       "open VNX.DAT: Permission denied"},
      {Op::kAppend, ENOSPC,
       [](MemoryFileSystem& fs) {
         std::unique_ptr<FileSystem::AppendFile> f;
         Status s = fs.open_append("VNX.DAT", &f);
         // The failure is laid on the append, so the open must still succeed. Had the open failed,
         // its status would be returned and the text would not match.
         return s.ok() ? f->append("more") : s;
       },
       "write VNX.DAT: No space left on device"},
      {Op::kRemove, EBUSY, [](MemoryFileSystem& fs) { return fs.remove("VNX.DAT"); },
       "remove VNX.DAT: Device or resource busy"},
      {Op::kStat, EACCES,
       [](MemoryFileSystem& fs) {
         FileInfo i;
         return fs.stat("VNX.DAT", &i);
       },
       "stat VNX.DAT: Permission denied"},
      {Op::kLock, EROFS,
       [](MemoryFileSystem& fs) {
         // The lock object stays alive during the replace, which must be refused with the lock's
         // own status. The failure is laid on VNX.DAT, yet the message names the lock file. After
         // heal() this runs again, and both statuses are then ok.
         auto lock = fs.lock("VNX.DAT");
         Status replaced = fs.replace("VNX.DAT", "new", Replace::kAllowed);
         EXPECT_EQ(replaced.to_string(), lock->status().to_string()) << "refused under it";
         return lock->status();
       },
       "open .VNX.DAT.lock: Read-only file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    // A new file system for each case, so no failure or changed content carries over to the next.
    MemoryFileSystem fs;
    fs.put("VNX.DAT", "old");
    fs.fail(c.op, "VNX.DAT", c.err);
    Status s = c.act(fs);
    EXPECT_EQ(s.to_string(), c.said);
    EXPECT_EQ(s.error_number(), c.err);
    EXPECT_EQ(fs.contents("VNX.DAT"), "old");
    // Another file is not touched by the failure, and heal() lifts it.
    EXPECT_TRUE(fs.replace("SLIPS.DAT", "x", Replace::kAllowed).ok());
    fs.heal();
    // The same act now succeeds and may really change VNX.DAT, so the check for "old" has to come
    // before it.
    EXPECT_TRUE(c.act(fs).ok());
  }
}

TEST(MemoryFileSystemFaults, AFullDiskRefusesWhatWouldNotFitAndKeepsTheOldBytes) {
  MemoryFileSystem fs;
  // Room for 10 bytes in all. Going from 8 to 10 bytes fits because the old 8 are not counted
  // beside the new ones, which would make 18; 11 bytes do not fit and are refused.
  fs.set_capacity(10);
  ASSERT_TRUE(fs.replace("VNX.DAT", "12345678", Replace::kAllowed).ok());
  EXPECT_TRUE(fs.replace("VNX.DAT", "1234567890", Replace::kAllowed).ok()) << "the old bytes go";
  Status full = fs.replace("VNX.DAT", "12345678901", Replace::kAllowed);
  EXPECT_EQ(full.to_string(), "write VNX.DAT: No space left on device");
  EXPECT_EQ(fs.contents("VNX.DAT"), "1234567890");
  std::unique_ptr<FileSystem::AppendFile> list;
  // An empty file takes no room, so the open succeeds on the full disk and the first byte appended
  // is what fails.
  ASSERT_TRUE(fs.open_append("LIST1.LST", &list).ok());
  EXPECT_EQ(list->append("x").error_number(), ENOSPC);
  EXPECT_EQ(fs.contents("LIST1.LST"), "");
}

}  // namespace
