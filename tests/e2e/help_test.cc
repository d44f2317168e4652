// Help and information reached from the door's own menus, in both styles.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/vnx_session.h"

namespace {

using e2e_test::Board;
using e2e_test::Session;
using e2e_test::SessionOptions;

// Each test runs twice, once per emulation value, and opens its own Board and Session, so no state
// carries over between styles or tests. A test sends one key at a time and waits for the text it
// should bring before sending the next, then ends at the main menu, where leave() must give 10.
class HelpFromTheMenus : public ::testing::TestWithParam<int> {
 protected:
  SessionOptions style() {
    SessionOptions o;
    o.emulation = GetParam();
    return o;
  }
};

TEST_P(HelpFromTheMenus, TopicMenuWhenTheSysopHasNoHelpScreen) {
  Board board;
  Session s(board, "Hal Helpme", style());
  ASSERT_TRUE(s.started());
  s.send("h");
  ASSERT_TRUE(s.see("Choose Help Topic"));
  ASSERT_TRUE(s.see("Enter Help Topic :"));
  s.send("xz");  // not topics: no echo
  s.send("l");
  ASSERT_TRUE(s.see("[ Load Databases ]"));
  // Checked before the next see(), while the topic's title is the last text matched; only x is
  // looked for, not z.
  EXPECT_EQ(s.between().find('x'), std::string::npos);
  ASSERT_TRUE(s.see("Press any key to continue..."));
  s.send(" ");
  ASSERT_TRUE(s.see("Enter Help Topic :"));
  s.send("g");
  ASSERT_TRUE(s.see("Test BBS"));  // the Go To screen names the system
  s.send(" ");
  ASSERT_TRUE(s.see("Enter Help Topic :"));
  s.send("q");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(HelpFromTheMenus, SysopHelpScreenReplacesTheTopicMenu) {
  Board board;
  // Both screens hold the same text, so one expectation serves either style.
  support::write_file(board.file("vnxhlp.asc"), "OUR OWN HELP\r\n");
  support::write_file(board.file("VNXHLP.ANS"), "OUR OWN HELP\r\n");
  Session s(board, "Hal Helpme", style());
  ASSERT_TRUE(s.started());
  s.send("H");
  ASSERT_TRUE(s.see("OUR OWN HELP"));
  ASSERT_TRUE(s.see("Press any key to continue..."));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.between().find("Choose Help Topic"), std::string::npos);
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(HelpFromTheMenus, InformationWaitsForAKey) {
  Board board;
  Session s(board, "Hal Helpme", style());
  ASSERT_TRUE(s.started());
  s.send("i");
  ASSERT_TRUE(s.see("Written by the Vornix developers"));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(HelpFromTheMenus, FileMenuHelpShowsOneScreenAndReturns) {
  Board board;
  Session s(board, "Hal Helpme", style());
  ASSERT_TRUE(s.started());
  s.send("f");
  ASSERT_TRUE(s.see("Command:"));  // the file menu's own prompt
  s.send("f");
  ASSERT_TRUE(s.see("Choose Help Topic :"));
  s.send("u");
  ASSERT_TRUE(s.see("Press any key to continue..."));
  s.send(" ");
  // "Command:" is the prompt of both menus, so the heading is what proves that help returned to
  // the file menu and not the main one.
  ASSERT_TRUE(s.see("Files (Time"));
  ASSERT_TRUE(s.see("Command:"));
  s.send("q");
  ASSERT_TRUE(s.see("VNX (Time"));
  EXPECT_EQ(s.leave(), 10);
}

// The suffix makes names such as TopicMenuWhenTheSysopHasNoHelpScreen/Plain for 0. Any other value
// maps to Colour, so a third style needs its own name here, as test names must be unique.
INSTANTIATE_TEST_SUITE_P(Styles, HelpFromTheMenus, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param == 0 ? std::string("Plain") : std::string("Colour");
                         });

}  // namespace
