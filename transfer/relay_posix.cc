#include "transfer/relay.h"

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

// Bytes held for either side before reading from the other side stops.
constexpr std::size_t kMaxPending = 64 * 1024;
constexpr std::size_t kChunk = 16 * 1024;
// Writes to a caller that is not a socket: small enough that a descriptor
// poll() called writable takes them without blocking.
constexpr std::size_t kSmallWrite = 256;

// How long a program may take to end by itself after the caller's line
// dropped.
constexpr int kDropGraceMs = 2000;
constexpr int kCancelCount = 10;
constexpr int kCancelFlushMs = 2000;
constexpr int kStoppingFlushMs = 200;
// The CRC start of an XModem receive: a 'C' this often, this many times.
constexpr int kCrcPromptMs = 3000;
constexpr int kCrcPrompts = 3;
// How often the direct mode looks at the program's counts.
constexpr int kDirectLookMs = 200;
// Streamed file data counts as a sign of life in pieces this large: more
// than lrzsz's sender puts out of its own accord in a whole idle limit (65
// bytes in the 30 s it waits for a silent receiver), and still less than a
// 300 bps line carries in the default limit.
constexpr std::size_t kDataActivityBytes = 1024;
// The caller's line must be quiet this long after the protocol's end; the
// whole settle never takes longer than kSettleMaxMs.
constexpr int kSettleQuietMs = 500;
constexpr int kSettleMaxMs = 3000;

bool is_socket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// One read from our own (non-blocking) socket or pipe; the same results
// as Relay::read_caller.
long read_own(int fd, char* buf, std::size_t n) {
  const ssize_t r = read(fd, buf, n);
  if (r >= 0) return r;
  return would_block(errno) ? -2 : -1;
}

}  // namespace

void Relay::Queue::consume(std::size_t n) {
  head_ += n;
  if (head_ == bytes_.size()) {
    clear();
  } else if (head_ >= kChunk && head_ * 2 >= bytes_.size()) {
    bytes_.erase(0, head_);
    head_ = 0;
  }
}

Relay::Relay(int caller_in, int caller_out, const LineTraits& line, const RelayLimits& limits,
             const RelayRole& role)
    : in_(caller_in),
      out_(caller_out),
      in_is_socket_(is_socket(caller_in)),
      out_is_socket_(is_socket(caller_out)),
      telnet_(line.telnet),
      double_ff_(line.telnet || line.double_ff),
      limits_(limits),
      role_(role),
      watch_(role.send, role.streamed) {}

long Relay::read_caller(std::string* out) {
  char buf[kChunk];
  const ssize_t r = in_is_socket_ ? recv(in_, buf, sizeof buf, MSG_DONTWAIT) : read(in_, buf, sizeof buf);
  if (r > 0) out->append(buf, static_cast<std::size_t>(r));
  if (r >= 0) return r;
  return would_block(errno) ? -2 : -1;
}

long Relay::write_caller() {
  const char* data = to_caller_.data();
  ssize_t r;
  if (out_is_socket_) {
    r = send(out_, data, to_caller_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } else {
    r = write(out_, data, std::min(to_caller_.size(), kSmallWrite));
  }
  if (r > 0) {
    note_written(static_cast<std::size_t>(r));
    to_caller_.consume(static_cast<std::size_t>(r));
    return r;
  }
  if (r == 0) return -2;
  return would_block(errno) ? -2 : -1;
}

void Relay::note_from_caller(const char* data, std::size_t n) {
  last_activity_ = monotonic_ms();
  watch_.take(data, n, role_.crc_start);
}

void Relay::note_direct_progress(const LrzszProcess& program) {
  const long long now = monotonic_ms();
  if (!role_.direct || program.exited() || now - direct_looked_ < kDirectLookMs) return;
  direct_looked_ = now;
  ProgramIo io;
  if (!program_io(program.pid(), &io)) return;
  if (role_.send) {
    // Its writes are the file's data toward the caller (and a few lines
    // of standard error).
    if (role_.streamed) note_written(static_cast<std::size_t>(io.written - direct_io_.written));
  } else if (io.read > direct_io_.read) {
    last_activity_ = now;  // a receiver reads nothing but the caller's bytes
  }
  direct_io_ = io;
}

bool Relay::crc_start_over(int* timeout) {
  if (!role_.crc_start || watch_.block_seen()) return false;
  const long long now = monotonic_ms();
  if (next_prompt_ == 0) next_prompt_ = now + kCrcPromptMs;  // the program sent the first
  if (now >= next_prompt_) {
    if (++crc_prompts_ >= kCrcPrompts) return true;
    to_caller_.tail()->push_back('C');
    next_prompt_ = now + kCrcPromptMs;
  }
  *timeout = static_cast<int>(std::min<long long>(*timeout, next_prompt_ - now));
  return false;
}

void Relay::note_written(std::size_t n) {
  if (role_.send && role_.streamed) {
    data_since_activity_ += n;
    if (data_since_activity_ >= kDataActivityBytes) {
      data_since_activity_ = 0;
      last_activity_ = monotonic_ms();
    }
  }
  if (!double_ff_) return;
  for (std::size_t i = 0; i < n; ++i) {
    odd_iac_ = static_cast<unsigned char>(to_caller_.data()[i]) == 0xFF ? !odd_iac_ : false;
  }
}

bool Relay::should_stop(const LrzszProcess& program, long long start, RelayEnd* end,
                        int* timeout) {
  const bool running = !program.exited();
  if (watch_.cancelled() && running) {
    *end = RelayEnd::kCancelled;
    return true;
  }
  if (!running && program.line_fd() < 0 && program.log_fd() < 0 && to_caller_.empty()) {
    *end = RelayEnd::kFinished;
    return true;
  }
  const long long now = monotonic_ms();
  const long long total_left = start + limits_.total_seconds * 1000LL - now;
  if (total_left <= 0) {
    *end = running ? RelayEnd::kTooLong : RelayEnd::kFinished;
    return true;
  }
  if (!line_up_) {
    // The program has been given the end of file and may still end by
    // itself (cleanly, when the caller hung up just after the protocol's
    // last exchange); if it does not, the transfer is aborted.
    if (!running && program.log_fd() < 0) {
      *end = RelayEnd::kFinished;
      return true;
    }
    if (now - dropped_at_ >= kDropGraceMs) {
      *end = running ? RelayEnd::kLineDropped : RelayEnd::kFinished;
      return true;
    }
    *timeout = 100;
    return false;
  }
  note_direct_progress(program);
  // Once the program has ended its result stands: a stalled line only cuts
  // short the passing on of its last bytes.
  const long long idle_left = last_activity_ + limits_.idle_seconds * 1000LL - now;
  if (idle_left <= 0) {
    *end = running ? RelayEnd::kIdle : RelayEnd::kFinished;
    return true;
  }
  *timeout = static_cast<int>(std::min<long long>({idle_left, total_left, 1000}));
  if (running && crc_start_over(timeout)) {
    *end = RelayEnd::kNoBlock;
    return true;
  }
  return false;
}

void Relay::drop_line(LrzszProcess* program) {
  line_up_ = false;
  dropped_at_ = monotonic_ms();
  to_caller_.clear();
  // What the caller sent before hanging up still reaches the program (it
  // may be the last acknowledgement of the file), for a second at most.
  const int fd = program->line_fd();
  const long long give_up = monotonic_ms() + 1000;
  while (!to_program_.empty() && monotonic_ms() < give_up) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t w = send(fd, to_program_.data(), to_program_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (w > 0) {
      to_program_.consume(static_cast<std::size_t>(w));
    } else if (w < 0 && !would_block(errno)) {
      break;
    }
  }
  to_program_.clear();
  program->close_line();  // the program reads end of file and gets EPIPE
}

void Relay::copy_from_caller(LrzszProcess* program) {
  std::string raw;
  const long r = read_caller(&raw);
  if (r == 0 || r == -1) {
    drop_line(program);
  } else if (r > 0) {
    std::string* tail = to_program_.tail();
    const std::size_t before = tail->size();
    if (telnet_) {
      decoder_.decode(raw.data(), raw.size(), tail);
    } else {
      tail->append(raw);
    }
    note_from_caller(tail->data() + before, tail->size() - before);
  }
}

void Relay::copy_to_caller(LrzszProcess* program) {
  if (write_caller() == -1) drop_line(program);
}

void Relay::copy_with_program(LrzszProcess* program, short revents) {
  const int fd = program->line_fd();
  if (!to_program_.empty() && (revents & (POLLOUT | POLLERR | POLLHUP))) {
    const ssize_t w = send(fd, to_program_.data(), to_program_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (w > 0) {
      to_program_.consume(static_cast<std::size_t>(w));
    } else if (w < 0 && !would_block(errno)) {
      to_program_.clear();  // the program has closed its end
    }
  }
  if (revents & (POLLIN | POLLERR | POLLHUP)) {
    char buf[kChunk];
    // Room for the worst case of the coding: every byte a 0xFF.
    const long r = read_own(fd, buf, double_ff_ ? sizeof buf / 2 : sizeof buf);
    if (r > 0) {
      if (double_ff_) {
        telnet_encode(buf, static_cast<std::size_t>(r), to_caller_.tail());
      } else {
        to_caller_.tail()->append(buf, static_cast<std::size_t>(r));
      }
    } else if (r == 0 || r == -1) {
      program->close_line();
    }
  }
}

void Relay::read_log(LrzszProcess* program, LrzszLog* log) {
  char buf[1024];
  const long r = read_own(program->log_fd(), buf, sizeof buf);
  if (r > 0) {
    log->add(buf, static_cast<std::size_t>(r));
  } else if (r == 0 || r == -1) {
    program->close_log();
  }
}

void Relay::wait_and_copy(LrzszProcess* program, LrzszLog* log, int timeout) {
  const bool running = !program->exited();
  pollfd fds[5];
  nfds_t n = 0;
  int in_at = -1, out_at = -1, line_at = -1, log_at = -1;
  fds[n++] = {signal_wake_fd(), POLLIN, 0};
  // In a direct receive the caller's bytes are the program's to read.
  const bool program_reads_caller = role_.direct && !role_.send;
  if (line_up_ && running && !program_reads_caller && to_program_.size() < kMaxPending) {
    in_at = static_cast<int>(n);
    fds[n++] = {in_, POLLIN, 0};
  }
  if (line_up_ && !to_caller_.empty()) {
    out_at = static_cast<int>(n);
    fds[n++] = {out_, POLLOUT, 0};
  }
  if (program->line_fd() >= 0) {
    short events = 0;
    if (to_caller_.size() < kMaxPending) events |= POLLIN;
    if (!to_program_.empty()) events |= POLLOUT;
    line_at = static_cast<int>(n);
    fds[n++] = {program->line_fd(), events, 0};
  }
  if (program->log_fd() >= 0) {
    log_at = static_cast<int>(n);
    fds[n++] = {program->log_fd(), POLLIN, 0};
  }
  if (poll(fds, n, timeout) <= 0) return;  // timeout, or EINTR from SIGCHLD
  if (fds[0].revents != 0) clear_signal_wake();
  if (in_at >= 0 && fds[in_at].revents != 0) copy_from_caller(program);
  if (out_at >= 0 && line_up_ && fds[out_at].revents != 0) copy_to_caller(program);
  if (line_at >= 0 && program->line_fd() >= 0 && fds[line_at].revents != 0) {
    copy_with_program(program, fds[line_at].revents);
  }
  if (log_at >= 0 && fds[log_at].revents != 0) read_log(program, log);
}

RelayEnd Relay::run(LrzszProcess* program, LrzszLog* log) {
  const long long start = monotonic_ms();
  last_activity_ = start;
  for (;;) {
    if (stop_signal() != 0) return RelayEnd::kStopped;
    if (program->poll_exit()) to_program_.clear();
    RelayEnd end;
    int timeout = 0;
    if (should_stop(*program, start, &end, &timeout)) return end;
    wait_and_copy(program, log, timeout);
  }
}

void Relay::flush_caller(int ms) {
  const long long end = monotonic_ms() + ms;
  while (line_up_ && !to_caller_.empty()) {
    const long long left = end - monotonic_ms();
    if (left <= 0) return;
    pollfd p = {out_, POLLOUT, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, 200)));
    if (r < 0 && errno != EINTR) return;
    if (r <= 0) continue;
    if (write_caller() == -1) line_up_ = false;
  }
}

void Relay::send_cancel() {
  if (!line_up_) return;
  to_caller_.clear();
  std::string* cancel = to_caller_.tail();
  // A doubled 0xFF cut in half would make the caller's telnet take the
  // first CAN as a command.
  if (odd_iac_) cancel->push_back('\xFF');
  cancel->append(kCancelCount, '\x18');
  cancel->append(kCancelCount, '\b');
  flush_caller(stop_signal() != 0 ? kStoppingFlushMs : kCancelFlushMs);
}

void Relay::request_binary() {
  if (!telnet_ || !line_up_) return;
  to_caller_.tail()->append(decoder_.binary_request());
}

void Relay::restore_modes() {
  if (!telnet_ || !line_up_) return;
  const std::string restore = decoder_.binary_restore();
  if (restore.empty()) return;
  to_caller_.clear();
  // As in send_cancel: never split a doubled 0xFF.
  if (odd_iac_) to_caller_.tail()->push_back('\xFF');
  to_caller_.tail()->append(restore);
  flush_caller(kCancelFlushMs);
}

void Relay::settle() {
  if (!line_up_) return;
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
      const long got = read_caller(&swallowed);
      if (got == 0 || got == -1) {
        line_up_ = false;
        return;
      }
      if (got > 0) last_heard = monotonic_ms();
    }
  }
}

}  // namespace dsz
