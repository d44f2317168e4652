// Requesting a file: the owner list, the list number, the file name, the
// search of the working directory and the request slip.

#include <cstdio>
#include <ctime>

#include "door/slips_file.h"
#include "tests/door/in_process_session.h"

namespace door_test {
namespace {

// The tests compare the shown text whole, line ends included, so these pieces must match the
// door's output byte for byte.
const char kHeader[] =
    "\n\r\n\r You are requesting file, Choose Request\n\r option (L)ist (Q)uit :";
// The closing prompt of a finished request. It waits for a key, which is why the scripts below
// queue one last "x".
const char kEnd[] = "\n\r\n\r Press any key to continue...";
const char kViewQuestion[] = "\n\r Would you like to view the list? (Y/n):";
const char kNamePrompt[] = "\n\r Enter File To Request:";
// Holds a key wait of its own. A test that expects this followed by kEnd must queue two keys.
const char kFull[] =
    "\n\r All 50 request slots have been filled,\n\r Try back later to try your request..."
    "\n\r Press any key to continue...";

// The heading and rule are repeated for every owner. The number is the owner's place in the
// directory, not a running count, so an empty place leaves a gap.
std::string block(int number, const std::string& name) {
  return "\n\r List #   Owner Of List\n\r \xC4\xC4\xC4\xC4\xC4\xC4  "
         "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\n\r   " +
         std::to_string(number) + "      " + name;
}

// What is typed is echoed before the line end. Enter alone gives an empty echo.
std::string list_prompt(const std::string& typed) {
  return "\n\r\n\r Which 'List #' to request from? " + typed + "\n\r";
}

// Callers pass the name in capitals, because the door shows it that way here even when it was
// typed in small letters. This notice also waits for a key.
std::string not_found(const std::string& name) {
  return "\n\r No File Match's Found For [ " + name + " ]\n\r Press any key to continue...";
}

const char kSent[] = "\n\r\n\r Sending Request Slip To Owner...\n\r Request Another? (Y/n):";

class RequestFileTest : public DoorTest {
 protected:
  // Up to the file-name prompt for owner 1, "Bob Jones".
  void to_name_prompt() {
    // Nothing runs yet: the directory is saved and the answers are queued, so each test adds its
    // own keys after this and then calls run().
    save_owners({"Bob Jones"});
    keys("l");
    keys("1\r");
    // Declines to view the list, which leads straight to the name prompt.
    keys("n");
  }
  // The output that the keys of to_name_prompt() produce, and it must change together with them.
  // Single-key answers are echoed in capitals, so "l" shows as "L" and "n" as "N".
  std::string start_for_bob() {
    return kHeader + std::string("L\n\r") + block(1, "Bob Jones") + list_prompt("1") +
           kViewQuestion + "N" + kNamePrompt;
  }
};

TEST_F(RequestFileTest, QuitRecordsNothing) {
  keys("q");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ(kHeader + std::string("Q\n\r No request data recorded/saved...") + kEnd, shown());
  // Shows that both keys were taken: one by the menu, one by the closing wait.
  EXPECT_TRUE(script_used_up());
}

TEST_F(RequestFileTest, ColourFormReadsTheSame) {
  // Apart from this call, the script and the expected text are those of the quit test, so this
  // form may not alter a visible character.
  caller("Alice Smith", true);
  keys("q");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ(kHeader + std::string("Q\n\r No request data recorded/saved...") + kEnd, shown());
}

// No owners are saved here, so the notice follows the menu at once and no list number is asked
// for.
TEST_F(RequestFileTest, NoDirectoryFile) {
  keys("L");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ(kHeader + std::string("L\n\r File Database was not found, may not exist...") + kEnd,
            shown());
}

TEST_F(RequestFileTest, OwnersShownInBlocksWithoutPauseForThree) {
  save_owners({"Bob Jones", "Carol", "Dave"});
  keys("l");
  // Enter alone is not a default choice. It ends the request as an invalid number does.
  keys("\r");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ(kHeader + std::string("L\n\r") + block(1, "Bob Jones") + block(2, "Carol") +
                block(3, "Dave") + list_prompt("") + "\n\r Invalid Choice...." + kEnd,
            shown());
}

// Each pause takes one key. Without the second pause, "b" would land in the list number prompt and
// the comparison would fail.
TEST_F(RequestFileTest, FifteenOwnersPauseAfterEightAndFifteen) {
  std::vector<std::string> names;
  for (int i = 1; i <= 15; ++i) names.push_back("Owner" + std::to_string(i));
  save_owners(names);
  keys("l");
  keys("a");  // after list 8
  keys("b");  // after list 15
  keys("\r");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  std::string expect = kHeader + std::string("L\n\r");
  for (int i = 1; i <= 15; ++i) {
    expect += block(i, "Owner" + std::to_string(i));
    if (i == 8 || i == 15) expect += " Pauseing, Press any key...";
  }
  expect += list_prompt("") + "\n\r Invalid Choice....";
  EXPECT_EQ(expect + kEnd, shown());
  EXPECT_TRUE(script_used_up());
}

TEST_F(RequestFileTest, ListNumbersOtherThanOneOfTheOwnersAreInvalid) {
  // The third place is empty. Dave therefore stays number 4, and 3 is refused although it lies
  // between two valid numbers.
  save_owners({"Bob Jones", "Carol", "", "Dave"});
  // "01" is refused although its value is 1, so the typed text itself has to match a listed
  // number.
  for (const char* typed : {"01", "0", "16", "", "3", "99", "123"}) {
    // Output gathers over runs, so it is cleared to compare each case alone.
    out_.clear();
    keys("l");
    keys(std::string(typed) + "\r");
    keys("x");
    ASSERT_TRUE(run(Request_File)) << typed;
    EXPECT_EQ(kHeader + std::string("L\n\r") + block(1, "Bob Jones") + block(2, "Carol") +
                  block(4, "Dave") + list_prompt(typed) + "\n\r Invalid Choice...." + kEnd,
              shown())
        << typed;
  }
  EXPECT_FALSE(file_exists(kRequestFileName));
}

TEST_F(RequestFileTest, OwnListIsRefusedWhateverTheCase) {
  // The caller is Alice Smith, so the second entry is her own in other letters. It is still listed
  // and is refused only when chosen.
  save_owners({"Bob Jones", "ALICE SMITH"});
  keys("l");
  keys("2\r");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ(kHeader + std::string("L\n\r") + block(1, "Bob Jones") + block(2, "ALICE SMITH") +
                list_prompt("2") + "\n\r You cannot request a file from yourself..." + kEnd,
            shown());
}

TEST_F(RequestFileTest, RequestIsRecordedInCapitalsWithTodaysDate) {
  to_name_prompt();
  // The echo keeps the small letters as typed, while the notice and the stored record use
  // capitals.
  keys("report.zip\r");
  keys("x");  // no match found
  keys("n");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ(start_for_bob() + "report.zip\n\r" + not_found("REPORT.ZIP") + kSent + "N" + kEnd,
            shown());
  // One request already makes a file of full table size, with the other slots free.
  ASSERT_EQ(kSlipFileSize, read_file(kRequestFileName).size());
  Table t = load_table(kRequestFileName);
  EXPECT_EQ("Alice Smith", requester_of(t.r[0]));
  EXPECT_EQ("Bob Jones", owner_of(t.r[0]));
  EXPECT_EQ("REPORT.ZIP", file_of(t.r[0]));
  std::time_t now = std::time(nullptr);
  const std::tm tm = *std::localtime(&now);
  // tm_year counts from 1900 and tm_mon from 0. The record holds the full year and months 1 to 12,
  // so January is stored as 1.
  EXPECT_EQ(tm.tm_year + 1900, t.r[0].Year.get());
  EXPECT_EQ(tm.tm_mon + 1, t.r[0].Month.get());
  EXPECT_EQ(tm.tm_mday, t.r[0].Day.get());
  EXPECT_FALSE(slip_in_use(t.r[1]));
}

TEST_F(RequestFileTest, EnterAsksForAnotherFileFromTheSameOwner) {
  to_name_prompt();
  keys("a.zip\r");
  keys("x");
  // Enter means yes and returns to the name prompt. The owner is not asked for again, so the next
  // keys are already the second name.
  keys("\r");
  keys("b.zip\r");
  keys("x");
  keys("N");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  Table t = load_table(kRequestFileName);
  EXPECT_EQ("A.ZIP", file_of(t.r[0]));
  EXPECT_EQ("B.ZIP", file_of(t.r[1]));
  EXPECT_EQ("Bob Jones", owner_of(t.r[1]));
  EXPECT_TRUE(script_used_up());
}

TEST_F(RequestFileTest, ViewingAMissingListEndsWithoutAskingForAName) {
  save_owners({"Bob Jones"});
  // Enter counts as yes here too, but it is echoed as a carriage return instead of "Y".
  for (const char* answer : {"y", "\r"}) {
    out_.clear();
    keys("l");
    keys("1\r");
    keys(answer);
    keys("x");
    ASSERT_TRUE(run(Request_File));
    EXPECT_EQ(kHeader + std::string("L\n\r") + block(1, "Bob Jones") + list_prompt("1") +
                  kViewQuestion + (answer[0] == 'y' ? "Y" : "\r") +
                  "\n\r User does not have any files in listing..." + kEnd,
              shown());
  }
}

TEST_F(RequestFileTest, ShownListLeadsToTheNamePrompt) {
  save_owners({"Bob Jones"});
  write_file("LIST1.LST", " Bob's files\r\nGAME.ZIP  A game of skill\r\n");
  keys("l");
  keys("1\r");
  keys("y");
  // This Enter is the empty name given at the prompt after the list. The two-line list itself
  // takes no key.
  keys("\r");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  std::string seen = shown();
  std::size_t list = seen.find("A game of skill");
  ASSERT_NE(std::string::npos, list) << seen;
  // The search starts where the list text was found, so the prompt has to come after the list.
  EXPECT_NE(std::string::npos,
            seen.find(std::string(kNamePrompt) + "\n\r\n\r No filename given to record..." + kEnd,
                      list));
}

TEST_F(RequestFileTest, ListShownIsTheSlotsOwnWhateverTheEntryNames) {
  // A damaged entry whose ListFile names another file of the directory:
  // the list shown is still LIST1.LST, and a missing LIST1.LST shows none.
  save_owners({"Bob Jones"});
  // Bob's entry is the first in the file, so it is copied out from offset 0, altered and written
  // back over the same bytes.
  std::string d = read_file(kOwnerDirectoryFileName);
  OwnerEntry e;
  std::memcpy(&e, d.data(), sizeof e);
  set_field_text(e.ListFile, sizeof e.ListFile, "SECRET.TXT");
  std::memcpy(&d[0], &e, sizeof e);
  write_file(kOwnerDirectoryFileName, d);
  write_file("SECRET.TXT", "PASSWORD.TXT  The sysop's secret\r\n");
  for (bool with_list : {true, false}) {
    out_.clear();
    if (with_list) {
      write_file("LIST1.LST", " Bob's files\r\nGAME.ZIP  A game of skill\r\n");
    } else {
      std::remove("LIST1.LST");
    }
    keys("l");
    keys("1\r");
    keys("y");
    // With the list shown, this is the empty name. Without it, this already answers the closing
    // wait and the "x" is left over.
    keys("\r");
    keys("x");
    ASSERT_TRUE(run(Request_File));
    std::string seen = shown();
    EXPECT_EQ(std::string::npos, seen.find("secret")) << seen;
    EXPECT_EQ(with_list, seen.find("A game of skill") != std::string::npos) << seen;
    EXPECT_EQ(!with_list,
              seen.find("\n\r User does not have any files in listing...") != std::string::npos)
        << seen;
  }
}

TEST_F(RequestFileTest, EmptyNameRecordsNothing) {
  to_name_prompt();
  keys("\r");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ(start_for_bob() + "\n\r\n\r No filename given to record..." + kEnd, shown());
  EXPECT_FALSE(file_exists(kRequestFileName));
}

TEST_F(RequestFileTest, NamesThatAreNotPlainOrTheDoorsOwnAreRefused) {
  const std::string not_plain =
      "\n\r Filename not recorded, no drive, path, wildcard or blank allowed...";
  const std::string door_file = "\n\r Filename not recorded, that file belongs to the door...";
  // The case for this notice, abcdefghi.zip, has 13 characters, one more than allowed.
  const std::string too_long =
      "\n\r Filename not recorded, a filename holds at most 12 characters...";
  // Door files are refused by name alone, in any case: list7.lst is refused although there is only
  // one owner. The last entry has exactly 12 characters, so its notice does not come from its
  // length.
  struct Case {
    const char* typed;
    const std::string* notice;
  } cases[] = {
      {"c:file", &not_plain},      {"dir\\file", &not_plain},   {"../etc", &not_plain},
      {"*.zip", &not_plain},       {"file?.zip", &not_plain},   {"my file", &not_plain},
      {" lead", &not_plain},       {".hidden", &not_plain},     {"-rf", &not_plain},
      {"vnxcfg.dat", &door_file},  {"VNX.DAT", &door_file},     {"requests.dat", &door_file},
      {"slips.dat", &door_file},   {"list7.lst", &door_file},   {"vnx.ans", &door_file},
      {"vnxoff.rip", &door_file},  {"vnxhlp.asc", &door_file},  {"vnx", &door_file},
      {"vnxcfg", &door_file},      {"dsz", &door_file},         {"door32.sys", &door_file},
      {"abcdefghi.zip", &too_long},
      // What Windows takes as a device or another file, on every system.
      {"con", &not_plain},         {"nul.txt", &not_plain},     {"Com3.zip", &not_plain},
      {"lpt1", &not_plain},        {"slips.dat.", &not_plain},  {"report.", &not_plain},
      {"vnxdat~1.loc", &not_plain},
  };
  save_owners({"Bob Jones"});
  for (const Case& c : cases) {
    out_.clear();
    keys("l");
    keys("1\r");
    keys("n");
    keys(std::string(c.typed) + "\r");
    keys("x");
    ASSERT_TRUE(run(Request_File)) << c.typed;
    EXPECT_EQ(start_for_bob() + c.typed + "\n\r" + *c.notice + kEnd, shown()) << c.typed;
  }
  // Checked once after the loop, since one recorded name in any case would have created the file.
  EXPECT_FALSE(file_exists(kRequestFileName));
  EXPECT_TRUE(transfers().lines.empty());
}

TEST_F(RequestFileTest, ShellCharactersAreJustPartOfAName) {
  to_name_prompt();
  // Ten characters, so the length limit does not apply. Only the letters change when the name is
  // recorded.
  keys("a;b|$(x)'\"\r");
  keys("x");
  keys("n");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ("A;B|$(X)'\"", file_of(load_table(kRequestFileName).r[0]));
}

TEST_F(RequestFileTest, FileInTheDirectoryIsOfferedAndNothingRecorded) {
  // The name differs in case from the one typed below, and the notice must show it as it is on
  // disk.
  write_file("report.zip", "data");
  to_name_prompt();
  keys("REPORT.ZIP\r");
  keys("n");  // no download; not echoed
  keys("x");  // the silent wait
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ(start_for_bob() +
                "REPORT.ZIP\n\r\n\r Found File [ report.zip ], Requested file already exist's,"
                "\n\r Would you like to download file (Y/n):" +
                kEnd,
            shown());
  EXPECT_TRUE(script_used_up());
  EXPECT_FALSE(file_exists(kRequestFileName));
  EXPECT_TRUE(transfers().lines.empty());
}

TEST_F(RequestFileTest, FoundFileDownloadRemovesNothing) {
  write_file("report.zip", "data");
  Table slips;
  // The caller has a return slip for this very file, so the comparison at the end would reveal a
  // slip removed by the download.
  slips.r[0] = slip("ALICE SMITH", "Bob Jones", "REPORT.ZIP");
  save_table(kSlipFileName, slips);
  to_name_prompt();
  keys("report.zip\r");
  keys("\r");  // Enter: download
  keys("z");
  keys("x");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  ASSERT_EQ(1u, transfers().lines.size());
  EXPECT_EQ("dsz port 1 sz report.zip", transfers().lines[0]);
  EXPECT_NE(std::string::npos, shown().find("\n\r\n\r Transfer of [report.zip] Completed..."));
  EXPECT_EQ("data", read_file("report.zip"));
  EXPECT_EQ(0, std::memcmp(slips.r, load_table(kSlipFileName).r, sizeof slips.r));
  EXPECT_FALSE(file_exists(kRequestFileName));
}

TEST_F(RequestFileTest, FullTableIsToldBeforeAnyNameIsAskedFor) {
  Table t;
  for (auto& r : t.r) r = slip("Someone", "Bob Jones", "F");
  save_table(kRequestFileName, t);
  to_name_prompt();
  // One key for the wait in the full notice and one for the closing prompt.
  keys("x");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ(kHeader + std::string("L\n\r") + block(1, "Bob Jones") + list_prompt("1") +
                kViewQuestion + "N" + kFull + kEnd,
            shown());
}

TEST_F(RequestFileTest, TableFilledWhileTypingGetsTheFullNoticeAndNothingWritten) {
  Table t;
  // 49 of the 50 slots are taken, so the check before the name prompt still passes.
  for (int i = 0; i < 49; ++i) t.r[i] = slip("Someone", "Bob Jones", "F");
  save_table(kRequestFileName, t);
  to_name_prompt();
  Table full = t;
  full.r[49] = slip("Other Node", "Bob Jones", "LAST.ZIP");
  // Plays the other node: it takes the last slot once the prompt has been reached, so only the
  // check made when adding can notice.
  then([full] { save_table(kRequestFileName, full); });
  keys("mine.zip\r");
  keys("x");
  keys("x");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  EXPECT_EQ(start_for_bob() + "mine.zip\n\r" + not_found("MINE.ZIP") + kFull + kEnd, shown());
  // The table must be the other node's, byte for byte, with LAST.ZIP still in slot 49.
  EXPECT_EQ(0, std::memcmp(full.r, load_table(kRequestFileName).r, sizeof full.r));
}

TEST_F(RequestFileTest, RequestOfAnotherNodeWhileTypingIsKept) {
  to_name_prompt();
  Table other;
  other.r[0] = slip("Carol", "Bob Jones", "THEIRS.ZIP");
  // There was no request file when the prompt appeared. The add must read the disk again, find
  // slot 0 taken and use slot 1.
  then([other] { save_table(kRequestFileName, other); });
  keys("mine.zip\r");
  keys("x");
  keys("n");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  Table t = load_table(kRequestFileName);
  EXPECT_EQ("THEIRS.ZIP", file_of(t.r[0]));
  EXPECT_EQ("Carol", requester_of(t.r[0]));
  EXPECT_EQ("MINE.ZIP", file_of(t.r[1]));
}

TEST_F(RequestFileTest, PlainFormsCarryTheirAttributes) {
  od_control.user_avatar = 1;  // plain forms, attributes sent as AVATAR codes
  Table t;
  for (auto& r : t.r) r = slip("Someone", "Bob Jones", "F");
  save_table(kRequestFileName, t);
  to_name_prompt();
  keys("x");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  // The raw output is searched because the attribute codes are what is tested. Each code must
  // stand directly before its text.
  const std::string& out = raw_output();
  EXPECT_NE(std::string::npos,
            out.find(avt(15) + "\n\r List #   Owner Of List" + avt(14) + "\n\r \xC4"));
  EXPECT_NE(std::string::npos, out.find(avt(11) + "\n\r   1      Bob Jones"));
  EXPECT_NE(std::string::npos, out.find(avt(12) + "\n\r All 50 request slots"));
  EXPECT_NE(std::string::npos,
            out.find("your request..." + avt(15) + "\n\r Press any key to continue..."));

}

TEST_F(RequestFileTest, NoDirectoryNoticeIsInLightBlueThenGrey) {
  od_control.user_avatar = 1;
  keys("l");
  keys("x");
  ASSERT_TRUE(run(Request_File));
  // The notice ends by going back to grey, 7, and the closing prompt then sets 15, so the two
  // codes follow each other directly.
  EXPECT_NE(std::string::npos,
            raw_output().find(avt(9) + "\n\r File Database was not found, may not exist..." +
                              avt(7) + avt(15) + kEnd));
}

}  // namespace
}  // namespace door_test
