/*
 * Runs tables of words through the two number parsers and checks both the success flag and the
 * stored value. A word must be a number from end to end: a space or stray letter rejects it.
 * Length alone does not, since decimal values stop at a billion either way and hexadecimal ones
 * keep their low byte, so 0x123 gives 0x23.
 */
#include "editor/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseDecimal, ASignAndDigitsAndNothingElse) {
  const struct {
    const char* word;
    bool ok;
    long value;
  } cases[] = {
      {"15", true, 15},
      {"+7", true, 7},
      {"-32768", true, -32768},
      {"007", true, 7},
      {"99999999999999999999", true, 1000000000},   // held at a billion, never wrapped
      {"-99999999999999999999", true, -1000000000},
      {"", false, 0},
      {"-", false, 0},
      {"1 2", false, 0},
      {"12a", false, 0},
      {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    long value = -1;
    EXPECT_EQ(parse_decimal(c.word, &value), c.ok) << c.word;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.word;
    }
  }
}

TEST(ParseHexLowByte, DigitsWithAnOptionalPrefixKeepTheLowByte) {
  const struct {
    const char* word;
    bool ok;
    int low_byte;
  } cases[] = {
      {"15", true, 0x15},
      {"a", true, 0x0A},
      {"0XfF", true, 0xFF},
      {"0x123", true, 0x23},
      {"fffffffffffffffff1", true, 0xF1},  // however long, only the low byte counts
      {"0x", false, 0},
      {"", false, 0},
      {"g", false, 0},
      {"-1", false, 0},
      {"1 ", false, 0},
  };
  for (const auto& c : cases) {
    // A rejected word must leave the output as it was, so 0x5A is expected back whenever ok is
    // false.
    uint8_t value = 0x5A;
    EXPECT_EQ(parse_hex_low_byte(c.word, &value), c.ok) << c.word;
    EXPECT_EQ(value, c.ok ? c.low_byte : 0x5A) << c.word;
  }
}

}  // namespace
