// The real file system keeps the same promises, in the same words, on
// every system it is built for: these run under wine for the Windows
// build as well as on Linux.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/file_lock.h"
#include "base/file_system.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs on the real file system alone, in a new temporary directory for each test. The tests
// compare whole messages and directory listings, so a system that words a failure differently or
// leaves an extra file behind fails them.
class RealFileSystemEverywhere : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  FileSystem& fs() { return real_file_system(); }
  // Gives a failure as its message in angle brackets, so that a mismatch shows why the read
  // failed.
  std::string read_all(const std::string& name) {
    std::string bytes;
    Status s = fs().read(path(name), 1 << 20, &bytes);
    return s.ok() ? bytes : "<" + s.to_string() + ">";
  }
  support::TempDir dir_;
};

TEST_F(RealFileSystemEverywhere, FailuresSayOperationPathAndTheSameReason) {
  support::write_file(path("VNX.DAT"), "old");
  const struct {
    const char* what;
    Status (*act)(FileSystem&, const std::string& dir);
    // The text carries "<dir>" because the temporary directory's name is known only at run time;
    // the loop below fills it in.
    const char* said;  // after the directory's path
    bool not_found;
  } cases[] = {
      {"a missing file read",
       [](FileSystem& fs, const std::string& dir) {
         std::string b;
         return fs.read(dir + "/GONE.DAT", 10, &b);
       },
       "open <dir>/GONE.DAT: No such file or directory", true},
      {"a directory read",
       [](FileSystem& fs, const std::string& dir) {
         std::string b;
         // The step that fails is named "read" here, not "open" as for a missing file.
         return fs.read(dir, 10, &b);
       },
       "read <dir>: Is a directory", false},
      {"a new-only write over a file that is there",
       [](FileSystem& fs, const std::string& dir) {
         return fs.replace(dir + "/VNX.DAT", "new", Replace::kNever);
       },
       "create <dir>/VNX.DAT: File exists", false},
      {"a missing file removed",
       [](FileSystem& fs, const std::string& dir) { return fs.remove(dir + "/GONE.DAT"); },
       "remove <dir>/GONE.DAT: No such file or directory", true},
      {"a missing file looked at",
       [](FileSystem& fs, const std::string& dir) {
         FileInfo info;
         return fs.stat(dir + "/GONE.DAT", &info);
       },
       "stat <dir>/GONE.DAT: No such file or directory", true},
      {"a write into a directory that is not there",
       [](FileSystem& fs, const std::string& dir) {
         // The message names the temporary file's pattern, with its X's unfilled. It lies beside
         // the target under a dotted name, so a missing directory stops the replacement at its
         // first step.
         return fs.replace(dir + "/none/VNX.DAT", "new", Replace::kAllowed);
       },
       "create <dir>/none/.VNX.DAT.XXXXXX: No such file or directory", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Status s = c.act(fs(), dir_.path());
    std::string said = c.said;
    // Swaps the five characters of "<dir>" for the real path: with /tmp/t, "remove <dir>/GONE.DAT"
    // becomes "remove /tmp/t/GONE.DAT".
    said.replace(said.find("<dir>"), 5, dir_.path());
    EXPECT_EQ(s.to_string(), said);
    EXPECT_EQ(s.not_found(), c.not_found);
    // Checked after every case, since no failure may touch the file that was there.
    EXPECT_EQ(read_all("VNX.DAT"), "old");
  }
}

TEST_F(RealFileSystemEverywhere, ReplacementsAppendsAndRemovalsLeaveWholeFilesAndNoTemporaries) {
  // Every byte value goes through as it is: no text mode anywhere.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // Line ends in odd orders and 0x1A, which Windows text mode takes as the end of a file, with
  // more bytes after it. The space also ends the hex escape.
  bytes += "\r\n\n\r\x1A tail";
  ASSERT_TRUE(fs().replace(path("VNX.DAT"), bytes, Replace::kNever).ok());
  EXPECT_EQ(read_all("VNX.DAT"), bytes);
  // The new image is 8 bytes over one of 266, so anything left of the longer one would show in the
  // read and in the size checked below.
  ASSERT_TRUE(fs().replace(path("VNX.DAT"), "shorter\n", Replace::kAllowed).ok());
  EXPECT_EQ(read_all("VNX.DAT"), "shorter\n");

  std::unique_ptr<FileSystem::AppendFile> list;
  ASSERT_TRUE(fs().open_append(path("LIST1.LST"), &list).ok());
  ASSERT_TRUE(list->append("\r\n\rone").ok());
  ASSERT_TRUE(list->append("\r\n\rtwo\x1A").ok());
  // Closes the handle before the file is read back and the directory listed.
  list.reset();
  EXPECT_EQ(read_all("LIST1.LST"), "\r\n\rone\r\n\rtwo\x1A");

  std::string limited;
  // The limit counts bytes as stored: CR, LF, CR, "o" and "n" make the five.
  ASSERT_TRUE(fs().read(path("LIST1.LST"), 5, &limited).ok());
  EXPECT_EQ(limited, "\r\n\ron");

  FileInfo info;
  ASSERT_TRUE(fs().stat(path("VNX.DAT"), &info).ok());
  EXPECT_TRUE(info.regular());
  EXPECT_EQ(info.size, 8u);
  ASSERT_TRUE(fs().stat(dir_.path(), &info).ok());
  EXPECT_EQ(info.kind, FileKind::kDirectory);
  EXPECT_TRUE(fs().exists(path("VNX.DAT")));
  EXPECT_TRUE(fs().exists(dir_.path()));

  // With VNX.DAT gone, only the list and its lock file may remain. No lock file for VNX.DAT is
  // expected, as its replacements were made without a FileLock.
  ASSERT_TRUE(fs().remove(path("VNX.DAT")).ok());
  EXPECT_FALSE(fs().exists(path("VNX.DAT")));
  // The append took the list's lock: its lock file stays, as every lock file does.
  EXPECT_EQ(support::names_in(dir_.path()),
            (std::vector<std::string>{".LIST1.LST.lock", "LIST1.LST"}));
}

TEST_F(RealFileSystemEverywhere, TemporaryFilesAreNewAndEmptyAndTheWorkingDirectoryIsAbsolute) {
  std::string a, b;
  ASSERT_TRUE(fs().make_temporary("vnx-", &a).ok());
  ASSERT_TRUE(fs().make_temporary("vnx-", &b).ok());
  EXPECT_NE(a, b);
  // Starts non-empty, so the check for "" shows that the read really set it.
  std::string bytes = "x";
  EXPECT_TRUE(fs().read(a, 10, &bytes).ok());
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(fs().remove(a).ok());
  EXPECT_TRUE(fs().remove(b).ok());

  // From here the working directory is a new one, so the bare names below resolve inside it.
  support::InTempDir in;
  std::string cwd;
  ASSERT_TRUE(fs().current_directory(&cwd).ok());
  EXPECT_EQ(cwd, in.path());
  // A bare name is found in it, and its lock beside it.
  ASSERT_TRUE(fs().replace("SLIPS.DAT", "s", Replace::kAllowed).ok());
  EXPECT_EQ(support::read_file(in.file("SLIPS.DAT")), "s");
  {
    // The lock is let go at the end of this block, and its file must still be there afterwards.
    FileLock lock("SLIPS.DAT");
    EXPECT_TRUE(lock.held()) << lock.status().to_string();
  }
  EXPECT_TRUE(support::file_exists(in.file(".SLIPS.DAT.lock")));
}

}  // namespace
