// The door under Mystic's telnet node as it was measured (mystic_node.h):
// the call ends where it is to end, 0xFF reaches the caller whole, the
// door goes raw before anything else and takes the 0x0 window for 80x24,
// and what the sysop is to read stays off the caller's screen.

#include <termios.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "tests/e2e/mystic_node.h"
#include "tests/e2e/node.h"
#include "tests/e2e/ways_out.h"
#include "common/records.h"
#include "transfer/own_protocols.h"
#include "tests/support/files.h"
#include "tests/support/lrzsz_relay.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace {

using e2e::MysticNode;
using e2e::MysticSetup;
using e2e::WayOut;

struct Node : e2e::Node {
  Node() { drop("VNXOFF.ASC", "\r\n Leaving Vornix.  Bye!\r\n"); }
  MysticSetup setup(const std::string& extra_args = "") const {
    MysticSetup s;
    s.door_dir = dir.path();
    s.extra_args = extra_args;
    s.env = {"VNX_CONSOLE_DIR=" + consoles()};
    return s;
  }
  std::string log() const { return support::read_file(dir.file("vnx.log")); }
};

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// From the main menu's prompt, G: errorlevel 10.
void leave(MysticNode& mis) {
  ASSERT_TRUE(mis.expect("Command"));
  mis.send("g");
  EXPECT_EQ(mis.wait_exit(), 10);
}

// Past a "Press any key" to the main menu, and out.
void continue_and_leave(MysticNode& mis) {
  ASSERT_TRUE(mis.expect("Press any key to continue..."));
  mis.send(" ");
  leave(mis);
}

TEST(Mystic, TheCallEndsThroughTheCallersSocketOnlyWhereItIsToEnd) {
  for (const WayOut& w : e2e::kWaysOut) {
    SCOPED_TRACE(w.name);
    Node node;
    MysticSetup setup = node.setup(joined(w.args));
    setup.minutes = w.minutes;
    MysticNode mis(setup);
    e2e::take(mis, node, w);
    EXPECT_EQ(mis.wait_exit(), w.errorlevel);
    EXPECT_EQ(mis.caller_dropped(w.dropped ? 5000 : 500), w.dropped);
    if (w.action == WayOut::kKeys) {
      EXPECT_NE(mis.screen().find("Leaving Vornix.  Bye!"), std::string::npos)
          << "the exit screen comes before the line drops";
    }
    EXPECT_TRUE(mis.others_untouched()) << "MIS's listening socket and the rest are left alone";
    EXPECT_TRUE(e2e::same_modes(mis.modes(), mis.modes_at_start()));
  }
}

TEST(Mystic, NoSocketIsShutDownThatCannotBeTakenForTheCallers) {
  const struct {
    const char* name;
    std::string bbs;
    bool second_caller;
    const char* logged;  // "" nothing
  } cases[] = {
      {"another caller's socket leaks in too", "Mystic 1.10 A38", true,
       "Mystic's caller socket not found (2 connected TCP sockets are inherited)"},
      {"the drop file names another BBS", "Other BBS 1.0", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node node;
    MysticSetup setup = node.setup("-log " + node.dir.file("vnx.log"));
    setup.bbs = c.bbs;
    setup.second_caller = c.second_caller;
    MysticNode mis(setup);
    ASSERT_TRUE(e2e::to_menu(mis));
    mis.send("d ");
    EXPECT_EQ(mis.wait_exit(), 10);
    EXPECT_FALSE(mis.caller_dropped(500));
    EXPECT_TRUE(mis.others_untouched());
    if (*c.logged != '\0') {
      EXPECT_NE(node.log().find(c.logged), std::string::npos) << node.log();
    }
    EXPECT_EQ(mis.screen().find("socket"), std::string::npos) << "nothing of it on the screen";
  }
}

// The door doubles 0xFF on its way out and only out: the caller's 0xFF
// comes from Mystic already undone, and the key after it is a key.
TEST(Mystic, A0xFFReachesTheCallerWholeAndComesInAsTyped) {
  const struct {
    const char* name;
    const char* args;
    const char* seen;  // on the caller's screen
  } cases[] = {
      {"doubled on the way out", "", "[\xFFMARK]"},
      {"-raw: the host is said to do it", "-raw", "[ARK]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node node;
    node.drop("VNX.ASC", "[\xFFMARK]\r\n");
    MysticNode mis(node.setup(c.args));
    ASSERT_TRUE(mis.expect("Press Any Key"));
    EXPECT_NE(mis.screen().find(c.seen), std::string::npos) << mis.screen();
    mis.send(" ");
    ASSERT_TRUE(mis.expect("Press any key to continue..."));
    mis.send(" ");
    ASSERT_TRUE(mis.expect("Command"));
    mis.send("\xFFg");
    EXPECT_EQ(mis.wait_exit(5000), 10) << "the G after the 0xFF left the door";
  }
}

TEST(Mystic, TheDoorIsRawBeforeItSendsAnything) {
  Node node;
  MysticNode mis(node.setup());
  ASSERT_TRUE(mis.expect("Press Any Key"));
  const termios& t = mis.modes_at_first_byte();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << "a ^C would stop Mystic's node";
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  mis.send("\x03");  // in raw mode a key like any other, not a signal
  continue_and_leave(mis);
}

TEST(Mystic, TheZeroWindowIsTakenForTwentyFourLines) {
  Node node;
  node.drop("VNX.DAT", support::owner_directory({"Bob Owner"}));
  std::string list = support::list_rule() + support::list_header("Bob Owner");
  for (int i = 1; i <= 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "FILE%02d.ZIP", i);
    list += support::list_record(name, "100", "a file");
  }
  node.drop("LIST1.LST", list);
  MysticNode mis(node.setup());
  ASSERT_TRUE(e2e::to_menu(mis));
  mis.send("t");  // page pausing on
  ASSERT_TRUE(mis.expect("Command"));
  mis.send("v1\r");
  ASSERT_TRUE(mis.expect("Continue? [Y/n/=]"));
  const std::string& screen = mis.screen();
  std::size_t prompt = screen.rfind("Continue? [Y/n/=]");
  int shown = 0;
  for (int i = 1; i <= 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "FILE%02d.ZIP", i);
    std::size_t at = screen.find(name);
    if (at != std::string::npos && at < prompt) shown = i;
  }
  // A page of 23 lines, the list's own heading among them.
  EXPECT_GE(shown, 15);
  EXPECT_LE(shown, 23);
  mis.send("n");
  continue_and_leave(mis);
}

TEST(Mystic, AStartUpFailureGoesToTheLogNotToTheCallersScreen) {
  Node node;
  MysticSetup setup = node.setup("-log " + node.dir.file("vnx.log"));
  setup.drop_file = false;
  MysticNode mis(setup);
  EXPECT_EQ(mis.wait_exit(), 0);
  mis.caller_dropped(300);  // reads what reached the caller
  EXPECT_EQ(mis.screen().find("drop file"), std::string::npos) << mis.screen();
  EXPECT_NE(node.log().find("drop file"), std::string::npos) << node.log();
}

// Every byte value, 0xFF more often than any other, 16 KiB (a whole
// number of XModem blocks).
std::string file_with_ff() {
  std::string s;
  for (int i = 0; i < 16384; ++i) s.push_back(static_cast<char>(i % 3 == 0 ? 0xFF : i / 3 % 256));
  return s;
}

TEST(Mystic, DownloadsOfAFileHolding0xFFArriveWhole) {
  if (!support::lrzsz_installed()) GTEST_SKIP() << "lrzsz is not installed";
  const struct {
    const char* key;
    dsz::Protocol protocol;
    std::vector<std::string> receiver;  // the caller's program
  } cases[] = {
      {"z", dsz::Protocol::kZModem, {"rz", "-q"}},
      {"y", dsz::Protocol::kYModem, {"rb", "-q"}},
      {"x", dsz::Protocol::kXModem, {"rx", "-q", "-c", "GAME.ZIP"}},
  };
  for (const char* engine : {"lrzsz", "own"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(engine) + " engine, " + c.receiver[0]);
      if (std::strcmp(engine, "own") == 0 && !dsz::protocol_built(c.protocol)) continue;
      Node node;
      const std::string content = file_with_ff();
      node.drop("GAME.ZIP", content);
      std::string slips = support::bytes_of(support::slip("Jane", "Bob Owner", "GAME.ZIP"));
      slips.resize(kSlipFileSize, '\0');
      node.drop("SLIPS.DAT", slips);
      MysticSetup setup = node.setup();
      setup.env.push_back(std::string("VNX_DSZ_ENGINE=") + engine);
      MysticNode mis(setup);
      ASSERT_TRUE(mis.expect("Press Any Key"));
      mis.send(" ");
      ASSERT_TRUE(mis.expect("(D)ownload (C)ontinue :"));
      mis.send("d");
      ASSERT_TRUE(mis.expect("Enter Protocol:"));
      mis.send(c.key);
      ASSERT_TRUE(mis.expect("to abort\n\r"));
      support::TempDir mine;
      support::RelayOptions o;
      o.telnet = support::Telnet::kBinary;
      o.hand_line_back = true;
      o.already = mis.wire_after("to abort\n\r");
      support::LrzszRelay receiver(c.receiver, mine.path(), mis.caller_fd(), o);
      EXPECT_EQ(receiver.wait(), 0) << receiver.log();
      EXPECT_TRUE(support::read_file(mine.file("GAME.ZIP")) == content) << "the file arrives whole";
      ASSERT_TRUE(mis.expect("Search Completed..."));
      EXPECT_EQ(mis.screen().find("was not completed"), std::string::npos);
      mis.send(" ");
      leave(mis);
    }
  }
}

// Mystic hands the door at most 8 KiB of an upload a round, the rest only
// after the caller's next bytes: dsz's own ZModem receiver asks again
// after a short silence rather than waiting out its whole time-out (some
// 10 s), so a 120 KB upload is in well before that.
TEST(Mystic, AZModemUploadDoesNotStallOnMysticsRounds) {
  if (!support::lrzsz_installed()) GTEST_SKIP() << "lrzsz is not installed";
  Node node;
  node.drop("VNX.DAT", support::owner_directory({"Jane"}));
  std::string requests = support::bytes_of(support::slip("Alice Asker", "Jane", "GAME.ZIP"));
  requests.resize(kSlipFileSize, '\0');
  node.drop("REQUESTS.DAT", requests);
  std::string content;
  for (int i = 0; i < 120 * 1024; ++i) content.push_back(static_cast<char>((i * 7 + i / 251) % 256));
  MysticSetup setup = node.setup();
  setup.env.push_back("VNX_DSZ_ENGINE=own");
  MysticNode mis(setup);
  ASSERT_TRUE(mis.expect("Press Any Key"));
  mis.send(" ");
  ASSERT_TRUE(mis.expect("Requesting Filename: GAME.ZIP")) << mis.screen();
  mis.send("c");
  ASSERT_TRUE(mis.expect("have been filled..."));
  mis.send(" ");
  ASSERT_TRUE(mis.expect("Command"));
  mis.send("f");
  ASSERT_TRUE(mis.expect("Files (Time"));
  mis.send("u");
  ASSERT_TRUE(mis.expect("(U)pload (C)ontinue :"));
  mis.send("u");
  ASSERT_TRUE(mis.expect("Enter Protocol:"));
  mis.send("z");
  ASSERT_TRUE(mis.expect("to abort\n\r"));
  support::TempDir mine;
  support::write_file(mine.file("GAME.ZIP"), content);
  support::RelayOptions o;
  o.telnet = support::Telnet::kBinary;
  o.hand_line_back = true;
  o.already = mis.wire_after("to abort\n\r");
  long long start = monotonic_ms();
  support::LrzszRelay sender({"sz", "-q", "-b", "GAME.ZIP"}, mine.path(), mis.caller_fd(), o);
  EXPECT_EQ(sender.wait(), 0) << sender.log();
  long long took = monotonic_ms() - start;
  RecordProperty("upload_ms", static_cast<int>(took));
  EXPECT_LT(took, 8000) << "the receiver waited out a stall";
  ASSERT_TRUE(mis.expect("Press any key to continue...", 20000));
  EXPECT_TRUE(support::read_file(node.dir.file("GAME.ZIP")) == content) << "received whole";
  mis.send(" ");
  leave(mis);
}

}  // namespace
