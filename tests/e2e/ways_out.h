// The ways a session ends once the caller is in, as the caller, the
// clock, the sysop or the BBS brings them about, for the tests that play
// each host.

#ifndef VORNIX_TESTS_E2E_WAYS_OUT_H_
#define VORNIX_TESTS_E2E_WAYS_OUT_H_

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/node.h"
#include "tests/support/files.h"

namespace e2e {

// The sysop ends the call from the console: a hang-up frame on the
// session's socket.
inline bool sysop_hangs_up(const Node& node) {
  std::string path = node.consoles() + "/node1.sock";
  for (int i = 0; i < 300 && !support::file_exists(path); ++i) usleep(10000);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return false;
  }
  bool sent = write(fd, "H\0\0", 3) == 3;
  usleep(200000);
  close(fd);
  return sent;
}

// A way out of the session, as the caller, the clock, the sysop or the BBS
// brings it about once the caller is at the start-up screen.
struct WayOut {
  const char* name;
  std::vector<std::string> args;  // after the drop file's place
  int minutes;                    // the drop file's time left
  enum Action { kKeys, kSysopHangUp, kSignal, kWait } action;
  const char* keys;  // kKeys: sent one after another at the prompts below
  int signal;        // kSignal
  int errorlevel;
  bool dropped;  // the call is to be ended, not the caller sent back
};

inline const WayOut kWaysOut[] = {
    {"G, back to the BBS", {}, 60, WayOut::kKeys, "g", 0, 10, false},
    {"D, disconnect", {}, 60, WayOut::kKeys, "d ", 0, 10, true},
    {"time used up", {}, 0, WayOut::kWait, "", 0, 3, false},
    {"inactivity", {"-idle", "1"}, 60, WayOut::kWait, "", 0, 4, true},
    {"the sysop's hang-up", {}, 60, WayOut::kSysopHangUp, "", 0, 2, true},
    {"SIGTERM from the BBS", {}, 60, WayOut::kSignal, "", SIGTERM, 1, false},
    {"SIGHUP from the BBS", {}, 60, WayOut::kSignal, "", SIGHUP, 1, false},
};

// Takes the caller from the start-up screen to the main menu.
template <typename Line>
bool to_menu(Line& line) {
  if (!line.expect("Press Any Key")) return false;
  line.send(" ");
  if (!line.expect("Press any key to continue...")) return false;
  line.send(" ");
  return line.expect("Command");  // "Command:" in the plain form
}

template <typename Line>
void take(Line& line, const Node& node, const WayOut& w) {
  switch (w.action) {
    case WayOut::kKeys:
      ASSERT_TRUE(to_menu(line)) << w.name;
      line.send(w.keys);
      break;
    case WayOut::kSysopHangUp:
      ASSERT_TRUE(line.expect("Press Any Key")) << w.name;
      ASSERT_TRUE(sysop_hangs_up(node)) << w.name;
      break;
    case WayOut::kSignal:
      ASSERT_TRUE(line.expect("Press Any Key")) << w.name;
      usleep(100000);
      kill(line.pid(), w.signal);
      break;
    case WayOut::kWait:
      break;
  }
}

inline bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR];
}

}  // namespace e2e

#endif  // VORNIX_TESTS_E2E_WAYS_OUT_H_
