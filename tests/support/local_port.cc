/*
 * Plays the listening end of a loopback TCP connection. The constructor binds and listens, port_
 * then tells the test where the door must connect, and accept_door hands over the connection,
 * which the caller must close; read_for collects what comes on it.
 */
#include "tests/support/local_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "base/clock.h"

namespace support {

LocalPort::LocalPort() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still 0 here, so the system picks a free port, which getsockname reads back below.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 1) != 0) abort();
  socklen_t len = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

LocalPort::~LocalPort() { close(fd_); }

int LocalPort::accept_door(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return -1;
  return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

std::string read_for(int fd, const std::string& until, int ms) {
  std::string got;
  long long end = monotonic_ms() + ms;
  // Searches all of got, since until may arrive split between two reads.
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

}  // namespace support
