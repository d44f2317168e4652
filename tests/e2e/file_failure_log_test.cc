// A data file the door cannot read or write, under the real program: the
// caller gets the door's own notice, and the session log says which
// operation on which file failed and why.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/vnx_session.h"
#include "tests/support/files.h"

namespace {

using e2e_test::Board;
using e2e_test::Session;
using e2e_test::SessionOptions;

struct Case {
  const char* what;
  void (*disk)(const Board& board);
  const char* keys;    // from the main menu
  const char* notice;  // what the caller is shown
  const char* logged;  // the reason, after the stamp
};

TEST(FileFailureLog, TheNoticeForTheCallerTheReasonForTheSysop) {
  const Case cases[] = {
      {"a directory lock that cannot be made",
       [](const Board& board) {
         // The lock file would lie in a directory that is not there.
         ASSERT_EQ(symlink("gone/lock", board.file(".VNX.DAT.lock").c_str()), 0);
       },
       "cy", "Could'nt Create 1st Record...",
       "Kelvane v1.00 node 1: file error caller=\"Jane Caller\" file=VNX.DAT outcome=failed "
       "reason=\"open .VNX.DAT.lock: No such file or directory\""},
      {"a directory that cannot be read",
       [](const Board& board) { ASSERT_EQ(mkdir(board.file("VNX.DAT").c_str(), 0755), 0); },
       "l", "No Records Exist...",
       "Kelvane v1.00 node 1: file error caller=\"Jane Caller\" file=VNX.DAT outcome=failed "
       "reason=\"read VNX.DAT: Is a directory\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    c.disk(board);
    SessionOptions o;
    o.args = {"-log", board.file("vnx.log")};
    Session door(board, "Jane Caller", o);
    ASSERT_TRUE(door.started());
    door.send(c.keys);
    ASSERT_TRUE(door.see(c.notice));
    ASSERT_TRUE(door.see("Command:"));
    EXPECT_EQ(door.leave(), 10);
    std::string log = support::read_file(board.file("vnx.log"));
    EXPECT_NE(log.find(std::string(c.logged) + "\n"), std::string::npos) << log;
  }
}

}  // namespace
