// Listings under load and under a disk that will not be written: several
// nodes at once lose nothing, and a read-only VNX.DAT or directory gets
// the notices with the files on disk left as they were.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/vnx_session.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"

namespace {

using e2e_test::Board;
using e2e_test::Session;
using e2e_test::SessionOptions;

TEST(ListingNodes, OneOwnerAddingOnSeveralNodesAtOnceLosesNothing) {
  constexpr int kNodes = 4;
  constexpr int kFiles = 8;
  Board board;
  support::write_file(board.file("VNX.DAT"), support::owner_directory({"Bob", "Jane Caller"}, 5));
  support::write_file(board.file("LIST2.LST"), support::list_header("Jane Caller"));
  std::vector<std::unique_ptr<Session>> nodes;
  // Every session is brought to the edit prompt before any of them adds, so the additions overlap
  // instead of running one after another.
  for (int n = 0; n < kNodes; ++n) {
    nodes.push_back(std::make_unique<Session>(board, "Jane Caller"));
    ASSERT_TRUE(nodes.back()->started());
    nodes.back()->send("e");
    ASSERT_TRUE(nodes.back()->see("(Q)uit ->"));
  }
  std::set<std::string> expected;
  for (int n = 0; n < kNodes; ++n) {
    std::string script = "a";
    for (int f = 0; f < kFiles; ++f) {
      std::string name = "N" + std::to_string(n) + "F" + std::to_string(f) + ".ZIP";
      expected.insert(
          support::list_record(name, std::to_string(f), "from node " + std::to_string(n)));
      script += name + "\r" + std::to_string(f) + "\rfrom node " + std::to_string(n) + "\r";
      // Node 2's first file, for example, is typed as N2F0.ZIP, 0, "from node 2" and y; the eighth
      // answer is n. The space sent after it meets the key wait, and g leaves.
      script += f + 1 < kFiles ? "y" : "n";
    }
    nodes[n]->send(script + " g");
  }
  for (auto& node : nodes) EXPECT_EQ(node->line().wait_exit(), 10);

  std::string vnx = support::read_file(board.file("VNX.DAT"));
  // The count started at 5 although the list held no record, so 5 + 4 * 8 = 37 shows each addition
  // adding to the stored count; a node writing back an old count would leave less. Bob's 5 must
  // not move.
  EXPECT_EQ(support::owner_entry(vnx, 1).FileCount.get(), 5 + kNodes * kFiles);
  EXPECT_EQ(support::owner_entry(vnx, 0).FileCount.get(), 5);
  std::string list = support::read_file(board.file("LIST2.LST"));
  std::string head = support::list_header("Jane Caller");
  // Checked before the slicing, which needs whole records of 73 bytes after the header.
  ASSERT_EQ(list.size(), head.size() + 73u * kNodes * kFiles);
  EXPECT_EQ(list.substr(0, head.size()), head);
  // Nodes may append in any order, hence sets. With exactly 32 records in the file, equal sets of
  // 32 distinct ones also rule out a duplicate.
  std::set<std::string> found;
  for (std::size_t at = head.size(); at < list.size(); at += 73) found.insert(list.substr(at, 73));
  EXPECT_EQ(found, expected) << "every record whole, none lost";
}

TEST(ListingNodes, CallersCreatingListingsAtOnceAllGetTheirSlots) {
  constexpr int kNodes = 10;
  Board board;
  support::write_file(board.file("VNX.DAT"), support::owner_directory({"Bob"}));
  std::vector<std::unique_ptr<Session>> nodes;
  // All ten are asked while Bob alone is stored, so the same slot is the next free one for each of
  // them; their answers must still end in different slots.
  for (int n = 0; n < kNodes; ++n) {
    nodes.push_back(std::make_unique<Session>(board, "Caller " + std::to_string(n)));
    ASSERT_TRUE(nodes.back()->started());
    nodes.back()->send("c");
    ASSERT_TRUE(nodes.back()->see("Would you like to create a listing (Y/n):"));
  }
  for (auto& node : nodes) node->send("\rg");
  for (auto& node : nodes) EXPECT_EQ(node->line().wait_exit(), 10);

  std::string vnx = support::read_file(board.file("VNX.DAT"));
  // The size is that of a directory with a single owner: slots are filled in, not appended.
  ASSERT_EQ(vnx.size(), 795u);
  std::set<std::string> owners;
  for (int slot = 0; slot <= kNodes; ++slot) {
    owners.insert(support::owner_name(vnx, slot));
    EXPECT_EQ(support::owner_entry(vnx, slot).ListNumber.get(), slot + 1);
    EXPECT_STREQ(support::owner_entry(vnx, slot).ListFile, UFiles[slot]);
  }
  // Ten callers and Bob make 11 different names in slots 0 to 10; had two nodes taken the same
  // slot, one name would be missing.
  EXPECT_EQ(owners.size(), kNodes + 1u);
  EXPECT_EQ(support::owner_name(vnx, 0), "Bob");
  EXPECT_EQ(support::owner_name(vnx, kNodes + 1), "");
}

TEST(ListingNodes, FirstCallersOnSeveralNodesAtOnceAllJoin) {
  constexpr int kNodes = 6;
  Board board;
  std::vector<std::unique_ptr<Session>> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.push_back(std::make_unique<Session>(board, "First " + std::to_string(n)));
    ASSERT_TRUE(nodes.back()->started());
    nodes.back()->send("c");
    ASSERT_TRUE(nodes.back()->see("Create List (Y/N):"));
  }
  // All were offered to create the file while there was none. Only one can be first; the others
  // must join its directory, not replace it.
  for (auto& node : nodes) node->send("y");
  for (auto& node : nodes) {
    EXPECT_TRUE(node->see("Press any key to continue..."));
    EXPECT_NE(node->between().find("Hello First "), std::string::npos) << node->between();
    node->send(" g");
  }
  for (auto& node : nodes) EXPECT_EQ(node->line().wait_exit(), 10);
  std::string vnx = support::read_file(board.file("VNX.DAT"));
  std::set<std::string> owners;
  for (int slot = 0; slot < kNodes; ++slot) owners.insert(support::owner_name(vnx, slot));
  EXPECT_EQ(owners.size(), static_cast<std::size_t>(kNodes));
  // Needed beside the size: five owners and one empty slot would also give six different names.
  EXPECT_EQ(owners.count(""), 0u);
}

// The door runs as an unprivileged user (permission bits stop nothing for
// root), in a board directory that user may enter.
class ReadOnly : public ::testing::Test {
 protected:
  // On a skip the test body does not run. The directory starts writable by everyone, so a test
  // that narrows one file's mode is refused by that file alone.
  void SetUp() override {
    if (!e2e_test::can_drop_privileges()) GTEST_SKIP() << "root, and no setpriv to drop it";
    chmod(board_.dir.path().c_str(), 0777);
    options_.wrapper = e2e_test::as_nobody();
  }
  std::string file(const std::string& name) { return board_.file(name); }
  Board board_;
  SessionOptions options_;
};

TEST_F(ReadOnly, NewEntryInAReadOnlyDirectoryFileGetsCode102) {
  std::string before = support::owner_directory({"Bob"});
  support::write_file(file("VNX.DAT"), before);
  // The directory itself stays writable, where a rename could replace even a read-only file; the
  // comparison with `before` checks that this is not done.
  chmod(file("VNX.DAT").c_str(), 0444);
  Session s(board_, "Dave", options_);
  ASSERT_TRUE(s.started());
  s.send("c\r");
  ASSERT_TRUE(s.see("\n\r Unable to Access DATA. ERROR!! line [102]\n\r Press any key to continue..."));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
  EXPECT_EQ(support::read_file(file("VNX.DAT")), before);
  std::string listing;
  support::run_piped("/bin/ls", {"-A"}, board_.dir.path(), "", &listing);
  // The two positions are equal when neither name is there, or when the first name starting with
  // .VNX.DAT. is the lock file itself.
  EXPECT_EQ(listing.find(".VNX.DAT."), listing.find(".VNX.DAT.lock")) << listing;
}

TEST_F(ReadOnly, AddedFileStaysInTheListWhenTheCountCannotBeStored) {
  support::write_file(file("VNX.DAT"), support::owner_directory({"Jane Caller"}, 2));
  chmod(file("VNX.DAT").c_str(), 0444);
  support::write_file(file("LIST1.LST"), support::list_header("Jane Caller"));
  // Writable for the unprivileged user, so the record can be stored and only the count fails,
  // staying at 2.
  chmod(file("LIST1.LST").c_str(), 0666);
  Session s(board_, "Jane Caller", options_);
  ASSERT_TRUE(s.started());
  s.send("ea");
  ASSERT_TRUE(s.see("Enter FileName :"));
  s.send("a.txt\r1\rone\rn");
  ASSERT_TRUE(s.see("Press any key to continue..."));
  s.send(" ");
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
  EXPECT_EQ(support::read_file(file("LIST1.LST")),
            support::list_header("Jane Caller") + support::list_record("A.TXT", "1", "one"));
  EXPECT_EQ(support::read_file(file("VNX.DAT")), support::owner_directory({"Jane Caller"}, 2));
}

TEST_F(ReadOnly, ReadOnlyBoardDirectoryKeepsEveryFileAsItWas) {
  std::string before = support::owner_directory({"Jane Caller"});
  support::write_file(file("VNX.DAT"), before);
  chmod(file("VNX.DAT").c_str(), 0666);
  Session jane(board_, "Jane Caller", options_);
  Session dave(board_, "Dave", options_);
  ASSERT_TRUE(jane.started() && dave.started());
  // Closed only after both sessions are running, so start-up is not affected. VNX.DAT itself stays
  // writable: what fails below fails because nothing can be created in the directory.
  chmod(board_.dir.path().c_str(), 0555);

  // No header can be written and no list file made: the notice, then the
  // command's own key wait after it.
  jane.send("e");
  ASSERT_TRUE(jane.see("Add Some? (Y/n):"));
  jane.send("y");
  ASSERT_TRUE(jane.see("Writing Default Header..."));
  // The menu comes up although no header was stored; the failure is reported only once A is
  // pressed.
  ASSERT_TRUE(jane.see("(Q)uit ->"));
  jane.send("a");
  ASSERT_TRUE(jane.see("\n\r Cannot create files list... None may not exist!\n\r Press any key to "
                       "continue..."));
  jane.send(" ");
  ASSERT_TRUE(jane.see("\n\r Press any key to continue..."));
  jane.send(" ");
  ASSERT_TRUE(jane.see("Command:"));
  EXPECT_EQ(jane.leave(), 10);
  EXPECT_FALSE(support::file_exists(file("LIST1.LST")));

  // Nor can a new owner be stored.
  dave.send("c\r");
  ASSERT_TRUE(dave.see("\n\r Unable to Access DATA. ERROR!! line [102]"));
  dave.send(" ");
  ASSERT_TRUE(dave.see("Command:"));
  EXPECT_EQ(dave.leave(), 10);
  EXPECT_EQ(support::read_file(file("VNX.DAT")), before);
}

TEST_F(ReadOnly, FirstRecordThatCannotBeCreatedIsTriedTwiceAndReported) {
  Session s(board_, "Jane Caller", options_);
  ASSERT_TRUE(s.started());
  chmod(board_.dir.path().c_str(), 0555);
  // The y answers the offer to create the file. The expected text then holds the failure twice
  // with one retry between, and the menu follows without a key wait.
  s.send("cy");
  ASSERT_TRUE(s.see("Y\n\r Could'nt Create 1st Record...\n\r File was not found!!!\n\r Creating 1st "
                    "Record...\n\r Could'nt Create 1st Record..."));
  ASSERT_TRUE(s.see("Command:"));
  EXPECT_EQ(s.leave(), 10);
  EXPECT_FALSE(support::file_exists(file("VNX.DAT")));
}

}  // namespace
