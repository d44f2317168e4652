// One end of dsz's engine beside a program we did not write (lrzsz,
// python3-xmodem, zmodem.js under node): the program on one end of a
// socket pair, through the caller's-side relay, and our end on a port
// over the other.

#ifndef VORNIX_TESTS_SUPPORT_PEER_RUN_H_
#define VORNIX_TESTS_SUPPORT_PEER_RUN_H_

#include <functional>
#include <string>
#include <vector>

#include "tests/support/lrzsz_relay.h"
#include "transfer/line_port.h"

namespace test_support {

struct PeerRun {
  bool ok = false;     // what our end returned
  std::string reason;  // our end's reason when it failed
  int status = -1;     // the program's exit status, as LrzszRelay::wait gives it
  std::string log;     // what the program wrote on standard error
};

// Our end: runs on the port and returns true when its whole file went
// across, else false with *reason.
using OurEnd = std::function<bool(dsz::LinePort* port, std::string* reason)>;

// Starts `argv` in `dir`, runs `ours` against it, then closes our
// sending side and waits (at most a minute) for the program to end.
PeerRun run_beside(const std::vector<std::string>& argv, const std::string& dir, const OurEnd& ours,
                   const support::RelayOptions& relay = support::RelayOptions());

}  // namespace test_support

#endif  // VORNIX_TESTS_SUPPORT_PEER_RUN_H_
