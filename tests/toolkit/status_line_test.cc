/*
 * Checks how a status line is squeezed into a given width by comparing the exact text. Each test
 * builds a StatusLine, through watching_status_line or by hand, and hands it to fit_status_line.
 * As the width shrinks, labels and head get shorter first, then keys drop out, and at last the
 * text itself is cut.
 */
#include "toolkit/status_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using odk::StatusLine;

StatusLine watching(bool paging) {
  return odk::watching_status_line("1", "Jane Caller", "28", paging);
}

TEST(StatusLine, WordsAreShortenedBeforeKeysAreDropped) {
  const struct {
    bool paging;
    std::size_t width;
    std::string line;
  } cases[] = {
      {false, 132,
       " Node 1  Jane Caller  28 min left  |  C chat  +/- time  H hang up  R return  Q detach"},
      {false, 80,
       " Node 1  Jane Caller  28 min left  |  C chat  +/-  H hang up  R return  Q detach"},
      {false, 60, " Node 1  Jane Caller  28 min left  |  C  +/-  H  R  Q detach"},
      {false, 40, " N1 Jane Caller 28m | C +/- H R Q"},
      {false, 28, " N1 Jane Caller 28m | C H Q"},
      {false, 20, " N1 Jane Caller 28m "},
      {false, 10, " N1 Jane C"},
      {true, 80,
       " Node 1  Jane Caller  28 min left  |  PAGING YOU: A answers  C  +/-  H  R  Q"},
      {true, 60, " N1 Jane Caller 28m | PAGE: A C +/- H R Q"},
      {true, 40, " N1 Jane Caller 28m | PAGE: A C H R Q"},
      {true, 30, " N1 Jane Caller 28m | PAGE: A"},
  };
  for (const auto& c : cases) {
    // At width 28 the short head and its bar take 22 columns. "C H Q" makes 27, while adding R
    // would make 29, so R goes as +/- did.
    std::string got = odk::fit_status_line(watching(c.paging), c.width);
    EXPECT_LE(got.size(), c.width) << c.width;
    // Trailing blanks are the console's to fill.
    std::string want = c.line;
    while (!want.empty() && want.back() == ' ' && got.size() < want.size()) want.pop_back();
    EXPECT_EQ(got, want) << (c.paging ? "paging, " : "") << c.width;
  }
}

TEST(StatusLine, AQuestionKeepsItsAnswerKeysLongest) {
  StatusLine line;
  line.head = " End the call (errorlevel 2, the line dropped)?";
  line.short_head = " End the call?";
  line.keys = {{"Y / N", "Y/N", 1}};
  line.question = true;
  EXPECT_EQ(odk::fit_status_line(line, 80), " End the call (errorlevel 2, the line dropped)?  Y / N");
  // The long head is 47 columns and would need 54 with its keys, so the short head steps in and
  // the answer keys stay.
  EXPECT_EQ(odk::fit_status_line(line, 50), " End the call? Y/N");
}

}  // namespace

namespace {

// A program running in the caller's place: what it says comes after the
// time, and stays when the keys give way.
TEST(StatusLine, ShowsWhatARunningProgramSays) {
  const odk::StatusLine line =
      odk::watching_status_line("1", "Jane", "28", false, "GAME.ZIP 1.2 MiB of 4.0 MiB");
  EXPECT_EQ(odk::fit_status_line(line, 132),
            " Node 1  Jane  28 min left  GAME.ZIP 1.2 MiB of 4.0 MiB  |  C chat  +/- time  H hang up  "
            "R return  Q detach");
  // The short head and the program's text fill exactly 40 columns, which leaves no room for a key.
  EXPECT_EQ(odk::fit_status_line(line, 40), " N1 Jane 28m GAME.ZIP 1.2 MiB of 4.0 MiB");
}

}  // namespace
