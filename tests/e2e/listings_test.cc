// Creating, editing, viewing and searching listings as callers do it, over
// a telnet socket in both display styles, with the files on disk checked
// byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/vnx_session.h"
#include "tests/support/files.h"

namespace {

using e2e_test::Board;
using support::owner_directory;
using support::owner_entry;
using support::list_header;
using support::owner_name;
using support::list_record;
using e2e_test::Session;
using e2e_test::SessionOptions;

// Each test runs once per display style: the parameter is the session's emulation, 0 plain and 1
// colour, and also picks the expected wording where the styles differ. gtest builds a new fixture,
// and so a new board, for each run.
class Listings : public ::testing::TestWithParam<int> {
 protected:
  bool colour() const { return GetParam() != 0; }
  SessionOptions style() const {
    SessionOptions o;
    o.emulation = GetParam();
    return o;
  }
  std::string vnx_dat() { return support::read_file(board_.file("VNX.DAT")); }
  // Also called while a session is running; the tests that do so expect the next command to see
  // the new file.
  void put_vnx_dat(const std::string& bytes) { support::write_file(board_.file("VNX.DAT"), bytes); }
  // The fifteen counter lines of a search that found nobody, in order.
  static bool counted_all(const std::string& text, const std::string& prefix) {
    // Each search starts where the last mark was found, so the marks must come in rising order.
    // %2d pads the number: "[ 0]" to "[14]".
    std::size_t at = 0;
    for (int i = 0; i < 15; ++i) {
      char mark[8];
      std::snprintf(mark, sizeof mark, "[%2d]", i);
      at = text.find(prefix + mark, at);
      if (at == std::string::npos) return false;
    }
    return true;
  }
  Board board_;
};

INSTANTIATE_TEST_SUITE_P(BothStyles, Listings, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param ? std::string("Colour") : std::string("Plain");
                         });

TEST_P(Listings, FirstCallerCreatesTheDirectoryInSlotOne) {
  Session s(board_, "Jane Caller", style());
  ASSERT_TRUE(s.started());
  s.send("c");
  ASSERT_TRUE(s.see(colour() ? "\n\r No vornix exist... You may create one..."
                             : "\n\r No user files exist... You may create one!..."));
  ASSERT_TRUE(s.see("\n\r Create List (Y/N):"));
  s.send("\ry");  // Enter is no answer here
  ASSERT_TRUE(s.see("Y\n\r Searching...\n\r Hello Jane Caller...\n\r Loading your listing :[    "
                    "LIST1.LST]\n\r Finished...\n\r Press any key to continue..."));
  // The file is complete on disk before the key wait is answered, and one owner already gives it
  // the full 795 bytes.
  EXPECT_EQ(vnx_dat(), owner_directory({"Jane Caller"}));
  EXPECT_EQ(vnx_dat().size(), 795u);
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, FirstCallerWhoDeclinesLeavesNoFile) {
  Session s(board_, "Jane Caller", style());
  ASSERT_TRUE(s.started());
  s.send("cn");
  ASSERT_TRUE(s.see("N\n\r\n\r No list was created..."));
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_FALSE(support::file_exists(board_.file("VNX.DAT")));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, LaterCallerTakesTheNextSlotAfterFifteenCounters) {
  put_vnx_dat(owner_directory({"Bob", "Carol", "Dave"}));
  Session s(board_, "Erin", style());
  ASSERT_TRUE(s.started());
  s.send("c");
  ASSERT_TRUE(s.see("\n\r Would you like to create a listing (Y/n):"));
  // Three owners, yet fifteen counters: the search goes over the empty slots too before the offer
  // is made.
  EXPECT_TRUE(counted_all(s.between(), "\n\r Searching... ")) << s.between();
  EXPECT_NE(s.between().find("\n\r You were not found in our database..."), std::string::npos);
  // Enter counts as yes here, unlike in the question to the first caller. The new owner lands at
  // index 3, with list number 4.
  s.send("\r");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(vnx_dat(), owner_directory({"Bob", "Carol", "Dave", "Erin"}));
  EXPECT_EQ(owner_entry(vnx_dat(), 3).ListNumber.get(), 4);
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, OwnerIsGreetedWhateverTheLetterCaseAndGetsNoSecondEntry) {
  std::string before = owner_directory({"Bob", "JANE CALLER"});
  put_vnx_dat(before);
  Session s(board_, "jane caller", style());
  ASSERT_TRUE(s.started());
  s.send("c");
  ASSERT_TRUE(s.see("\n\r Hello JANE CALLER...\n\r Loading your listing :[    LIST2.LST]"));
  // A counter appears for each slot that did not match: Bob's slot 0 gives "[ 0]", and the match
  // in slot 1 ends the search before its own counter.
  EXPECT_NE(s.between().find("[ 0]"), std::string::npos);
  EXPECT_EQ(s.between().find("[ 1]"), std::string::npos);
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(vnx_dat(), before);
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, FullDirectoryTakesNobodyMore) {
  std::vector<std::string> owners;
  for (int i = 1; i <= 15; ++i) owners.push_back("Owner " + std::to_string(i));
  put_vnx_dat(owner_directory(owners));
  Session s(board_, "Latecomer", style());
  ASSERT_TRUE(s.started());
  // The offer is still made with all 15 slots taken; the refusal comes after the y.
  s.send("cy");
  ASSERT_TRUE(s.see("the directory is full.\n\r Press any key to continue..."));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(vnx_dat(), owner_directory(owners));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, EditStartsTheListAndAddsRecordsByteForByte) {
  put_vnx_dat(owner_directory({"Jane Caller"}));
  Session s(board_, "Jane Caller", style());
  ASSERT_TRUE(s.started());
  s.send("e");
  ASSERT_TRUE(s.see("\n\r\n\r Owner Of Files : Jane Caller\n\r Current List # : 1\n\r Total File's   "
                    ": 0\n\r Personal File  : LIST1.LST\n\r"));
  ASSERT_TRUE(s.see("\n\r You have no file listing yet...\n\r Add Some? (Y/n):"));
  s.send("\r");
  ASSERT_TRUE(s.see("\n\r\n\r Writing Default Header...\n\r (A)dd Files (V)iew Files (K)ill (Q)uit ->"));
  // The header is on disk as soon as the menu shows, before any file is added.
  EXPECT_EQ(support::read_file(board_.file("LIST1.LST")), list_header("Jane Caller"));
  s.send("a");
  ASSERT_TRUE(s.see("A\n\r\n\r Enter FileName :"));
  s.send("read:me*.txt\r");  // : and * are not taken
  ASSERT_TRUE(s.see("readme.txt\n\r   Approx. Size :"));
  // The size field takes digits only, so 12x00 becomes 1200.
  s.send("12x00\r");
  ASSERT_TRUE(s.see("1200\n\r 1 Line Desc. 1 :"));
  s.send("Read me first\r");
  ASSERT_TRUE(s.see("Read me first\n\r\n\r Add More? (Y/n):"));
  s.send("y");
  ASSERT_TRUE(s.see("Enter FileName :"));
  // Empty size and description are accepted. Names are echoed as typed but stored in capitals:
  // readme.txt becomes README.TXT.
  s.send("x.zip\r\r\r");
  ASSERT_TRUE(s.see("Add More? (Y/n):"));
  s.send("n");
  ASSERT_TRUE(s.see("N\n\r Press any key to continue..."));
  std::string list = support::read_file(board_.file("LIST1.LST"));
  EXPECT_EQ(list, list_header("Jane Caller") + list_record("README.TXT", "1200", "Read me first") +
                      list_record("X.ZIP", "", ""));
  // 187 fixed header bytes, 11 for the name "Jane Caller" and two records of 73 make 344; the
  // header's length depends on the owner's name.
  EXPECT_EQ(list.size(), 187u + 11 + 2 * 73);
  // The list opens with CR LF CR, not with the LF CR pairs sent to the screen; evening out the
  // line ends would change the file format.
  EXPECT_EQ(list.substr(0, 3), "\r\n\r");
  EXPECT_EQ(owner_entry(vnx_dat(), 0).FileCount.get(), 2);
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, KillThenEditAgainStartsAFreshList) {
  // A count of 3 over a list of one record: after the kill it must be 0, which taking off that one
  // record would not give.
  put_vnx_dat(owner_directory({"Bob", "Jane Caller"}, 3));
  support::write_file(board_.file("LIST2.LST"),
                      list_header("Jane Caller") + list_record("A.TXT", "1", "one"));
  Session s(board_, "Jane Caller", style());
  ASSERT_TRUE(s.started());
  s.send("e");
  ASSERT_TRUE(s.see("(Q)uit ->"));
  EXPECT_EQ(s.between().find("no file listing"), std::string::npos);
  s.send("k");
  ASSERT_TRUE(s.see("K\n\r Press any key to continue..."));
  EXPECT_FALSE(support::file_exists(board_.file("LIST2.LST")));
  EXPECT_EQ(owner_entry(vnx_dat(), 1).FileCount.get(), 0);
  // The owner keeps name and slot, so the next edit starts LIST2.LST again rather than another
  // file.
  EXPECT_EQ(owner_name(vnx_dat(), 1), "Jane Caller");
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  s.send("e");
  ASSERT_TRUE(s.see("Total File's   : 0"));
  ASSERT_TRUE(s.see("You have no file listing yet..."));
  s.send("y");
  ASSERT_TRUE(s.see("Writing Default Header..."));
  ASSERT_TRUE(s.see("(Q)uit ->"));
  EXPECT_EQ(support::read_file(board_.file("LIST2.LST")), list_header("Jane Caller"));
  s.send("q");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.between().find("Press any key"), std::string::npos) << "Q ends at once";
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, NoToAddSomeEndsAtOnceAndWritesNothing) {
  put_vnx_dat(owner_directory({"Jane Caller"}));
  Session s(board_, "Jane Caller", style());
  ASSERT_TRUE(s.started());
  s.send("e");
  ASSERT_TRUE(s.see("Add Some? (Y/n):"));
  // n ends the command before the header is written, where Enter at the same question goes on to
  // write it.
  s.send("n");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.between().find("Press any key"), std::string::npos);
  EXPECT_FALSE(support::file_exists(board_.file("LIST1.LST")));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, EditWithoutAnEntryOrADirectory) {
  Session s(board_, "Jane Caller", style());
  ASSERT_TRUE(s.started());
  s.send("e");
  ASSERT_TRUE(s.see("\n\r File was not found!!! Database may not exist..."));
  ASSERT_TRUE(s.see("Command:"));
  // Put in place while the session runs: the next command must see it, so the earlier failure may
  // not be remembered.
  put_vnx_dat(owner_directory({"Bob"}));
  s.send("e");
  ASSERT_TRUE(s.see("\n\r You were not found in our database...\n\r You cannot EDIT an entry that "
                    "does not exist!\n\r Press any key to continue..."));
  EXPECT_TRUE(counted_all(s.between(), "\n\r Searching... "));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(vnx_dat(), owner_directory({"Bob"}));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, ViewShowsAListWithRealSizesAndOfflineMarkers) {
  support::write_file(board_.file("LIST1.LST"),
                      list_header("Bob") + list_record("README.TXT", "1200", "docs") +
                          list_record("GONE.ZIP", "77", "away"));
  // 321 bytes are the real size, shown beside the typed 1200. The entry README.TXT must find
  // readme.txt whatever the case, and the screen shows the name as it is on disk. No file is made
  // for GONE.ZIP.
  support::write_file(board_.file("readme.txt"), std::string(321, 'r'));
  Session s(board_, "Jane Caller", style());
  ASSERT_TRUE(s.started());
  // There is no VNX.DAT on this board: viewing needs only the list file, whose header names the
  // owner.
  s.send("v1\r");
  ASSERT_TRUE(s.see("Current Listing belongs to Bob"));
  ASSERT_TRUE(s.see("readme.txt         321 1200    docs"));
  ASSERT_TRUE(s.see("GONE.ZIP     [OFFLINE] 77      away"));
  ASSERT_TRUE(s.see("\n\r Press any key to continue..."));
  EXPECT_EQ(s.between().find("Error"), std::string::npos);
  if (colour()) {
    // The configured colours: 9 title, 1 name, 4 size, 15 description, 11 offline.
    const std::string& raw = s.line().output();
    // Colour numbers follow the PC order and escapes the ANSI one, so 1 (blue) becomes 34 and 4
    // (red) becomes 31. 11 is 8 + 3, bright cyan, hence 1;36.
    EXPECT_NE(raw.find("\x1b[0;34mreadme.txt   \x1b[31m      321 \x1b[0;1m1200"), std::string::npos)
        << raw;
    EXPECT_NE(raw.find("\x1b[1;36m[OFFLINE] "), std::string::npos);
  }
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, ViewTakesOnlyTheNumbersOneToFifteen) {
  Session s(board_, "Jane Caller", style());
  ASSERT_TRUE(s.started());
  // 01 is refused although it reads as 1, so converting the text to a number and checking the
  // range would not be enough.
  for (const char* typed : {"01", "0", "16", "", "999"}) {
    s.send(std::string("v") + typed + "\r");
    ASSERT_TRUE(s.see("Which List (1-15):"));
    ASSERT_TRUE(s.see("\n\r Invalid Choice....")) << typed;
    // The whole echo is compared: in colour one space precedes the number, and empty input leaves
    // only the line break after it.
    EXPECT_EQ(s.between(), (colour() ? " " : "") + std::string(typed) + "\n\r") << "no clear";
    ASSERT_TRUE(s.see("Command:"));
    EXPECT_EQ(s.between().find("Press any key"), std::string::npos);
  }
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, ViewOfAMissingListSaysSoWithTheNumberBefore) {
  put_vnx_dat(owner_directory({"Bob"}));
  Session s(board_, "Jane Caller", style());
  ASSERT_TRUE(s.started());
  s.send("v5\r");
  // #4 is the number typed less one, 5 - 1.
  ASSERT_TRUE(s.see("\n\r Error: Current Listing Has Not Been Filled By Anyone...   Which also"
                    "\n\r Error: means that any others ahead of #4 have also not been filled."
                    "\n\r Press any key to continue..."));
  const std::string& raw = s.line().output();
  // The clear comes after the echoed number, as an escape sequence in colour and as a form feed in
  // plain style.
  EXPECT_NE(raw.find(colour() ? "5\n\r\x1b[2J" : "5\n\r\f"), std::string::npos) << "cleared first";
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, SearchFindsAnOwnerAndShowsTheList) {
  put_vnx_dat(owner_directory({"Bob", "Jane Caller", "carol smith"}, 1));
  support::write_file(board_.file("LIST3.LST"),
                      list_header("carol smith") + list_record("C.TXT", "5", "c"));
  Session s(board_, "Dave", style());
  ASSERT_TRUE(s.started());
  s.send("s");
  ASSERT_TRUE(s.see("\n\r\n\r Enter User Name/Handle :"));
  s.send("Carol Smith\r");
  // The typed name is shown in capitals and padded to 20: 11 characters and 9 spaces. The list's
  // title further down keeps the stored spelling.
  ASSERT_TRUE(s.see("\n\r Found Search [CAROL SMITH         ]\n\r\n\r Owner Of Files : CAROL SMITH"
                    "\n\r Current List # : 3\n\r Total File's   : 1"));
  // carol smith is at index 2, so the counters stop at "[ 1]" and "[ 2]" does not appear.
  EXPECT_TRUE(s.between().find("Searching... [ 1]") != std::string::npos);
  EXPECT_TRUE(s.between().find("[ 2]") == std::string::npos);
  ASSERT_TRUE(s.see(colour() ? "\n\r\n\r View Users Listing? (Y/n):"
                             : "\n\r\n\r View Users Listing? (Y/N):"));
  s.send("\r");
  ASSERT_TRUE(s.see("Current Listing belongs to carol smith"));
  ASSERT_TRUE(s.see("C.TXT        [OFFLINE] 5       c"));
  ASSERT_TRUE(s.see("Press any key to continue..."));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(vnx_dat(), owner_directory({"Bob", "Jane Caller", "carol smith"}, 1)) << "not written";
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, SearchForNobodyCountsAllFifteenAndSaysSoInRed) {
  put_vnx_dat(owner_directory({"Bob", "Jane Caller"}));
  Session s(board_, "Dave", style());
  ASSERT_TRUE(s.started());
  s.send("sbo\r");  // part of a name finds nothing
  ASSERT_TRUE(s.see("\n\r [BO                  ] Was not found\n\r Press any key to continue..."));
  EXPECT_TRUE(counted_all(s.between(), " Searching... "));
  if (colour()) {
    // Red is switched on before the line break, so the sequence stands ahead of it.
    EXPECT_NE(s.line().output().find("\x1b[0;31m\n\r [BO "), std::string::npos);
  }
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, SearchForYourselfOrNothing) {
  put_vnx_dat(owner_directory({"Bob", "Jane Caller"}));
  Session s(board_, "Jane Caller", style());
  ASSERT_TRUE(s.started());
  // Jane is in the directory, so this is no failed search: the missing "Searching" shows that the
  // name is compared first, ignoring case.
  s.send("sJANE caller\r");
  ASSERT_TRUE(s.see("\n\r\n\r You cannot search for yourself..."));
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.between().find("Searching"), std::string::npos);
  // An empty name goes back to the menu with no notice and no search.
  s.send("s\r");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.between().find("Searching"), std::string::npos);
  EXPECT_EQ(s.leave(), 10);
}

TEST_P(Listings, SearchForAKilledListAndWithoutADirectory) {
  Session s(board_, "Dave", style());
  ASSERT_TRUE(s.started());
  s.send("sbob\r");
  ASSERT_TRUE(s.see("\n\r No Database's Exist!!!\n\r Press any key..."));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  put_vnx_dat(owner_directory({"Bob"}));  // Bob's list was killed: no LIST1.LST
  s.send("sbob\r");
  ASSERT_TRUE(s.see("Total File's   : 0"));
  // "(Y/" matches the question in both styles, which differ in the case of the N.
  ASSERT_TRUE(s.see("(Y/"));
  s.send("y");
  ASSERT_TRUE(s.see("\n\r BOB does not contain any files in list yet...\n\r Press any key to continue..."));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  s.send("sbob\r");
  ASSERT_TRUE(s.see("(Y/"));
  s.send("n");
  ASSERT_TRUE(s.see("Command:"));
  // n returns at once, whereas y on a missing list ends with a key wait.
  EXPECT_EQ(s.between().find("Press any key"), std::string::npos);
  EXPECT_EQ(s.leave(), 10);
}

}  // namespace

namespace {

// The demo board of scripts/demo: its lists show, with present files sized
// and the rest offline.
TEST(DemoBoard, ListsShowWithPresentAndOfflineFiles) {
  Board board;
  std::string demo = std::string(VNX_SOURCE_DIR) + "/demo";
  // The board gets a copy, so the door cannot change the demo itself. It goes through the shell
  // because the * has to be expanded.
  ASSERT_EQ(std::system(("cp " + demo + "/* " + board.dir.path()).c_str()), 0);
  SessionOptions o;
  o.emulation = 1;
  Session s(board, "Visitor", o);
  ASSERT_TRUE(s.started());
  EXPECT_NE(s.line().output().find("V O R N I X"), std::string::npos) << "the start-up screen";
  s.send("v1\r");
  ASSERT_TRUE(s.see("Current Listing belongs to Ann Archer"));
  // 322 and 53 are the sizes of the demo's files on disk, 600 and 900 those typed in its list:
  // editing one of these files means changing the number here.
  ASSERT_TRUE(s.see("WELCOME.TXT        322 600"));
  ASSERT_TRUE(s.see("asciiart.txt        53 900"));
  ASSERT_TRUE(s.see("DOOM19S.ZIP  [OFFLINE] 2340000"));
  s.send(" ");
  s.send("sbill byte\r");
  ASSERT_TRUE(s.see("Total File's   : 3"));
  s.send("y");
  ASSERT_TRUE(s.see("BBSLIST.TXT  [OFFLINE] 1200"));
  // The space ends the key wait after the list; only then is g taken as a command.
  s.send(" g");
  ASSERT_TRUE(s.see("Leaving Vornix"));
  EXPECT_EQ(s.line().wait_exit(), 10);
}

}  // namespace
