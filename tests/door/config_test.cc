// The door's reading of VNXCFG.DAT into the toolkit's settings.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/default_config.h"
#include "door/vornix.h"
#include "tests/support/fake_line.h"
#include "tests/support/files.h"
#include "tests/support/file_kinds.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "toolkit/toolkit.h"

namespace {

// Each test writes a VNXCFG.DAT image into a fresh temporary directory, calls Read_Config() and
// checks what arrived in the global od_control, which the fixture saves and puts back around the
// test.
class ReadConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = std::make_unique<support::InTempDir>();
    saved_ = od_control;
  }
  void TearDown() override {
    work_.reset();
    odk::reset_for_testing();
    // Comes after the toolkit's reset, so the saved settings stand whatever the reset does to
    // od_control.
    od_control = saved_;
  }
  void write_config(const std::string& bytes) { support::write_file("VNXCFG.DAT", bytes); }
  static std::string image(const ConfigRecord& c) { return support::bytes_of(c); }
  std::unique_ptr<support::InTempDir> work_;  // the working directory
  OdControl saved_;
};

TEST_F(ReadConfig, DefaultsReachTheToolkit) {
  write_config(image(default_config_record()));
  Read_Config();
  EXPECT_EQ(od_control.list_title_col, 9);
  EXPECT_EQ(od_control.list_name_col, 1);
  EXPECT_EQ(od_control.list_size_col, 4);
  EXPECT_EQ(od_control.list_comment_col, 15);
  EXPECT_EQ(od_control.list_offline_col, 11);
  EXPECT_EQ(od_control.chat_sysop_col, 0x15);
  EXPECT_EQ(od_control.chat_user_col, 0x11);
  EXPECT_EQ(od_control.irq, 3);
}

// The configuration is the sysop's own file, which the door only reads: a
// sysop who keeps it elsewhere and links it in gets it read.
TEST_F(ReadConfig, ConfigurationLinkedInFromElsewhereIsRead) {
  support::TempDir elsewhere;
  ConfigRecord c = default_config_record();
  // 12 differs from the default title colour of 9, so the check below can pass only if the linked
  // file was read.
  c.HeaderColour.set(12);
  support::write_file(elsewhere.file("shared.dat"), image(c));
  SUPPORT_MAKE_SYMLINK(elsewhere.file("shared.dat"), "VNXCFG.DAT");
  Read_Config();
  EXPECT_EQ(od_control.list_title_col, 12);
}

TEST_F(ReadConfig, OnlyTheLowByteOfAColourIsUsed) {
  ConfigRecord c{};
  // The colour field is wider than a byte: of 0x0109 the high 0x01 is dropped and 0x09 is kept.
  c.HeaderColour.set(0x0109);
  // Extreme counts and a filled reserved area must not disturb the colour.
  c.Entries.set(-32768);
  c.PageLength.set(32767);
  std::memset(c.Reserved, 0xA5, sizeof c.Reserved);
  write_config(image(c));
  Read_Config();
  EXPECT_EQ(od_control.list_title_col, 0x09);
}

TEST_F(ReadConfig, ShortFileLeavesTheRestZeroAndTheToolkitFillsDefaults) {
  ConfigRecord c{};
  c.Entries.set(10);
  set_field_text(c.ExitFile, sizeof c.ExitFile, "VNXOFF");
  write_config(image(c).substr(0, 8));  // cut inside ExitFile
  Read_Config();
  // Four bytes precede ExitFile, so an 8-byte file holds just four letters of "VNXOFF"; the zeros
  // after them end the string.
  EXPECT_EQ(std::string(Config.ExitFile), "VNXO");
  // Checked before the toolkit starts, to show that Read_Config() itself passes the zeros on.
  EXPECT_EQ(od_control.list_title_col, 0);
  EXPECT_EQ(od_control.irq, 0);
  support::FakeState state;
  support::start(&state, true);
  // Zero colours take the toolkit's defaults; IRQ 0 takes the port's.
  EXPECT_EQ(od_control.list_title_col, 15);
  EXPECT_EQ(od_control.list_offline_col, 12);
  EXPECT_EQ(od_control.chat_sysop_col, 12);
  EXPECT_EQ(od_control.irq, 4);
}

TEST_F(ReadConfig, LongFileIsCutAt248Bytes) {
  ConfigRecord c{};
  c.Irq = 5;
  write_config(image(c) + std::string(1000, '\x7f'));
  Read_Config();
  EXPECT_EQ(od_control.irq, 5);
  // The surplus bytes are all 0x7f, so a zero here shows that none of them reached the reserved
  // area.
  EXPECT_EQ(Config.Reserved[204], 0);
}

}  // namespace
