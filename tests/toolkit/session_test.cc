// The toolkit run in-process on a scripted line and a fake clock.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_line.h"
#include "tests/support/session_end.h"
#include "toolkit/toolkit.h"

namespace {

using support::Exited;
using support::FakeState;

// Tests call start themselves, as they differ in ANSI, minutes and idle limit. The running session
// works on state_, so TearDown ends it while that member still exists.
class Session : public ::testing::Test {
 protected:
  void TearDown() override { odk::reset_for_testing(); }
  void start(bool ansi, int minutes = 60, int idle = 300) {
    support::start(&state_, ansi, minutes, idle);
  }
  void type(const std::string& bytes) { state_.input.push_back(bytes); }
  std::string out() {
    odk::flush();
    return state_.output;
  }
  // Runs `body` and returns how the session ended.
  template <typename F>
  Exited ends(F body) {
    return support::session_end(body);
  }
  FakeState state_;
};

TEST_F(Session, LineInputEditsEchoesAndEndsWithNewLine) {
  start(false);
  // Traced: "ab", backspace leaves "a", "c" makes "ac", two deletes empty the buffer, then "xyz"
  // fills it. Each erasure echoes as back, blank, back. The literal is split because \x08c would
  // be read as one escape.
  type("ab\x08" "c\x7f\x7fxyzw\r");
  // One byte more than the maximum of 3 passed below, for the terminating NUL.
  char buf[4];
  od_input_str(buf, 3, ' ', 127);
  EXPECT_STREQ(buf, "xyz");  // w is beyond the maximum
  EXPECT_EQ(out(), "ab\b \bc\b \b\b \bxyz\n\r");
}

TEST_F(Session, LineInputTakesOnlyItsRangeAndNotTheRefused) {
  start(false);
  // The letter, the slash and the whole cursor-key sequence ESC [ A must vanish without ending the
  // input: the 5 after them still counts.
  type("12a3/4\x1b[A5\r");
  char buf[8];
  od_input_str(buf, 7, '0', '9');
  EXPECT_STREQ(buf, "12345");
  type("rea:d/me*.?txt\r");
  char name[14];
  od_input_str(name, 13, ' ', 127, ":\\/*?");
  EXPECT_STREQ(name, "readme.txt");
}

TEST_F(Session, EmptyLineInputIsAllowed) {
  start(false);
  type("\r\n");
  // Filled beforehand, so the empty result proves that the buffer was written.
  char buf[4] = "zz";
  od_input_str(buf, 3, ' ', 127);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(out(), "\n\r");
}

TEST_F(Session, AnswerComesBackAsListedAndOthersAreIgnored) {
  start(false);
  type("xq?y");
  EXPECT_EQ(od_get_answer("YN\r"), 'Y');
  // The LF that follows CR must not disturb the next question, which still gets its "n".
  type("\r\n");
  EXPECT_EQ(od_get_answer("YN\r"), '\r');
  type("n");
  EXPECT_EQ(od_get_answer("yn"), 'n');
  EXPECT_EQ(out(), "");  // the answer is not echoed
}

TEST_F(Session, CarrierLostAtAPromptEndsWithErrorlevelOne) {
  start(false);
  // With nothing scripted, the line drops at the first read that has to wait.
  state_.drop_when_empty = true;
  Exited e = ends([] { od_get_key(true); });
  EXPECT_EQ(e.errorlevel, 1);
  EXPECT_FALSE(e.hang_up);
}

TEST_F(Session, TimeUsedUpWarnsThenEndsWithErrorlevelThree) {
  start(false, 1);
  Exited e = ends([] { od_get_key(true); });
  EXPECT_EQ(e.errorlevel, 3);
  EXPECT_FALSE(e.hang_up);
  std::string o = out();
  EXPECT_NE(o.find("1 minute left"), std::string::npos) << o;
  EXPECT_NE(o.find("Your time is up"), std::string::npos) << o;
}

// How often `text` occurs in `s`.
int occurrences(const std::string& s, const std::string& text) {
  int n = 0;
  // Moving on by one character rather than by the length of the text counts overlapping matches
  // too.
  for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
  return n;
}

TEST_F(Session, EachTimeMarkWarnsOnceAndAFirstCheckPastSeveralWarnsOnce) {
  // Six minutes start above the highest mark, so the wait crosses all four. Idle is 0 so that the
  // session ends by its time limit (3) and not by inactivity (4).
  start(false, 6, 0);
  EXPECT_EQ(ends([] { od_get_key(true); }).errorlevel, 3);
  std::string o = out();
  std::size_t last = 0;
  for (const char* mark : {"[ 5 minutes left ]", "[ 3 minutes left ]", "[ 2 minutes left ]",
                           "[ 1 minute left ]"}) {
    EXPECT_EQ(occurrences(o, mark), 1) << mark << "\n" << o;
    // Positions may not go backwards, which proves that the marks came in falling order.
    EXPECT_GE(o.find(mark), last) << mark;
    last = o.find(mark);
  }
  // A caller who comes in with a minute left is told once, not at every mark.
  odk::reset_for_testing();
  // The old session is reset before its state is replaced; the new state starts with empty output,
  // so the count below covers the second session alone.
  state_ = FakeState();
  start(false, 1, 0);
  EXPECT_EQ(ends([] { od_get_key(true); }).errorlevel, 3);
  EXPECT_EQ(occurrences(out(), "left ]"), 1) << out();
}

TEST_F(Session, TimeLeftCountsDownInMinutes) {
  start(false, 10);
  // The pause moves the fake clock: 600 - 61 = 539 seconds, and whole minutes are rounded down.
  od_sleep(61000);
  EXPECT_EQ(od_control.user_timelimit, 8);  // 8 minutes and 59 seconds
}

TEST_F(Session, InactivityWarnsThenDropsTheLineWithErrorlevelFour) {
  start(false, 60, 120);
  Exited e = ends([] { od_get_key(true); });
  EXPECT_EQ(e.errorlevel, 4);
  // Unlike running out of time, inactivity also asks for the line to be dropped.
  EXPECT_TRUE(e.hang_up);
  std::string o = out();
  EXPECT_NE(o.find("Are you still there?"), std::string::npos);
  EXPECT_LT(o.find("Are you still there?"), o.find("disconnecting"));
}

TEST_F(Session, KeysTypedDuringAPauseWaitForTheNextRead) {
  start(false);
  type("k");
  od_sleep(500);
  EXPECT_EQ(od_get_key(false), 'k');
  // Without waiting, 0 means that no key is there: the pause kept the key but did not double it.
  EXPECT_EQ(od_get_key(false), 0);
}

TEST_F(Session, FormattedOutputStopsAt512Bytes) {
  start(false);
  std::string big(600, 'x');
  od_printf("%s", big.c_str());
  EXPECT_EQ(out(), std::string(512, 'x'));
}

TEST_F(Session, PlainCallerGetsNoColourBytesAtAll) {
  start(false);
  // The at sign and the attribute byte after it are consumed together, as are the back-quoted
  // colour names, leaving the text alone.
  od_printf("`bright yellow`Hi @\x1F" "there`white`!");
  od_set_attrib(0x1F);
  od_draw_box(2, 2, 54, 8);
  od_set_cursor(3, 3);
  EXPECT_EQ(out(), "Hi there!");
}

TEST_F(Session, BackQuotesThatAreNoColourCodeArePrinted) {
  start(false);
  od_printf("it`s `nonsense` and `unclosed");
  EXPECT_EQ(out(), "it`s `nonsense` and `unclosed");
}

TEST_F(Session, ColourCodesAndAtSignBecomeMinimalAnsiChanges) {
  start(true);
  // Bright white after bright yellow needs only the new foreground, 37. Plain white must drop
  // bold, which takes a reset. 0x1F then adds bold and a blue background, 1;44, with the
  // foreground already white. The literal is split because D is a hex digit.
  od_printf("`bright yellow`A`bright white`B`white`C@\x1F" "D");
  od_set_attrib(0x1F);  // no change, nothing sent
  EXPECT_EQ(out(), "\x1b[0;1;33mA\x1b[37mB\x1b[0mC\x1b[1;44mD");
}

TEST_F(Session, ColourCodesInArgumentTextActToo) {
  start(true);
  // Codes are looked for in the formatted result, not just in the format string, so text passed as
  // an argument can change the colour.
  od_printf("%s", "`bright white on blue`x");
  EXPECT_EQ(out(), "\x1b[0;1;44mx");
}

TEST_F(Session, AvatarCallerGetsAvatarCodesAndRepeatedRuns) {
  start(false);
  od_control.user_avatar = 1;
  od_set_attrib(0x1F);
  // Columns 2 to 10 leave 7 between the corners, the repeat count in each run; rows 2 and 3 are
  // the two edges, so there are no side rows.
  od_draw_box(2, 2, 10, 3);
  od_clr_scr();
  od_set_attrib(3);  // the clear left cyan on black: nothing to send
  EXPECT_EQ(out(),
            "\x16\x01\x1f"
            "\x16\x08\x02\x02\xDA\x19\xC4\x07\xBF"
            "\x16\x08\x03\x02\xC0\x19\xC4\x07\xD9"
            "\x0C");
}

TEST_F(Session, BoxOutsideTheScreenIsNotDrawn) {
  start(true);
  // Coordinates are left, top, right, bottom, counted from 1 on 80 by 25. Each call is one step
  // outside: right 81, bottom 26, left 0.
  od_draw_box(2, 2, 81, 8);
  od_draw_box(2, 2, 54, 26);
  od_draw_box(0, 2, 54, 8);
  EXPECT_EQ(out(), "");
}

TEST_F(Session, AnsiBoxIsAFrameBlankInside) {
  start(true);
  // The middle row sends two blanks between its sides, so whatever was on the screen there is
  // wiped.
  od_draw_box(1, 1, 4, 3);
  EXPECT_EQ(out(), "\x1b[1;1H\xDA\xC4\xC4\xBF\x1b[2;1H\xB3  \xB3\x1b[3;1H\xC0\xC4\xC4\xD9");
}

}  // namespace
