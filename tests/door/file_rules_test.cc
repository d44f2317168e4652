// Which names the door's file traffic may carry.

#include "door/file_rules.h"

#include <cstring>

#include <gtest/gtest.h>

#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

// Runs check_traffic_name over a table of names and compares each verdict with the one expected,
// then asks again with no screen names configured. The verdict depends on process-wide state as
// well as on the name: the exit and help screen names in Config and the log path in od_control.
// The fixture therefore sets these before each test, and a test that wants other settings changes
// them before its first check.
class FileRulesTest : public ::testing::Test {
 protected:
  // Zeroing Config first keeps settings from an earlier test out of the verdicts. The help screen
  // is deliberately MYHELP: the table can then show that MYHELP.AVT is refused while VNXHLP.ANS
  // passes, so the configured name is what counts.
  void SetUp() override {
    std::memset(&Config, 0, sizeof Config);
    set_field_text(Config.ExitFile, sizeof Config.ExitFile, "VNXOFF");
    set_field_text(Config.HelpFile, sizeof Config.HelpFile, "MYHELP");
    // The path has directories in front, while traffic names have none, so the NODE1.LOG row is
    // about the last part of the path, in either case.
    std::snprintf(od_control.log_path, sizeof od_control.log_path, "/var/log/bbs/node1.log");
  }
  void TearDown() override { od_control.log_path[0] = '\0'; }
};

TEST_F(FileRulesTest, NamesForTheTraffic) {
  struct Case {
    const char* name;
    NameCheck want;
  } cases[] = {
      {"", NameCheck::kEmpty},
      {"REPORT.ZIP", NameCheck::kOk},
      {"A", NameCheck::kOk},
      {"ABCDEFGH.TXT", NameCheck::kOk},
      {"ABCDEFGHI.TXT", NameCheck::kTooLong},
      {"A;B|C&$(X)", NameCheck::kOk},  // no shell ever reads it
      {"'Q\"`!#%^", NameCheck::kOk},
      {"LONGFI~1.ZIP", NameCheck::kNotPlain},  // a short alias: it may reach a hidden file
      {"VNXDAT~1.LOC", NameCheck::kNotPlain},
      {"FILE:STREAM", NameCheck::kNotPlain},  // another file's stream
      {"C:FILE", NameCheck::kNotPlain},
      {"DIR\\FILE", NameCheck::kNotPlain},
      {"DIR/FILE", NameCheck::kNotPlain},
      {"../ETC", NameCheck::kNotPlain},
      {"*.ZIP", NameCheck::kNotPlain},
      {"FILE?.ZIP", NameCheck::kNotPlain},
      {"MY FILE", NameCheck::kNotPlain},
      {" LEAD", NameCheck::kNotPlain},
      {".HIDDEN", NameCheck::kNotPlain},
      {"..", NameCheck::kNotPlain},
      {"-RF", NameCheck::kNotPlain},
      {"--HELP", NameCheck::kNotPlain},
      {"TAB\tX", NameCheck::kNotPlain},
      {"DEL\x7F", NameCheck::kNotPlain},
      {"HIGH\xE1", NameCheck::kNotPlain},
      {"VNXCFG.DAT", NameCheck::kDoorFile},
      {"vnx.dat", NameCheck::kDoorFile},
      {"REQUESTS.DAT", NameCheck::kDoorFile},
      {"Slips.Dat", NameCheck::kDoorFile},
      {"LIST1.LST", NameCheck::kDoorFile},
      {"list15.lst", NameCheck::kDoorFile},
      {"LIST16.LST", NameCheck::kOk},
      {"VNX", NameCheck::kDoorFile},
      {"VNX.ANS", NameCheck::kDoorFile},
      {"vnx.rip", NameCheck::kDoorFile},
      {"VNXOFF.ASC", NameCheck::kDoorFile},
      {"VNXOFF", NameCheck::kDoorFile},
      {"MYHELP.AVT", NameCheck::kDoorFile},
      {"VNXHLP.ANS", NameCheck::kOk},  // not this door's help screen
      {"VNXCFG", NameCheck::kDoorFile},
      {"dsz", NameCheck::kDoorFile},
      {"DSZ.EXE", NameCheck::kDoorFile},
      {"DOOR32.SYS", NameCheck::kDoorFile},
      {"door.sys", NameCheck::kDoorFile},
      {"DORINFO1.DEF", NameCheck::kDoorFile},
      {"CHAIN.TXT", NameCheck::kDoorFile},
      {"NODE1.LOG", NameCheck::kDoorFile},
      {"node2.log", NameCheck::kDoorFile},  // another node's log, by its kind
      {"HANGUP.NOW", NameCheck::kDoorFile},
      {"hangup.now", NameCheck::kDoorFile},
      {"SESSION.TMP", NameCheck::kDoorFile},
      {"NODE3.LCK", NameCheck::kDoorFile},
      {"VNX.LOCK", NameCheck::kDoorFile},
      {"LOGS.ZIP", NameCheck::kOk},
      {"LOG", NameCheck::kOk},
      {"VNX2.ZIP", NameCheck::kOk},
      // Names Windows takes as a device or as another name are refused on
      // every system, so that a directory moves between systems unharmed;
      // their near neighbours are ordinary names.
      {"CON", NameCheck::kReserved},
      {"con.txt", NameCheck::kReserved},
      {"Prn.Zip", NameCheck::kReserved},
      {"AUX.TAR.GZ", NameCheck::kReserved},
      {"NUL", NameCheck::kReserved},
      {"nul.", NameCheck::kReserved},
      {"COM1", NameCheck::kReserved},
      {"com9.dat", NameCheck::kReserved},
      {"COM0.ZIP", NameCheck::kReserved},
      {"LPT1", NameCheck::kReserved},
      {"lpt5.txt", NameCheck::kReserved},
      {"CONIN$", NameCheck::kReserved},
      {"conout$.txt", NameCheck::kReserved},
      {"REPORT.", NameCheck::kReserved},
      {"SLIPS.DAT.", NameCheck::kReserved},  // Windows would open SLIPS.DAT
      {"README..", NameCheck::kReserved},
      {"CONSOLE.TXT", NameCheck::kOk},
      {"ICON.ZIP", NameCheck::kOk},
      {"COM10.ZIP", NameCheck::kOk},
      {"COMX", NameCheck::kOk},
      {"LPT", NameCheck::kOk},
      {"NULL.TXT", NameCheck::kOk},
      {"AUXFILE", NameCheck::kOk},
      {"A.B.C", NameCheck::kOk},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The casts make a
  // failure print the two verdicts as plain numbers, and the name tells which row it was.
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.want), static_cast<int>(check_traffic_name(c.name))) << c.name;
  }
}

// An empty ExitFile or HelpFile must match nothing. If it were compared as a prefix it would fit
// every name, and X.ANS would be refused.
TEST_F(FileRulesTest, EmptyScreenNamesProtectNothingExtra) {
  // Undoes the names SetUp has just configured; with them VNXOFF is a door file, as the table
  // above shows.
  std::memset(&Config, 0, sizeof Config);
  EXPECT_EQ(NameCheck::kOk, check_traffic_name("VNXOFF.ANS"));
  EXPECT_EQ(NameCheck::kOk, check_traffic_name("X.ANS"));
}

}  // namespace
