// A session of the built vnx as a test drives it: a BBS node directory
// with its own drop file beside the door's shared working directory, the
// caller past the start-up screen and at the main menu, and the caller's
// screen read as text (colour and cursor sequences taken out).

#ifndef VORNIX_TESTS_E2E_VNX_SESSION_H_
#define VORNIX_TESTS_E2E_VNX_SESSION_H_

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "common/records.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace e2e_test {

// The door's working directory, shared by every node: the configuration
// and whatever the test puts there.
struct Board {
  Board() { support::write_file(dir.file("VNXCFG.DAT"), support::default_config()); }
  std::string file(const std::string& name) const { return dir.file(name); }
  support::TempDir dir;
  int nodes = 0;
};

struct SessionOptions {
  int emulation = 0;                 // 0 plain, 1 ANSI
  std::vector<std::string> wrapper;  // a program and arguments to run vnx under
  bool keep_socket = false;          // the BBS keeps its copy of the socket (below)
  std::vector<std::string> args;     // vnx's arguments after the node's directory
};

class Session {
 public:
  // Starts vnx for `caller` on a new node of `board`, over a socket pair
  // handed over as descriptor 3, and takes the caller to the main menu.
  Session(Board& board, const std::string& caller, const SessionOptions& o = SessionOptions()) {
    std::string node_dir = board.file("node" + std::to_string(++board.nodes));
    mkdir(node_dir.c_str(), 0755);
    support::write_file(node_dir + "/DOOR32.SYS",
                        support::door32(2, 3, caller, 60, o.emulation, board.nodes));
    std::vector<std::string> args = o.wrapper;
    std::string prog = support::program("vnx");
    if (o.keep_socket) {
      // Like a BBS, a shell around the door holds the socket too, for one
      // second after the door ends: a socket the door only closes stays
      // up; one it shuts down drops at once.
      args.insert(args.end(), {"/bin/sh", "-c", "\"$0\" \"$@\"; s=$?; sleep 1; exit $s"});
    }
    if (!args.empty()) {
      args.push_back(prog);
      prog = args.front();
      args.erase(args.begin());
    }
    args.push_back(node_dir);
    args.insert(args.end(), o.args.begin(), o.args.end());
    caller_ = std::make_unique<support::Caller>(prog, args, board.dir.path());
    started_ = see("Press Any Key To Continue");
    send(" ");
    // The return-slip scan at log-in waits for a key of its own.
    started_ = started_ && see("Scanning Return Slip") && see("Press any key to continue...");
    send(" ");
    started_ = started_ && see("Command:");
  }

  bool started() const { return started_; }
  support::Caller& line() { return *caller_; }
  void send(const std::string& keys) { caller_->send(keys); }

  // Waits until `text` shows on the caller's screen after what was seen
  // before.  The text between is kept for between().
  bool see(const std::string& text, int timeout_ms = 10000) {
    long long end = monotonic_ms() + timeout_ms;
    for (;;) {
      std::string screen = support::strip_ansi(caller_->output());
      std::size_t at = screen.find(text, seen_);
      if (at != std::string::npos) {
        between_ = screen.substr(seen_, at - seen_);
        seen_ = at + text.size();
        return true;
      }
      if (monotonic_ms() > end || caller_->line_closed()) return false;
      caller_->drain(20);
    }
  }
  // What showed before the text the last see() found.
  const std::string& between() const { return between_; }

  // Back to the BBS through the menu's G.
  int leave() {
    send("g");
    return caller_->wait_exit();
  }

 private:
  bool started_ = false;
  std::unique_ptr<support::Caller> caller_;
  std::size_t seen_ = 0;
  std::string between_;
};

// Runs vnx as the unprivileged user "nobody" when the tests run as root,
// for whom permission bits stop nothing.  Empty when not root.
inline std::vector<std::string> as_nobody() {
  if (geteuid() != 0) return {};
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}
inline bool can_drop_privileges() {
  return geteuid() != 0 || access("/usr/bin/setpriv", X_OK) == 0;
}

}  // namespace e2e_test

#endif  // VORNIX_TESTS_E2E_VNX_SESSION_H_
