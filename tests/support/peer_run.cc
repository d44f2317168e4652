/*
 * Runs our end on the calling thread while the relay drives the program, then gathers both
 * results. The inner block destroys the port and the relay before the sockets they use are closed.
 */
#include "tests/support/peer_run.h"

#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/fd_port.h"

namespace test_support {

PeerRun run_beside(const std::vector<std::string>& argv, const std::string& dir, const OurEnd& ours,
                   const support::RelayOptions& relay) {
  int sv[2];
  PeerRun run;
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
    run.reason = "no socket pair";
    return run;
  }
  {
    support::LrzszRelay peer(argv, dir, sv[1], relay);
    FdPort port(sv[0], sv[0]);
    run.ok = ours(&port, &run.reason);
    // Only our sending side closes, so the relay can still write to the line.
    shutdown(sv[0], SHUT_WR);
    run.status = peer.wait(60000);
    run.log = peer.log();
  }
  close(sv[0]);
  close(sv[1]);
  return run;
}

}  // namespace test_support
