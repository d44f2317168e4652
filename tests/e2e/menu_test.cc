// The main menu over a telnet socket: both display styles, the command
// keys, the ways out and what they do to the line, pausing, paging.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/door_session.h"
#include "tests/harness/harness.h"

namespace {

using door_test::Board;
using door_test::Session;
using door_test::SessionOptions;

SessionOptions style(int emulation) {
  SessionOptions o;
  o.emulation = emulation;
  return o;
}

TEST(Menu, PlainFormHasNoColourAtAll) {
  Board board;
  Session s(board, "Jane Caller", style(0));
  ASSERT_TRUE(s.started());
  const std::string& raw = s.line().output();
  EXPECT_NE(raw.find("\f\n\r Vornix  v1.00\n\r " + std::string(22, '\xC4') +
                     "\n\r [L]oad Listings   [V]iew Listing   [C]reate Listing"
                     "\n\r [E]dit Listing    [S]earch User    [Y]our Slips"
                     "\n\r [P]age SysOp      [H]elp           [?]Re-Display"
                     "\n\r [T]oggle Pause    [I]nformation    [D]isconnect"
                     "\n\r [R]equest File    [G]o To BB's     [F]ile's Menu"
                     "\n\r\n\r VNX (Time "),
            std::string::npos)
      << raw;
  EXPECT_TRUE(raw.find(") Command:") != std::string::npos);
  EXPECT_EQ(raw.find('\x1b'), std::string::npos);
  EXPECT_EQ(s.leave(), 10);
}

TEST(Menu, ColourFormIsABoxOfFiveRowsAndThePrompt) {
  Board board;
  Session s(board, "Jane Caller", style(1));
  ASSERT_TRUE(s.started());
  std::string raw = s.line().output();
  std::size_t menu = raw.rfind("\x1b[2J");
  ASSERT_NE(menu, std::string::npos);
  raw = raw.substr(menu);
  // Bright white on blue, the frame from (2,2) to (54,8), the rows at column 3.
  EXPECT_NE(raw.find("\x1b[2;2H\xDA" + std::string(51, '\xC4') + "\xBF"), std::string::npos);
  EXPECT_NE(raw.find("\x1b[8;2H\xC0"), std::string::npos);
  for (int row = 3; row <= 7; ++row) {
    EXPECT_NE(raw.find("\x1b[" + std::to_string(row) + ";3H"), std::string::npos) << row;
  }
  std::string text = harness::strip_ansi(raw);
  EXPECT_NE(text.find("[L]oad Listings   [V]iew Listing   [C]reate Listing"), std::string::npos);
  EXPECT_NE(text.find("[R]equest File    [G]o To BB's     [F]ile's Menu"), std::string::npos);
  EXPECT_NE(text.find("\n\r\n\r VNX (Time "), std::string::npos);
  EXPECT_EQ(text.find("Vornix  v1.00"), std::string::npos) << "no plain form";
  EXPECT_EQ(s.leave(), 10);
}

TEST(Menu, KeysEchoInCapitalsAndOthersAreIgnored) {
  Board board;
  Session s(board, "Jane Caller", style(0));
  ASSERT_TRUE(s.started());
  s.send("zx!?");  // only ? is a command: echoed, then the menu again
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.between().substr(0, 2), "?\f") << s.between();
  s.send("l");
  ASSERT_TRUE(s.see("L\n\r No Records Exist..."));
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
}

TEST(Menu, LoadListingsSaysWhetherTheDirectoryCanBeRead) {
  for (int emulation : {0, 1}) {
    Board board;
    Session s(board, "Jane Caller", style(emulation));
    ASSERT_TRUE(s.started());
    s.send("l");
    ASSERT_TRUE(s.see(emulation ? "\n\r No Records Exist...!!!" : "\n\r No Records Exist..."));
    harness::write_file(board.file("VNX.DAT"), "anything at all");
    s.send("L");
    ASSERT_TRUE(s.see("L\n\r Searching...\n\r Database Loaded..."));
    EXPECT_EQ(s.leave(), 10);
    EXPECT_EQ(harness::read_file(board.file("VNX.DAT")), "anything at all");
  }
}

TEST(Menu, GoShowsTheExitScreenAndKeepsTheLine) {
  Board board;
  harness::write_file(board.file("VNXOFF.ASC"), "SO LONG\r\n");
  SessionOptions o = style(1);
  o.keep_socket = true;
  Session s(board, "Jane Caller", o);
  ASSERT_TRUE(s.started());
  s.send("g");
  ASSERT_TRUE(s.see("GSO LONG\r\n"));
  s.line().drain(500);
  EXPECT_FALSE(s.line().line_closed()) << "the BBS still has the caller";
  EXPECT_EQ(s.line().wait_exit(), 10);
}

TEST(Menu, DisconnectShowsTheExitScreenWaitsForAKeyAndDropsTheLine) {
  Board board;
  harness::write_file(board.file("vnxoff.asc"), "SO LONG\r\n");
  SessionOptions o = style(0);
  o.keep_socket = true;
  Session s(board, "Jane Caller", o);
  ASSERT_TRUE(s.started());
  s.send("d");
  ASSERT_TRUE(s.see("DSO LONG\r\n"));
  s.line().drain(300);
  EXPECT_FALSE(s.line().line_closed()) << "the door waits for a key first";
  s.send(" ");
  s.line().drain(500);  // the wrapping shell holds its copy for a second
  EXPECT_TRUE(s.line().line_closed()) << "the door shut the socket down";
  EXPECT_EQ(s.line().wait_exit(), 10);
}

TEST(Menu, MissingExitScreenShowsNothingAndStillLeaves) {
  Board board;
  Session s(board, "Jane Caller", style(0));
  ASSERT_TRUE(s.started());
  s.send("g");
  EXPECT_EQ(s.line().wait_exit(), 10);
  EXPECT_EQ(s.line().output().substr(s.line().output().size() - 9), "Command:G");
}

TEST(Menu, ToggleSwitchesPausingAndTwiceLeavesItAsItWas) {
  Board board;
  std::string list;
  for (int i = 1; i <= 40; ++i) list += " title line " + std::to_string(i) + "\r\n";
  harness::write_file(board.file("LIST1.LST"), list);
  Session s(board, "Jane Caller", style(0));
  ASSERT_TRUE(s.started());
  s.send("v1\r");  // pausing is off at the start
  ASSERT_TRUE(s.see("title line 40"));
  EXPECT_EQ(s.between().find("Continue?"), std::string::npos);
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  s.send("tv1\r");
  ASSERT_TRUE(s.see("title line 23\r\nContinue? [Y/n/=]"));
  s.send("n");
  ASSERT_TRUE(s.see("Press any key to continue..."));
  EXPECT_EQ(s.between().find("title line 24"), std::string::npos) << "stopped";
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  s.send("ttv1\r");
  ASSERT_TRUE(s.see("Continue? [Y/n/=]")) << "T twice: still on";
  s.send("=");
  ASSERT_TRUE(s.see("title line 40"));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
}

TEST(Menu, PageRingsAndTellsTheCallerTheSysopIsNotThere) {
  Board board;
  Session s(board, "Jane Caller", style(0));
  ASSERT_TRUE(s.started());
  s.send("p");
  ASSERT_TRUE(s.see("Reason for chat"));
  s.send("a question\r");
  ASSERT_TRUE(s.see("Paging the sysop . . . . . . . . . ."));
  ASSERT_TRUE(s.see("not available"));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  s.send("p\r");  // an empty reason: no page
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.between().find("Paging"), std::string::npos);
  EXPECT_EQ(s.leave(), 10);
}

}  // namespace
