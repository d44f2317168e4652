#include "transfer/caller_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/clock.h"
#include "transfer/stop_signals.h"

namespace dsz {
namespace {

// Writes to a caller that is not a socket: small enough that a descriptor
// poll() called writable takes them without blocking.
constexpr std::size_t kSmallWrite = 256;
constexpr int kCancelCount = 10;
constexpr int kCancelFlushMs = 2000;
constexpr int kStoppingFlushMs = 200;
// The caller's line must be quiet this long after the protocol's end; the
// whole settle never takes longer than kSettleMaxMs.
constexpr int kSettleQuietMs = 500;
constexpr int kSettleMaxMs = 3000;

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

void CallerLine::decode(const std::string& raw, std::string* out) {
  if (telnet_) {
    decoder_.decode(raw.data(), raw.size(), out);
  } else {
    out->append(raw);
  }
}

void CallerLine::queue(const char* data, std::size_t n) {
  if (double_ff_) {
    telnet_encode(data, n, to_caller_.tail());
  } else {
    to_caller_.tail()->append(data, n);
  }
}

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
    const std::size_t n = static_cast<std::size_t>(r);
    if (double_ff_) {
      for (std::size_t i = 0; i < n; ++i) {
        odd_iac_ = static_cast<unsigned char>(data[i]) == 0xFF ? !odd_iac_ : false;
      }
    }
    to_caller_.consume(n);
    return r;
  }
  if (r == 0) return kNothingReady;
  return would_block(errno) ? kNothingReady : kLineFailed;
}

void CallerLine::flush(int ms) {
  const long long end = monotonic_ms() + ms;
  while (up_ && !to_caller_.empty()) {
    const long long left = end - monotonic_ms();
    if (left <= 0) return;
    pollfd p = {out_, POLLOUT, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, 200)));
    if (r < 0 && errno != EINTR) return;
    if (r <= 0) continue;
    if (write_some() == kLineFailed) up_ = false;
  }
}

void CallerLine::replace_pending(const std::string& bytes) {
  to_caller_.clear();
  // A doubled 0xFF cut in half would make the caller's telnet take the
  // first byte that follows as a command.
  if (odd_iac_) to_caller_.tail()->push_back('\xFF');
  to_caller_.tail()->append(bytes);
}

void CallerLine::send_cancel() {
  if (!up_) return;
  replace_pending(std::string(kCancelCount, '\x18') + std::string(kCancelCount, '\b'));
  flush(stop_signal() != 0 ? kStoppingFlushMs : kCancelFlushMs);
}

void CallerLine::request_binary() {
  if (!telnet_ || !up_) return;
  to_caller_.tail()->append(decoder_.binary_request());
}

void CallerLine::restore_modes() {
  if (!telnet_ || !up_) return;
  const std::string restore = decoder_.binary_restore();
  if (restore.empty()) return;
  replace_pending(restore);
  flush(kCancelFlushMs);
}

void CallerLine::settle() {
  if (!up_) return;
  const long long start = monotonic_ms();
  long long last_heard = start;
  for (;;) {
    if (stop_signal() != 0) return;
    const long long now = monotonic_ms();
    const long long quiet_left = last_heard + kSettleQuietMs - now;
    const long long total_left = start + kSettleMaxMs - now;
    if (quiet_left <= 0 || total_left <= 0) return;
    pollfd fds[2] = {{in_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    const int r = poll(fds, 2, static_cast<int>(std::min(quiet_left, total_left)));
    if (r < 0 && errno != EINTR) return;
    if (r <= 0) continue;
    if (fds[1].revents != 0) clear_signal_wake();
    if (fds[0].revents != 0) {
      std::string swallowed;
      const long got = read_raw(&swallowed, 4096);
      if (got == kLineEnded || got == kLineFailed) {
        up_ = false;
        return;
      }
      if (got > 0) last_heard = monotonic_ms();
    }
  }
}

}  // namespace dsz
