// The session's hang-up and shutdown signals: held back while the door
// works, let in by every wait of the line and of the session, so a wait
// comes back at once and nothing is cut off in the middle.  Each case runs
// in a process of its own: the signals' handlers and flags are the
// process's.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "toolkit/line.h"
#include "toolkit/session_platform.h"

namespace {

enum class Wait { kLineRead, kLineWrite, kWaitForInput };

struct Case {
  const char* name;
  int signal;
  Wait wait;
};

// A line on one end of a socket pair whose other end never reads.
std::unique_ptr<odk::Line> quiet_socket_line() {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return nullptr;
  odk::LineChoice choice;
  choice.kind = kLineSocket;
  choice.fd = sv[1];
  std::string error;
  return odk::open_line(choice, &error);
}

// Exit codes of the child: 0 when all held; otherwise the step that failed.
int run_case(const Case& c) {
  std::unique_ptr<odk::Line> line = quiet_socket_line();
  if (!line) return 10;
  odk::install_session_signals();
  raise(c.signal);
  // Held back: the door's own work goes on untouched.
  if (odk::hangup_signal_noted() || odk::shutdown_signal_noted()) return 11;
  long long start = monotonic_ms();
  bool came_back_empty = false;
  switch (c.wait) {
    case Wait::kLineRead: {
      unsigned char buf[16];
      came_back_empty = line->read(buf, sizeof buf, 30000) == 0;
      break;
    }
    case Wait::kLineWrite: {
      // More than any socket buffer takes: the write blocks until the
      // signal is let in.
      std::vector<unsigned char> lots(64 << 20, 'x');
      came_back_empty = !line->write(lots.data(), lots.size(), 30000);
      break;
    }
    case Wait::kWaitForInput: {
      std::vector<bool> ready;
      came_back_empty = !odk::wait_for_input({line->poll_fd()}, 30000, &ready);
      break;
    }
  }
  if (!came_back_empty) return 12;
  if (monotonic_ms() - start > 20000) return 13;  // it waited for the time-out
  bool hangup = c.signal == SIGHUP;
  if (odk::hangup_signal_noted() != hangup || odk::shutdown_signal_noted() == hangup) return 14;
  return 0;
}

TEST(SessionSignals, EveryWaitLetsTheHeldSignalIn) {
  const Case cases[] = {
      {"hang-up in a read", SIGHUP, Wait::kLineRead},
      {"shutdown in a read", SIGTERM, Wait::kLineRead},
      {"interrupt in a read", SIGINT, Wait::kLineRead},
      {"hang-up in a blocked write", SIGHUP, Wait::kLineWrite},
      {"shutdown in a blocked write", SIGTERM, Wait::kLineWrite},
      {"hang-up in the wait on several inputs", SIGHUP, Wait::kWaitForInput},
      {"shutdown in the wait on several inputs", SIGTERM, Wait::kWaitForInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(std::exit(run_case(c)), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
