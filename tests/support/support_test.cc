// The test support itself: what many tests lean on must hold at its edges.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ansi.h"
#include "tests/support/fake_line.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_cursor.h"

namespace {

// An ESC counts as the start of a sequence only when a bracket follows; otherwise it is kept as
// text. A sequence that has begun but is cut off at the end is dropped.
TEST(StripAnsi, TakesOutSequencesAndKeepsEveryOtherByte) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"colour", "\x1b[1;33mHi\x1b[0m", "Hi"},
      {"cursor move and clear", "a\x1b[2;3Hb\x1b[K", "ab"},
      {"private parameters", "\x1b[?25lx", "x"},
      {"lone ESC before text", "\x1bXY", "\x1bXY"},
      {"two ESCs, then a sequence", "\x1b\x1b[mZ", "\x1bZ"},
      {"ESC at the very end", "end\x1b", "end\x1b"},
      {"sequence cut at the end", "end\x1b[1;3", "end"},
      {"AVATAR codes are not ANSI", std::string("\x16\x01\x0f", 3) + "t",
       std::string("\x16\x01\x0f", 3) + "t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(support::strip_ansi(c.in), c.out) << c.what;
    // Cut anywhere, the stream comes out the same.
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      // The cuts include 0 and the full length, so an empty first or second piece is tried too.
      support::AnsiStripper s;
      std::string got = s.feed(c.in.substr(0, cut));
      got += s.feed(c.in.substr(cut));
      // An ESC at the end of the input may still begin a sequence, so feed() holds it back. For
      // "end" plus ESC the pieces give "end", and the test adds the ESC to match strip_ansi.
      if (s.inside_escape()) got += '\x1b';
      EXPECT_EQ(got, c.out) << c.what << ", cut at " << cut;
    }
  }
}

// The closed pair of backquotes goes with the name between them, and so does the ANSI colour; a
// backquote without a partner stays as text.
TEST(Visible, LeavesOutColourCodesInBothForms) {
  EXPECT_EQ(support::visible("`bright red`A\x1b[31mB`unclosed"), "AB`unclosed");
}

// The inner block ends the InTempDir, so the checks after it see the working directory put back
// and the temporary one removed.
TEST(InTempDir, WorksThereAndComesBack) {
  const std::string before = std::filesystem::current_path().generic_string();
  std::string path;
  {
    support::InTempDir dir;
    path = dir.path();
    EXPECT_EQ(std::filesystem::current_path().generic_string(), path);
    EXPECT_TRUE(support::write_file("here", "x"));
    EXPECT_EQ(support::names_in(path), std::vector<std::string>{"here"});
  }
  EXPECT_EQ(std::filesystem::current_path().generic_string(), before);
  EXPECT_FALSE(support::file_exists(path));
}

TEST(Files, MissingFileReadsAsTheGivenText) {
  EXPECT_EQ(support::read_file("/nonexistent/vnx", "<missing>"), "<missing>");
  EXPECT_EQ(support::read_file("/nonexistent/vnx"), "");
  EXPECT_FALSE(support::write_file("/nonexistent/vnx", "x"));
}

// Reads the line as the toolkit would, `n` bytes at a time.
std::string read_once(odk::Line& line, std::size_t n, int timeout_ms, int* got) {
  // `n` must not exceed these 64 bytes, since the read is given no other limit.
  unsigned char buf[64];
  *got = line.read(buf, n, timeout_ms);
  return *got > 0 ? std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(*got))
                  : "";
}

// One script is read from start to end, so each check depends on the reads before it. Time is the
// fake clock's: the checks compare it with `t`, taken after the first chunk is used up.
TEST(FakeLine, PlaysTheScriptOneChunkAReadAndEndsAsTold) {
  support::FakeState s;
  int actions = 0;
  s.input.push_back("abcdef");
  s.input.push_back(support::Chunk::action([&actions] { ++actions; }));
  s.input.push_back(support::Chunk::quiet(250));
  s.input.push_back("");  // quiet for as long as the read would wait
  s.input.push_back("g");
  support::FakeLine line(&s);
  int got = 0;
  // A read of 4 takes only part of the six-byte chunk, and the next read must return the remaining
  // two without going on to the action.
  EXPECT_EQ(read_once(line, 4, 100, &got), "abcd");
  EXPECT_TRUE(line.write(reinterpret_cast<const unsigned char*>("ok"), 2, 0));
  EXPECT_EQ(read_once(line, 4, 100, &got), "ef") << "the rest of the chunk comes next";
  long long t = s.clock.now;
  EXPECT_EQ(read_once(line, 4, 100, &got), "");
  EXPECT_EQ(got, 0);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(s.clock.now, t) << "an action takes no time";
  read_once(line, 4, 100, &got);
  // The scripted quiet passes whole, though the read asked for only 100 ms.
  EXPECT_EQ(s.clock.now, t + 250);
  read_once(line, 4, 100, &got);
  // The empty chunk lasts as long as this read's timeout: 250 + 100 = 350.
  EXPECT_EQ(s.clock.now, t + 350);
  EXPECT_EQ(read_once(line, 4, 100, &got), "g");
  // Three reads returned keys: "abcd" before anything was written, then "ef" and "g" after the two
  // bytes of "ok". The action and the quiet reads add no entry.
  EXPECT_EQ(s.cuts, (std::vector<std::size_t>{0, 2, 2})) << "output size at each read of keys";
  // Used up: quiet (the clock moves on), or gone.
  read_once(line, 4, -1, &got);
  EXPECT_EQ(got, 0);
  // A read without a time limit moves the clock on by 1000 ms here, from 350 to 1350, so it comes
  // back even with the script used up.
  EXPECT_EQ(s.clock.now, t + 1350);
  s.drop_when_empty = true;
  read_once(line, 4, 100, &got);
  EXPECT_EQ(got, -1);
}

// Three lines get the same write under different settings. The length 5 leaves out the array's
// closing zero. With keep_output off the bytes are still counted, and a refused write counts none.
TEST(FakeLine, KeepsOrCountsOrRefusesWhatIsSent) {
  const unsigned char bytes[] = "hello";
  support::FakeState kept, counted, refused;
  counted.keep_output = false;
  refused.writes_fail = true;
  support::FakeLine a(&kept), b(&counted), c(&refused);
  EXPECT_TRUE(a.write(bytes, 5, 0));
  EXPECT_TRUE(b.write(bytes, 5, 0));
  EXPECT_FALSE(c.write(bytes, 5, 0));
  EXPECT_EQ(kept.output, "hello");
  EXPECT_EQ(counted.output, "");
  EXPECT_EQ(counted.sent, 5);
  EXPECT_EQ(refused.sent, 0);
}

// CR puts the cursor in column 1, then come the two UTF-8 bytes of e acute and the question where
// the cursor is. The column in the answer tells how the terminal took the bytes: 3 for two glyphs,
// 2 for one character.
const char kProbe[] = "\r\xC3\xA9\x1b[6n";

// Rows and columns count from 1 on a screen of 25 by 80. In "position and moves" the cursor starts
// at 5;5, goes up 2 to row 3, right 3 to column 8, left 1 to column 7 and down 1 to row 4, hence
// 4;7. LF keeps the column, so "two" and LF leave it at 4. The 80th character wraps at once,
// giving 2;1 before anything more is printed.
TEST(TerminalCursor, AnswersEachQuestionWithWhereTheCursorIs) {
  using support::Charset;
  struct Case {
    const char* what;
    Charset charset;
    std::string in;
    std::string answers;
  } cases[] = {
      {"e acute on a CP437 terminal: two glyphs", Charset::kCp437, kProbe, "\x1b[1;3R"},
      {"e acute on a UTF-8 terminal: one character", Charset::kUtf8, kProbe, "\x1b[1;2R"},
      {"no question, no answer", Charset::kCp437, "\r\xC3\xA9 \x1b[6", ""},
      {"another report is not this one", Charset::kCp437, "\x1b[5n\x1b[?6n", ""},
      {"each question its answer", Charset::kCp437, "\x1b[6nab\x1b[6n", "\x1b[1;1R\x1b[1;3R"},
      {"lines: LF down, CR back", Charset::kCp437, "one\r\ntwo\n\x1b[6n", "\x1b[3;4R"},
      {"colours leave the cursor", Charset::kCp437, "\x1b[1;33ma\x1b[0mb\x1b[6n", "\x1b[1;3R"},
      {"position and moves", Charset::kCp437, "\x1b[5;5H\x1b[2A\x1b[3C\x1b[D\x1b[B\x1b[6n",
       "\x1b[4;7R"},
      {"position without numbers is home", Charset::kCp437, "ab\r\n\x1b[H\x1b[6n", "\x1b[1;1R"},
      {"position kept on the screen", Charset::kCp437, "\x1b[99;200f\x1b[6n", "\x1b[25;80R"},
      {"clear screen homes", Charset::kCp437, "abc\r\n\x1b[2J\x1b[6n", "\x1b[1;1R"},
      {"clear to the end leaves it", Charset::kCp437, "abc\x1b[J\x1b[6n", "\x1b[1;4R"},
      {"backspace stops at the edge", Charset::kCp437, "ab\b\b\b\x1b[6n", "\x1b[1;1R"},
      {"tab to the next stop", Charset::kCp437, "a\t\x1b[6n", "\x1b[1;9R"},
      {"bell shows nothing", Charset::kCp437, "a\a\x1b[6n", "\x1b[1;2R"},
      {"wraps at the right edge", Charset::kCp437, std::string(80, 'x') + "\x1b[6n", "\x1b[2;1R"},
      {"the bottom row scrolls", Charset::kCp437, std::string(30, '\n') + "\x1b[6n",
       "\x1b[25;1R"},
      {"ESC before the question", Charset::kCp437, "\x1b\x1b[6n", "\x1b[1;1R"},
  };
  for (const Case& c : cases) {
    support::TerminalCursor whole(c.charset);
    EXPECT_EQ(whole.feed(c.in), c.answers) << c.what;
    // Cut anywhere, the answers are the same.
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      // A fresh cursor for each cut, since position and half-read sequences carry over from one
      // feed() to the next. An answer may come from either piece, so the two results are joined
      // before comparing.
      support::TerminalCursor cursor(c.charset);
      std::string got = cursor.feed(c.in.substr(0, cut));
      got += cursor.feed(c.in.substr(cut));
      EXPECT_EQ(got, c.answers) << c.what << ", cut at " << cut;
    }
  }
}

// A program asks (or not) where the cursor is and keeps what comes back
// within half a second.
}  // namespace
