/*
 * Feeds byte strings, one byte at a time, to a scanner that picks a cursor position answer (ESC [
 * row ; column R) out of the caller's input and hands everything else on in order. The scanner's
 * answer is read after finish, which also gives back bytes still held as a possible answer.
 */
#include "toolkit/charset_probe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using odk::CursorReplyScanner;

TEST(CursorReplyScanner, PicksTheAnswerOutAndHandsEverythingElseOn) {
  const struct {
    const char* name;
    std::string in;
    int column;         // 0: no answer
    std::string other;  // handed on, in order
  } cases[] = {
      {"answer alone", "\x1b[1;2R", 2, ""},
      {"big numbers", "\x1b[25;132R", 132, ""},
      {"keys around it", "ab\x1b[3;3Rcd", 3, "abcd"},
      {"a cursor key first", "\x1b[A\x1b[1;2R", 2, "\x1b[A"},
      {"a second answer is typing", "\x1b[1;2R\x1b[1;3R", 2, "\x1b[1;3R"},
      {"no column", "\x1b[5R", 0, "\x1b[5R"},
      {"empty row", "\x1b[;2R", 0, "\x1b[;2R"},
      {"three numbers", "\x1b[1;2;3R", 0, "\x1b[1;2;3R"},
      {"lone ESC then a letter", "\x1b" "x", 0, "\x1b" "x"},
      {"runaway digits", "\x1b[" + std::string(20, '1') + ";2R", 0,
       "\x1b[" + std::string(20, '1') + ";2R"},
  };
  for (const auto& c : cases) {
    CursorReplyScanner s;
    std::string other;
    for (char ch : c.in) s.feed(static_cast<unsigned char>(ch), &other);
    s.finish(&other);
    EXPECT_EQ(s.column(), c.column) << c.name;
    EXPECT_EQ(s.answered(), c.column > 0) << c.name;
    EXPECT_EQ(other, c.other) << c.name;
  }
}

TEST(CursorReplyScanner, HalfAnAnswerAtTheEndIsHandedOnWhole) {
  CursorReplyScanner s;
  std::string other;
  // The x can go on at once, but ESC [ 12; may still grow into an answer, so those bytes stay held
  // until finish.
  for (char ch : std::string("x\x1b[12;")) s.feed(static_cast<unsigned char>(ch), &other);
  EXPECT_EQ(other, "x");
  s.finish(&other);
  EXPECT_EQ(other, "x\x1b[12;");
  EXPECT_FALSE(s.answered());
}

TEST(CharsetProbe, OneColumnIsUtf8) {
  // Column 0 stands for no answer, so silence must not count as UTF-8.
  EXPECT_TRUE(odk::probe_shows_utf8(2));
  for (int column : {0, 1, 3, 4}) EXPECT_FALSE(odk::probe_shows_utf8(column)) << column;
}

}  // namespace
