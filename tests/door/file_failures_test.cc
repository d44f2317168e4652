// The door's commands on a disk that fails: each sees the failure the way
// a real disk would give it (a read-only file system, a full disk, a file
// that cannot be read), the caller gets the command's own notice, the
// files stay as they were, and the session log says which operation on
// which file failed and why, so the sysop can find the cause of a notice.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/memory_file_system.h"
#include "common/records.h"
#include "door/list_writer.h"
#include "door/listing_commands.h"
#include "door/owner_directory.h"
#include "door/slips_file.h"
#include "door/transfer.h"
#include "door/vornix.h"
#include "tests/support/fake_line.h"
#include "tests/support/files.h"
#include "tests/support/file_kinds.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "toolkit/toolkit.h"

namespace {

using Op = MemoryFileSystem::Op;

std::string owners(const std::vector<std::string>& names, int files = 0) {
  return support::owner_directory(names, files);
}

std::string slips_with_one() {
  return support::slip_table({support::slip("Jane Caller", "Bob", "GAME.ZIP")});
}

std::string read_log(const std::string& path) { return support::read_file(path); }

class FileFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = od_control;
    dir_ = here_.path();  // the lookups that stay on the real disk find nothing here
    set_file_system(&fs_);
  }
  void TearDown() override {
    set_file_system(nullptr);
    odk::reset_for_testing();
    od_control = saved_;
  }
  void start() {
    support::start(&state_, false);
    std::snprintf(od_control.user_name, sizeof od_control.user_name, "Jane Caller");
    std::snprintf(od_control.sysop_name, sizeof od_control.sysop_name, "Sam Sysop");
    std::snprintf(od_control.prog_name, sizeof od_control.prog_name, "Kelvane v1.00");
    std::snprintf(od_control.log_path, sizeof od_control.log_path, "%s/vnx.log", dir_.c_str());
  }
  std::string shown() {
    odk::flush();
    return state_.output;
  }

  support::InTempDir here_;
  std::string dir_;
  OdControl saved_;
  MemoryFileSystem fs_;
  support::FakeState state_;
};

struct Case {
  const char* what;
  std::function<void(MemoryFileSystem&)> disk;  // the files, and the failure
  std::vector<std::string> keys;
  std::function<void()> command;
  const char* notice;  // what the caller is shown
  const char* file;    // the file the session log names
  const char* logged;  // and the reason it gives
  std::function<void(MemoryFileSystem&)> after;  // what the files hold then
};

TEST_F(FileFailures, TheCallerGetsTheNoticeAndTheLogGetsTheOperationPathAndReason) {
  const std::string two_owners = owners({"Bob", "Jane Caller"}, 1);
  const Case cases[] = {
      {"a new owner on a read-only disk",
       [](MemoryFileSystem& fs) {
         fs.put("VNX.DAT", owners({"Bob"}));
         fs.fail(Op::kReplace, "VNX.DAT", EROFS);
       },
       {"x"}, [] { Add_Record(); }, "Unable to Access DATA. ERROR!! line [102]",
       "VNX.DAT", "write VNX.DAT: Read-only file system",
       [](MemoryFileSystem& fs) { EXPECT_EQ(fs.contents("VNX.DAT"), owners({"Bob"})); }},
      {"a new owner whose directory lock cannot be had",
       [](MemoryFileSystem& fs) {
         fs.put("VNX.DAT", owners({"Bob"}));
         fs.fail(Op::kLock, "VNX.DAT", EROFS);
       },
       {"x"}, [] { Add_Record(); }, "Unable to Access DATA. ERROR!! line [102]",
       "VNX.DAT", "open .VNX.DAT.lock: Read-only file system",
       [](MemoryFileSystem& fs) { EXPECT_EQ(fs.contents("VNX.DAT"), owners({"Bob"})); }},
      {"a directory that cannot be read",
       [](MemoryFileSystem& fs) {
         fs.put("VNX.DAT", owners({"Bob"}));
         fs.fail(Op::kRead, "VNX.DAT", EIO);
       },
       {}, [] { Check_Data(); }, "Could'nt Create 1st Record...",
       "VNX.DAT", "read VNX.DAT: Input/output error",
       [](MemoryFileSystem& fs) { EXPECT_EQ(fs.contents("VNX.DAT"), owners({"Bob"})); }},
      {"a file added to a full disk",
       [&](MemoryFileSystem& fs) {
         fs.put("VNX.DAT", two_owners);
         fs.put("LIST2.LST", list_header("Jane Caller"));
         fs.set_capacity(two_owners.size() + list_header("Jane Caller").size() + 30);
       },
       {"a", "big.zip\r1\rdoes not fit\r", "n", "x"}, [] { Edit_Listing(); },
       "The file could not be added to your list (the disk may be full)...",
       "LIST2.LST", "write LIST2.LST: No space left on device",
       [&](MemoryFileSystem& fs) {
         EXPECT_EQ(fs.contents("LIST2.LST"), list_header("Jane Caller")) << "nothing of it stays";
         EXPECT_EQ(fs.contents("VNX.DAT"), two_owners) << "and it is not counted";
       }},
      {"a file added while the directory is read-only",
       [&](MemoryFileSystem& fs) {
         fs.put("VNX.DAT", two_owners);
         fs.put("LIST2.LST", list_header("Jane Caller"));
         fs.fail(Op::kReplace, "VNX.DAT", EROFS);
       },
       {"a", "a.txt\r1\rone\r", "n", "x"}, [] { Edit_Listing(); }, "Add More? (Y/n):N",
       "VNX.DAT", "write VNX.DAT: Read-only file system",
       [&](MemoryFileSystem& fs) {
         EXPECT_EQ(fs.contents("LIST2.LST"),
                   list_header("Jane Caller") + list_record("A.TXT", "1", "one"))
             << "the record stays";
         EXPECT_EQ(fs.contents("VNX.DAT"), two_owners) << "the count is not stored";
       }},
      {"a list file that cannot be made",
       [&](MemoryFileSystem& fs) {
         fs.put("VNX.DAT", two_owners);
         fs.put("LIST2.LST", list_header("Jane Caller"));
         fs.fail(Op::kOpenAppend, "LIST2.LST", EACCES);
       },
       {"a", "x", "y"}, [] { Edit_Listing(); }, "Cannot create files list... None may not exist!",
       "LIST2.LST", "open LIST2.LST: Permission denied",
       [&](MemoryFileSystem& fs) { EXPECT_EQ(fs.contents("VNX.DAT"), two_owners); }},
      {"a kill with the directory unreadable",
       [&](MemoryFileSystem& fs) {
         fs.put("VNX.DAT", two_owners);
         fs.fail(Op::kRead, "VNX.DAT", EIO);
       },
       {"x"}, [] { Reset_Data(1); }, "Critial Error : Line #262",
       "VNX.DAT", "read VNX.DAT: Input/output error",
       [&](MemoryFileSystem& fs) { EXPECT_EQ(fs.contents("VNX.DAT"), two_owners); }},
      {"a request on a full disk",
       [](MemoryFileSystem& fs) {
         fs.put("VNX.DAT", owners({"Bob"}));
         fs.fail(Op::kReplace, "REQUESTS.DAT", ENOSPC);
       },
       {"game.zip\r", "x"},
       [] {
         load_owner_directory();
         Write_Request(0);
       },
       "Error: Could not update REQUESTS.DAT, Inform Sysop!!!",
       "REQUESTS.DAT", "write REQUESTS.DAT: No space left on device",
       [](MemoryFileSystem& fs) { EXPECT_FALSE(fs.has("REQUESTS.DAT")); }},
      {"a return slip removed on a read-only disk",
       [](MemoryFileSystem& fs) {
         fs.put("SLIPS.DAT", slips_with_one());
         fs.fail(Op::kReplace, "SLIPS.DAT", EROFS);
       },
       {}, [] { Kill_Slip(0); }, "Error: Could not update SLIPS.DAT, Inform Sysop!!!",
       "SLIPS.DAT", "write SLIPS.DAT: Read-only file system",
       [](MemoryFileSystem& fs) {
         EXPECT_EQ(fs.contents("SLIPS.DAT"), slips_with_one());
         EXPECT_TRUE(slip_in_use(RSlips[0])) << "the image is what the file holds";
       }},
      {"a downloaded file that cannot be deleted",
       [](MemoryFileSystem& fs) {
         fs.put("SLIPS.DAT", slips_with_one());
         fs.put("GAME.ZIP", "the game");
         fs.fail(Op::kRemove, "GAME.ZIP", EACCES);
         // The name is looked up in the real directory, where it lies too.
         support::write_file("GAME.ZIP", "the game");
       },
       {"z"}, [] { Download(0, "GAME.ZIP", 'G'); },
       "Error: Could not delete file, Inform Sysop!!!",
       "GAME.ZIP", "remove /memory/GAME.ZIP: Permission denied",
       [](MemoryFileSystem& fs) {
         EXPECT_EQ(fs.contents("GAME.ZIP"), "the game");
         EXPECT_FALSE(slip_in_use(RSlips[0])) << "the slip goes all the same";
       }},
  };
  set_transfer_hook([](const std::string&) { return true; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : fs_.names()) fs_.remove(name);
    fs_.heal();
    fs_.set_capacity(0);
    state_ = support::FakeState();
    std::remove((dir_ + "/vnx.log").c_str());
    c.disk(fs_);
    start();
    for (const std::string& k : c.keys) state_.input.push_back(k);
    c.command();
    EXPECT_NE(shown().find(c.notice), std::string::npos) << shown();
    EXPECT_TRUE(state_.input.empty()) << "every key was taken";
    // Each failed operation is a line of its own (a command that reads
    // twice logs twice), beside the command's own file event.
    const std::string reason = std::string("file error caller=\"Jane Caller\" file=") + c.file +
                               " outcome=failed reason=\"" + c.logged + "\"";
    std::string log = read_log(dir_ + "/vnx.log");
    EXPECT_NE(log.find(" Kelvane v1.00 node 0: " + reason + "\n"), std::string::npos) << log;
    fs_.heal();
    c.after(fs_);
  }
  set_transfer_hook(nullptr);
}

// A list file that is a symbolic link, on the real disk: the door neither
// appends through it nor reads through it, so a link laid in its
// directory cannot turn its writes to another file.
TEST_F(FileFailures, AListFileThatIsALinkIsNeverWrittenThrough) {
  set_file_system(nullptr);
  support::write_file("outside.txt", "not the door's");
  support::write_file("VNX.DAT", owners({"Jane Caller"}, 1));
  SUPPORT_MAKE_SYMLINK(dir_ + "/outside.txt", "LIST1.LST");
  start();
  for (const char* k : {"a", "x", "y"}) state_.input.push_back(k);
  Edit_Listing();
  EXPECT_NE(shown().find("Cannot create files list... None may not exist!"), std::string::npos)
      << shown();
  EXPECT_EQ(read_log(dir_ + "/outside.txt"), "not the door's");
  EXPECT_NE(read_log(dir_ + "/vnx.log").find("open LIST1.LST: Too many levels of symbolic links"),
            std::string::npos);
}

// The configuration that cannot be read ends the door as a missing one
// does, and the log says why it could not be read.
TEST_F(FileFailures, AnUnreadableConfigurationEndsTheDoorWithItsReasonLogged) {
  fs_.put(kConfigFileName, std::string(248, '\0'));
  fs_.fail(Op::kRead, kConfigFileName, EACCES);
  start();
  int errorlevel = -1;
  try {
    Read_Config();
  } catch (const support::Exited& e) {
    errorlevel = e.errorlevel;
  }
  EXPECT_EQ(errorlevel, 20);
  EXPECT_NE(shown().find("File was not found!!! Alert System Operator..."), std::string::npos);
  EXPECT_NE(read_log(dir_ + "/vnx.log").find("read VNXCFG.DAT: Permission denied"),
            std::string::npos);
}

// A missing file is no failure of the disk: the door's own notice, and
// nothing in the log.
TEST_F(FileFailures, AMissingFileIsToldButNotLoggedAsAFault) {
  start();
  state_.input.push_back("x");
  Add_Record();
  EXPECT_NE(shown().find("Unable to Access DATA. ERROR!! line [ 73]"), std::string::npos);
  EXPECT_EQ(read_log(dir_ + "/vnx.log"), "");
}

}  // namespace
