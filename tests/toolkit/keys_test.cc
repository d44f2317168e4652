/*
 * Feeds bytes and invented times to a KeyDecoder and compares the keys that come out. Two table
 * tests go through keys_of, which drains the decoder after each byte; the timing tests call feed
 * and tick themselves, because they need exact moments. Time exists only as the numbers passed in,
 * so nothing here sleeps.
 */
#include "toolkit/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> keys_of(const std::string& bytes, long long gap_ms = 0) {
  odk::KeyDecoder d;
  long long now = 0;
  std::vector<int> keys;
  for (char c : bytes) {
    d.feed(static_cast<unsigned char>(c), now);
    now += gap_ms;
    d.tick(now);
    while (d.has_key()) keys.push_back(d.take_key());
  }
  // With no gap the clock stands still during the loop, so an ESC at the end is still undecided.
  // This late tick releases it: "x\x1b" gives 'x', then 27.
  d.tick(now + 1000);
  while (d.has_key()) keys.push_back(d.take_key());
  return keys;
}

struct Case {
  const char* name;
  std::string in;
  std::vector<int> want;
};

TEST(Keys, EnterInEveryFormIsOneKey) {
  const Case cases[] = {
      {"CR", "a\rb", {'a', '\r', 'b'}},
      {"CR LF", "a\r\nb", {'a', '\r', 'b'}},
      {"CR NUL", std::string("a\r\0b", 4), {'a', '\r', 'b'}},
      {"lone LF", "a\nb", {'a', '\r', 'b'}},
      {"two Enters", "\r\r", {'\r', '\r'}},
      {"CR LF twice", "\r\n\r\n", {'\r', '\r'}},
  };
  for (const Case& c : cases) EXPECT_EQ(keys_of(c.in), c.want) << c.name;
}

TEST(Keys, EscapeSequencesAreSwallowedWhole) {
  const Case cases[] = {
      {"cursor up", "\x1b[Ax", {'x'}},
      {"with parameters", "\x1b[1;5Dx", {'x'}},
      {"SS3 function key", "\x1bOPx", {'x'}},
      {"delete key", "\x1b[3~x", {'x'}},
      {"ESC then letter", "\x1bq", {27, 'q'}},
      {"lone ESC at the end", "x\x1b", {'x', 27}},
  };
  for (const Case& c : cases) EXPECT_EQ(keys_of(c.in), c.want) << c.name;
}

TEST(Keys, SplitSequenceWaitsForItsFinalByte) {
  odk::KeyDecoder d;
  d.feed(27, 0);
  d.feed('[', 40);
  d.tick(500);  // long after the ESC: a sequence has begun, so no ESC key
  EXPECT_FALSE(d.has_key());
  d.feed('B', 600);
  EXPECT_FALSE(d.has_key());
}

TEST(Keys, LoneEscBecomesAKeyAfterItsTimeout) {
  odk::KeyDecoder d;
  d.feed(27, 0);
  d.tick(odk::KeyDecoder::kEscTimeoutMs - 1);
  EXPECT_FALSE(d.has_key());
  // pending_ms is the time left before the ESC is settled: one millisecond short of the timeout it
  // is 1.
  EXPECT_EQ(d.pending_ms(odk::KeyDecoder::kEscTimeoutMs - 1), 1);
  d.tick(odk::KeyDecoder::kEscTimeoutMs);
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.take_key(), 27);
}

TEST(Keys, RunawaySequenceEndsAndLineNoiseStaysBounded) {
  // The decoder must give up on the sequence before its end; otherwise 'z' would be swallowed as
  // the final byte. The input is 103 bytes, and no more keys than that may come out.
  std::string noise = "\x1b[" + std::string(100, '1') + "z";
  std::vector<int> keys = keys_of(noise);
  EXPECT_LE(keys.size(), noise.size());
  EXPECT_EQ(keys.back(), 'z');
}

}  // namespace
