// Request notices, the file menu, the upload walk and the upload.

#include "door/slips_file.h"
#include "tests/door/in_process_session.h"

namespace door_test {
namespace {

// Runs the request reader and the file menu against scripted keys and compares the text sent to
// the caller with strings built by the helpers below. A test saves a request table, and a slip
// table where it matters, queues its keys, and only then runs the door function, which reads both
// as it goes. The fake transfer records its command lines and may drop a file in the directory.
// The tables are then loaded again to see which slots changed. Output gathers in one buffer, so
// tests that run the door more than once clear it in between.
const std::string kRule34(34, '\xC4');

// The date comes in ready-made because the two forms order it differently: plain gives 1994/3/23,
// colour gives 3/23/1994. The text stops right after the key prompt, so a test appends the echoed
// key itself.
std::string notice(int slot, const std::string& requester, const std::string& file,
                   const std::string& date, const char* keys_text) {
  char number[8];
  // Left-justified in two places: slot 4 is shown as "#[4 ]" and slot 11 as "#[11]".
  std::snprintf(number, sizeof number, "%-2d", slot);
  return "\n\r Found User Request, Record #[" + std::string(number) + "]\n\r " + kRule34 +
         "\n\r User Requesting Is : " + requester + "\n\r Requesting Filename: " + file +
         "\n\r Date Requested Was : " + date + "\n\r\n\r " + keys_text;
}
// The two prompts differ by one space before "(C)ontinue", so they cannot share a constant.
const char kPlainKeys[] = "(S)kip Slips (C)ontinue :";
const char kColourKeys[] = "(S)kip Slips  (C)ontinue :";

// The date is fixed, so this fits only slips that carry 23 March 1994, as those made without an
// explicit date do. The walk puts the month first even in the plain form, unlike the plain notice.
std::string walk_entry(int slot, const std::string& requester, const std::string& file) {
  char number[8];
  std::snprintf(number, sizeof number, "%-2d", slot);
  return "\n\r\n\r Uploading Requests, Record #[" + std::string(number) + "]\n\r " + kRule34 +
         "\n\r User Requesting Is : " + requester + "\n\r Requesting Filename: " + file +
         "\n\r Date Requested Was : 3/23/1994\n\r\n\r (U)pload (C)ontinue :";
}

// The 60 minutes are part of the text, so a test that changes the time left cannot compare against
// this constant.
const std::string kPlainMenu = "\x0C\n\r VNX File Menu    v1.00\n\r " + std::string(22, '\xC4') +
                               "\n\r [U]pload Request   [F]ile Help"
                               "\n\r [C]heck Requests   [Q]uit To VNX"
                               "\n\r\n\r Files (Time 60) Command:";

// A char array, not a std::string: one side of a + must already be a string, which is why some
// uses wrap the echo in std::string.
const char kProtocols[] =
    "\n\r ...Transfer Procotols...\n\r [X] XModem   [Y] YModem\n\r [Z] ZModem   [A] Abort \n\r"
    "\n\r Enter Protocol:";

std::string begin_transfer(const std::string& file) {
  return "\n\r\n\r Begin transfer of [" + file + "] Now... [CTRL]-[X] to abort\n\r";
}

// The keys for one pass through the menu are u for the menu, u for the walk entry, a protocol
// letter if a transfer is needed, then any key for the closing pause. The menu ends by itself
// after an upload attempt, so no q is queued there.
class FileMenuTest : public DoorTest {
 protected:
  // A request from Carol to the caller in slot 2, with others around it.
  void one_request(const char* file = "GAME.ZIP") {
    // Slot 0 belongs to someone else and must survive, which shows that only slot 2 is cleared.
    // The owner is in capitals, so the match with the caller has to ignore case. Saving the table
    // again also resets it for the next round of a loop.
    Table t;
    t.r[0] = slip("Dave", "Bob Jones", "OTHER.ZIP");
    t.r[2] = slip("Carol", "ALICE SMITH", file);
    save_table(kRequestFileName, t);
  }
  // The transfer brings the file in.
  static void arrives(const std::string& line) {
    // The file name is the last word: "dsz port 1 rz GAME.ZIP" gives "GAME.ZIP". This relies on
    // names without spaces.
    std::string name = line.substr(line.rfind(' ') + 1);
    write_file(name.c_str(), std::string("\xFF\x18\xFF", 3));
  }
  // Through the menu and the walk to the upload of slot 2.
  void to_upload() {
    // Only queues the keys; nothing runs yet. The keys for whatever follows must be queued after
    // this call and before run.
    keys("u");
    keys("u");
  }
  // Both keys are typed in lower case but echoed as capitals, hence the two "U".
  std::string menu_to_upload(const char* file = "GAME.ZIP") {
    return kPlainMenu + "U" + walk_entry(2, "Carol", file) + "U";
  }
};

TEST_F(FileMenuTest, NoRequestFile) {
  ASSERT_TRUE(run(Read_Requests));
  EXPECT_EQ("\n\r There have been no requests...\n\r Search completed...", shown());
}

// Slots 4 and 9 match the caller in different case, slot 6 has another owner, and slot 11 has the
// right owner but an empty requester, which marks it free. Just two notices may appear, so two
// keys are enough.
TEST_F(FileMenuTest, CallersRequestsInSlotOrderOthersSkipped) {
  Table t;
  t.r[4] = slip("Carol", "ALICE SMITH", "A.ZIP");
  t.r[6] = slip("Dave", "Bob Jones", "B.ZIP");
  t.r[9] = slip("Erin", "alice smith", "C.ZIP", 2001, 12, 1);
  t.r[11] = slip("Free", "Alice Smith", "D.ZIP");
  t.r[11].Requester[0] = '\0';
  save_table(kRequestFileName, t);
  keys("c");
  keys("C");
  ASSERT_TRUE(run(Read_Requests));
  EXPECT_EQ(notice(4, "Carol", "A.ZIP", "1994/3/23", kPlainKeys) + "C" +
                notice(9, "Erin", "C.ZIP", "2001/12/1", kPlainKeys) + "C" +
                "\n\r Search completed...",
            shown());
}

TEST_F(FileMenuTest, ColourFormShowsMonthDayYear) {
  caller("Alice Smith", true);
  Table t;
  t.r[0] = slip("Carol", "Alice Smith", "A.ZIP");
  save_table(kRequestFileName, t);
  keys("c");
  ASSERT_TRUE(run(Read_Requests));
  EXPECT_EQ(notice(0, "Carol", "A.ZIP", "3/23/1994", kColourKeys) + "C" +
                "\n\r Search completed...",
            shown());
}

// Slot 2 is also the caller's, so its absence after the S shows that the scan stopped rather than
// ran out of matches.
TEST_F(FileMenuTest, SkipEndsTheScan) {
  Table t;
  t.r[1] = slip("Carol", "Alice Smith", "A.ZIP");
  t.r[2] = slip("Dave", "Alice Smith", "B.ZIP");
  save_table(kRequestFileName, t);
  keys("s");
  ASSERT_TRUE(run(Read_Requests));
  EXPECT_EQ(notice(1, "Carol", "A.ZIP", "1994/3/23", kPlainKeys) + "S" +
                "\n\r Search completed...",
            shown());
}

TEST_F(FileMenuTest, OddDatesAndUnterminatedNamesStayInTheirFields) {
  Table t;
  // Year -1, month 0 and day 99 are printed as they stand, "-1/0/99", with no range check on the
  // way. The empty names are overwritten below; the slot counts as used because its requester then
  // starts with an R.
  t.r[0] = slip("", "Alice Smith", "", -1, 0, 99);
  // The fields are filled to the last byte with no terminator, so the reader has to stop at the
  // field size: 36 for the requester, 13 for the file name.
  std::memset(t.r[0].Requester, 'R', sizeof t.r[0].Requester);
  std::memset(t.r[0].RequestedFile, 'F', sizeof t.r[0].RequestedFile);
  save_table(kRequestFileName, t);
  keys("c");
  ASSERT_TRUE(run(Read_Requests));
  // The owner field follows the requester's 36 bytes and is not read into it.
  EXPECT_EQ(notice(0, std::string(36, 'R'), std::string(13, 'F'), "-1/0/99", kPlainKeys) + "C" +
                "\n\r Search completed...",
            shown());
}

TEST_F(FileMenuTest, MenuQuits) {
  keys("q");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(kPlainMenu + "Q", shown());
}

TEST_F(FileMenuTest, ColourMenuIsDrawnInABox) {
  caller("Alice Smith", true);
  keys("q");
  ASSERT_TRUE(run(File_Menu));
  std::string seen = shown();
  EXPECT_NE(std::string::npos, seen.find("[U]pload Request    [F]ile Help"));
  EXPECT_NE(std::string::npos, seen.find("[C]heck Requests    [Q]uit to VNX"));
  EXPECT_NE(std::string::npos, seen.find("Files (Time 60) Command:Q"));
  // Cursor moves are looked for in the raw output as row;column, so "2;2" followed by the corner
  // starts the box in the second row and column.
  for (const char* at : {"\x1B[2;2H\xDA", "\x1B[3;3H", "\x1B[4;3H", "\x1B[5;2H\xC0", "\x1B[6;2H"}) {
    // Skips the escape byte so that a failure message does not move the cursor of the terminal
    // showing it.
    EXPECT_NE(std::string::npos, raw_output().find(at)) << at + 1;
  }
}

TEST_F(FileMenuTest, CheckShowsTheNoticesAndTheMenuAgain) {
  keys("c");
  keys("q");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(kPlainMenu + "C\n\r There have been no requests...\n\r Search completed..." +
                kPlainMenu + "Q",
            shown());
}

// No q is queued: without a request file the upload choice ends the menu. A file with nothing for
// the caller brings the menu back instead, as the next test shows.
TEST_F(FileMenuTest, UploadWithoutRequestFileLeavesTheMenu) {
  keys("u");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(kPlainMenu + "U\n\r There have been no requests for you...", shown());
}

TEST_F(FileMenuTest, WalkWithNothingForTheCallerEndsAndTheMenuComesBack) {
  Table t;
  for (auto& r : t.r) r = slip("Carol", "Bob Jones", "F.ZIP");
  save_table(kRequestFileName, t);
  keys("u");
  // Answers the pause after the walk. It is not echoed, so it has no place in the expected text.
  keys("x");
  keys("q");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(kPlainMenu +
                "U\n\r End of request's database...\n\r Press any key to continue..." +
                kPlainMenu + "Q",
            shown());
}

// Enter is echoed as a bare carriage return, while c comes back as a capital C. Both move on from
// slot 0 to slot 5 and then to the end of the table.
TEST_F(FileMenuTest, WalkGoesOnWithContinueOrEnter) {
  Table t;
  t.r[0] = slip("Carol", "Alice Smith", "A.ZIP");
  t.r[5] = slip("Dave", "Alice Smith", "B.ZIP");
  save_table(kRequestFileName, t);
  keys("u");
  keys("\r");
  keys("c");
  keys("x");
  keys("q");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(kPlainMenu + "U" + walk_entry(0, "Carol", "A.ZIP") + "\r" +
                walk_entry(5, "Dave", "B.ZIP") + "C" +
                "\n\r End of request's database...\n\r Press any key to continue..." +
                kPlainMenu + "Q",
            shown());
}

// Abort is not a postponement: the request in slot 2 is cleared, though nothing was transferred
// and no slip was written. A failed transfer, by contrast, keeps the request.
TEST_F(FileMenuTest, AbortAtTheProtocolRemovesTheRequest) {
  one_request();
  to_upload();
  keys("a");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(menu_to_upload() + kProtocols + "A", shown());
  Table t = load_table(kRequestFileName);
  EXPECT_FALSE(slip_in_use(t.r[2]));
  EXPECT_TRUE(slip_in_use(t.r[0]));
  EXPECT_FALSE(file_exists(kSlipFileName));
  EXPECT_TRUE(transfers().lines.empty());
}

// With no slip file yet, the new one stores the requester as "Carol", although the message shows
// CAROL. No "FC=" line appears in this case.
TEST_F(FileMenuTest, UploadCreatesTheSlipFileKeepingTheRequestersCase) {
  one_request();
  transfers().effect = arrives;
  to_upload();
  keys("z");
  keys("x");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(menu_to_upload() + kProtocols + "Z" + begin_transfer("GAME.ZIP") +
                "\n\r Creating completed request slip of [GAME.ZIP] for [CAROL]"
                "\n\r Press any key to continue...",
            shown());
  EXPECT_TRUE(script_used_up());
  // Port 0 of the toolkit becomes port 1 on the command line, and the protocol letter follows the
  // r just as it was typed.
  ASSERT_EQ(std::vector<std::string>{"dsz port 1 rz GAME.ZIP"}, transfers().lines);
  Table slips = load_table(kSlipFileName);
  EXPECT_EQ("Carol", requester_of(slips.r[0]));
  EXPECT_EQ("Alice Smith", owner_of(slips.r[0]));
  EXPECT_EQ("GAME.ZIP", file_of(slips.r[0]));
  EXPECT_NE(0, slips.r[0].Year.get());
  Table requests = load_table(kRequestFileName);
  EXPECT_FALSE(slip_in_use(requests.r[2]));
  EXPECT_TRUE(slip_in_use(requests.r[0]));
}

// Slots 0, 1 and 3 are taken, so the slip goes to slot 2 and the screen says FC=2. When the slip
// file already exists the requester is stored in capitals, unlike in a newly made file.
TEST_F(FileMenuTest, UploadTakesTheLowestFreeSlipSlotAndShowsIt) {
  one_request();
  Table slips;
  slips.r[0] = slip("X", "Y", "ONE");
  slips.r[1] = slip("X", "Y", "TWO");
  slips.r[3] = slip("X", "Y", "FOUR");
  save_table(kSlipFileName, slips);
  transfers().effect = arrives;
  to_upload();
  keys("Z");
  keys("x");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(menu_to_upload() + kProtocols + "Z" + begin_transfer("GAME.ZIP") +
                "\n\r Creating completed request slip of [GAME.ZIP] for [CAROL]"
                "\n\r Completed Information Slip... FC=2\n\r Press any key to continue...",
            shown());
  ASSERT_EQ(std::vector<std::string>{"dsz port 1 rZ GAME.ZIP"}, transfers().lines);
  Table after = load_table(kSlipFileName);
  EXPECT_EQ("CAROL", requester_of(after.r[2]));
  EXPECT_EQ("FOUR", file_of(after.r[3]));
}

// The port is sent as one more than the toolkit's number, so 3 gives "port 4". The echo is in
// capitals, but the command keeps the typed case: "Y" gives rY and "z" gives rz.
TEST_F(FileMenuTest, ProtocolKeysAndPortMakeTheCommandLine) {
  struct Case {
    const char* typed;
    int port;
    const char* echo;
    const char* line;
  } cases[] = {
      {"x", 0, "X", "dsz port 1 rx GAME.ZIP"},
      {"Y", 0, "Y", "dsz port 1 rY GAME.ZIP"},
      {"z", 1, "Z", "dsz port 2 rz GAME.ZIP"},
      {"q1-z", 3, "Q1-Z", "dsz port 4 rz GAME.ZIP"},  // other keys echoed, ignored
  };
  // No transfer effect is set, so GAME.ZIP never arrives. Were it to arrive, the next round would
  // find it already here and would not ask for a protocol.
  for (const Case& c : cases) {
    out_.clear();
    transfers().lines.clear();
    od_control.port = static_cast<uint8_t>(c.port);
    one_request();
    to_upload();
    keys(c.typed);
    keys("x");
    ASSERT_TRUE(run(File_Menu)) << c.typed;
    EXPECT_EQ(std::vector<std::string>{c.line}, transfers().lines);
    EXPECT_NE(std::string::npos,
              shown().find(kProtocols + std::string(c.echo) + begin_transfer("GAME.ZIP")));
  }
}

// Success takes both a good result and the file itself. The two rounds, a failing program and a
// clean one that leaves no file, must give the same text and keep the request.
TEST_F(FileMenuTest, FailedTransferKeepsTheRequestAndWritesNoSlip) {
  for (bool program_ok : {false, true}) {
    out_.clear();
    one_request();
    transfers().result = program_ok;  // a clean exit without the file is no upload either
    to_upload();
    keys("y");
    keys("x");
    ASSERT_TRUE(run(File_Menu));
    EXPECT_EQ(menu_to_upload() + kProtocols + "Y" + begin_transfer("GAME.ZIP") +
                  "\n\r\n\r Transfer of [GAME.ZIP] was not completed, no slip written..."
                  "\n\r The request stays for another try...\n\r Press any key to continue...",
              shown());
    EXPECT_TRUE(slip_in_use(load_table(kRequestFileName).r[2]));
    EXPECT_FALSE(file_exists(kSlipFileName));
  }
}

// The file on disk is in lower case and the request in capitals, so the lookup has to ignore case.
// The slip carries the name from the request, and the contents are left alone.
TEST_F(FileMenuTest, FileAlreadyHereIsNotSentAgain) {
  one_request();
  write_file("game.zip", "already");
  to_upload();
  keys("x");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(menu_to_upload() +
                "\n\r\n\r File [GAME.ZIP] is already here, no transfer needed..."
                "\n\r Creating completed request slip of [GAME.ZIP] for [CAROL]"
                "\n\r Press any key to continue...",
            shown());
  EXPECT_TRUE(transfers().lines.empty());
  EXPECT_EQ("already", read_file("game.zip"));
  EXPECT_EQ("GAME.ZIP", file_of(load_table(kSlipFileName).r[0]));
  EXPECT_FALSE(slip_in_use(load_table(kRequestFileName).r[2]));
}

// The sysop is recognised whatever the case of the name and is never asked for a protocol. The
// first run keeps the request because the file is missing, so the second run can use the same
// table once the file is there.
TEST_F(FileMenuTest, SysopUploadsLocallyOnlyAFileThatIsThere) {
  caller("sam SYSOP", false);
  Table t;
  t.r[2] = slip("Carol", "Sam Sysop", "GAME.ZIP");
  save_table(kRequestFileName, t);
  to_upload();
  keys("x");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(menu_to_upload() + "\n\r\n\r Local User Uploading...." +
                "\n\r File [GAME.ZIP] is not in the door's directory, no slip written..."
                "\n\r The request stays for another try...\n\r Press any key to continue...",
            shown());
  EXPECT_TRUE(slip_in_use(load_table(kRequestFileName).r[2]));
  EXPECT_FALSE(file_exists(kSlipFileName));

  out_.clear();
  write_file("GAME.ZIP", "local");
  to_upload();
  keys("x");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(menu_to_upload() + "\n\r\n\r Local User Uploading...." +
                "\n\r Creating completed request slip of [GAME.ZIP] for [CAROL]"
                "\n\r Press any key to continue...",
            shown());
  EXPECT_TRUE(transfers().lines.empty());
  EXPECT_EQ("Carol", requester_of(load_table(kSlipFileName).r[0]));
  EXPECT_FALSE(slip_in_use(load_table(kRequestFileName).r[2]));
}

// All 50 slots are taken, so the received file has no slip to go with it. Request and file both
// stay, and the slip table must be unchanged byte for byte.
TEST_F(FileMenuTest, FullSlipTableKeepsTheRequestAndTheFile) {
  one_request();
  Table slips;
  for (auto& r : slips.r) r = slip("X", "Y", "F");
  save_table(kSlipFileName, slips);
  transfers().effect = arrives;
  to_upload();
  keys("z");
  keys("x");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_EQ(menu_to_upload() + kProtocols + "Z" + begin_transfer("GAME.ZIP") +
                "\n\r All 50 return slips are in use, no slip written..."
                "\n\r The request and the file stay for a later upload..."
                "\n\r Press any key to continue...",
            shown());
  EXPECT_TRUE(slip_in_use(load_table(kRequestFileName).r[2]));
  EXPECT_TRUE(file_exists("GAME.ZIP"));
  EXPECT_EQ(0, std::memcmp(slips.r, load_table(kSlipFileName).r, sizeof slips.r));

  // The next try, once a slot is free, sends nothing again.
  out_.clear();
  transfers().lines.clear();
  // An empty requester frees the slot. As GAME.ZIP is still in the directory, the second run goes
  // straight to the slip and reports FC=7.
  slips.r[7].Requester[0] = '\0';
  save_table(kSlipFileName, slips);
  to_upload();
  keys("x");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_TRUE(transfers().lines.empty());
  EXPECT_NE(std::string::npos, shown().find("FC=7"));
  EXPECT_FALSE(slip_in_use(load_table(kRequestFileName).r[2]));
}

// A path out of the directory, one of the door's own files, a leading dash that would read as an
// option, and a space that would split the name into two words. Each is refused before the
// protocol prompt, so only the closing pause takes a key, and the request stays.
TEST_F(FileMenuTest, RequestNamingAPathOrADoorFileIsNeverReceived) {
  for (const char* file : {"../ESCAPE", "VNX.DAT", "-rf", "A B"}) {
    out_.clear();
    one_request(file);
    to_upload();
    keys("x");
    ASSERT_TRUE(run(File_Menu)) << file;
    EXPECT_EQ(menu_to_upload(file) + "\n\r\n\r The request names [" + file +
                  "], a file that cannot be received here...\n\r Press any key to continue...",
              shown())
        << file;
    EXPECT_TRUE(transfers().lines.empty());
    EXPECT_TRUE(slip_in_use(load_table(kRequestFileName).r[2]));
    EXPECT_FALSE(file_exists(kSlipFileName));
  }
}

// Three runs that depend on their order. Aborting clears slot 2, which leaves nothing for the
// caller in the second run; deleting the request file then gives the third notice. The raw output
// is searched because the attribute codes are what is tested.
TEST_F(FileMenuTest, PlainFormsCarryTheirAttributes) {
  od_control.user_avatar = 1;  // plain forms, attributes sent as AVATAR codes
  one_request();
  to_upload();
  keys("a");
  ASSERT_TRUE(run(File_Menu));
  const std::string& out = raw_output();
  EXPECT_NE(std::string::npos, out.find(avt(2) + "\n\r VNX File Menu    v1.00" + avt(15)));
  EXPECT_NE(std::string::npos,
            out.find(avt(4) + "\n\r [U]pload Request   [F]ile Help\n\r [C]heck Requests"));
  EXPECT_NE(std::string::npos, out.find(avt(2) + "\n\r\n\r Files (Time 60) Command:"));
  EXPECT_NE(std::string::npos, out.find(avt(11) + "\n\r ...Transfer Procotols..." + avt(15) +
                                        "\n\r [X] XModem   [Y] YModem\n\r [Z] ZModem   [A] "
                                        "Abort \n\r" +
                                        avt(11) + "\n\r Enter Protocol:"));

  out_.clear();
  keys("u");
  keys("x");
  keys("q");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_NE(std::string::npos, raw_output().find(avt(12) + "\n\r End of request's database..."));

  out_.clear();
  std::remove(kRequestFileName);
  keys("u");
  ASSERT_TRUE(run(File_Menu));
  EXPECT_NE(std::string::npos,
            raw_output().find(avt(15) + "\n\r There have been no requests for you..."));
}

// The whole raw output is compared, so one attribute code must stand in front and none may come
// between the two lines.
TEST_F(FileMenuTest, NoRequestsNoticeIsBrightWhite) {
  od_control.user_avatar = 1;
  ASSERT_TRUE(run(Read_Requests));
  EXPECT_EQ(avt(15) + "\n\r There have been no requests...\n\r Search completed...",
            raw_output());
}

}  // namespace
}  // namespace door_test
