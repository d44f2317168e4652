// A local port as ENiGMA½ opens it for a session in its socket mode: the
// door is started with -connect PORT and connects to it; and what the BBS
// reads off its end.

#ifndef VORNIX_TESTS_E2E_BBS_PORT_H_
#define VORNIX_TESTS_E2E_BBS_PORT_H_

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/clock.h"

namespace e2e {

class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 1) != 0) abort();
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  int port() const { return port_; }
  int fd() const { return fd_; }  // the listening socket
  // The door's connection, or -1 when none came within `timeout_ms`.
  int accept_door(int timeout_ms = 10000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return -1;
    return accept(fd_, nullptr, nullptr);
  }

 private:
  int fd_;
  int port_;
};

// Reads from `fd` until `until` has come, the line closes or `ms` pass;
// returns what came.
inline std::string read_for(int fd, const std::string& until, int ms = 10000) {
  std::string got;
  long long end = monotonic_ms() + ms;
  while (got.find(until) == std::string::npos && monotonic_ms() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace e2e

#endif  // VORNIX_TESTS_E2E_BBS_PORT_H_
