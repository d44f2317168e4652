// A door session as a test drives it: a BBS node directory with its own
// drop file beside the door's shared working directory, the caller past
// the start-up screen and at the main menu, and the caller's screen read
// as text (colour and cursor sequences taken out).

#ifndef VORNIX_TESTS_E2E_DOOR_SESSION_H_
#define VORNIX_TESTS_E2E_DOOR_SESSION_H_

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/records.h"
#include "tests/harness/harness.h"

namespace door_test {

// The door's working directory, shared by every node: the configuration
// and whatever the test puts there.
struct Board {
  Board() { harness::write_file(dir.file("VNXCFG.DAT"), harness::default_config()); }
  std::string file(const std::string& name) const { return dir.file(name); }
  harness::TempDir dir;
  int nodes = 0;
};

// VNX.DAT bytes with owners `names` in slots 1 up, each with `files`.
inline std::string directory(const std::vector<std::string>& names, int files = 0) {
  OwnerEntry t[kOwnerSlots];
  std::memset(t, 0, sizeof t);
  for (std::size_t i = 0; i < names.size(); ++i) {
    set_field_text(t[i].Name, sizeof t[i].Name, names[i].c_str());
    t[i].ListNumber.set(static_cast<int>(i) + 1);
    t[i].FileCount.set(files);
    set_field_text(t[i].ListFile, sizeof t[i].ListFile, UFiles[i]);
  }
  return std::string(reinterpret_cast<const char*>(t), sizeof t);
}

inline OwnerEntry entry(const std::string& vnx_dat, int slot) {
  OwnerEntry e;
  std::memset(&e, 0, sizeof e);
  if (vnx_dat.size() >= (slot + 1) * sizeof e) {
    std::memcpy(&e, vnx_dat.data() + slot * sizeof e, sizeof e);
  }
  return e;
}

inline std::string name_of(const std::string& vnx_dat, int slot) {
  OwnerEntry e = entry(vnx_dat, slot);
  char text[37];
  field_text(e.Name, sizeof e.Name, text);
  return text;
}

// The list-file bytes the door writes.
inline std::string rule() { return "\r\n\r " + std::string(74, '-'); }
inline std::string header(const std::string& owner) {
  return rule() + "\r\n\r Current Listing belongs to " + owner + rule();
}
inline std::string record(const std::string& name, const std::string& size,
                          const std::string& desc) {
  auto pad = [](std::string s, std::size_t n) { return s.append(n - s.size(), ' '); };
  return "\r\n\r" + pad(name, 13) + pad(size, 8) + pad(desc, 49);
}

// A SLIPS.DAT or REQUESTS.DAT record, dated 22 December 2026.
inline std::string slip(const std::string& requester, const std::string& owner,
                        const std::string& file) {
  SlipRecord r;
  std::memset(&r, 0, sizeof r);
  set_field_text(r.Requester, sizeof r.Requester, requester.c_str());
  set_field_text(r.Owner, sizeof r.Owner, owner.c_str());
  set_field_text(r.RequestedFile, sizeof r.RequestedFile, file.c_str());
  r.Year.set(2026);
  r.Month.set(12);
  r.Day.set(22);
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// A whole table of 50 records: `records` in slots 0 up, the rest free.
inline std::string slip_table(const std::vector<std::string>& records) {
  std::string t;
  for (const std::string& r : records) t += r;
  t.resize(kSlipFileSize, '\0');
  return t;
}

struct SessionOptions {
  int emulation = 0;                 // 0 plain, 1 ANSI
  std::vector<std::string> wrapper;  // a program and arguments to run vnx under
  bool keep_socket = false;          // the BBS keeps its copy of the socket (below)
};

class Session {
 public:
  // Starts vnx for `caller` on a new node of `board`, over a socket pair
  // handed over as descriptor 3, and takes the caller to the main menu.
  Session(Board& board, const std::string& caller, const SessionOptions& o = SessionOptions()) {
    std::string node_dir = board.file("node" + std::to_string(++board.nodes));
    mkdir(node_dir.c_str(), 0755);
    harness::write_file(node_dir + "/DOOR32.SYS",
                        harness::door32(2, 3, caller, 60, o.emulation, board.nodes));
    std::vector<std::string> args = o.wrapper;
    std::string prog = harness::program("vnx");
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
    caller_ = std::make_unique<harness::Caller>(prog, args, board.dir.path());
    started_ = see("Press Any Key To Continue");
    send(" ");
    // The return-slip scan at log-in waits for a key of its own.
    started_ = started_ && see("Scanning Return Slip") && see("Press any key to continue...");
    send(" ");
    started_ = started_ && see("Command:");
  }

  bool started() const { return started_; }
  harness::Caller& line() { return *caller_; }
  void send(const std::string& keys) { caller_->send(keys); }

  // Waits until `text` shows on the caller's screen after what was seen
  // before.  The text between is kept for between().
  bool see(const std::string& text, int timeout_ms = 10000) {
    long long end = now_ms() + timeout_ms;
    for (;;) {
      std::string screen = harness::strip_ansi(caller_->output());
      std::size_t at = screen.find(text, seen_);
      if (at != std::string::npos) {
        between_ = screen.substr(seen_, at - seen_);
        seen_ = at + text.size();
        return true;
      }
      if (now_ms() > end || caller_->line_closed()) return false;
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
  static long long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
  }

  bool started_ = false;
  std::unique_ptr<harness::Caller> caller_;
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

}  // namespace door_test

#endif  // VORNIX_TESTS_E2E_DOOR_SESSION_H_
