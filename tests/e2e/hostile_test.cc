// Callers who try what the door should never allow, and nodes that share
// the door's files: links laid in the door's directory, files that are not
// uploads, names carrying terminal commands, the same caller on two nodes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/records.h"
#include "tests/e2e/vnx_session.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using support::slip;
using support::slip_table;
using e2e_test::Board;
using e2e_test::Session;

// From the main menu to the file-name prompt of a request to owner 1.
bool to_request_prompt(Session& s) {
  s.send("r");
  if (!s.see("option (L)ist (Q)uit :")) return false;
  s.send("l");
  if (!s.see("to request from? ")) return false;
  s.send("1\r");
  if (!s.see("(Y/n):")) return false;
  s.send("n");
  return s.see("Enter File To Request:");
}

// Files in the door's directory that the request search must never offer,
// whatever a caller types, next to one it offers.
TEST(Hostile, RequestSearchOffersOnlyPlainUploads) {
  support::TempDir outside;
  support::write_file(outside.file("secret.txt"), "the sysop's secret\n");
  struct Case {
    const char* typed;
    const char* shown;  // what the door answers
  } cases[] = {
      {"secret.zip", "No File Match's Found For [ SECRET.ZIP ]"},  // a link out
      {"inside.zip", "No File Match's Found For [ INSIDE.ZIP ]"},  // a link within
      {"vnx-door", "No File Match's Found For [ VNX-DOOR ]"},      // the sysop's script
      {"run.exe", "No File Match's Found For [ RUN.EXE ]"},        // executable
      {"node2.log", "that file belongs to the door"},              // another node's log
      {"hangup.now", "that file belongs to the door"},
      {"work.tmp", "that file belongs to the door"},
      {"door.lck", "that file belongs to the door"},
      {"good.zip", "Found File [ GOOD.ZIP ]"},
  };
  Board board;
  support::write_file(board.file("VNX.DAT"), support::owner_directory({"Bob Owner"}));
  support::write_file(board.file("GOOD.ZIP"), "an upload");
  ASSERT_EQ(symlink(outside.file("secret.txt").c_str(), board.file("SECRET.ZIP").c_str()), 0);
  ASSERT_EQ(symlink("GOOD.ZIP", board.file("INSIDE.ZIP").c_str()), 0);
  support::write_file(board.file("vnx-door"), "#!/bin/sh\ncd /opt/vornix && exec vnx \"$@\"\n");
  chmod(board.file("vnx-door").c_str(), 0755);
  support::write_file(board.file("RUN.EXE"), "MZ");
  chmod(board.file("RUN.EXE").c_str(), 0744);
  for (const char* own : {"node2.log", "hangup.now", "WORK.TMP", "DOOR.LCK"}) {
    support::write_file(board.file(own), "the door's own");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Session s(board, "Alice Asker");
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(to_request_prompt(s));
    s.send(std::string(c.typed) + "\r");
    EXPECT_TRUE(s.see(c.shown));
    s.line().hang_up();
    s.line().wait_exit();
  }
  EXPECT_EQ(support::read_file(outside.file("secret.txt")), "the sysop's secret\n");
}

// The list display shows a link as offline: it names no file that is here.
TEST(Hostile, ListShowsALinkAsOffline) {
  support::TempDir outside;
  support::write_file(outside.file("secret.txt"), std::string(12345, 's'));
  Board board;
  support::write_file(board.file("VNX.DAT"), support::owner_directory({"Bob Owner"}));
  support::write_file(board.file("LIST1.LST"),
                      support::list_header("Bob Owner") +
                          support::list_record("SECRET.ZIP", "100", "looks like an upload"));
  ASSERT_EQ(symlink(outside.file("secret.txt").c_str(), board.file("SECRET.ZIP").c_str()), 0);
  Session s(board, "Alice Asker");
  ASSERT_TRUE(s.started());
  s.send("v");
  ASSERT_TRUE(s.see("Which List (1-15):"));
  s.send("1\r");
  ASSERT_TRUE(s.see("SECRET.ZIP"));
  ASSERT_TRUE(s.see("looks like an upload"));
  EXPECT_NE(s.between().find("[OFFLINE]"), std::string::npos) << s.between();
  EXPECT_EQ(s.between().find("12345"), std::string::npos) << s.between();
}

// A return slip whose file was swapped for a link sends nothing and
// deletes nothing.
TEST(Hostile, ReturnSlipForALinkSendsNothing) {
  support::TempDir outside;
  support::write_file(outside.file("secret.txt"), "the sysop's secret\n");
  Board board;
  support::write_file(board.file("SLIPS.DAT"),
                      slip_table({slip("ALICE ASKER", "Bob Owner", "SECRET.ZIP")}));
  ASSERT_EQ(symlink(outside.file("secret.txt").c_str(), board.file("SECRET.ZIP").c_str()), 0);
  std::string node = board.file("node1");
  mkdir(node.c_str(), 0755);
  support::write_file(node + "/DOOR32.SYS", support::door32(2, 3, "Alice Asker", 60, 0, 1));
  support::Caller a(support::program("vnx"), {node}, board.dir.path());
  ASSERT_TRUE(a.expect("Press Any Key To Continue"));
  a.send(" ");
  ASSERT_TRUE(a.expect("(D)ownload (C)ontinue :"));
  a.send("d");
  ASSERT_TRUE(a.expect("File [SECRET.ZIP] is not in the door's directory"));
  ASSERT_TRUE(a.expect("Search Completed..."));
  a.hang_up();
  a.wait_exit();
  EXPECT_EQ(support::read_file(outside.file("secret.txt")), "the sysop's secret\n");
  struct stat st;
  EXPECT_EQ(lstat(board.file("SECRET.ZIP").c_str(), &st), 0);
  EXPECT_EQ(support::read_file(board.file("SLIPS.DAT")),
            slip_table({slip("ALICE ASKER", "Bob Owner", "SECRET.ZIP")}))
      << "the slip stays";
}

// Starts `caller` on node `node` of the board's directory (plain screen)
// and takes them past the log-in scans, answering S to a request notice
// when `has_requests` and C to a return slip when `has_slip`.
std::unique_ptr<support::Caller> logged_in(Board& board, const std::string& caller,
                                           bool has_requests, bool has_slip = false,
                                           const std::vector<std::string>& options = {}) {
  std::string node = board.file("node" + std::to_string(++board.nodes));
  mkdir(node.c_str(), 0755);
  support::write_file(node + "/DOOR32.SYS", support::door32(2, 3, caller, 60, 0, board.nodes));
  std::vector<std::string> args = {node};
  args.insert(args.end(), options.begin(), options.end());
  auto c = std::make_unique<support::Caller>(support::program("vnx"), args, board.dir.path());
  if (!c->expect("Press Any Key To Continue")) return nullptr;
  c->send(" ");
  if (has_requests) {
    if (!c->expect("(S)kip Slips (C)ontinue :")) return nullptr;
    c->send("s");
  }
  if (!c->expect("Scanning Return Slip")) return nullptr;
  if (has_slip) {
    if (!c->expect("(D)ownload (C)ontinue :")) return nullptr;
    c->send("c");
  }
  if (!c->expect("Press any key to continue...")) return nullptr;
  c->send(" ");
  if (!c->expect("Command:")) return nullptr;
  return c;
}

// Bob on two nodes, both at the upload question of Alice's request; node 1
// answers it, Yuri's new request takes the freed slot, then node 2 answers
// what it was shown.  Yuri's request stays and one return slip exists.
TEST(Hostile, SameOwnerOnTwoNodesAnswersARequestOnce) {
  Board board;
  support::write_file(board.file("VNX.DAT"), support::owner_directory({"Bob Owner"}));
  support::write_file(board.file("REQUESTS.DAT"),
                      slip_table({slip("Alice Asker", "Bob Owner", "GAME.ZIP")}));
  support::write_file(board.file("GAME.ZIP"), "already here");
  std::unique_ptr<support::Caller> nodes[2];
  for (auto& n : nodes) {
    n = logged_in(board, "Bob Owner", true);
    ASSERT_TRUE(n != nullptr);
  }
  for (auto& n : nodes) {
    n->send("f");
    ASSERT_TRUE(n->expect("Command:"));
    n->send("u");
    ASSERT_TRUE(n->expect("(U)pload (C)ontinue :"));
  }
  nodes[0]->send("u");
  ASSERT_TRUE(nodes[0]->expect("Creating completed request slip of [GAME.ZIP]"));
  ASSERT_TRUE(nodes[0]->expect("Press any key to continue..."));
  nodes[0]->send(" ");
  ASSERT_TRUE(nodes[0]->expect("Command:"));
  std::string yuri = slip_table({slip("Yuri", "Bob Owner", "OTHER.ZIP")});
  support::write_file(board.file("REQUESTS.DAT"), yuri);  // Yuri, on a third node
  std::string slips = support::read_file(board.file("SLIPS.DAT"));

  nodes[1]->send("u");
  ASSERT_TRUE(nodes[1]->expect("That request was already answered on another node"));
  ASSERT_TRUE(nodes[1]->expect("Press any key to continue..."));
  nodes[1]->send(" ");
  ASSERT_TRUE(nodes[1]->expect("Command:"));
  EXPECT_EQ(support::read_file(board.file("REQUESTS.DAT")), yuri) << "Yuri's request stays";
  EXPECT_EQ(support::read_file(board.file("SLIPS.DAT")), slips) << "one slip for one file";
  for (auto& n : nodes) {
    n->hang_up();
    n->wait_exit();
  }
}

// Names in the data files that carry terminal commands (a window title, a
// device control string, a screen clear) reach other callers as text.
TEST(Hostile, NamesFromTheDataFilesArriveAsText) {
  const std::string osc = "Ev\x1B]0;X\x07il", dcs = "Dc\x1BPq\x1B\\s", clear = "Cl\x1B[2Jr\x0C";
  Board board;
  support::write_file(board.file("VNX.DAT"), support::owner_directory({osc, dcs, clear, "Bob Owner"}));
  support::write_file(board.file("SLIPS.DAT"),
                      slip_table({slip("Alice Asker", "Ow\x1B]0;Z\x07n", "GAME.ZIP")}));
  support::write_file(board.file("REQUESTS.DAT"),
                      slip_table({slip("Yu\x1B]2;T\x07ri", "Bob Owner", "A\x1B[2J")}));
  struct Case {
    const char* caller;
    bool has_requests;
    bool has_slip;
    const char* keys;  // from the main menu
    std::vector<std::string> shown;
  } cases[] = {
      {"Alice Asker", false, true, "rl",
       {"Ev.]0;X.il", "Dc.Pq.\\s", "Cl.[2Jr.", "to request from? "}},
      {"Alice Asker", false, true, "y", {"Filename Owner Is  : Ow.]0;Z.n"}},
      {"Bob Owner", true, false, "fu",
       {"User Requesting Is : Yu.]2;T.ri", "Requesting Filename: A.[2J"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto n = logged_in(board, c.caller, c.has_requests, c.has_slip);
    ASSERT_TRUE(n != nullptr);
    n->send(c.keys);
    for (const std::string& text : c.shown) EXPECT_TRUE(n->expect(text)) << text;
    n->hang_up();
    n->wait_exit();
    // A plain caller gets no escape, bell or form feed but the door's own
    // screen clears.
    std::string out = n->output();
    EXPECT_EQ(out.find('\x1B'), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
  }
}

// Add Files lists only names a request could name, and says why it
// refuses the others in the words a request uses.
TEST(Hostile, AddFilesRefusesWhatARequestWouldRefuse) {
  struct Case {
    const char* typed;
    const char* told;  // "" when the file is listed
  } cases[] = {
      {"averyveryverylongfilename", "a filename holds at most 12 characters"},
      {"my file.zip", "no drive, path, wildcard or blank allowed"},
      {"a;b c", "no drive, path, wildcard or blank allowed"},
      {"-rf", "no drive, path, wildcard or blank allowed"},
      {".hidden", "no drive, path, wildcard or blank allowed"},
      {"aux.zip", "no drive, path, wildcard or blank allowed"},
      {"requests.dat.", "no drive, path, wildcard or blank allowed"},
      {"list2.lst", "that file belongs to the door"},
      {"node1.log", "that file belongs to the door"},
      {"a;b|c.zip", ""},  // odd but plain: a request takes it
      {"", ""},           // an empty name still makes its blank record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Board board;
    support::write_file(board.file("VNX.DAT"), support::owner_directory({"Bob Owner"}, 3));
    std::string list = support::list_header("Bob Owner");
    support::write_file(board.file("LIST1.LST"), list);
    Session s(board, "Bob Owner");
    ASSERT_TRUE(s.started());
    s.send("e");
    ASSERT_TRUE(s.see("(Q)uit ->"));
    s.send("a");
    ASSERT_TRUE(s.see("Enter FileName :"));
    s.send(std::string(c.typed) + "\r");
    if (c.told[0] != '\0') {
      ASSERT_TRUE(s.see(c.told));
      EXPECT_EQ(s.between().find("Approx. Size"), std::string::npos) << "nothing more is asked";
    } else {
      ASSERT_TRUE(s.see("Approx. Size :"));
      s.send("1\rdesc\r");
    }
    ASSERT_TRUE(s.see("Add More? (Y/n):"));
    s.send("n");
    ASSERT_TRUE(s.see("Press any key to continue..."));
    s.send(" ");
    EXPECT_EQ(s.leave(), 10);
    std::string now = support::read_file(board.file("LIST1.LST"));
    OwnerEntry e = support::owner_entry(support::read_file(board.file("VNX.DAT")), 0);
    if (c.told[0] != '\0') {
      EXPECT_EQ(now, list) << "nothing is listed";
      EXPECT_EQ(e.FileCount.get(), 3);
    } else {
      EXPECT_EQ(now.size(), list.size() + 73);
      EXPECT_EQ(e.FileCount.get(), 4);
    }
  }
}

// The session log gets a drop-file name with terminal commands as text,
// on every line that names the caller.
TEST(Hostile, TheLogGetsNamesAsText) {
  Board board;
  support::write_file(board.file("GAME.ZIP"), "an upload");
  auto n = logged_in(board, "Ev\x1B]0;X\x07il\r", false, false,
                     {"-log", board.file("session.log")});
  ASSERT_TRUE(n != nullptr);
  n->send("rq");
  ASSERT_TRUE(n->expect("Press any key to continue..."));
  n->send(" ");
  ASSERT_TRUE(n->expect("Command:"));
  n->send("g");
  EXPECT_EQ(n->wait_exit(), 10);
  std::string log = support::read_file(board.file("session.log"));
  EXPECT_NE(log.find("Ev.]0;X.il"), std::string::npos) << log;
  for (char c : log) {
    unsigned char b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << static_cast<int>(b) << " in " << log;
  }
}

}  // namespace
