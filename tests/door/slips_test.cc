// Return slips: the log-in scan, Y, and the download that fetches a file
// once.

#include <filesystem>

#include "door/slips_file.h"
#include "tests/door/in_process_session.h"

namespace door_test {
namespace {

// Runs the door's slip functions in process against scripted keys and checks three results: the
// text shown, the slip table as saved on disk, and the transfer commands recorded. A test first
// sets the caller, saves a table, writes files and queues its keys, since run() plays the whole
// session at once. Shown text builds up until out_ is cleared, and recorded commands carry over
// from one run to the next within a test. The expected screens are joined from the constants and
// helpers below, in the order the door prints them.
const std::string kRule34(34, '\xC4');

std::string slip_lines(int slot, const std::string& owner, const std::string& file,
                       const std::string& date) {
  char number[8];
  // The slot is padded on the right to two columns, so slot 4 reads "#[4 ]" and a slot of 12 would
  // read "#[12]".
  std::snprintf(number, sizeof number, "%-2d", slot);
  return "\n\r Request Slip..., Record #[" + std::string(number) + "]\n\r " + kRule34 +
         "\n\r Filename Owner Is  : " + owner + "\n\r Owner's Filename   : " + file +
         "\n\r File Recieved Date : " + date;
}
// Ends at the colon because the key's echo comes straight after it. The echo is a capital whatever
// was typed, so tests append "C" even for a "c".
const char kOffer[] = "\n\r\n\r (D)ownload (C)ontinue :";
const char kDone[] = "\n\r Search Completed...\n\r Press any key to continue...";
const char kProtocols[] =
    "\n\r\n\r ...Transfer Protocols...\n\r [X] XModem   [Y] YModem\n\r [Z] ZModem   [A] Abort "
    "\n\r\n\r Enter Protocol:";

class SlipsTest : public DoorTest {
 protected:
  // Holds for short directories only: %-60s pads to 60 columns but never cuts, while snprintf cuts
  // each line at 255 characters.
  std::string paths(const std::string& file) {
    char line[256];
    std::snprintf(line, sizeof line, "\n\r Directory  [ %-60s ]\n\r", dir_.c_str());
    std::string r = line;
    std::snprintf(line, sizeof line, " Final Path [ %-60s ]\n\r", (dir_ + "/" + file).c_str());
    return r + line;
  }
  std::string sent(const std::string& file) {
    return "\n\r\n\r Begin download of [" + file + "] Now... [CTRL]-[X] to abort\n\r" +
           "\n\r\n\r Transfer of [" + file + "] Completed...";
  }
  // Carol's slips in slots 4 and 9 (one in small letters), Dave's in 6.
  Table three_slips() {
    Table t;
    // Only this slip gets its own date. The others take the default of slip(), shown as 3/23/1994,
    // so a date taken from the wrong record would be noticed. Month and day differ too: 1995, 6, 5
    // must read 6/5/1995.
    t.r[4] = slip("CAROL", "Alice Smith", "GAME.ZIP", 1995, 6, 5);
    t.r[6] = slip("DAVE", "Alice Smith", "DAVE.ZIP");
    t.r[9] = slip("carol", "Bob Jones", "TOOLS.ARJ");
    save_table(kSlipFileName, t);
    // The copy returned is what tests compare with the reloaded file to prove which slots were
    // left alone.
    return t;
  }
};

TEST_F(SlipsTest, NoSlipFile) {
  caller("Carol", false);
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  EXPECT_EQ("\n\r Sorry, no requests for [Carol] have been filled...\n\r Press any key to continue...",
            shown());
}

TEST_F(SlipsTest, ScanOffersTheCallersSlipsInSlotOrder) {
  caller("Carol", false);
  three_slips();
  // One key in each case, to show that both are taken. The last key, x, answers the closing "Press
  // any key".
  keys("c");
  keys("C");
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  EXPECT_EQ(slip_lines(4, "Alice Smith", "GAME.ZIP", "6/5/1995") + kOffer + "C" +
                slip_lines(9, "Bob Jones", "TOOLS.ARJ", "3/23/1994") + kOffer + "C" + kDone,
            shown());
  EXPECT_TRUE(transfers().lines.empty());
}

// The expected text is the same as for the plain caller, which works because shown() leaves the
// colour codes out.
TEST_F(SlipsTest, ColourFormReadsTheSameAndShowsTheSameDate) {
  caller("Carol", true);
  three_slips();
  keys("c");
  keys("c");
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  EXPECT_EQ(slip_lines(4, "Alice Smith", "GAME.ZIP", "6/5/1995") + kOffer + "C" +
                slip_lines(9, "Bob Jones", "TOOLS.ARJ", "3/23/1994") + kOffer + "C" + kDone,
            shown());
}

TEST_F(SlipsTest, NothingForTheCaller) {
  caller("Nobody", false);
  three_slips();
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  EXPECT_EQ(kDone, shown());
  // Without this the scan's closing text would still be in shown(), and the empty result of
  // View_Slips could not be checked.
  out_.clear();
  ASSERT_TRUE(run(View_Slips));
  EXPECT_EQ("", shown());
}

TEST_F(SlipsTest, ViewShowsEachSlipAndWaits) {
  // Matches neither spelling in the table, "CAROL" or "carol", so both slips turn up only if case
  // is ignored.
  caller("CaRoL", false);
  three_slips();
  keys("x");
  keys("x");
  ASSERT_TRUE(run(View_Slips));
  EXPECT_EQ(slip_lines(4, "Alice Smith", "GAME.ZIP", "6/5/1995") +
                "\n\r\n\r Press any key to continue..." +
                slip_lines(9, "Bob Jones", "TOOLS.ARJ", "3/23/1994") +
                "\n\r\n\r Press any key to continue...",
            shown());
  // The screen alone would not prove the waits; two slips must have used up exactly the two keys.
  EXPECT_TRUE(script_used_up());
}

TEST_F(SlipsTest, ViewWithoutSlipFile) {
  ASSERT_TRUE(run(View_Slips));
  EXPECT_EQ("\n\r No return slips exist for you...", shown());
}

TEST_F(SlipsTest, DownloadFreesTheSlipAndDeletesTheFile) {
  caller("Carol", false);
  Table before = three_slips();
  write_file("GAME.ZIP", "game");
  // In order: take slot 4, choose ZModem, pass over slot 9, then leave the closing prompt.
  keys("d");
  keys("z");
  keys("c");
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  EXPECT_EQ(slip_lines(4, "Alice Smith", "GAME.ZIP", "6/5/1995") + kOffer + "D" +
                paths("GAME.ZIP") + kProtocols + "Z" + sent("GAME.ZIP") +
                "\n\r Termination of file completed..." +
                slip_lines(9, "Bob Jones", "TOOLS.ARJ", "3/23/1994") + kOffer + "C" + kDone,
            shown());
  // The protocol letter goes into the command as typed: "z" gives "sz", though the screen echoes
  // "Z".
  EXPECT_EQ(std::vector<std::string>{"dsz port 1 sz GAME.ZIP"}, transfers().lines);
  EXPECT_FALSE(file_exists("GAME.ZIP"));
  Table after = load_table(kSlipFileName);
  EXPECT_FALSE(slip_in_use(after.r[4]));
  // Byte for byte, so freeing slot 4 may not move, rewrite or tidy up the slots after it.
  EXPECT_EQ(0, std::memcmp(&before.r[6], &after.r[6], sizeof after.r[6]));
  EXPECT_EQ(0, std::memcmp(&before.r[9], &after.r[9], sizeof after.r[9]));
}

TEST_F(SlipsTest, FailedDownloadKeepsSlipAndFile) {
  caller("Carol", false);
  Table before = three_slips();
  write_file("GAME.ZIP", "game");
  // Makes the recorded transfer report failure. The slip and the file may go only after a transfer
  // that succeeded.
  transfers().result = false;
  keys("d");
  // Chooses XModem here; it is not an abort, which would be "a".
  keys("x");
  keys("c");
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  EXPECT_EQ(slip_lines(4, "Alice Smith", "GAME.ZIP", "6/5/1995") + kOffer + "D" +
                paths("GAME.ZIP") + kProtocols + "X" +
                "\n\r\n\r Begin download of [GAME.ZIP] Now... [CTRL]-[X] to abort\n\r"
                "\n\r\n\r Transfer of [GAME.ZIP] was not completed..."
                "\n\r Your return slip stays for another try..." +
                slip_lines(9, "Bob Jones", "TOOLS.ARJ", "3/23/1994") + kOffer + "C" + kDone,
            shown());
  EXPECT_EQ("game", read_file("GAME.ZIP"));
  // sizeof covers the whole array, so a change to any slot fails, not just one to slot 4.
  EXPECT_EQ(0, std::memcmp(before.r, load_table(kSlipFileName).r, sizeof before.r));
}

TEST_F(SlipsTest, AbortAtTheProtocolLeavesEverything) {
  caller("Carol", false);
  Table before = three_slips();
  write_file("GAME.ZIP", "game");
  keys("d");
  // The "?" is echoed but is no protocol, so the same prompt goes on waiting without being printed
  // again, and "a" then aborts. Slot 9 is offered next, so an abort ends one download and not the
  // scan.
  keys("?a");
  keys("c");
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  EXPECT_NE(std::string::npos, shown().find(kProtocols + std::string("?A") +
                                            slip_lines(9, "Bob Jones", "TOOLS.ARJ", "3/23/1994")));
  EXPECT_TRUE(transfers().lines.empty());
  EXPECT_TRUE(file_exists("GAME.ZIP"));
  EXPECT_EQ(0, std::memcmp(before.r, load_table(kSlipFileName).r, sizeof before.r));
}

TEST_F(SlipsTest, FileStaysWhileAnotherSlipNamesIt) {
  Table t;
  t.r[1] = slip("CAROL", "Alice Smith", "GAME.ZIP");
  t.r[2] = slip("DAVE", "Alice Smith", "GAME.ZIP");
  save_table(kSlipFileName, t);
  // In small letters on disk while both slips say GAME.ZIP: the file must be found whatever its
  // case, and the command must carry the name on disk.
  write_file("game.zip", "game");
  caller("Carol", false);
  keys("d");
  keys("y");
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  EXPECT_NE(std::string::npos, shown().find("\n\r File kept, another return slip still names it..."));
  EXPECT_TRUE(file_exists("game.zip"));
  // Carol's slip is used up although the file stays for Dave.
  EXPECT_FALSE(slip_in_use(load_table(kSlipFileName).r[1]));

  // Dave now holds the last slip naming the file, so this download is the one that deletes it.
  out_.clear();
  caller("Dave", false);
  keys("d");
  keys("Y");
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  EXPECT_NE(std::string::npos, shown().find("\n\r Termination of file completed..."));
  EXPECT_FALSE(file_exists("game.zip"));
  // Both runs are listed, as the record is not cleared between them. "sy" and "sY" again follow
  // the key typed.
  EXPECT_EQ((std::vector<std::string>{"dsz port 1 sy game.zip", "dsz port 1 sY game.zip"}),
            transfers().lines);
}

TEST_F(SlipsTest, SysopTakesASlipLocallyAndTheFileStays) {
  // The name alone makes this the sysop, in any case; the rest of the set-up is the same as
  // Carol's.
  caller("SAM sysop", false);
  Table t;
  t.r[3] = slip("SAM SYSOP", "Alice Smith", "GAME.ZIP");
  save_table(kSlipFileName, t);
  write_file("GAME.ZIP", "game");
  keys("d");
  keys("z");
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  EXPECT_EQ(slip_lines(3, "Alice Smith", "GAME.ZIP", "3/23/1994") + kOffer + "D" +
                paths("GAME.ZIP") + kProtocols + "Z" +
                "\n\r\n\r Local User Downloading...."
                "\n\r\n\r Transfer of [GAME.ZIP] Completed..."
                "\n\r\n\r Takeing care of sysop slips..., Sysop, No files are deleted"
                "\n\r when  you download  locally, of course, Return  slips are"
                "\n\r removed....\n\r"
                "\n\r Killing Slip... [ Finished ]" +
                kDone,
            shown());
  EXPECT_TRUE(transfers().lines.empty());
  EXPECT_TRUE(file_exists("GAME.ZIP"));
  EXPECT_FALSE(slip_in_use(load_table(kSlipFileName).r[3]));
}

TEST_F(SlipsTest, FoundFileDownloadNeverFreesOrDeletesEvenForTheSysop) {
  Table t;
  // A live slip sits in slot 0, the number passed to Download below, so a Download that freed that
  // slot in spite of 'H' would change the table.
  t.r[0] = slip("SAM SYSOP", "Alice Smith", "GAME.ZIP");
  save_table(kSlipFileName, t);
  write_file("GAME.ZIP", "game");
  for (const char* who : {"Alice Smith", "Sam Sysop"}) {
    caller(who, false);
    keys("x");
    ASSERT_TRUE(run([] { Download(0, "GAME.ZIP", 'H'); }));
    EXPECT_TRUE(file_exists("GAME.ZIP"));
    EXPECT_EQ(0, std::memcmp(t.r, load_table(kSlipFileName).r, sizeof t.r));
  }
  // Two downloads but one command: Alice's goes out over the line, while the sysop's is local and
  // runs no transfer program.
  EXPECT_EQ(std::vector<std::string>{"dsz port 1 sx GAME.ZIP"}, transfers().lines);
}

TEST_F(SlipsTest, DownloadOnPortTwo) {
  write_file("GAME.ZIP", "game");
  // The port counts from 0 here and from 1 in the command, so 1 becomes "port 2".
  od_control.port = 1;
  keys("Z");
  ASSERT_TRUE(run([] { Download(0, "GAME.ZIP", 'H'); }));
  EXPECT_EQ(std::vector<std::string>{"dsz port 2 sZ GAME.ZIP"}, transfers().lines);
}

TEST_F(SlipsTest, MissingFileIsToldAndTheSlipStays) {
  caller("Carol", false);
  Table before = three_slips();
  keys("d");
  keys("c");
  keys("x");
  ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); }));
  // The message follows the path lines directly, so the missing file is noticed before a protocol
  // is asked for.
  EXPECT_NE(std::string::npos,
            shown().find(paths("GAME.ZIP") +
                         "\n\r File [GAME.ZIP] is not in the door's directory, Inform Sysop!!!"));
  EXPECT_TRUE(transfers().lines.empty());
  EXPECT_EQ(0, std::memcmp(before.r, load_table(kSlipFileName).r, sizeof before.r));
}

TEST_F(SlipsTest, SlipNamingADoorFileOrAPathSendsAndDeletesNothing) {
  write_file(kConfigFileName, "config");
  // One name of each refused kind: a file of the door's own, a path out of the directory, a
  // leading dot, and a leading dash, which a transfer program could read as an option.
  for (const char* file : {"VNXCFG.DAT", "../GAME.ZIP", ".hidden", "-rf"}) {
    out_.clear();
    Table t;
    t.r[0] = slip("CAROL", "Alice Smith", file);
    save_table(kSlipFileName, t);
    caller("Carol", false);
    keys("d");
    keys("x");
    ASSERT_TRUE(run([] { Request_SlipsFunc(od_control.user_name); })) << file;
    EXPECT_NE(std::string::npos, shown().find(std::string("\n\r\n\r [") + file +
                                              "] is not a file that can be sent from here..."));
    EXPECT_TRUE(slip_in_use(load_table(kSlipFileName).r[0]));
  }
  // Checked after all four passes; the known text shows the file was neither deleted nor
  // rewritten.
  EXPECT_EQ("config", read_file(kConfigFileName));
  EXPECT_TRUE(transfers().lines.empty());
}

TEST_F(SlipsTest, DirectoryIsTheAbsoluteWorkingDirectory) {
  EXPECT_EQ(dir_, current_directory());
  std::filesystem::current_path("/");
  // "/", or the drive's root ("C:/") on Windows.
  std::string root = std::filesystem::current_path().generic_string();
  ASSERT_EQ('/', root.back());
  EXPECT_EQ(root, current_directory());
  // At the root the final path has one slash.
  keys("x");
  ASSERT_TRUE(run([] { Download(0, "NOSUCH.ZIP", 'H'); }));
  // Built by hand because paths() would put a second slash after the root. The space after the
  // name is the start of the padding to 60 columns.
  EXPECT_NE(std::string::npos, shown().find(" Final Path [ " + root + "NOSUCH.ZIP "));
}

TEST_F(SlipsTest, DeepDirectoryIsShownWhole) {
  std::string deep = dir_;
  for (int i = 0; i < 6; ++i) {
    // Each level adds 31 characters, 186 in all on top of dir_. That is past the 60 column field,
    // so " ]" must follow the name with no padding, and the full text may be too long for the
    // buffer in paths().
    deep += "/a_rather_long_directory_name_" + std::to_string(i);
    ASSERT_TRUE(std::filesystem::create_directory(deep));
  }
  std::filesystem::current_path(deep);
  write_file("GAME.ZIP", "game");
  keys("a");
  ASSERT_TRUE(run([] { Download(0, "GAME.ZIP", 'H'); }));
  EXPECT_NE(std::string::npos, shown().find(" Final Path [ " + deep + "/GAME.ZIP ]"));
}

TEST_F(SlipsTest, PathTextIsNotReadForColourCodes) {
  // An at sign and backquotes are legal in a directory name but could be taken for colour codes
  // when printed.
  std::string odd = dir_ + "/at@sign`red`";
  ASSERT_TRUE(std::filesystem::create_directory(odd));
  std::filesystem::current_path(odd);
  keys("x");
  ASSERT_TRUE(run([] { Download(0, "NOSUCH.ZIP", 'H'); }));
  // Looks at the raw output, so the characters must have reached the caller exactly as they stand
  // in the path.
  EXPECT_NE(std::string::npos, raw_output().find("at@sign`red`/NOSUCH.ZIP"));
}

}  // namespace
}  // namespace door_test
