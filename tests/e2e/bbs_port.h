// A local port as ENiGMA½ opens it for a session in its socket mode: the
// door is started with -connect PORT and connects to it.

#ifndef VORNIX_TESTS_E2E_BBS_PORT_H_
#define VORNIX_TESTS_E2E_BBS_PORT_H_

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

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
  // The door's connection, or -1 when none came.
  int accept_door() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return -1;
    return accept(fd_, nullptr, nullptr);
  }

 private:
  int fd_;
  int port_;
};

}  // namespace e2e

#endif  // VORNIX_TESTS_E2E_BBS_PORT_H_
