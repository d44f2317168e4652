// The whole road of a request on a board of several nodes: a caller asks
// an owner for a file, the owner uploads it with his terminal program
// (lrzsz, through the door's dsz), the caller downloads it with hers; and
// the helpers it walks with, for any build of the door the nodes run.

#ifndef VORNIX_TESTS_E2E_ROAD_H_
#define VORNIX_TESTS_E2E_ROAD_H_

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "common/records.h"
#include "tests/e2e/bbs_port.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/lrzsz_relay.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace e2e {
namespace road {

inline SlipRecord record_at(const std::string& table, int slot) {
  return support::record_at<SlipRecord>(table, slot);
}

inline bool in_use(const std::string& table, int slot) {
  return record_at(table, slot).Requester[0] != 0;
}

// Bytes that trouble transfers: telnet's IAC and the protocols' CAN, with
// every other value among them.
inline std::string awkward_bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    switch (i % 4) {
      case 0: s.push_back('\xFF'); break;
      case 1: s.push_back('\x18'); break;
      case 2: s.push_back(static_cast<char>(i / 4)); break;
      default: s.push_back(i % 8 == 3 ? '\xFF' : '\x18'); break;
    }
  }
  return s;
}

// The door's working directory, with the owners Bob and Carol.
struct Board {
  Board() {
    support::write_file(file("VNXCFG.DAT"), support::default_config());
    support::write_file(file("VNX.DAT"), support::owner_directory({"Bob Owner", "Carol Lister"}));
  }
  std::string file(const std::string& name) const { return dir.file(name); }
  std::string read(const std::string& name) const { return support::read_file(file(name)); }
  support::TempDir dir;
  int nodes = 0;
};

// What the caller's terminal program did in a transfer.
struct Transfer {
  int status = -1;        // its exit status; -1 when it was killed on time-out
  std::string from_door;  // every byte the door sent while it ran (telnet undone)
  std::string errors;     // its standard error
};

struct NodeOptions {
  // kSocket: telnet on descriptor 3; kConnect: the door connects to a
  // local port of the test's (-connect PORT), the line raw.
  support::Link link = support::Link::kSocket;
  int emulation = 0;
  int port = 0;               // DOOR.SYS COMn - 1; -1: DOOR32.SYS
  std::string program;        // vnx by default
  std::vector<std::string> program_args;  // words before the node's directory
  std::vector<std::string> env;
  int wait_ms = 15000;        // how long any screen may take to come
};

// One caller on a node of the board, past the start-up screen.
class Node {
 public:
  Node(Board& board, const std::string& caller, const NodeOptions& o = NodeOptions())
      : telnet_(o.link == support::Link::kSocket), wait_ms_(o.wait_ms) {
    signal(SIGPIPE, SIG_IGN);
    std::string node_dir = board.file("node" + std::to_string(++board.nodes));
    mkdir(node_dir.c_str(), 0755);
    int comm = o.link == support::Link::kSocket || o.link == support::Link::kConnect ? 2 : 0;
    int handle = o.link == support::Link::kSocket ? 3 : -1;
    support::write_file(node_dir + "/DOOR32.SYS",
                        support::door32(comm, handle, caller, 60, o.emulation, board.nodes));
    support::Options ho;
    ho.link = o.link;
    ho.env = o.env;
    std::string prog = o.program.empty() ? support::program("vnx") : o.program;
    std::vector<std::string> args = o.program_args;
    args.push_back(node_dir);
    if (o.link == support::Link::kConnect) {
      bbs_ = std::make_unique<Listener>();
      ho.listener = bbs_->fd();
      ho.connect_timeout_ms = wait_ms_;
      args.insert(args.end(), {"-connect", std::to_string(bbs_->port())});
    }
    if (o.port > 0) {
      // DOOR.SYS names the COM port; the caller stays on the socket.
      unlink((node_dir + "/DOOR32.SYS").c_str());
      std::string door_sys = "COM" + std::to_string(o.port + 1) + ":\r\n38400\r\n8\r\n1\r\n"
                             "38400\r\nY\r\nN\r\nY\r\nY\r\n" + caller + "\r\n";
      for (int line = 11; line <= 17; ++line) door_sys += "1\r\n";
      door_sys += "3600\r\n60\r\nNG\r\n24\r\n";
      support::write_file(node_dir + "/DOOR.SYS", door_sys);
      if (o.link == support::Link::kSocket) args.insert(args.end(), {"-socket", "3", "-telnet"});
    }
    caller_ = std::make_unique<support::Caller>(prog, args, board.dir.path(), ho);
    started_ = see("Press Any Key To Continue");
    send(" ");
  }

  support::Caller& line() { return *caller_; }
  bool started() const { return started_; }
  int wait_ms() const { return wait_ms_; }
  void send(const std::string& keys) {
    caller_->send(telnet_ ? support::telnet_encode(keys) : keys);
  }

  // Waits for `text` on the screen (colour and cursor sequences left out)
  // after what was seen before; within the node's wait unless told.
  bool see(const std::string& text, int timeout_ms = -1) {
    if (timeout_ms < 0) timeout_ms = wait_ms_;
    // What the door sent while a transfer ran comes first.
    std::size_t in_tail = tail_.find(text, tail_seen_);
    if (in_tail != std::string::npos) {
      tail_seen_ = in_tail + text.size();
      return true;
    }
    tail_seen_ = tail_.size();
    long long end = monotonic_ms() + timeout_ms;
    for (;;) {
      std::string screen = support::strip_ansi(caller_->output());
      std::size_t at = screen.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (monotonic_ms() > end || caller_->line_closed()) return false;
      caller_->drain(20);
    }
  }

  // Waits for the main menu after the log-in scans; false when the door
  // has no main menu to show (a third of the node's wait: 5 s at first).
  bool at_menu() { return see("Command:", wait_ms_ / 3); }

  // Runs the caller's terminal program for the transfer the door has just
  // begun ("...to abort" has been seen).  What the test read ahead of it
  // goes to the program too, as when a caller starts a receiver by hand
  // after the door's ZModem request has arrived: the receiver then answers
  // the request a second time, which the door must take in its stride.
  // With `cut_after` bytes passed either way the program is killed and the
  // caller hangs up.
  Transfer transfer(const std::vector<std::string>& argv, const std::string& dir,
                    long cut_after = -1) {
    support::RelayOptions o;
    o.telnet = telnet_ ? support::Telnet::kBinary : support::Telnet::kNone;
    o.hand_line_back = true;
    o.kill_after = cut_after;
    o.hang_up_on_kill = cut_after >= 0;
    o.already = caller_->since_mark();
    support::LrzszRelay program(argv, dir, caller_->fd(), o);
    Transfer r;
    r.status = program.wait(std::max(60000, wait_ms_));
    r.from_door = program.to_program();
    r.errors = program.log();
    caller_->set_mark();
    seen_ = support::strip_ansi(caller_->output()).size();
    tail_ = support::strip_ansi(r.from_door);
    tail_seen_ = 0;
    return r;
  }

  int leave() {
    send("g");
    return caller_->wait_exit(std::max(20000, wait_ms_));
  }

 private:
  bool telnet_;
  int wait_ms_;
  bool started_ = false;
  std::unique_ptr<Listener> bbs_;  // kConnect: the port the door connects to
  std::unique_ptr<support::Caller> caller_;
  std::size_t seen_ = 0;
  std::string tail_;  // what the door sent during the last transfer
  std::size_t tail_seen_ = 0;
};

#define NEED_MENU(node)                                                          \
  do {                                                                           \
    if (!(node).at_menu()) GTEST_SKIP() << "the main menu is not built in this tree"; \
  } while (0)

// --- Real transfers through dsz and lrzsz ----------------------------------

struct Protocol {
  const char* key;
  std::vector<std::string> receive;  // the caller's program for a download
  std::vector<std::string> send;     // the caller's program for an upload (file appended)
};

inline const Protocol kZModem = {"z", {"rz", "-q"}, {"sz", "-q", "-b"}};
inline const Protocol kYModem = {"y", {"rb", "-q"}, {"sb", "-q", "-k"}};
inline const Protocol kXModem = {"X", {"rx", "-q", "-c", "GAME.ZIP"}, {"sx", "-q", "-k"}};

// An owner's log-in past the scans that show his requests (he skips
// them), to the main menu.
inline void owner_to_menu(Node& b) {
  ASSERT_TRUE(b.started());
  ASSERT_TRUE(b.see("(S)kip Slips (C)ontinue :"));
  b.send("s");
  ASSERT_TRUE(b.see("have been filled..."));
  b.send(" ");
  ASSERT_TRUE(b.at_menu());
}

// From the main menu to the upload of the first request, with protocol
// `p`: the door has begun the transfer.
inline void start_upload(Node& b, const Protocol& p) {
  b.send("f");
  ASSERT_TRUE(b.see("Files (Time"));
  b.send("u");
  ASSERT_TRUE(b.see("(U)pload (C)ontinue :"));
  b.send("u");
  ASSERT_TRUE(b.see("Enter Protocol:"));
  b.send(p.key);
  ASSERT_TRUE(b.line().expect("to abort\n\r", b.wait_ms()));
}

// Bob uploads the file Alice asked for from the file menu; *got, when
// given, is what his program did.
inline void upload_from_file_menu(Node& b, const Protocol& p, const std::string& file,
                                  const std::string& content, Transfer* got = nullptr) {
  ASSERT_NO_FATAL_FAILURE(start_upload(b, p));
  support::TempDir mine;
  support::write_file(mine.file(file), content);
  std::vector<std::string> argv = p.send;
  argv.push_back(file);
  Transfer r = b.transfer(argv, mine.path());
  EXPECT_EQ(0, r.status) << r.errors;
  if (got != nullptr) *got = r;
}

// After Bob's upload of GAME.ZIP for Alice: the door writes her slip, and
// Bob leaves from the main menu.
inline void slip_written_and_bob_leaves(Node& b) {
  ASSERT_TRUE(b.see("Creating completed request slip of [GAME.ZIP] for [ALICE ASKER]"));
  ASSERT_TRUE(b.see("Press any key to continue..."));
  b.send(" ");
  ASSERT_TRUE(b.at_menu());
  EXPECT_EQ(10, b.leave());
}

// Alice asks Bob for GAME.ZIP, Bob uploads it with `up`, Alice downloads
// it with `down`, each a session of its own on a node of `board` run as
// `o` says; the tables are left as the road ends.
inline void walk_the_road(Board& board, const NodeOptions& o, const Protocol& up,
                          const Protocol& down) {
  std::string content = awkward_bytes(20480);

  // Alice asks Bob for GAME.ZIP.
  {
    Node a(board, "Alice Asker", o);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(a.see("Sorry, no requests for [Alice Asker] have been filled..."));
    a.send(" ");
    NEED_MENU(a);
    a.send("r");
    ASSERT_TRUE(a.see("option (L)ist (Q)uit :"));
    a.send("l");
    ASSERT_TRUE(a.see("to request from? "));
    a.send("1\r");
    ASSERT_TRUE(a.see("(Y/n):"));
    a.send("n");
    ASSERT_TRUE(a.see("Enter File To Request:"));
    a.send("game.zip\r");
    ASSERT_TRUE(a.see("No File Match's Found For [ GAME.ZIP ]"));
    a.send(" ");
    ASSERT_TRUE(a.see("Sending Request Slip To Owner..."));
    a.send("n");
    ASSERT_TRUE(a.see("Press any key to continue..."));
    a.send(" ");
    ASSERT_TRUE(a.at_menu());
    EXPECT_EQ(10, a.leave());
  }
  std::string requests = board.read("REQUESTS.DAT");
  ASSERT_EQ(kSlipFileSize, requests.size());
  EXPECT_EQ("Alice Asker", support::field_string(record_at(requests, 0).Requester, 36));
  EXPECT_EQ("Bob Owner", support::field_string(record_at(requests, 0).Owner, 36));

  // Bob sees it at log-in and uploads it.
  {
    Node b(board, "Bob Owner", o);
    ASSERT_TRUE(b.started());
    ASSERT_TRUE(b.see("Found User Request, Record #[0 ]"));
    ASSERT_TRUE(b.see("User Requesting Is : Alice Asker"));
    ASSERT_TRUE(b.see("Requesting Filename: GAME.ZIP"));
    b.send("c");
    ASSERT_TRUE(b.see("Search completed..."));
    ASSERT_TRUE(b.see("have been filled..."));
    b.send(" ");
    ASSERT_TRUE(b.at_menu());
    upload_from_file_menu(b, up, "GAME.ZIP", content);
    ASSERT_NO_FATAL_FAILURE(slip_written_and_bob_leaves(b));
  }
  EXPECT_TRUE(board.read("GAME.ZIP") == content) << "received whole";
  EXPECT_FALSE(in_use(board.read("REQUESTS.DAT"), 0)) << "the request is answered";
  std::string slips = board.read("SLIPS.DAT");
  EXPECT_EQ("Alice Asker", support::field_string(record_at(slips, 0).Requester, 36));
  EXPECT_EQ("Bob Owner", support::field_string(record_at(slips, 0).Owner, 36));

  // Alice sees the slip at log-in and fetches the file.
  {
    Node a(board, "Alice Asker", o);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(a.see("Filename Owner Is  : Bob Owner"));
    ASSERT_TRUE(a.see("(D)ownload (C)ontinue :"));
    a.send("d");
    ASSERT_TRUE(a.see("Enter Protocol:"));
    a.send(down.key);
    ASSERT_TRUE(a.line().expect("to abort\n\r", a.wait_ms()));
    support::TempDir mine;
    Transfer r = a.transfer(down.receive, mine.path());
    EXPECT_EQ(0, r.status) << r.errors;
    EXPECT_TRUE(support::read_file(mine.file("GAME.ZIP")) == content) << "byte-identical";
    ASSERT_TRUE(a.see("Termination of file completed..."));
    ASSERT_TRUE(a.see("Search Completed..."));
    a.send(" ");
    ASSERT_TRUE(a.at_menu());
    EXPECT_EQ(10, a.leave());
  }
  EXPECT_FALSE(support::file_exists(board.file("GAME.ZIP")));
  EXPECT_FALSE(in_use(board.read("SLIPS.DAT"), 0));
}

}  // namespace road
}  // namespace e2e

#endif  // VORNIX_TESTS_E2E_ROAD_H_
