// The listing commands run in-process on a scripted line, in a scratch
// working directory: what reaches the disk when the data layer fails, when
// another node changes VNX.DAT while the caller is answering, and when the
// directory holds bytes the door never wrote.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/records.h"
#include "door/list_writer.h"
#include "door/listing_commands.h"
#include "door/owner_directory.h"
#include "door/table_file.h"
#include "door/vornix.h"
#include "tests/support/fake_line.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/session_end.h"
#include "tests/support/temp_dir.h"
#include "toolkit/toolkit.h"

namespace {

using support::Exited;
using support::FakeState;

using support::owner_directory;
using support::read_file;
using support::write_file;

// Drives the listing commands and the main menu with scripted keys, then checks three things: the
// text sent to the caller, the bytes left in VNX.DAT and the LISTn.LST files, and the time spent
// pausing. A test first writes the files it needs, starts a session, queues keys and other nodes'
// actions in the order the door will meet them, and only then calls the command. The helpers read
// the directory from disk afresh at each call, so they see what was really written. Write failures
// come from a hook in the table writer that a global flag switches.
OwnerEntry entry_on_disk(int slot) { return support::owner_entry(read_file("VNX.DAT"), slot); }
// Slots count from 0 here, while list numbers and list files count from 1: slot 2 goes with
// LIST3.LST.
std::string name_on_disk(int slot) { return support::owner_name(read_file("VNX.DAT"), slot); }

std::vector<std::string> names_here() { return support::names_in("."); }

// While this is true, table writes made through the hook fail. SetUp clears it, so a test that
// leaves it set does not spoil the next one.
bool g_fail_writes = false;
// The hook's answer is whether the write may go on, hence the negation.
bool fail_write() { return !g_fail_writes; }

// Gives each test its own scratch directory, scripted line and write hook, and undoes the
// process-wide changes afterwards.
class Listings : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = std::make_unique<support::InTempDir>();
    saved_ = od_control;
    g_fail_writes = false;
    set_table_write_hook(fail_write);
  }
  // The hook and the toolkit session are global, so they must not outlive the test; the session
  // also runs on state_, which dies with the fixture. od_control is restored after the toolkit
  // reset so that the saved copy has the last word. The scratch directory goes last, when nothing
  // needs it as working directory any more.
  void TearDown() override {
    set_table_write_hook(nullptr);
    odk::reset_for_testing();
    od_control = saved_;
    work_.reset();
  }
  // Call this before the command under test. A test may call it again for a second session on the
  // same state_; the table-driven tests replace state_ first so that no old output or keys remain.
  void start(const char* caller = "Jane Caller", bool ansi = false) {
    std::snprintf(od_control.user_name, sizeof od_control.user_name, "%s", caller);
    support::start(&state_, ansi, 60, 0);
  }
  void type(const std::string& bytes) { state_.input.push_back(bytes); }
  // Another node's doing, run when the script reaches it.
  void meanwhile(std::function<void()> action) {
    // The action takes its place in the same queue as the keys, so it runs between the key waits
    // around it. That is how a test changes a file after the door has read it but before the
    // caller's answer arrives.
    state_.input.push_back(support::Chunk::action(std::move(action)));
  }
  std::string out() {
    // Text may still be waiting in the toolkit's buffer; without the flush a search could miss the
    // last lines.
    odk::flush();
    return state_.output;
  }
  // Searches everything in the session's output, not just what the latest command printed.
  bool shown(const std::string& text) { return out().find(text) != std::string::npos; }

  std::unique_ptr<support::InTempDir> work_;  // the working directory
  OdControl saved_;
  FakeState state_;
};

// The second half repeats the same call with the hook letting it through. That shows the first
// failure came from the hook and not from the data or the directory.
TEST_F(Listings, FailedWriteBetweenWriteAndRenameLeavesTheOldFileAlone) {
  std::string before = owner_directory({"Bob"});
  write_file("VNX.DAT", before);
  std::string after = owner_directory({"Bob", "Jane"});
  g_fail_writes = true;
  EXPECT_FALSE(write_table("VNX.DAT", after.data(), after.size()));
  EXPECT_EQ(read_file("VNX.DAT"), before);
  EXPECT_EQ(names_here(), std::vector<std::string>{"VNX.DAT"}) << "no temporary file is left";
  g_fail_writes = false;
  EXPECT_TRUE(write_table("VNX.DAT", after.data(), after.size()));
  EXPECT_EQ(read_file("VNX.DAT"), after);
}

TEST_F(Listings, AddRecordThatCannotWriteShowsCode102AndKeepsTheDirectory) {
  std::string before = owner_directory({"Bob"});
  write_file("VNX.DAT", before);
  start();
  g_fail_writes = true;
  // Answers the "Press any key" wait after the error message; the key has to be queued before the
  // command runs.
  type("x");
  Add_Record();
  EXPECT_TRUE(shown("\n\r Unable to Access DATA. ERROR!! line [102]\n\r Press any key to continue..."));
  EXPECT_EQ(read_file("VNX.DAT"), before);
}

// No VNX.DAT is written here, so the read itself fails. The last check shows that adding a record
// does not create the missing directory.
TEST_F(Listings, AddRecordThatCannotReadShowsCode73) {
  start();
  type("x");
  Add_Record();
  EXPECT_TRUE(shown("\n\r Unable to Access DATA. ERROR!! line [ 73]\n\r Press any key to continue..."));
  EXPECT_FALSE(std::ifstream("VNX.DAT").good());
}

TEST_F(Listings, FullDirectoryTakesNobodyMore) {
  std::vector<std::string> names;
  // Fills each of the kOwnerSlots entries with a name, leaving no empty one to take.
  for (int i = 0; i < kOwnerSlots; ++i) names.push_back("Owner " + std::to_string(i));
  std::string full = owner_directory(names);
  write_file("VNX.DAT", full);
  start();
  type("x");
  Add_Record();
  EXPECT_TRUE(shown("the directory is full.\n\r Press any key to continue..."));
  EXPECT_EQ(read_file("VNX.DAT"), full);
}

// When the door first looks, slot 1 is free. Carol takes it while the question is on the screen,
// so the door has to look again after the answer. Jane then lands in slot 2, with list number 3
// and LIST3.LST; using the slot found earlier would overwrite Carol.
TEST_F(Listings, NewOwnerGetsTheSlotThatIsFreeWhenTheAnswerComes) {
  write_file("VNX.DAT", owner_directory({"Bob"}));
  start();
  meanwhile([] { write_file("VNX.DAT", owner_directory({"Bob", "Carol"})); });
  type("\r");  // yes to "Would you like to create a listing"
  Check_Data();
  EXPECT_EQ(name_on_disk(0), "Bob");
  EXPECT_EQ(name_on_disk(1), "Carol");
  EXPECT_EQ(name_on_disk(2), "Jane Caller");
  EXPECT_EQ(entry_on_disk(2).ListNumber.get(), 3);
  EXPECT_STREQ(entry_on_disk(2).ListFile, "LIST3.LST");
}

// The other node enters the name in capitals, so the second look has to compare names without
// regard to case. The whole file is compared, which also rules out changes to other entries.
TEST_F(Listings, CallerMadeAnOwnerMeanwhileGetsNoSecondEntry) {
  write_file("VNX.DAT", owner_directory({"Bob"}));
  start();
  meanwhile([] { write_file("VNX.DAT", owner_directory({"Bob", "JANE CALLER"})); });
  type("y");
  Check_Data();
  EXPECT_EQ(read_file("VNX.DAT"), owner_directory({"Bob", "JANE CALLER"}));
}

// Create starts with no directory, but one exists by the time the caller says yes. It must add to
// that file: writing a fresh one would lose Bob. Jane gets slot 1 and so LIST2.LST.
TEST_F(Listings, FirstOwnerJoinsADirectoryAnotherNodeMadeMeanwhile) {
  start();
  meanwhile([] { write_file("VNX.DAT", owner_directory({"Bob"})); });
  type("y");
  type("x");  // the key after the greeting
  Create();
  EXPECT_EQ(name_on_disk(0), "Bob");
  EXPECT_EQ(name_on_disk(1), "Jane Caller");
  EXPECT_TRUE(shown("\n\r Hello Jane Caller...\n\r Loading your listing :[    LIST2.LST]"));
}

TEST_F(Listings, FirstOwnerNeverReplacesADirectoryThatCannotBeRead) {
  // A directory of that name makes reading fail although the name exists, which differs from a
  // file that is simply missing.
  std::filesystem::create_directory("VNX.DAT");  // there, but no table can be read from it
  start();
  type("x");
  Check_Data();
  EXPECT_TRUE(shown("\n\r File was not found!!!\n\r Creating 1st Record..."
                    "\n\r Could'nt Create 1st Record..."));
  EXPECT_TRUE(std::filesystem::is_directory("VNX.DAT"));
}

// The count on disk goes from 2 to 7 while the caller is typing. The screen still shows the 2 read
// at the start, but the additions must go onto the present value: 7 + 2 = 9. Adding to the old
// count would store 4 and lose the other node's five.
TEST_F(Listings, AddedFileIsCountedOnWhatTheDirectoryHoldsNow) {
  write_file("VNX.DAT", owner_directory({"Jane Caller"}, 2));
  write_file("LIST1.LST", list_header("Jane Caller"));
  start();
  type("a");
  type("one.txt\r");
  // The same owner, on another node, adds five files while this node asks.
  meanwhile([] {
    std::string d = owner_directory({"Jane Caller"}, 7);
    write_file("VNX.DAT", d);
  });
  // Size and description complete the first record; "y" then asks for another file, and "n" after
  // the second ends the adding.
  type("10\rfirst\r");
  type("y");
  type("two.txt\r20\rsecond\r");
  type("n");
  type("x");
  Edit_Listing();
  EXPECT_TRUE(shown("\n\r Total File's   : 2"));
  EXPECT_EQ(entry_on_disk(0).FileCount.get(), 9) << "7 found on disk, plus the two added";
  EXPECT_EQ(read_file("LIST1.LST"), list_header("Jane Caller") +
                                         list_record("ONE.TXT", "10", "first") +
                                         list_record("TWO.TXT", "20", "second"));
}

// Both owners start with a count of 4, so a reset that touched the wrong slot would show. Only
// Jane's count becomes 0; her name stays, and with it her slot and list number.
TEST_F(Listings, KillResetsTheCountKeepsTheEntryAndDeletesTheList) {
  write_file("VNX.DAT", owner_directory({"Bob", "Jane Caller"}, 4));
  write_file("LIST2.LST", list_header("Jane Caller"));
  start();
  type("k");
  type("x");
  Edit_Listing();
  EXPECT_FALSE(std::ifstream("LIST2.LST").good());
  EXPECT_EQ(entry_on_disk(1).FileCount.get(), 0);
  EXPECT_EQ(name_on_disk(1), "Jane Caller");
  EXPECT_EQ(entry_on_disk(0).FileCount.get(), 4) << "nobody else's entry changes";
}

TEST_F(Listings, KillWithTheDirectoryGoneShowsCode262AndStillDeletesTheList) {
  write_file("VNX.DAT", owner_directory({"Jane Caller"}, 4));
  write_file("LIST1.LST", list_header("Jane Caller"));
  start();
  // Runs at the first key wait, after the command has already found the caller in the directory.
  // The failure therefore hits the update made by "k", not the first load.
  meanwhile([] {
    std::remove("VNX.DAT");
    std::filesystem::create_directory("VNX.DAT");  // there, and unreadable as a table
  });
  type("k");
  type("x");
  type("y");
  Edit_Listing();
  EXPECT_TRUE(shown("K\n\r Critial Error : Line #262   Inform SysOp Of Line Num."
                    "\n\r Press any key to continue...\n\r Press any key to continue..."));
  EXPECT_FALSE(std::ifstream("LIST1.LST").good());
  // Two pauses follow the error, and x and y answer them. A result of 0 means no key is left over,
  // so neither wait was skipped.
  EXPECT_EQ(od_get_key(false), 0) << "both key waits took their key";
}

TEST_F(Listings, DamagedDirectoryCannotLeadAnywhereElse) {
  // Slot 1: a name that fills its field with no zero; slot 2: the caller,
  // with a list-file name that points out of the working directory and
  // odd numbers.
  std::string d = owner_directory({"x", "Jane Caller"});
  // An entry is 53 bytes, so this overwrites slot 0 completely: neither its name nor its other
  // text has a terminating zero. Code that read past the field would run on into Jane's entry.
  std::memset(&d[0], 'A', 53);
  OwnerEntry e;
  std::memcpy(&e, d.data() + 53, sizeof e);
  // The text is exactly 13 characters, the full width copied, so no terminator fits.
  std::memcpy(e.ListFile, "../../evil.xy", 13);  // no zero either
  e.ListNumber.set(-300);
  e.FileCount.set(-5);
  std::memcpy(&d[53], &e, sizeof e);
  write_file("VNX.DAT", d);
  start();
  type("\r");  // yes to "Add Some?"
  type("a");
  // A name followed by two empty answers, for size and description; the record expected below has
  // blanks in those columns.
  type("f\r\r\r");
  type("n");
  type("x");
  Edit_Listing();
  EXPECT_TRUE(shown("\n\r Current List # : -300"));
  EXPECT_TRUE(shown("\n\r Personal File  : ../../evil.xy\n\r"));
  // The stored name and number are shown to the caller as they are, but the file written follows
  // from the slot: index 1 gives LIST2.LST, whatever ListFile or ListNumber says.
  EXPECT_EQ(read_file("LIST2.LST"),
            list_header("Jane Caller") + list_record("F", "", ""));
  EXPECT_FALSE(std::ifstream("../../evil.xy").good());
  // The stored count is used even though it is negative: -5 plus the one added file is -4.
  EXPECT_EQ(entry_on_disk(1).FileCount.get(), -4);
}

TEST_F(Listings, ShortDirectoryReadsAsEmptyEntries) {
  // 60 bytes hold the first 53-byte entry whole and only 7 bytes of the second. What is missing
  // counts as empty, so Jane can take slot 1.
  write_file("VNX.DAT", owner_directory({"Bob"}).substr(0, 60));
  start();
  type("\r");
  Check_Data();
  EXPECT_EQ(name_on_disk(0), "Bob");
  EXPECT_EQ(name_on_disk(1), "Jane Caller");
  // The table is written back at full size: 15 entries of 53 bytes make 795.
  EXPECT_EQ(read_file("VNX.DAT").size(), 795u);
}

// Each command's fixed pauses, on the toolkit's clock: every key is typed
// ahead, so the clock moves only while the door pauses.
TEST_F(Listings, EachCommandPausesExactlyAsLongAsItShould) {
  const std::string three = owner_directory({"Bob", "Carol", "Dave"});
  struct Case {
    const char* what;
    std::string vnx_dat;  // "" for none
    bool colour;
    std::vector<std::string> keys;
    void (*op)();
    long long ms;
  };
  const Case cases[] = {
      {"load, directory there", three, false, {}, Load_Database, 400},
      {"load, none, plain", "", false, {}, Load_Database, 0},
      {"load, none, colour", "", true, {}, Load_Database, 3000},
      {"create, none, declined", "", false, {"n"}, Create, 1000},
      {"create, none, accepted", "", false, {"y", "x"}, Create, 200},
      {"new caller declines", three, false, {"n"}, Check_Data, 15 * 700 + 300},
      {"new caller accepts", three, false, {"\r"}, Check_Data, 15 * 700},
      {"owner in slot 2 greeted", owner_directory({"Bob", "Jane Caller"}), false, {"x"}, Check_Data,
       700 + 200},
      {"check, no directory", "", false, {"x"}, Check_Data, 3000},
      {"edit, not an owner", three, true, {"x"}, Edit_Listing, 0},
      {"edit, no directory", "", false, {}, Edit_Listing, 3000},
      {"view, invalid", "", false, {"16\r"}, View_Files, 1000},
      {"view, missing list", "", false, {"5\r", "x"}, View_Files, 0},
      {"search, nobody", three, false, {"eve\r", "x"}, Search_User, 15 * 700},
      {"search, third owner", three, true, {"dave\r", "n"}, Search_User, 2 * 700},
      {"search, yourself", three, false, {"jane CALLER\r"}, Search_User, 1000},
  };
  for (const Case& c : cases) {
    // An earlier row may have created or changed the directory, as the accepted "create" does, so
    // each row begins without one and writes its own.
    std::remove("VNX.DAT");
    if (!c.vnx_dat.empty()) write_file("VNX.DAT", c.vnx_dat);
    state_ = FakeState();
    start("Jane Caller", c.colour);
    // Lets the pauses count at full length; they move the fake clock that is read below.
    odk::set_delay_scale_for_testing(1);
    for (const std::string& k : c.keys) type(k);
    // Read after start, so only time spent inside the command is measured.
    long long before = state_.clock.now;
    c.op();
    EXPECT_EQ(state_.clock.now - before, c.ms) << c.what;
    EXPECT_TRUE(state_.input.empty()) << c.what << ": every key was taken";
  }
}

// The counter lines of the three searches: where the cursor goes, and
// whether each line begins with a line break.
TEST_F(Listings, CounterLinesStandWhereEachSearchPutsThem) {
  const std::string three = owner_directory({"Bob", "Carol", "Dave"});
  struct Case {
    const char* what;
    bool colour;
    std::vector<std::string> keys;
    void (*op)();
    // The text around the start of the search, the text around its end, and a text that must not
    // appear at all, such as "[15]" for a step too many or an escape byte in plain mode.
    std::string first, last, never;
  };
  const Case cases[] = {
      {"create, colour", true, {"n"}, Check_Data,
       "\n\r Searching...\x1b[10;1H\n\r Searching... [ 0]\x1b[10;1H\n\r Searching... [ 1]",
       "\x1b[10;1H\n\r Searching... [14]\x1b[0;1m\n\r You were not found", "[15]"},
      {"create, plain", false, {"n"}, Check_Data,
       "\n\r Searching...\n\r Searching... [ 0]\n\r Searching... [ 1]",
       "\n\r Searching... [14]\n\r You were not found", "\x1b"},
      {"edit, colour", true, {"x"}, Edit_Listing,
       "\x1b[10;1H\n\r Searching... [ 0]\x1b[10;1H\n\r Searching... [ 1]",
       "\x1b[10;1H\n\r Searching... [14]\x1b[0;1m\n\r You were not found", "Searching...\x1b"},
      {"search, colour", true, {"eve\r", "x"}, Search_User,
       "\x1b[13;1H Searching...\x1b[13;1H Searching... [ 0]\x1b[13;1H Searching... [ 1]",
       "\x1b[13;1H Searching... [14]\x1b[0;31m\n\r [EVE                 ] Was not found",
       "\n\r Searching... ["},
      {"search, plain", false, {"eve\r", "x"}, Search_User,
       " Searching... Searching... [ 0] Searching... [ 1]",
       " Searching... [14]\n\r [EVE                 ] Was not found", "\n\r Searching... ["},
  };
  for (const Case& c : cases) {
    write_file("VNX.DAT", three);
    state_ = FakeState();
    start("Jane Caller", c.colour);
    for (const std::string& k : c.keys) type(k);
    c.op();
    std::string o = out();
    EXPECT_NE(o.find(c.first), std::string::npos) << c.what << "\n" << o;
    EXPECT_NE(o.find(c.last), std::string::npos) << c.what << "\n" << o;
    EXPECT_EQ(o.find(c.never), std::string::npos) << c.what;
  }
}

// Adds a way to run the menu to its end, since leaving it ends the session instead of returning to
// the test.
class MainMenu : public Listings {
 protected:
  template <typename F>
  Exited ends(F body) {
    // Yields the errorlevel and whether the line was to be hung up, which is where the ways out of
    // the menu differ.
    return support::session_end(body);
  }
};

TEST_F(MainMenu, GoShowsTheExitScreenAndKeepsTheLine) {
  set_field_text(Config.ExitFile, sizeof Config.ExitFile, "VNXOFF");
  write_file("vnxoff.asc", "GOODBYE\r\n");
  start();
  // Set to 1 so that the 0 checked at the end proves that leaving switched it off.
  od_control.page_pausing = 1;
  type("g");
  Exited e = ends([] { Run_Main(); });
  EXPECT_EQ(e.errorlevel, 10);
  EXPECT_FALSE(e.hang_up);
  EXPECT_TRUE(shown("Command:GGOODBYE\r\n"));
  EXPECT_EQ(od_control.page_pausing, 0);
}

// Two sessions on one state_. In the first the script ends after "d" and the line drops during the
// key wait, giving errorlevel 1 and no hang-up by the door. In the second a space answers the
// wait, and the door ends with errorlevel 10 and hangs up itself.
TEST_F(MainMenu, DisconnectWaitsForAKeyThenDropsTheLine) {
  set_field_text(Config.ExitFile, sizeof Config.ExitFile, "NOSUCH");
  start();
  state_.drop_when_empty = true;
  type("d");
  Exited e = ends([] { Run_Main(); });
  EXPECT_EQ(e.errorlevel, 1) << "no key came: the line went first";
  EXPECT_FALSE(e.hang_up);
  state_.drop_when_empty = false;
  start();
  type("d");
  type(" ");
  e = ends([] { Run_Main(); });
  EXPECT_EQ(e.errorlevel, 10);
  EXPECT_TRUE(e.hang_up);
}

TEST_F(MainMenu, ToggleTwiceLeavesPausingAsItWas) {
  start();
  std::vector<int> seen;
  // Queued after each toggle, so it records the setting once the door has handled that key and
  // asks for the next.
  auto look = [&seen] { seen.push_back(od_control.page_pausing); };
  type("t");
  meanwhile(look);
  type("T");
  meanwhile(look);
  type("g");
  Exited e = ends([] { Run_Main(); });
  EXPECT_EQ(e.errorlevel, 10);
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  EXPECT_EQ(od_control.page_pausing, 0);
  EXPECT_TRUE(shown("Command:T\f"));
}

}  // namespace

namespace {

// Widths, counted out: a rule is 4 + 74 = 78 bytes, two of them plus the 31 fixed bytes between
// make 187, and "Jane" adds 4. A record is 3 bytes of line break, then columns of 13, 8 and 49, 73
// in all. The last case fills the columns: a 13-character name runs straight into the size, and a
// 7-digit size still leaves one blank before the description.
TEST(ListFile, HeaderAndRecordsAreTheBytesOfTheFormat) {
  std::string rule = "\r\n\r " + std::string(74, '-');
  std::string header = list_header("Jane");
  EXPECT_EQ(header, rule + "\r\n\r Current Listing belongs to Jane" + rule);
  EXPECT_EQ(header.size(), 187u + 4);
  std::string record = list_record("README.TXT", "1200", "Docs");
  EXPECT_EQ(record, "\r\n\rREADME.TXT   1200    Docs" + std::string(45, ' '));
  EXPECT_EQ(record.size(), 73u);
  EXPECT_EQ(list_record("", "", ""), "\r\n\r" + std::string(70, ' '));
  EXPECT_EQ(list_record("ABCDEFGHI.TXT", "1234567", std::string(49, 'd')),
            "\r\n\rABCDEFGHI.TXT1234567 " + std::string(49, 'd'));
}

}  // namespace
