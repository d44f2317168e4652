// vnxcfg's two ways out that concern the file: Q leaves it alone, S
// replaces it whole, and a write that cannot be made changes nothing.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/editor/editor_session.h"

namespace {

using editor_test::bytes_of;
using editor_test::record_of;
using editor_test::run_piped;
using editor_test::run_pty;
using support::TempDir;

const char kQuitText[] = "\n\r\n\r Exiting VNX Configuration, Not Saveing...\n\r";
// Has no line end, and the tests look for it as the very last bytes of the output.
const char kWriteError[] = "Error: Cannot create VNXCFG.DAT";

// Sets the number directly in the record, so the range kept at the editor's prompt plays no part.
// Everything else in `bytes` is carried over.
std::string with_entries(const std::string& bytes, int entries) {
  ConfigRecord c = record_of(bytes);
  c.Entries.set(entries);
  return bytes_of(c);
}

// A save leaves its lock file behind. Any further name in the directory would be a temporary file
// that was not cleared away.
const std::vector<std::string> kAfterSave = {".VNXCFG.DAT.lock", "VNXCFG.DAT"};

TEST(EditorQuit, LeavesTheFileByteForByte) {
  std::string original = editor_test::patterned_config();
  for (const char* quit : {"Q", "q"}) {
    TempDir dir;
    support::write_file(dir.file("VNXCFG.DAT"), original);
    std::string out;
    // Three edits come first, so an unchanged file shows that Q really discards them.
    EXPECT_EQ(run_piped(dir, std::string("A5\nB 7\nC NEW\n") + quit, &out), 0);
    EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), original);
    std::string ending = std::string(">:") + quit + kQuitText;
    // Guards the subtraction below, which is unsigned and would wrap round on a shorter output.
    ASSERT_GE(out.size(), ending.size());
    EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
  }
  TempDir dir;
  support::write_file(dir.file("VNXCFG.DAT"), original);
  std::string out;
  EXPECT_EQ(run_pty(dir, {{">:", "A"}, {":", "5\r"}, {">:", "Q"}}, &out), 0);
  EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), original);
  EXPECT_NE(editor_test::plain_pty_text(out).find("Exiting VNX Configuration, Not Saveing..."),
            std::string::npos);
}

// The patterned record makes any byte that is lost or zeroed show up. Only the entries number may
// differ from the original.
TEST(EditorSave, RewritesTheRecordWithTheReservedBytesIntact) {
  std::string original = editor_test::patterned_config();
  std::string want = with_entries(original, 5);
  {
    TempDir dir;
    support::write_file(dir.file("VNXCFG.DAT"), original);
    std::string out;
    EXPECT_EQ(run_piped(dir, "A5\ns", &out), 0);
    EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), want);
    EXPECT_EQ(out.substr(out.size() - 3), ">:s") << "nothing is shown on success";
    EXPECT_EQ(editor_test::names_in(dir.path()), kAfterSave);
  }
  {
    TempDir dir;
    support::write_file(dir.file("VNXCFG.DAT"), original);
    std::string out;
    EXPECT_EQ(run_pty(dir, {{">:", "a"}, {":", "5\r"}, {">:", "S"}}, &out), 0);
    EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), want);
  }
}

// S is typed without an edit, so the size alone changes. A 10-byte file keeps its bytes and gains
// 238 zeros, an empty one becomes 248 zeros, and anything beyond byte 248 is cut off.
TEST(EditorSave, WritesExactly248BytesWhateverTheFileHeld) {
  std::string full = editor_test::patterned_config();
  struct {
    const char* what;
    std::string held;
    std::string saved;
  } cases[] = {
      {"short", full.substr(0, 10), full.substr(0, 10) + std::string(238, '\0')},
      {"empty", "", std::string(248, '\0')},
      {"long", full + "trailing bytes", full},
  };
  for (const auto& c : cases) {
    TempDir dir;
    support::write_file(dir.file("VNXCFG.DAT"), c.held);
    std::string out;
    EXPECT_EQ(run_piped(dir, "S", &out), 0) << c.what;
    EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), c.saved) << c.what;
  }
}

TEST(EditorSave, KeepsTheFilesPermissions) {
  TempDir dir;
  support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
  // A replacement file would start with a mode of its own, so the old mode has to be carried over
  // for this to hold.
  ASSERT_EQ(chmod(dir.file("VNXCFG.DAT").c_str(), 0640), 0);
  std::string out;
  EXPECT_EQ(run_piped(dir, "A3\nS", &out), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.file("VNXCFG.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), with_entries(support::default_config(), 3));
}

TEST(EditorSave, WaitsForAnotherWritersLock) {
  TempDir dir;
  support::write_file(dir.file("VNXCFG.DAT"), support::default_config());
  int lock = open(dir.file(".VNXCFG.DAT.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(lock, 0);
  // Held by the test itself, in the part of another program that is saving.
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  support::Options options;
  options.link = support::Link::kStdio;
  support::Caller caller(support::program("vnxcfg"), {}, dir.path(), options);
  ASSERT_TRUE(caller.expect(">:"));
  caller.send("A4\nS");
  // Gives the editor 300 ms to reach the save, long enough for a save that ignored the lock to
  // show in the file.
  caller.drain(300);
  // With WNOHANG a result of 0 means the child is still running.
  EXPECT_EQ(waitpid(caller.pid(), nullptr, WNOHANG), 0) << "the save waits for the lock";
  EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), support::default_config());
  // Closing gives up the flock only when no other process holds a copy of this descriptor.
  // Caller's child closes its inherited ones before it starts the editor, so this one is the last.
  close(lock);
  EXPECT_EQ(caller.wait_exit(), 0);
  EXPECT_EQ(support::read_file(dir.file("VNXCFG.DAT")), with_entries(support::default_config(), 4));
}

// The menu still comes up and takes an edit; it is the save that fails, with status 1 and the
// message straight after the echoed S.
TEST(EditorSave, FailsWhenVnxcfgDatIsADirectory) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("VNXCFG.DAT").c_str(), 0755), 0);
  std::string out;
  EXPECT_EQ(run_piped(dir, "A5\nS", &out), 1);
  EXPECT_EQ(out.substr(out.size() - std::strlen(kWriteError) - 3), std::string(">:S") + kWriteError);
  struct stat st;
  ASSERT_EQ(stat(dir.file("VNXCFG.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(editor_test::names_in(dir.path()), kAfterSave) << "no temporary file is left";
}

// Permission bits must hold for these, so the editor runs as an ordinary
// user (nobody, when the tests run as root).
struct Restricted {
  const char* what;
  mode_t dir_mode;
  // Not used when the case starts without a file.
  mode_t file_mode;
  bool lock_file_there;
  const char* input;
  int status;
  int lock_mode = -1;  // the lock file's mode, -1 for as it was written
};

// Builds the directory, runs the editor in it and expects the write error, the old contents and no
// new names. An empty `original` stands for no file at all.
void run_restricted(const Restricted& r, const std::string& original) {
  TempDir dir;
  std::string file = dir.file("VNXCFG.DAT");
  std::string lock = dir.file(".VNXCFG.DAT.lock");
  if (!original.empty()) {
    support::write_file(file, original);
    editor_test::give_away(file);
    chmod(file.c_str(), r.file_mode);
  }
  if (r.lock_file_there) {
    support::write_file(lock, "");
    editor_test::give_away(lock);
    if (r.lock_mode >= 0) chmod(lock.c_str(), static_cast<mode_t>(r.lock_mode));
  }
  editor_test::give_away(dir.path());
  // Comes after the files are in place, because a directory with mode 0555 would not let an
  // ordinary user create them.
  chmod(dir.path().c_str(), r.dir_mode);
  std::vector<std::string> before = editor_test::names_in(dir.path());

  std::string out;
  int status = editor_test::run_unprivileged(dir, r.input, &out);
  // GTEST_SKIP leaves only this function, which is why the callers ask IsSkipped() after each
  // case.
  if (status == editor_test::kNoOrdinaryUser) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(status, r.status) << r.what << "\n" << out;
  EXPECT_EQ(out.substr(out.size() - std::strlen(kWriteError)), kWriteError) << r.what;
  EXPECT_EQ(support::read_file(file), original) << r.what;
  // Tells a missing file from an empty one, which comparing the contents alone would not do.
  EXPECT_EQ(support::file_exists(file), !original.empty()) << r.what;
  std::vector<std::string> after = editor_test::names_in(dir.path());
  // The lock file may or may not have been made before the failure, so it is taken out of both
  // lists.
  after.erase(std::remove(after.begin(), after.end(), ".VNXCFG.DAT.lock"), after.end());
  before.erase(std::remove(before.begin(), before.end(), ".VNXCFG.DAT.lock"), before.end());
  EXPECT_EQ(after, before) << r.what << ": no temporary file is left";
}

// Replacing a file by rename needs write permission on the directory alone. The cases with a
// read-only file therefore show that the file's own mode is respected too.
TEST(EditorSave, WriteThatCannotBeMadeLeavesTheOldFile) {
  const Restricted cases[] = {
      {"read-only file", 0755, 0444, false, "A5\nS", 1},
      {"read-only file, lock file there", 0755, 0444, true, "A5\ns", 1},
      {"read-only directory", 0555, 0644, false, "A5\nS", 1},
      {"read-only directory, lock file there", 0555, 0644, true, "A5\nS", 1},
      // The directory and the file would take the write, but no lock can be
      // had: the save is refused rather than made unlocked.
      {"lock file it may not open", 0755, 0644, true, "A5\nS", 1, 0},
  };
  for (const Restricted& r : cases) {
    run_restricted(r, editor_test::patterned_config());
    if (IsSkipped()) return;
  }
}

TEST(CreateDefaults, FailsInAReadOnlyDirectory) {
  // With no file there, Enter and Y both lead to an attempt to create one.
  for (const char* key : {"\n", "Y"}) {
    run_restricted({"read-only directory", 0555, 0, false, key, 1}, "");
    if (IsSkipped()) return;
  }
}

// Enter is the same answer that starts the creation of defaults when the file is missing.
TEST(CreateDefaults, NeverReplacesAFileItCouldNotRead) {
  // A file the editor may write but not read is the sysop's own
  // configuration, not a missing one: the defaults must not replace it.
  run_restricted({"write-only file", 0755, 0200, false, "\n", 1}, editor_test::patterned_config());
}

}  // namespace
