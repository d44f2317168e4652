// The directory a send runs from: the sender's path names the very file
// that was opened, under its plain name, whether the system lets it be
// linked or it has to be copied, and nothing is left afterwards.

#include "transfer/send_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using dsz::SendDir;
using Names = std::vector<std::string>;

struct stat stat_of(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

int open_read(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

// The staged path: one hidden, private directory, and the plain name.
void expect_staged_as(const SendDir& staged, const std::string& name) {
  const std::string& path = staged.path();
  ASSERT_EQ(path.rfind(".dsz-", 0), 0u) << path;
  const std::string dir = path.substr(0, path.find('/'));
  EXPECT_EQ(path, dir + "/" + name);
  EXPECT_EQ(stat_of(dir).st_mode & 07777, 0700u);
  EXPECT_TRUE(S_ISREG(stat_of(path).st_mode));
}

TEST(SendDir, StagesTheOpenFileItselfUnderItsName) {
  support::InTempDir here;
  support::write_file("DATA.BIN", "the door's file");
  const int fd = open_read("DATA.BIN");
  ASSERT_GE(fd, 0);
  SendDir staged;
  std::string error;
  ASSERT_TRUE(staged.stage_open(fd, "DATA.BIN", &error)) << error;
  // Replacing the name afterwards changes nothing the sender reads.
  ASSERT_EQ(unlink("DATA.BIN"), 0);
  support::write_file("DATA.BIN", "swapped in later");
  expect_staged_as(staged, "DATA.BIN");
  EXPECT_EQ(support::read_file(staged.path()), "the door's file");
  struct stat open_st;
  ASSERT_EQ(fstat(fd, &open_st), 0);
#ifdef __linux__
  EXPECT_EQ(stat_of(staged.path()).st_ino, open_st.st_ino) << "a link, not a copy";
#endif
  close(fd);
  staged.remove();
  EXPECT_EQ(staged.path(), "");
  EXPECT_EQ(support::names_in(here.path()), Names{"DATA.BIN"});
}

// A file no longer in any directory cannot be linked (nor can another
// user's file where hard links are protected): it is copied from the open
// descriptor, with its permission bits less setuid and its times, which
// the senders announce.
TEST(SendDir, CopiesWhatCannotBeLinked) {
  support::InTempDir here;
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 300);
  support::write_file("GONE.BIN", data);
  ASSERT_EQ(chmod("GONE.BIN", 04640), 0);
  const struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "GONE.BIN", times, 0), 0);
  const int fd = open_read("GONE.BIN");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(unlink("GONE.BIN"), 0);
  {
    SendDir staged;
    std::string error;
    ASSERT_TRUE(staged.stage_open(fd, "GONE.BIN", &error)) << error;
    expect_staged_as(staged, "GONE.BIN");
    EXPECT_TRUE(support::read_file(staged.path()) == data);
    const struct stat st = stat_of(staged.path());
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
  }
  close(fd);
  EXPECT_EQ(support::names_in(here.path()), Names{}) << "gone with the object";
}

TEST(SendDir, RefusesWhatIsNotARegularFileByAPlainName) {
  support::InTempDir here;
  support::write_file("REAL.BIN", "inside");
  ASSERT_EQ(mkdir("adir", 0755), 0);
  ASSERT_EQ(symlink("REAL.BIN", "LINK.BIN"), 0);
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"LINK.BIN", "LINK.BIN is a symbolic link; it is not sent"},
      {"adir", "adir is not a regular file"},
      {"NOSUCH.BIN", "NOSUCH.BIN: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SendDir staged;
    std::string error;
    EXPECT_FALSE(staged.stage(c.file, &error));
    EXPECT_EQ(error, c.reason);
    EXPECT_EQ(staged.path(), "");
  }
  const int fd = open_read("REAL.BIN");
  ASSERT_GE(fd, 0);
  for (const char* name : {"", ".", "..", "adir/REAL.BIN"}) {
    SCOPED_TRACE(name);
    SendDir staged;
    std::string error;
    EXPECT_FALSE(staged.stage_open(fd, name, &error));
    EXPECT_NE(error, "");
  }
  close(fd);
  EXPECT_EQ(support::names_in(here.path()), (Names{"LINK.BIN", "REAL.BIN", "adir"}));
  EXPECT_EQ(support::names_in(here.path() + "/adir"), Names{});
}

// A path with directories is staged under its last part, the name the
// senders announce anyway.
TEST(SendDir, AFileElsewhereIsStagedUnderItsLastName) {
  support::InTempDir here;
  support::TempDir elsewhere;
  support::write_file(elsewhere.file("Far.Bin"), "far away");
  SendDir staged;
  std::string error;
  ASSERT_TRUE(staged.stage(elsewhere.file("Far.Bin"), &error)) << error;
  expect_staged_as(staged, "Far.Bin");
  EXPECT_EQ(support::read_file(staged.path()), "far away");
}

}  // namespace
