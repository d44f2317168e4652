/*
 * Checks the conversions between CP437 bytes, code points and UTF-8 in both directions, mostly
 * against a table written out here instead of one taken from the code under test. The encoding
 * tests turn bytes into UTF-8 and compare; the round trip then feeds that UTF-8 to a decoder and
 * expects the first byte again. Utf8Decoder takes one byte per feed() and returns true when it
 * delivers a character, so it holds state between calls, and tests use a new decoder wherever
 * leftovers would matter. Input it cannot map comes out as '?'.
 */
#include "base/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The UTF-8 form of each byte from 0x7F to 0xFF (written out from a
// reference CP437 table, so that the test needs nothing else).
const char* const kUtf8[129] = {
    "\xE2\x8C\x82",                                                  // 7F
    "\xC3\x87",     "\xC3\xBC",     "\xC3\xA9",     "\xC3\xA2",      // 80
    "\xC3\xA4",     "\xC3\xA0",     "\xC3\xA5",     "\xC3\xA7",      // 84
    "\xC3\xAA",     "\xC3\xAB",     "\xC3\xA8",     "\xC3\xAF",      // 88
    "\xC3\xAE",     "\xC3\xAC",     "\xC3\x84",     "\xC3\x85",      // 8C
    "\xC3\x89",     "\xC3\xA6",     "\xC3\x86",     "\xC3\xB4",      // 90
    "\xC3\xB6",     "\xC3\xB2",     "\xC3\xBB",     "\xC3\xB9",      // 94
    "\xC3\xBF",     "\xC3\x96",     "\xC3\x9C",     "\xC2\xA2",      // 98
    "\xC2\xA3",     "\xC2\xA5",     "\xE2\x82\xA7", "\xC6\x92",      // 9C
    "\xC3\xA1",     "\xC3\xAD",     "\xC3\xB3",     "\xC3\xBA",      // A0
    "\xC3\xB1",     "\xC3\x91",     "\xC2\xAA",     "\xC2\xBA",      // A4
    "\xC2\xBF",     "\xE2\x8C\x90", "\xC2\xAC",     "\xC2\xBD",      // A8
    "\xC2\xBC",     "\xC2\xA1",     "\xC2\xAB",     "\xC2\xBB",      // AC
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82",  // B0
    "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",  // B4
    "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97",  // B8
    "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90",  // BC
    "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C",  // C0
    "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",  // C4
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6",  // C8
    "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",  // CC
    "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99",  // D0
    "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",  // D4
    "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88",  // D8
    "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",  // DC
    "\xCE\xB1",     "\xC3\x9F",     "\xCE\x93",     "\xCF\x80",      // E0
    "\xCE\xA3",     "\xCF\x83",     "\xC2\xB5",     "\xCF\x84",      // E4
    "\xCE\xA6",     "\xCE\x98",     "\xCE\xA9",     "\xCE\xB4",      // E8
    "\xE2\x88\x9E", "\xCF\x86",     "\xCE\xB5",     "\xE2\x88\xA9",  // EC
    "\xE2\x89\xA1", "\xC2\xB1",     "\xE2\x89\xA5", "\xE2\x89\xA4",  // F0
    "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7",     "\xE2\x89\x88",  // F4
    "\xC2\xB0",     "\xE2\x88\x99", "\xC2\xB7",     "\xE2\x88\x9A",  // F8
    "\xE2\x81\xBF", "\xC2\xB2",     "\xE2\x96\xA0", "\xC2\xA0",      // FC
};

// These pairs are given as code points, so they check the mapping independently of the UTF-8
// strings in kUtf8.
TEST(Cp437, SpotChecks) {
  struct {
    unsigned char c;
    uint32_t code_point;
  } const kCases[] = {
      {0x7F, 0x2302},  // house
      {0x80, 0x00C7},  // C cedilla
      {0xB3, 0x2502},  // vertical line
      {0xBF, 0x2510},  // top right corner
      {0xC0, 0x2514},  // bottom left corner
      {0xC4, 0x2500},  // horizontal line
      {0xD9, 0x2518},  // bottom right corner
      {0xDA, 0x250C},  // top left corner
      {0xDB, 0x2588},  // full block
      {0xE1, 0x00DF},  // sharp s
      {0xFF, 0x00A0},  // no-break space
  };
  for (const auto& k : kCases) {
    // The cast makes a failure print the byte as a number instead of a raw character.
    EXPECT_EQ(cp437_code_point(k.c), k.code_point) << int(k.c);
    EXPECT_EQ(code_point_to_cp437(k.code_point), k.c) << int(k.c);
  }
  std::string out;
  cp437_to_utf8(0xC4, &out);
  cp437_to_utf8('x', &out);
  cp437_to_utf8(0xDA, &out);
  EXPECT_EQ(out, "\xE2\x94\x80x\xE2\x94\x8C");  // appends
}

TEST(Cp437, EveryHighByteRoundTrips) {
  // The counter is an int because an unsigned char would wrap from 0xFF to 0 and never end the
  // loop. The table starts at 0x7F: byte 0x80 is entry 1 and 0xFF is entry 128, the last.
  for (int c = 0x7F; c <= 0xFF; ++c) {
    std::string out;
    cp437_to_utf8(static_cast<unsigned char>(c), &out);
    ASSERT_EQ(out, kUtf8[c - 0x7F]) << std::hex << c;
    ASSERT_EQ(
        code_point_to_cp437(cp437_code_point(static_cast<unsigned char>(c))), c)
        << std::hex << c;

    Utf8Decoder decoder;
    unsigned char got = 0;
    // No byte but the last may deliver a character: for a three-byte form, feeds 0 and 1 return
    // false and the third returns true. Writing i + 1 < size() avoids the wrap of size() - 1 on an
    // empty string.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
      ASSERT_FALSE(decoder.feed(static_cast<unsigned char>(out[i]), &got));
    ASSERT_TRUE(decoder.feed(static_cast<unsigned char>(out.back()), &got));
    ASSERT_EQ(got, c) << std::hex << c;
  }
}

TEST(Cp437, AsciiIsItself) {
  // Stops short of 0x7F, which is not symmetric: the byte becomes U+2302, yet both U+2302 and
  // U+007F come back as 0x7F.
  for (int c = 0; c < 0x7F; ++c) {
    std::string out;
    cp437_to_utf8(static_cast<unsigned char>(c), &out);
    ASSERT_EQ(out, std::string(1, static_cast<char>(c)));
    ASSERT_EQ(cp437_code_point(static_cast<unsigned char>(c)), uint32_t(c));
    ASSERT_EQ(code_point_to_cp437(c), c);
  }
  EXPECT_EQ(code_point_to_cp437(0x7F), 0x7F);  // DEL stays DEL
}

// Zero is the answer for a code point with no byte. It is also the proper answer for code point 0,
// so a caller has to tell the two apart itself.
TEST(Cp437, CodePointsWithoutAByte) {
  const uint32_t kAbsent[] = {
      0x0080,  0x009F,   0x00C0,   0x03B2,     0x20AC, 0xFFFD,
      0x263A,  // the glyph of control byte 0x01 never becomes a control
      0x2022,  // nor that of 0x07
      0x1F600, 0x10FFFF, 0x110000, 0xFFFFFFFF,
  };
  for (uint32_t cp : kAbsent)
    EXPECT_EQ(code_point_to_cp437(cp), 0) << std::hex << cp;
}

struct DecodeCase {
  const char* name;
  std::string in;
  std::string out;  // the characters feed() delivers, in order
};

// A broken or unmappable sequence gives one '?' as a whole, however many bytes it has, while each
// stray continuation byte gives its own. A lead byte that cuts a sequence short delivers the '?'
// and starts afresh: C3 E2 94 80 gives '?' at E2 and 0xC4 at 80. An ASCII byte that does so is
// delivered itself and the unfinished part vanishes, since one feed() can deliver only one
// character. Some literals are split because a hex escape would otherwise swallow a following
// letter such as 'b'.
const DecodeCase kDecodeCases[] = {
    {"ascii", "Hi\r\x1B\x7F", "Hi\r\x1B\x7F"},
    {"two bytes", "\xC3\x87\xC3\x9F\xC2\xA0", "\x80\xE1\xFF"},
    {"three bytes", "\xE2\x94\x80\xE2\x8C\x82", "\xC4\x7F"},
    {"mixed",
     "a\xC3\xA9"
     "b",
     "a\x82"
     "b"},
    {"emoji", "\xF0\x9F\x98\x80!", "?!"},
    {"not in cp437", "\xE2\x82\xAC\xC2\x80", "??"},
    {"stray continuation",
     "\x80\xBF"
     "A",
     "??A"},
    {"continuation after the end", "\xC3\x87\x87", "\x80?"},
    {"lead ends a sequence", "\xC3\xE2\x94\x80", "?\xC4"},
    {"lead ends a long sequence", "\xF0\x9F\xC3\xA9", "?\x82"},
    {"ascii ends a sequence",
     "\xC3"
     "A\xE2\x94\r",
     "A\r"},
    {"overlong slash", "\xC0\xAF", "?"},
    {"overlong two bytes", "\xC1\xBF", "?"},
    {"overlong three bytes", "\xE0\x80\xAF\xE0\x83\x87", "??"},
    {"overlong four bytes", "\xF0\x80\x80\xAF\xF0\x82\x94\x80", "??"},
    {"surrogate", "\xED\xA0\x80\xED\xBF\xBF", "??"},
    {"above U+10FFFF", "\xF4\x90\x80\x80\xF5\x80\x80\x80", "??"},
    {"never in utf-8",
     "\xFE\xFF"
     "x",
     "??x"},
    {"never in utf-8 mid sequence",
     "\xC3\xFF"
     "x",
     "?x"},
};

TEST(Utf8Decoder, Cases) {
  for (const DecodeCase& c : kDecodeCases) {
    Utf8Decoder decoder;
    std::string got;
    for (char b : c.in) {
      unsigned char ch = 0;
      // `ch` counts only when feed() returns true; after false there is no character to take.
      if (decoder.feed(static_cast<unsigned char>(b), &ch))
        got.push_back(static_cast<char>(ch));
    }
    EXPECT_EQ(got, c.out) << c.name;
  }
}

// E2 95 90 carries the bits 2, 15 and 10 (hex), which join to U+2550, the character of byte 0xCD.
TEST(Utf8Decoder, SequenceSplitAcrossReadsWaits) {
  Utf8Decoder decoder;
  unsigned char ch = 0;
  EXPECT_FALSE(decoder.feed(0xE2, &ch));
  EXPECT_FALSE(decoder.feed(0x95, &ch));
  EXPECT_TRUE(decoder.feed(0x90, &ch));
  EXPECT_EQ(ch, 0xCD);  // double horizontal line
}

TEST(Utf8Decoder, ResetDropsAnUnfinishedSequence) {
  Utf8Decoder decoder;
  unsigned char ch = 0;
  EXPECT_FALSE(decoder.feed(0xC3, &ch));
  decoder.reset();
  // Without the reset, C3 87 would complete as byte 0x80; after it, 0x87 is a stray continuation.
  EXPECT_TRUE(decoder.feed(0x87, &ch));
  EXPECT_EQ(ch, '?');
  EXPECT_TRUE(decoder.feed('z', &ch));
  EXPECT_EQ(ch, 'z');
}

// The local console's form: ASCII and DEL as they are, every byte above
// as the table says, in one pass over a whole text.
TEST(Cp437Text, HighBytesBecomeUtf8AndTheRestPasses) {
  // DEL stays one byte here, whereas cp437_to_utf8 turns 0x7F into the house sign. The loop
  // therefore starts at 0x80, leaving entry 0 of the table unused.
  std::string text = "A \x7F";
  std::string want = "A \x7F";
  for (int b = 0x80; b <= 0xFF; ++b) {
    text.push_back(static_cast<char>(b));
    want += kUtf8[b - 0x7F];
  }
  std::string out = "kept:";
  append_cp437_text_as_utf8(text.c_str(), &out);
  EXPECT_EQ(out, "kept:" + want);
}

}  // namespace
