// The Windows build of the door, run under wine as a BBS on Linux would
// run it over a local port (-connect) or a serial line, against the Linux
// build walking the same keys: the same bytes reach the caller and the
// same errorlevel comes back.  The Windows build is the directory named by VNX_WIN64_BIN (its
// vnx.exe, with its dsz.exe beside it); without it, or without wine, the
// tests are skipped.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/file_lock.h"
#include "common/records.h"
#include "tests/e2e/bbs_port.h"
#include "tests/e2e/node.h"
#include "tests/e2e/road.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace {

using support::Caller;
using support::Link;
using support::Options;

// Wine's first start in a fresh prefix takes seconds; every wait allows it.
constexpr int kWineMs = 60000;

using support::wine;
using support::wine_prefix;

std::string windows_door() { return support::windows_program("vnx"); }

// What the caller does: wait for `expect` (when not empty), then send
// `keys`; `hang_up` drops the line instead.
struct Step {
  const char* expect;
  const char* keys;
  bool hang_up = false;
};

struct Outcome {
  std::string bytes;  // everything the caller got
  int errorlevel = -1;
  std::string missed;  // the first text that never came
};

enum class Build { kLinux, kWindows };

// How the caller reaches the door: a local port the door connects to, or
// a serial line (a pty; under wine the COM port its dosdevices name).
enum class Wire { kPort, kComPort };

// The caller's end of a serial line: a pty whose other end the door
// opens.  The test holds that end open too, as a modem would be there.
class SerialLine {
 public:
  SerialLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) abort();
    device_ = ptsname(master_);
    held_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~SerialLine() {
    if (!com_link_.empty()) unlink(com_link_.c_str());
    if (held_ >= 0) close(held_);
    if (master_ >= 0) close(master_);
  }
  // The name the door of `build` opens it by.
  std::string name_for(Build build) {
    if (build == Build::kLinux) return device_;
    // A COM number of this process's own: tests run side by side.
    std::string number = std::to_string(20 + getpid() % 200);
    com_link_ = wine_prefix() + "/dosdevices/com" + number;
    unlink(com_link_.c_str());
    if (symlink(device_.c_str(), com_link_.c_str()) != 0) return "";
    return "COM" + number;
  }
  // The caller's end, handed over.
  int take() {
    int fd = master_;
    master_ = -1;
    return fd;
  }

 private:
  int master_ = -1;
  int held_ = -1;
  std::string device_;
  std::string com_link_;
};

// Runs the door of `build` on `node` reached over `wire` and walks `steps`.
Outcome walk(Build build, Wire wire, const e2e::Node& node, const std::vector<Step>& steps,
             const std::vector<std::string>& extra_args = {}) {
  std::unique_ptr<e2e::Listener> bbs;
  std::unique_ptr<SerialLine> serial;
  std::vector<std::string> args = {node.dir.path()};
  if (wire == Wire::kPort) {
    bbs = std::make_unique<e2e::Listener>();
    args.insert(args.end(), {"-connect", std::to_string(bbs->port())});
  } else {
    serial = std::make_unique<SerialLine>();
    args.insert(args.end(), {"-serial", serial->name_for(build)});
  }
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  Options o;
  o.link = Link::kStdio;
  std::string prog = support::program("vnx");
  if (build == Build::kWindows) {
    prog = wine();
    args.insert(args.begin(), windows_door());
    o.env = {"WINEPREFIX=" + wine_prefix(), "WINEDEBUG=-all"};
  }
  Caller door(prog, args, node.dir.path(), o);
  Outcome out;
  int fd = bbs ? bbs->accept_door(kWineMs) : serial->take();
  if (fd < 0) {
    out.missed = "the door's connection";
    door.wait_exit(kWineMs);
    return out;
  }
  for (const Step& s : steps) {
    if (s.expect[0] != '\0') {
      std::string got = e2e::read_for(fd, s.expect, kWineMs);
      out.bytes += got;
      if (got.find(s.expect) == std::string::npos) {
        out.missed = s.expect;
        break;
      }
    }
    if (s.hang_up) {
      close(fd);
      fd = -1;
      break;
    }
    std::string keys = s.keys;
    if (write(fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
  }
  if (fd >= 0) {
    out.bytes += e2e::read_for(fd, "\x01never\x01", 3000);
    close(fd);
  }
  out.errorlevel = door.wait_exit(kWineMs);
  return out;
}

class WineDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = support::windows_build_missing("vnx");
    if (!missing.empty()) GTEST_SKIP() << missing;
    // A fresh prefix is made by wine's first run, its COM ports with it.
    struct stat st;
    if (stat((wine_prefix() + "/dosdevices").c_str(), &st) != 0) {
      Options o;
      o.link = Link::kStdio;
      o.env = {"WINEPREFIX=" + wine_prefix(), "WINEDEBUG=-all"};
      Caller first(wine(), {windows_door(), "-version"}, "/", o);
      first.wait_exit(kWineMs);
    }
  }
};

// The demo board: three owners with their lists, some listed files present.
void fill_demo_board(const e2e::Node& node) {
  for (const char* name : {"LIST1.LST", "LIST2.LST", "LIST3.LST", "VNX.ANS", "VNX.DAT",
                           "VNXOFF.ANS", "WELCOME.TXT", "asciiart.txt", "snippets.txt"}) {
    node.drop(name, support::read_file(std::string(VNX_SOURCE_DIR) + "/demo/" + name));
  }
}

struct Walk {
  const char* name;
  std::vector<Step> steps;
  int errorlevel;
  std::vector<std::string> args;
  // Also over a COM port.  Not where the door ends the call on its own:
  // a pty behind wine's COM port has no carrier, so wine never tells the
  // door the caller is gone, and the test cannot tell when the door is.
  bool com_port = true;
};

TEST_F(WineDoor, AnswersTheCallerAsTheLinuxDoorDoes) {
  const char* kMenu = "Command";
  const std::vector<Step> kIn = {{"Press Any Key", "\r"}, {"Press any key to continue", " "}};
  auto with = [&kIn](std::vector<Step> rest) {
    std::vector<Step> all = kIn;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  const Walk walks[] = {
      {"leaving through the menu", with({{kMenu, "G"}}), 10, {}},
      {"the caller hangs up at the menu", with({{kMenu, "", true}}), 1, {}, false},
      {"disconnecting through the menu", with({{kMenu, "D"}, {"", "Y"}}), 10, {}},
      {"a listing, a request, help and information",
       with({{kMenu, "V"},
             {"Which List", "1\r"},
             {"Press any key to continue", "\r"},
             {kMenu, "R"},
             {"Choose Request", "L"},
             {"request from", "1\r"},
             {"view the list", "N"},
             {"Enter File To Request", "TELIX322.ZIP\r"},
             {"Press any key to continue", " "},
             {"Request Another", "n"},
             {"Press any key to continue", " "},
             {kMenu, "H"},
             {"Help Topic", "\r"},
             {kMenu, "I"},
             {"Press Any Key", "\r"},
             {kMenu, "G"}}),
       10,
       {}},
      {"an idle caller", with({{kMenu, ""}}), 4, {"-idle", "3"}, false},
  };
  for (const Walk& w : walks) {
    for (Wire wire : {Wire::kPort, Wire::kComPort}) {
      if (wire == Wire::kComPort && !w.com_port) continue;
      SCOPED_TRACE(std::string(w.name) + (wire == Wire::kPort ? ", local port" : ", COM port"));
      // A node each, alike.
      e2e::Node node, win_node;
      for (const e2e::Node* n : {&node, &win_node}) {
        n->drop(support::door32(2, -1, "Jane Caller", 60, 1));
        fill_demo_board(*n);
      }
      Outcome linux_door = walk(Build::kLinux, wire, node, w.steps, w.args);
      ASSERT_EQ(linux_door.missed, "") << linux_door.bytes;
      EXPECT_EQ(linux_door.errorlevel, w.errorlevel);

      Outcome windows_door = walk(Build::kWindows, wire, win_node, w.steps, w.args);
      EXPECT_EQ(windows_door.missed, "") << windows_door.bytes;
      EXPECT_EQ(windows_door.errorlevel, w.errorlevel);
      EXPECT_EQ(windows_door.bytes, linux_door.bytes);
      // The tables are the same bytes on both systems.
      for (const char* table : {"VNX.DAT", "REQUESTS.DAT", "SLIPS.DAT"}) {
        EXPECT_EQ(support::read_file(win_node.dir.file(table), "(none)"),
                  support::read_file(node.dir.file(table), "(none)"))
            << table;
      }
    }
  }
}

// --- A board's nodes on the Windows door -----------------------------------

// A board's node run by the Windows door, over a local port.
e2e::road::NodeOptions windows_node() {
  e2e::road::NodeOptions o;
  o.link = Link::kConnect;
  o.program = wine();
  o.program_args = {windows_door()};
  o.env = support::wine_env();
  o.wait_ms = kWineMs;
  return o;
}

// Past the log-in of a caller for whom nothing waits, at the main menu.
void to_menu(e2e::road::Node& n) {
  ASSERT_TRUE(n.started());
  ASSERT_TRUE(n.see("have been filled..."));
  n.send(" ");
  ASSERT_TRUE(n.at_menu());
}

// From the main menu, or from "Request Another?" when `another`, to the
// last key before the door writes a request to Bob for `file`.
void up_to_request(e2e::road::Node& n, const std::string& file, bool another = false) {
  if (another) {
    n.send("y");
  } else {
    n.send("r");
    ASSERT_TRUE(n.see("option (L)ist (Q)uit :"));
    n.send("l");
    ASSERT_TRUE(n.see("to request from? "));
    n.send("1\r");
    ASSERT_TRUE(n.see("(Y/n):"));
    n.send("n");
  }
  ASSERT_TRUE(n.see("Enter File To Request:"));
  n.send(file + "\r");
  ASSERT_TRUE(n.see("No File Match's Found For [ " + file + " ]"));
}

// The door's word that the request is written.
void told_written(e2e::road::Node& n) {
  ASSERT_TRUE(n.see("Sending Request Slip To Owner..."));
  ASSERT_TRUE(n.see("Request Another? (Y/n):"));
}

// The key that writes the request, and the door's word.
void request(e2e::road::Node& n) {
  n.send(" ");
  ASSERT_NO_FATAL_FAILURE(told_written(n));
}

// From "Request Another?" back to the menu, and out.
void leave_requests(e2e::road::Node& n) {
  n.send("n");
  ASSERT_TRUE(n.see("Press any key to continue..."));
  n.send(" ");
  ASSERT_TRUE(n.at_menu());
  EXPECT_EQ(10, n.leave());
}

// The records of a slip table as "Requester>Owner:FILE", sorted.
std::vector<std::string> records_in(const std::string& table) {
  std::vector<std::string> all;
  for (int slot = 0; slot < kSlipSlots; ++slot) {
    if (!e2e::road::in_use(table, slot)) continue;
    SlipRecord r = e2e::road::record_at(table, slot);
    all.push_back(support::field_string(r.Requester, 36) + ">" +
                  support::field_string(r.Owner, 36) + ":" +
                  support::field_string(r.RequestedFile, 13));
  }
  std::sort(all.begin(), all.end());
  return all;
}

// A request's whole road on the Windows door over local ports, a session
// for each caller, with each protocol: the owner's upload and the
// requester's download go through dsz.exe beside vnx.exe, the matching
// lrzsz program on the callers' end, the file arriving byte for byte.
// The tables end as the Linux door leaves them on the same road.
TEST_F(WineDoor, ARequestTravelsTheWholeRoadThroughDszWithEachProtocol) {
  if (!support::file_exists(support::windows_program("dsz")))
    GTEST_SKIP() << "no dsz.exe beside vnx.exe";
  const struct {
    const char* name;
    const e2e::road::Protocol& protocol;
  } protocols[] = {
      {"ZModem", e2e::road::kZModem},
      {"YModem", e2e::road::kYModem},
      {"XModem", e2e::road::kXModem},
  };
  for (const auto& p : protocols) {
    SCOPED_TRACE(p.name);
    e2e::road::Board linux_board;
    {
      SCOPED_TRACE("the Linux door");
      ASSERT_NO_FATAL_FAILURE(e2e::road::walk_the_road(linux_board, e2e::road::NodeOptions(),
                                                       p.protocol, p.protocol));
    }
    e2e::road::Board board;
    {
      SCOPED_TRACE("the Windows door");
      ASSERT_NO_FATAL_FAILURE(
          e2e::road::walk_the_road(board, windows_node(), p.protocol, p.protocol));
    }
    for (const char* table : {"VNX.DAT", "REQUESTS.DAT", "SLIPS.DAT"}) {
      EXPECT_EQ(support::read_file(board.file(table), "(none)"),
                support::read_file(linux_board.file(table), "(none)"))
          << table;
    }
  }
}

// --- Several nodes on one directory at once ---------------------------------

// Three Windows doors on one directory at once: two callers add requests
// in turn and at the same moment, while the owner's session, which read
// the tables at its log-in, answers the one waiting for him.  Every
// request a caller was told of is in the table, the answered one is gone,
// and the directory holds the tables and their lock files, nothing else.
TEST_F(WineDoor, DoorsOnOneDirectoryLoseNoRecord) {
  if (!support::file_exists(support::windows_program("dsz")))
    GTEST_SKIP() << "no dsz.exe beside vnx.exe";
  e2e::road::Board board;
  support::write_file(board.file("REQUESTS.DAT"),
                      support::slip_table({support::slip("Alice Asker", "Bob Owner", "GAME.ZIP")}));
  const e2e::road::NodeOptions o = windows_node();
  e2e::road::Node bob(board, "Bob Owner", o);
  e2e::road::Node dave(board, "Dave Asker", o);
  e2e::road::Node eve(board, "Eve Asker", o);
  ASSERT_NO_FATAL_FAILURE(e2e::road::owner_to_menu(bob));  // told of Alice's request
  ASSERT_NO_FATAL_FAILURE(to_menu(dave));
  ASSERT_NO_FATAL_FAILURE(to_menu(eve));

  // In turn, then both at once.
  ASSERT_NO_FATAL_FAILURE(up_to_request(dave, "DAVE1.ZIP"));
  ASSERT_NO_FATAL_FAILURE(request(dave));
  ASSERT_NO_FATAL_FAILURE(up_to_request(eve, "EVE1.ZIP"));
  ASSERT_NO_FATAL_FAILURE(request(eve));
  ASSERT_NO_FATAL_FAILURE(up_to_request(dave, "DAVE2.ZIP", true));
  ASSERT_NO_FATAL_FAILURE(up_to_request(eve, "EVE2.ZIP", true));
  dave.send(" ");
  eve.send(" ");
  ASSERT_NO_FATAL_FAILURE(told_written(dave));
  ASSERT_NO_FATAL_FAILURE(told_written(eve));
  // Dave's door looks at the table for this one before Bob answers his.
  ASSERT_NO_FATAL_FAILURE(up_to_request(dave, "DAVE3.ZIP", true));

  const std::string content = e2e::road::awkward_bytes(20480);
  ASSERT_NO_FATAL_FAILURE(
      e2e::road::upload_from_file_menu(bob, e2e::road::kZModem, "GAME.ZIP", content));
  ASSERT_NO_FATAL_FAILURE(e2e::road::slip_written_and_bob_leaves(bob));

  ASSERT_NO_FATAL_FAILURE(request(dave));
  ASSERT_NO_FATAL_FAILURE(up_to_request(eve, "EVE3.ZIP", true));
  ASSERT_NO_FATAL_FAILURE(request(eve));
  ASSERT_NO_FATAL_FAILURE(leave_requests(dave));
  ASSERT_NO_FATAL_FAILURE(leave_requests(eve));

  EXPECT_EQ(records_in(board.read("REQUESTS.DAT")),
            (std::vector<std::string>{"Dave Asker>Bob Owner:DAVE1.ZIP",
                                      "Dave Asker>Bob Owner:DAVE2.ZIP",
                                      "Dave Asker>Bob Owner:DAVE3.ZIP",
                                      "Eve Asker>Bob Owner:EVE1.ZIP", "Eve Asker>Bob Owner:EVE2.ZIP",
                                      "Eve Asker>Bob Owner:EVE3.ZIP"}))
      << "Alice's request answered, every other one kept";
  EXPECT_EQ(records_in(board.read("SLIPS.DAT")),
            std::vector<std::string>{"Alice Asker>Bob Owner:GAME.ZIP"});
  EXPECT_TRUE(board.read("GAME.ZIP") == content);
  // The test's consoles' directory aside, the tables and their lock files
  // alone: no temporary file left, and the consoles' files gone with
  // their sessions.
  EXPECT_EQ(support::names_in(board.dir.path()),
            (std::vector<std::string>{".REQUESTS.DAT.lock", ".SLIPS.DAT.lock", ".vnx-consoles",
                                      "GAME.ZIP", "REQUESTS.DAT", "SLIPS.DAT", "VNX.DAT",
                                      "VNXCFG.DAT", "node1", "node2", "node3"}));
  EXPECT_EQ(support::names_in(board.file(".vnx-consoles")), std::vector<std::string>{});
  for (const char* node : {"node1", "node2", "node3"}) {
    EXPECT_EQ(support::names_in(board.file(node)), std::vector<std::string>{"DOOR32.SYS"});
  }
}

// The Linux door and the Windows one under wine on one directory: wine
// locks with the record locks the Linux build takes beside its own, so
// a lock held on Linux keeps the Windows door's write waiting, and the
// two doors adding requests at the same moment lose none.
TEST_F(WineDoor, TheLinuxAndTheWindowsDoorShareTheTablesLocks) {
  e2e::road::Board board;
  e2e::road::Node lena(board, "Lena Linux");
  e2e::road::Node wendy(board, "Wendy Windows", windows_node());
  ASSERT_NO_FATAL_FAILURE(to_menu(lena));
  ASSERT_NO_FATAL_FAILURE(to_menu(wendy));
  bool written_at_once;
  {
    FileLock held(board.file("REQUESTS.DAT"));
    ASSERT_TRUE(held.held()) << held.status().to_string();
    ASSERT_NO_FATAL_FAILURE(up_to_request(wendy, "WAITED.ZIP"));
    wendy.send(" ");
    written_at_once = wendy.see("Sending Request Slip To Owner...", 2000);
    EXPECT_FALSE(written_at_once) << "written under a lock another system's process holds";
    EXPECT_FALSE(support::file_exists(board.file("REQUESTS.DAT")));
  }
  if (!written_at_once) {
    ASSERT_NO_FATAL_FAILURE(told_written(wendy));
  } else {
    ASSERT_TRUE(wendy.see("Request Another? (Y/n):"));
  }
  std::vector<std::string> want = {"Wendy Windows>Bob Owner:WAITED.ZIP"};
  for (int round = 1; round <= 3; ++round) {
    const std::string n = std::to_string(round);
    ASSERT_NO_FATAL_FAILURE(up_to_request(lena, "LINUX" + n + ".ZIP", round > 1));
    ASSERT_NO_FATAL_FAILURE(up_to_request(wendy, "WINDOWS" + n + ".ZIP", true));
    lena.send(" ");
    wendy.send(" ");
    ASSERT_NO_FATAL_FAILURE(told_written(lena));
    ASSERT_NO_FATAL_FAILURE(told_written(wendy));
    want.push_back("Lena Linux>Bob Owner:LINUX" + n + ".ZIP");
    want.push_back("Wendy Windows>Bob Owner:WINDOWS" + n + ".ZIP");
  }
  ASSERT_NO_FATAL_FAILURE(leave_requests(lena));
  ASSERT_NO_FATAL_FAILURE(leave_requests(wendy));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(records_in(board.read("REQUESTS.DAT")), want);
  EXPECT_EQ(support::names_in(board.dir.path()),
            (std::vector<std::string>{".REQUESTS.DAT.lock", ".vnx-consoles", "REQUESTS.DAT",
                                      "VNX.DAT", "VNXCFG.DAT", "node1", "node2"}));
}

// The same below the door: table writers of both builds (copies of
// tests/base/table_writer.cc) change one table and add to one file at
// once, the Windows ones started first and the Linux ones while they
// run.  Each change is a read and a replacement under the table's lock:
// without one lock between the systems, changes are lost by the hundred.
TEST_F(WineDoor, LinuxAndWindowsProcessesChangingOneTableLoseNoRecord) {
  const std::string windows_writer = support::windows_program("tests/table_writer");
  if (!support::file_exists(windows_writer)) GTEST_SKIP() << "no " << windows_writer;
  support::TempDir dir;
  struct Writer {
    const char* id;
    int changes;
    bool windows;
  };
  const Writer writers[] = {{"wa", 150, true}, {"wb", 150, true}, {"la", 300, false},
                            {"lb", 300, false}};
  std::vector<int> status(std::size(writers), -1);
  std::vector<std::string> said(std::size(writers));
  std::vector<std::thread> running;
  for (std::size_t i = 0; i < std::size(writers); ++i) {
    const Writer& w = writers[i];
    if (!w.windows) {
      // The Linux writers start once a Windows one has changed the table.
      long long end = monotonic_ms() + kWineMs;
      while (support::read_file(dir.file("TABLE.DAT")).empty() && monotonic_ms() < end) {
        usleep(5000);
      }
    }
    running.emplace_back([&, i] {
      const Writer& me = writers[i];
      std::vector<std::string> args = {dir.path(), me.id, std::to_string(me.changes)};
      std::string prog = VNX_TABLE_WRITER;
      if (me.windows) {
        prog = wine();
        args.insert(args.begin(), windows_writer);
      }
      status[i] = support::run_piped(prog, args, dir.path(), "", &said[i], support::wine_env());
    });
  }
  for (std::thread& t : running) t.join();
  for (std::size_t i = 0; i < std::size(writers); ++i) {
    EXPECT_EQ(status[i], 0) << writers[i].id << ": " << said[i];
  }
  for (const char* file : {"TABLE.DAT", "LOG.LST"}) {
    SCOPED_TRACE(file);
    // Each writer's records, in the order it wrote them, whole.
    std::map<std::string, std::vector<int>> by_writer;
    std::istringstream lines(support::read_file(dir.file(file)));
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_EQ(line.size(), 15u) << "a torn record: " << line;
      std::string::size_type dash = line.find('-');
      by_writer[line.substr(0, dash)].push_back(std::atoi(line.c_str() + dash + 1));
    }
    for (const Writer& w : writers) {
      std::vector<int> all(static_cast<std::size_t>(w.changes));
      for (int n = 0; n < w.changes; ++n) all[static_cast<std::size_t>(n)] = n;
      EXPECT_EQ(by_writer[w.id], all) << w.id;
    }
  }
  EXPECT_EQ(support::names_in(dir.path()),
            (std::vector<std::string>{".LOG.LST.lock", ".TABLE.DAT.lock", "LOG.LST", "TABLE.DAT"}));
}

TEST_F(WineDoor, TheSysopsConsoleWatchesAndEndsTheCall) {
  e2e::Node node;
  node.drop(support::door32(2, -1, "Jane Caller", 60, 1));
  fill_demo_board(node);
  e2e::Listener bbs;
  Options o;
  o.link = Link::kStdio;
  o.env = {"WINEPREFIX=" + wine_prefix(), "WINEDEBUG=-all"};
  Caller door(wine(), {windows_door(), node.dir.path(), "-connect", std::to_string(bbs.port())},
              node.dir.path(), o);
  int fd = bbs.accept_door(kWineMs);
  ASSERT_GE(fd, 0);
  std::string caller = e2e::read_for(fd, "Press Any Key", kWineMs);
  ASSERT_NE(caller.find("Press Any Key"), std::string::npos) << caller;

  // The console on the sysop's terminal (wine gives it a console there).
  Options w;
  w.link = Link::kPty;
  w.env = o.env;
  Caller console(wine(), {windows_door(), "-watch", "1"}, node.dir.path(), w);
  EXPECT_TRUE(console.expect("demo board", kWineMs)) << "the caller's screen is replayed";
  EXPECT_TRUE(console.expect("H hang up", kWineMs)) << console.output();
  console.send("h");
  ASSERT_TRUE(console.expect("End the call", kWineMs)) << "the console asks first";
  console.send("y");
  caller = e2e::read_for(fd, "ended your call", kWineMs);
  EXPECT_NE(caller.find("The sysop has ended your call."), std::string::npos) << caller;
  EXPECT_EQ(door.wait_exit(kWineMs), 2);
  EXPECT_TRUE(console.expect("ended with errorlevel 2", kWineMs)) << console.output();
  EXPECT_EQ(console.wait_exit(kWineMs), 0);
  close(fd);
}

TEST_F(WineDoor, ALocalSessionOnTheConsoleTakesSingleKeysInColour) {
  e2e::Node node;
  fill_demo_board(node);
  Options o;
  o.link = Link::kPty;  // wine gives the door a console there
  o.env = {"WINEPREFIX=" + wine_prefix(), "WINEDEBUG=-all"};
  // No TERM, as on Windows: the console's own escape-code mode decides.
  Caller door("/usr/bin/env", {"-u", "TERM", wine(), windows_door(), "-local"}, node.dir.path(),
              o);
  ASSERT_TRUE(door.expect("The caller's name", kWineMs)) << door.output();
  door.send("Sam Sysop\r");
  // The console shows CP437 as the text it is (wine draws it in UTF-8).
  EXPECT_TRUE(door.expect("demo board", kWineMs)) << door.output();
  EXPECT_TRUE(door.expect("Press Any Key", kWineMs));
  EXPECT_NE(door.output().find("33mPress Any Key"), std::string::npos)
      << "in colour: " << door.output();
  door.send("x");  // one key, no Enter: the console is raw
  EXPECT_TRUE(door.expect("Sam Sysop", kWineMs)) << door.output();  // no requests for him
  door.send(" ");
  EXPECT_TRUE(door.expect("Command", kWineMs));
  door.send("G");
  EXPECT_TRUE(door.expect("Thanks for calling", kWineMs)) << door.output();
  EXPECT_EQ(door.wait_exit(kWineMs), 10);
}

// "Z:\dir\name" for the Linux path "/dir/name", as wine shows it to
// the Windows door.
std::string windows_path(const std::string& path) {
  std::string p = "Z:" + path;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

// A door directory named in letters no ANSI code page holds together, as
// a sysop may name it (C:\BBS\Tür\Дверь): the drop file is found there,
// named by its directory or by itself in the Windows way, and the log
// named on the command line is written where it says.
TEST_F(WineDoor, PathsOnTheCommandLineKeepEveryLetter) {
  support::TempDir root;
  const std::string door_dir = root.file("T\u00FCr-\u0414\u0432\u0435\u0440\u044C-\u9580");
  ASSERT_EQ(0, mkdir(door_dir.c_str(), 0755));
  ASSERT_EQ(0, mkdir((door_dir + "/node1").c_str(), 0755));
  support::write_file(door_dir + "/VNXCFG.DAT", support::default_config());
  support::write_file(door_dir + "/node1/DOOR32.SYS", support::door32(2, -1, "Jane Caller", 60, 1));
  const struct {
    const char* what;
    std::string drop;
  } places[] = {
      {"the node's directory", door_dir + "/node1"},
      {"the drop file, the Windows way", windows_path(door_dir + "/node1/door32.sys")},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.what);
    const std::string log = door_dir + "/\u0416\u0443\u0440\u043D\u0430\u043B.log";
    e2e::Listener bbs;
    Options o;
    o.link = Link::kStdio;
    o.env = support::wine_env();
    o.env.push_back("LC_ALL=C.UTF-8");  // wine reads the words it is given as UTF-8
    Caller door(wine(),
                {windows_door(), place.drop, "-connect", std::to_string(bbs.port()), "-log",
                 windows_path(log)},
                door_dir, o);
    int fd = bbs.accept_door(kWineMs);
    ASSERT_GE(fd, 0) << door.stderr_text();
    std::string caller = e2e::read_for(fd, "Press Any Key", kWineMs);
    EXPECT_NE(caller.find("Press Any Key"), std::string::npos) << caller << door.stderr_text();
    close(fd);
    EXPECT_EQ(door.wait_exit(kWineMs), 1) << "the caller hung up";
    EXPECT_NE(support::read_file(log).find("Jane Caller"), std::string::npos)
        << support::read_file(log, "(no log)");
    unlink(log.c_str());
  }
}

TEST_F(WineDoor, APortNobodyListensOnEndsWithErrorlevel0) {
  e2e::Node node;
  node.drop(support::door32(2, -1, "Jane Caller", 60, 1));
  int port;
  {
    e2e::Listener gone;
    port = gone.port();
  }
  Options o;
  o.link = Link::kStdio;
  o.env = {"WINEPREFIX=" + wine_prefix(), "WINEDEBUG=-all"};
  Caller door(wine(), {windows_door(), node.dir.path(), "-connect", std::to_string(port)},
              node.dir.path(), o);
  EXPECT_EQ(door.wait_exit(kWineMs), 0);
  EXPECT_NE(door.stderr_text().find("cannot connect to local port " + std::to_string(port)),
            std::string::npos)
      << door.stderr_text();
}

}  // namespace
