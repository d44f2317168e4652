// The line-cost model of the benchmarks: the shortest SGR change between
// two attributes, and the bound on what a screen needs.

#include "bench/line_cost.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/attr.h"

namespace {

// Goes through 257 starts, with -1 as one that is no attribute, and 256 targets. The lengths must
// be equal, so a model that asks too much fails as well as an encoder that writes too much; the
// assertion stops at the first pair that differs.
TEST(SgrCost, TheToolkitsEncoderIsNeverLongerThanTheShortestChange) {
  for (int from = -1; from < 256; ++from) {
    for (int to = 0; to < 256; ++to) {
      ASSERT_EQ(odk::ansi_attr_change(from, to).size(),
                static_cast<std::size_t>(sgr_cost(from, to)))
          << "from " << from << " to " << to;
    }
  }
}

TEST(SgrCost, CountsTheWrittenOutForms) {
  EXPECT_EQ(sgr_cost(7, 7), 0);
  EXPECT_EQ(sgr_cost(kUnknownAttr, 7), 4);   // ESC [ 0 m
  EXPECT_EQ(sgr_cost(7, 15), 4);             // ESC [ 1 m
  EXPECT_EQ(sgr_cost(15, 7), 4);             // bright off needs the reset
  EXPECT_EQ(sgr_cost(15, 14), 5);            // ESC [ 3 3 m
  EXPECT_EQ(sgr_cost(14, 0x1F), 8);          // ESC [ 3 7 ; 4 4 m
  // Bit 7 is set in 0x9F and not in 0x1E, so this change goes through a reset, after which bright,
  // foreground and even the unchanged background must be given again: 2 + 9 + 1 = 12 bytes.
  EXPECT_EQ(sgr_cost(0x9F, 0x1E), 12);       // ESC [ 0 ; 1 ; 3 3 ; 4 4 m
}

struct StreamCase {
  const char* what;
  std::string stream;
  // The bytes needed when each shown character, blanks included, and the end of the stream keep
  // their exact attribute.
  std::size_t exact_bound;
  // As above, but a blank's foreground is free: around the blank between A and B both 5-byte
  // changes fall away, and 22 becomes 12.
  std::size_t visual_bound;
};

TEST(AnsiCostMeter, BoundsOfSmallStreams) {
  const StreamCase cases[] = {
      {"no colour at all", "\n\r Hello", 8, 8},
      {"a change that is set again before anything shows",
       "\x1B[0;1;33m\x1B[0;1;33mAB", 11, 11},
      {"a change nothing shows in, then another",
       "\x1B[0;1;34m\x1B[0;1;33mAB", 11, 11},
      {"the long way round: reset where a part would do",
       "\x1B[0;1;33mA\x1B[0;1;36mB", 9 + 1 + 5 + 1, 9 + 1 + 5 + 1},
      {"a blank's colour only matters for its background",
       "\x1B[0;1;33mA\x1B[34m \x1B[33mB", 9 + 1 + 5 + 1 + 5 + 1, 9 + 3},
      {"what follows relies on the attribute left at the end",
       "\x1B[0;1;33mA\x1B[37m", 9 + 1 + 5, 9 + 1 + 5},
      {"cursor moves and clears are fixed bytes",
       "\x1B[2J\x1B[H\x1B[0;1;33mA", 4 + 3 + 9 + 1, 4 + 3 + 9 + 1},
  };
  for (const StreamCase& c : cases) {
    // Each case needs a fresh meter, since one that still held yellow from the case before would
    // count the next opening change to yellow as nothing.
    AnsiCostMeter meter;
    LineCost cost = meter.measure(c.stream);
    EXPECT_EQ(cost.bytes, c.stream.size()) << c.what;
    EXPECT_EQ(cost.exact_bound, c.exact_bound) << c.what;
    EXPECT_EQ(cost.visual_bound, c.visual_bound) << c.what;
    EXPECT_LE(cost.exact_bound, cost.bytes) << c.what;
  }
}

TEST(AnsiCostMeter, CarriesAnEscapeSequenceCutBetweenPieces) {
  AnsiCostMeter meter;
  LineCost first = meter.measure("A\x1B[0;1");
  LineCost second = meter.measure(";33mB");
  EXPECT_EQ(first.bytes, 1u);
  // The five bytes of the unfinished sequence are counted with the piece that completes it: 5 + 5
  // = 10, while the first piece counts only its A.
  EXPECT_EQ(second.bytes, 10u);
  EXPECT_EQ(meter.attr(), 14);
  EXPECT_EQ(second.exact_bound, 10u);
}

TEST(AnsiCostMeter, EachPieceStartsWhereTheLastLeftTheTerminal) {
  AnsiCostMeter meter;
  meter.measure("\x1B[0;1;33mA");
  LineCost same = meter.measure("B");  // nothing to change
  EXPECT_EQ(same.exact_bound, 1u);
  // The terminal already has attribute 14, so of these 9 + 1 bytes only the C is needed.
  LineCost redundant = meter.measure("\x1B[0;1;33mC");
  EXPECT_EQ(redundant.exact_bound, 1u);
  EXPECT_EQ(redundant.bytes, 10u);
}

}  // namespace
