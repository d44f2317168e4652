/*
 * Reads and discards a line on a background thread, counting the bytes, until end of file, an
 * error or destruction.
 */
#include "tests/support/line_drain.h"

#include <poll.h>
#include <unistd.h>

namespace support {

LineDrain::LineDrain(int fd) : fd_(dup(fd)) {
  thread_ = std::thread([this] {
    char buf[65536];
    while (!stop_ && fd_ >= 0) {
      pollfd p{fd_, POLLIN, 0};
      // The short wait lets the loop notice stop_.
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      bytes_ += static_cast<std::size_t>(n);
    }
  });
}

LineDrain::~LineDrain() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

}  // namespace support
