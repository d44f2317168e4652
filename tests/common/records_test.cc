/*
 * Checks the byte layout of the data records against literal bytes, so that a change to the stored
 * format shows up here. Numbers go through LE16 and are looked at byte by byte, and names go into
 * fixed-width fields and back out. The default configuration is then compared as one image with a
 * table of offsets, and written a second time over a filled record to see which bytes it touches.
 * The tests share no fixture and can run in any order.
 */
#include "common/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/default_config.h"

TEST(Records, LittleEndianWhateverTheHost) {
  LE16 v;
  v.set(0x0109);
  EXPECT_EQ(v.b[0], 0x09);
  EXPECT_EQ(v.b[1], 0x01);
  // -3 is 0xFFFD in sixteen bits, so FD is stored first; get must bring the sign back and not
  // return 65533.
  v.set(-3);
  EXPECT_EQ(v.b[0], 0xFD);
  EXPECT_EQ(v.b[1], 0xFF);
  EXPECT_EQ(v.get(), -3);
}

TEST(Records, ListFileNamesFillThirteenByteSlots) {
  EXPECT_STREQ(UFiles[0], "LIST1.LST");
  EXPECT_STREQ(UFiles[14], "LIST15.LST");
  for (int k = 0; k < kOwnerSlots; ++k) {
    std::size_t n = std::strlen(UFiles[k]);
    // LIST15.LST has 10 characters, so bytes 10 to 12 of its slot must be zero.
    for (std::size_t i = n; i < 13; ++i) EXPECT_EQ(UFiles[k][i], '\0');
  }
}

TEST(Records, TextFieldsStopAtTheirWidth) {
  char field[13];
  std::memset(field, 'X', sizeof field);  // no terminating zero at all
  char out[14];
  field_text(field, sizeof field, out);
  EXPECT_EQ(std::strlen(out), 13u);
  // Writing keeps the last byte for a zero, so 12 of these 19 characters stay, whereas reading
  // above accepted all 13.
  set_field_text(field, sizeof field, "A-NAME-FAR-TOO-LONG");
  EXPECT_EQ(std::string(field), "A-NAME-FAR-T");
  EXPECT_EQ(std::strlen(field), 12u);
  // The shorter name must also clear what the longer one left behind it.
  set_field_text(field, sizeof field, "VNXOFF");
  for (std::size_t i = 6; i < 13; ++i) EXPECT_EQ(field[i], '\0');
}

// The bytes a new VNXCFG.DAT starts with, offset by offset.
TEST(Records, DefaultConfigurationBytes) {
  ConfigRecord c = default_config_record();
  std::string image(reinterpret_cast<const char*>(&c), sizeof c);
  const struct {
    std::size_t offset;
    std::string bytes;
  } fields[] = {
      {0, std::string("\x0A\x00", 2)},                   // Entries 10
      {2, std::string("\x0A\x00", 2)},                   // PageLength 10
      {4, std::string("VNXOFF\0\0\0\0\0\0\0", 13)},      // ExitFile
      {17, std::string("VNXHLP\0\0\0\0\0\0\0", 13)},     // HelpFile
      {30, std::string("\x09\x00\x01\x00\x04\x00\x0F\x00\x0B\x00", 10)},  // the list colours
      {40, std::string("\x03\x15\x11", 3)},              // IRQ and the chat colours
      {43, std::string(205, '\0')},                      // reserved
  };
  // The sizes add up to 2 + 2 + 13 + 13 + 10 + 3 + 205 = 248, so a field added to the record
  // without a row here fails the sum.
  std::size_t covered = 0;
  for (const auto& f : fields) {
    EXPECT_EQ(image.substr(f.offset, f.bytes.size()), f.bytes) << "at " << f.offset;
    covered += f.bytes.size();
  }
  EXPECT_EQ(covered, sizeof c);

  // Setting the defaults leaves every other byte as it was.
  std::memset(&c, 0x77, sizeof c);
  set_config_defaults(&c);
  EXPECT_EQ(c.Reserved[0], 0x77);
  EXPECT_EQ(c.Reserved[204], 0x77);
  // Index 6 would be the name's own terminator; index 7 shows that the filling goes on past it.
  EXPECT_EQ(static_cast<unsigned char>(c.ExitFile[7]), 0u);  // the name is zero-filled
  EXPECT_EQ(c.Entries.get(), 10);
}
