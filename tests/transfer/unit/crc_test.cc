// The protocols' checks against their published check values, and the
// continuation over pieces that the block and frame readers rely on.

#include "transfer/crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const unsigned char kNine[] = "123456789";

TEST(Crc, CheckValuesOfBothKinds) {
  EXPECT_EQ(dsz::crc16(kNine, 9), 0x31C3);
  EXPECT_EQ(dsz::crc32(kNine, 9), 0xCBF43926u);
  EXPECT_EQ(dsz::checksum8(kNine, 9), static_cast<unsigned char>(0x31 + 0x32 + 0x33 + 0x34 + 0x35 +
                                                                  0x36 + 0x37 + 0x38 + 0x39));
}

TEST(Crc, PiecesGiveTheSameAsTheWhole) {
  EXPECT_EQ(dsz::crc16(kNine + 4, 5, dsz::crc16(kNine, 4)), 0x31C3);
  EXPECT_EQ(dsz::crc32(kNine + 4, 5, dsz::crc32(kNine, 4)), 0xCBF43926u);
  std::uint16_t bytewise = 0;
  for (unsigned char c : std::string("123456789")) bytewise = dsz::crc16_byte(c, bytewise);
  EXPECT_EQ(bytewise, 0x31C3);
}

// A receiver may run CRC-16 over the data and both check bytes (high
// first) and expect zero.
TEST(Crc, Crc16OverDataAndItsCheckIsZero) {
  unsigned char block[11];
  std::memcpy(block, kNine, 9);
  block[9] = 0x31;
  block[10] = 0xC3;
  EXPECT_EQ(dsz::crc16(block, 11), 0);
}

}  // namespace
