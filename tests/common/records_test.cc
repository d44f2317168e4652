#include "common/records.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Records, LittleEndianWhateverTheHost) {
  LE16 v;
  v.set(0x0109);
  EXPECT_EQ(v.b[0], 0x09);
  EXPECT_EQ(v.b[1], 0x01);
  v.set(-3);
  EXPECT_EQ(v.b[0], 0xFD);
  EXPECT_EQ(v.b[1], 0xFF);
  EXPECT_EQ(v.get(), -3);
  EXPECT_EQ(v.get_unsigned(), 0xFFFD);
}

TEST(Records, ListFileNamesFillThirteenByteSlots) {
  EXPECT_STREQ(UFiles[0], "LIST1.LST");
  EXPECT_STREQ(UFiles[14], "LIST15.LST");
  for (int k = 0; k < kOwnerSlots; ++k) {
    std::size_t n = std::strlen(UFiles[k]);
    for (std::size_t i = n; i < 13; ++i) EXPECT_EQ(UFiles[k][i], '\0');
  }
}

TEST(Records, TextFieldsStopAtTheirWidth) {
  char field[13];
  std::memset(field, 'X', sizeof field);  // no terminating zero at all
  char out[14];
  field_text(field, sizeof field, out);
  EXPECT_EQ(std::strlen(out), 13u);
  set_field_text(field, sizeof field, "A-NAME-FAR-TOO-LONG");
  EXPECT_EQ(std::string(field), "A-NAME-FAR-T");
  EXPECT_EQ(std::strlen(field), 12u);
  set_field_text(field, sizeof field, "VNXOFF");
  for (std::size_t i = 6; i < 13; ++i) EXPECT_EQ(field[i], '\0');
}
