#include "transfer/caller_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "transfer/stop_signals.h"

// Sockets are read and written with MSG_DONTWAIT, anything else only after
// poll() has said it is ready.

namespace dsz {
namespace {

// Writes to a caller that is not a socket: small enough that a descriptor
// poll() called writable takes them without blocking.
constexpr std::size_t kSmallWrite = 256;

bool is_socket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

}  // namespace

CallerLine::CallerLine(int in, int out, bool telnet, bool double_ff)
    : in_(in),
      out_(out),
      in_is_socket_(is_socket(in)),
      out_is_socket_(is_socket(out)),
      telnet_(telnet),
      double_ff_(telnet || double_ff) {}

long CallerLine::read_raw(std::string* raw, std::size_t max) {
  char* buf = read_buf_.get();
  max = std::min(max, kMaxRead);
  const ssize_t r = in_is_socket_ ? recv(in_, buf, max, MSG_DONTWAIT) : read(in_, buf, max);
  if (r > 0) raw->append(buf, static_cast<std::size_t>(r));
  if (r >= 0) return r;
  return would_block(errno) ? kNothingReady : kLineFailed;
}

bool CallerLine::reads_unasked() const { return in_is_socket_; }

bool CallerLine::wait(bool read, bool write, int ms, LineReady* ready) {
  *ready = LineReady();
  pollfd fds[3] = {{read ? in_ : -1, POLLIN, 0},
                   {write ? out_ : -1, POLLOUT, 0},
                   {signal_wake_fd(), POLLIN, 0}};
  const int r = poll(fds, 3, ms);
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  ready->in = fds[0].fd >= 0 && fds[0].revents != 0;
  ready->out = fds[1].fd >= 0 && fds[1].revents != 0;
  ready->woken = fds[2].revents != 0;
  if (ready->woken) clear_signal_wake();
  return true;
}

std::size_t CallerLine::pending() const { return to_caller_.size(); }

long CallerLine::write_some() {
  if (to_caller_.empty()) return 0;
  const char* data = to_caller_.data();
  ssize_t r;
  if (out_is_socket_) {
    r = send(out_, data, to_caller_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } else {
    r = write(out_, data, std::min(to_caller_.size(), kSmallWrite));
  }
  if (r > 0) {
    wrote(static_cast<std::size_t>(r));
    return r;
  }
  if (r == 0) return kNothingReady;
  return would_block(errno) ? kNothingReady : kLineFailed;
}

}  // namespace dsz
