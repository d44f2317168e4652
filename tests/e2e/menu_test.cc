// The main menu over a telnet socket: both display styles, the command
// keys, the ways out and what they do to the line, pausing, paging.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/vnx_session.h"
#include "tests/support/ansi.h"
#include "tests/support/files.h"

namespace {

using e2e_test::Board;
using e2e_test::Session;
using e2e_test::SessionOptions;

// Drives the main menu the way a caller would and compares the bytes that come back. Each test
// builds its own Board, opens a Session on it with an emulation number (0 plain, 1 ANSI colour, 2
// AVATAR) and requires the start-up to succeed before any key is sent. After that, keys go out
// with send and see waits for the answer, so a test must consume one prompt before it waits for
// the next. The colour test also replays the ANSI sequences to learn the attribute in force at a
// given byte. Each session has to end with exit status 10.
SessionOptions style(int emulation) {
  SessionOptions o;
  o.emulation = emulation;
  return o;
}

// The PC attribute an ANSI terminal shows at `pos` of `raw`, after every
// SGR sequence before it (starting from grey on black).
int attribute_at(const std::string& raw, std::size_t pos) {
  // The two numberings swap the red and blue bits: ANSI 1 (red) is PC 4, ANSI 4 (blue) is PC 1,
  // while green keeps the value 2.
  static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI colour to PC colour
  int attr = 7;
  for (std::size_t i = 0; i + 1 < pos; ++i) {
    if (raw[i] != '\x1b' || raw[i + 1] != '[') continue;
    std::size_t end = i + 2;
    while (end < pos && !(raw[end] >= '@' && raw[end] <= '~')) ++end;
    // A sequence that is still unfinished at `pos` has not taken effect there, so the attribute
    // before it stands.
    if (end >= pos) break;
    // Sequences with another final byte, such as H for the cursor or J for clearing, are skipped
    // because they leave the colour alone.
    if (raw[end] == 'm') {
      std::string params = raw.substr(i + 2, end - i - 2);
      std::size_t at = 0;
      // The body runs at least once, so an empty parameter list counts as 0 and resets, as a
      // terminal does. Traced for "0;1;33;44": 0x07, then 0x0F, then 0x0E (yellow is PC 6), then
      // 0x1E (blue is PC 1, shifted to the background).
      do {
        std::size_t semi = params.find(';', at);
        // For the last parameter `semi` is npos; the huge length that results is cut by substr to
        // the rest of the string.
        int n = std::atoi(params.substr(at, semi - at).c_str());
        if (n == 0) attr = 7;
        else if (n == 1) attr |= 0x08;
        else if (n == 5) attr |= 0x80;
        else if (n >= 30 && n <= 37) attr = (attr & ~0x07) | kPc[n - 30];
        else if (n >= 40 && n <= 47) attr = (attr & ~0x70) | (kPc[n - 40] << 4);
        at = semi == std::string::npos ? semi : semi + 1;
      } while (at != std::string::npos);
    }
    // Leaves `i` on the final byte, and the loop's own increment steps past it.
    i = end;
  }
  return attr;
}

TEST(Menu, PlainFormHasNoColourAtAll) {
  Board board;
  Session s(board, "Jane Caller", style(0));
  ASSERT_TRUE(s.started());
  const std::string& raw = s.line().output();
  // The menu is matched as one string so that spacing and row order count too. It stops at the
  // time left, which varies; the end of the prompt is looked for separately.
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
  // A copy, because the output grows once "?" is sent below, while the offsets taken here must
  // keep their meaning.
  const std::string full = s.line().output();
  // The last clear-screen starts the menu; anything shown before it is left out of the layout
  // checks.
  std::size_t menu = full.rfind("\x1b[2J");
  ASSERT_NE(menu, std::string::npos);
  std::string raw = full.substr(menu);
  // Attributes are followed through everything the caller was sent.
  auto attribute = [&](std::size_t pos) { return attribute_at(full, menu + pos); };
  // Bright white on blue, the frame from (2,2) to (54,8), the rows at column 3.
  EXPECT_NE(raw.find("\x1b[2;2H\xDA" + std::string(51, '\xC4') + "\xBF"), std::string::npos);
  EXPECT_NE(raw.find("\x1b[8;2H\xC0"), std::string::npos);
  for (int row = 3; row <= 7; ++row) {
    EXPECT_NE(raw.find("\x1b[" + std::to_string(row) + ";3H"), std::string::npos) << row;
  }
  // Labels are searched with the sequences removed, since a colour change inside a row would break
  // up the text in the raw bytes.
  std::string text = support::strip_ansi(raw);
  EXPECT_NE(text.find("[L]oad Listings   [V]iew Listing   [C]reate Listing"), std::string::npos);
  EXPECT_NE(text.find("[R]equest File    [G]o To BB's     [F]ile's Menu"), std::string::npos);
  EXPECT_NE(text.find("\n\r\n\r VNX (Time "), std::string::npos);
  EXPECT_EQ(text.find("Vornix  v1.00"), std::string::npos) << "no plain form";

  // The box in bright white on blue; the five rows in order, each at column 3
  // of its row; attribute 7 before the prompt, whose colours end in grey.
  EXPECT_EQ(attribute(raw.find("\x1b[2;2H")), 0x1F);
  const char* const kRows[] = {"[L]oad Listings", "[E]dit Listing", "[P]age SysOp",
                               "[T]oggle Pause", "[R]equest File"};
  // Carried from row to row, so each search starts at the row found before it. A row sent out of
  // order is therefore not found.
  std::size_t at = 0;
  for (int row = 3; row <= 7; ++row) {
    at = raw.find("\x1b[" + std::to_string(row) + ";3H", at);
    ASSERT_NE(at, std::string::npos) << row;
    // Position 0 means that the label is the first visible text after the cursor move. Row 3 takes
    // kRows[0] and row 7 takes kRows[4].
    std::string after = support::strip_ansi(raw.substr(at));
    EXPECT_EQ(after.find(kRows[row - 3]), 0u) << row;
  }
  std::size_t prompt = raw.find("\n\r\n\r ", at);
  ASSERT_NE(prompt, std::string::npos);
  EXPECT_EQ(attribute(prompt), 0x07);
  // 0x0E is yellow on black and 0x0F on the next line is bright white on black; both are looked up
  // after the prompt's start, not in the box.
  EXPECT_EQ(attribute(raw.find("VNX ", prompt)), 0x0E);
  EXPECT_EQ(attribute(raw.find("Time ", prompt)), 0x0F);
  s.send("?");
  ASSERT_TRUE(s.see("Command:"));
  const std::string& after = s.line().output();
  // The clear-screen directly behind the "?" tells the echoed key from the "[?]" printed in the
  // menu itself.
  std::size_t echo = after.find("?\x1b[2J", menu);
  ASSERT_NE(echo, std::string::npos);
  EXPECT_EQ(attribute_at(after, echo), 0x07) << "the key is echoed in grey";
  EXPECT_EQ(s.leave(), 10);
}

TEST(Menu, AvatarCallerGetsThePlainFormInItsAttributes) {
  Board board;
  Session s(board, "Jane Caller", style(2));
  ASSERT_TRUE(s.started());
  const std::string& raw = s.line().output();
  // In AVATAR, the bytes 0x16 0x01 set the attribute to the byte that follows, in PC numbering:
  // 0x02 green for the title and prompt, 0x0F bright white for the rule, 0x04 red for the rows.
  EXPECT_NE(raw.find("\f\x16\x01\x02\n\r Vornix  v1.00\x16\x01\x0F\n\r " + std::string(22, '\xC4') +
                     "\x16\x01\x04\n\r [L]oad Listings   [V]iew Listing   [C]reate Listing"
                     "\n\r [E]dit Listing    [S]earch User    [Y]our Slips"
                     "\n\r [P]age SysOp      [H]elp           [?]Re-Display"
                     "\n\r [T]oggle Pause    [I]nformation    [D]isconnect"
                     "\n\r [R]equest File    [G]o To BB's     [F]ile's Menu"
                     "\x16\x01\x02\n\r\n\r VNX (Time "),
            std::string::npos)
      << raw;
  EXPECT_EQ(raw.find('\x1b'), std::string::npos) << "no ANSI for an AVATAR caller";
  EXPECT_EQ(s.leave(), 10);
}

TEST(Menu, KeysEchoInCapitalsAndOthersAreIgnored) {
  Board board;
  Session s(board, "Jane Caller", style(0));
  ASSERT_TRUE(s.started());
  s.send("zx!?");  // only ? is a command: echoed, then the menu again
  ASSERT_TRUE(s.see("Command:"));
  // With "?" as the very first byte back, the three keys typed before it drew no echo.
  EXPECT_EQ(s.between().substr(0, 2), "?\f") << s.between();
  s.send("l");
  ASSERT_TRUE(s.see("L\n\r No Records Exist..."));
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
}

TEST(Menu, LoadListingsSaysWhetherTheDirectoryCanBeRead) {
  // A new board for each style, so VNX.DAT is absent at the first L in both rounds.
  for (int emulation : {0, 1}) {
    Board board;
    Session s(board, "Jane Caller", style(emulation));
    ASSERT_TRUE(s.started());
    s.send("l");
    ASSERT_TRUE(s.see(emulation ? "\n\r No Records Exist...!!!" : "\n\r No Records Exist..."));
    // Written while the door is running: the second L has to look at the directory again. The
    // content is not a valid directory, and the last check shows that loading leaves it untouched.
    support::write_file(board.file("VNX.DAT"), "anything at all");
    s.send("L");
    ASSERT_TRUE(s.see("L\n\r Searching...\n\r Database Loaded..."));
    EXPECT_EQ(s.leave(), 10);
    EXPECT_EQ(support::read_file(board.file("VNX.DAT")), "anything at all");
  }
}

TEST(Menu, GoShowsTheExitScreenAndKeepsTheLine) {
  Board board;
  support::write_file(board.file("VNXOFF.ASC"), "SO LONG\r\n");
  SessionOptions o = style(1);
  // With a copy of the socket held outside the door, the door's exit alone does not close the
  // line; a closed line would mean that the door shut it down.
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
  support::write_file(board.file("vnxoff.asc"), "SO LONG\r\n");
  SessionOptions o = style(0);
  o.keep_socket = true;
  Session s(board, "Jane Caller", o);
  ASSERT_TRUE(s.started());
  s.send("d");
  ASSERT_TRUE(s.see("DSO LONG\r\n"));
  // Allows time for a premature drop to show before the line is checked.
  s.line().drain(300);
  EXPECT_FALSE(s.line().line_closed()) << "the door waits for a key first";
  s.send(" ");
  // The wait must stay below that second, or the shell letting go of its copy could be mistaken
  // for the door's shutdown.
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
  // Checked after the exit, when no more output can follow. "Command:" is 8 bytes and the echoed G
  // makes 9, so nothing came after the echo.
  EXPECT_EQ(s.line().output().substr(s.line().output().size() - 9), "Command:G");
}

TEST(Menu, ToggleSwitchesPausingAndTwiceLeavesItAsItWas) {
  Board board;
  std::string list;
  // Forty lines are more than the 23 shown before a pause, so the listing must stop when pausing
  // is on.
  for (int i = 1; i <= 40; ++i) list += " title line " + std::to_string(i) + "\r\n";
  support::write_file(board.file("LIST1.LST"), list);
  Session s(board, "Jane Caller", style(0));
  ASSERT_TRUE(s.started());
  s.send("v1\r");  // pausing is off at the start
  ASSERT_TRUE(s.see("title line 40"));
  EXPECT_EQ(s.between().find("Continue?"), std::string::npos);
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  // T and the view command are typed ahead in one go; the setting has to be in force by the time
  // the listing starts.
  s.send("tv1\r");
  ASSERT_TRUE(s.see("title line 23\r\nContinue? [Y/n/=]"));
  s.send("n");
  ASSERT_TRUE(s.see("Press any key to continue..."));
  EXPECT_EQ(s.between().find("title line 24"), std::string::npos) << "stopped";
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  // Pausing was switched on above and carries over to this command, so two more presses turn it
  // off and on again.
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
  // The text checked begins after the previous "Command:", so the page made earlier in this
  // session does not count.
  EXPECT_EQ(s.between().find("Paging"), std::string::npos);
  EXPECT_EQ(s.leave(), 10);
}

}  // namespace
