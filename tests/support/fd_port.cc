/*
 * Carries a LinePort's reads and writes over plain descriptors. Both directions share ended_: once
 * a read or a write meets the end or an error, later calls report the end without touching the
 * descriptors.
 */
#include "tests/support/fd_port.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace test_support {

dsz::PortRead FdPort::read(unsigned char* buf, std::size_t max, int timeout_ms, std::size_t* got) {
  *got = 0;
  if (ended_) return dsz::PortRead::kEnd;
  pollfd p = {in_, POLLIN, 0};
  int ready;
  do ready = poll(&p, 1, timeout_ms);
  while (ready < 0 && errno == EINTR);
  if (ready == 0) return dsz::PortRead::kTimeout;
  ssize_t n;
  do n = ::read(in_, buf, max);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    ended_ = true;
    return dsz::PortRead::kEnd;
  }
  *got = static_cast<std::size_t>(n);
  return dsz::PortRead::kData;
}

bool FdPort::write(const unsigned char* data, std::size_t n) {
  while (!ended_ && n > 0) {
    // A write may take only part of the data: if 60 of 100 bytes go out, the next turn offers the
    // other 40.
    const ssize_t w = ::write(out_, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ended_ = true;
      break;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return !ended_;
}

}  // namespace test_support
