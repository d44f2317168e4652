#include "transfer/relay.h"

#include <poll.h>
#include <sys/socket.h>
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

// How long a program may take to end by itself after the caller's line
// dropped.
constexpr int kDropGraceMs = 2000;
// The CRC start of an XModem receive: a 'C' this often, this many times.
constexpr int kCrcPromptMs = 3000;
constexpr int kCrcPrompts = 3;
// How often the direct mode looks at the program's counts.
constexpr int kDirectLookMs = 200;

bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// One read from our own (non-blocking) socket or pipe: the count, 0 at end
// of file, -1 on error, -2 when nothing was ready.
long read_own(int fd, char* buf, std::size_t n) {
  const ssize_t r = read(fd, buf, n);
  if (r >= 0) return r;
  return would_block(errno) ? -2 : -1;
}

}  // namespace

Relay::Relay(CallerLine* line, const RelayLimits& limits, const RelayRole& role)
    : line_(line),
      watchdog_(limits, role.send && role.streamed),
      role_(role),
      watch_(role.send, role.streamed) {}

bool Relay::write_caller() {
  const long r = line_->write_some();
  if (r > 0) {
    watchdog_.sent(static_cast<std::size_t>(r), monotonic_ms());
    if (role_.send) moved(static_cast<std::uint64_t>(r));
  }
  return r != kLineFailed;
}

void Relay::moved(std::uint64_t n) {
  moved_ += n;
  if (progress_ != nullptr) progress_->moved(total_ > 0 && moved_ > total_ ? total_ : moved_, total_);
}

void Relay::note_from_caller(const char* data, std::size_t n) {
  watchdog_.caller_heard(monotonic_ms());
  watch_.take(data, n, role_.crc_start);
  if (!role_.send) moved(n);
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
    watchdog_.sent(static_cast<std::size_t>(io.written - direct_io_.written), now);
    moved(io.written - direct_io_.written);
  } else if (io.read > direct_io_.read) {
    watchdog_.caller_heard(now);  // a receiver reads nothing but the caller's bytes
    moved(io.read - direct_io_.read);
  }
  direct_io_ = io;
}

bool Relay::crc_start_over(int* timeout) {
  if (!role_.crc_start || watch_.block_seen()) return false;
  const long long now = monotonic_ms();
  if (next_prompt_ == 0) next_prompt_ = now + kCrcPromptMs;  // the program sent the first
  if (now >= next_prompt_) {
    if (++crc_prompts_ >= kCrcPrompts) return true;
    line_->queue("C", 1);
    next_prompt_ = now + kCrcPromptMs;
  }
  *timeout = static_cast<int>(std::min<long long>(*timeout, next_prompt_ - now));
  return false;
}

bool Relay::should_stop(const LrzszProcess& program, RelayEnd* end, int* timeout) {
  const bool running = !program.exited();
  if (watch_.cancelled() && running) {
    *end = RelayEnd::kCancelled;
    return true;
  }
  if (!running && program.line_fd() < 0 && program.log_fd() < 0 && line_->pending() == 0) {
    *end = RelayEnd::kFinished;
    return true;
  }
  const long long now = monotonic_ms();
  const long long total_left = watchdog_.total_left(now);
  if (total_left <= 0) {
    *end = running ? RelayEnd::kTooLong : RelayEnd::kFinished;
    return true;
  }
  if (!line_->up()) {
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
  const long long idle_left = watchdog_.idle_left(now);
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
  line_->mark_dropped();
  dropped_at_ = monotonic_ms();
  line_->drop_pending();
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
  const long r = line_->read_raw(&raw, kChunk);
  if (r == kLineEnded || r == kLineFailed) {
    drop_line(program);
  } else if (r > 0) {
    std::string* tail = to_program_.tail();
    const std::size_t before = tail->size();
    line_->decode(raw, tail);
    note_from_caller(tail->data() + before, tail->size() - before);
  }
}

void Relay::copy_to_caller(LrzszProcess* program) {
  if (!write_caller()) drop_line(program);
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
    const long r = read_own(fd, buf, line_->doubles_ff() ? sizeof buf / 2 : sizeof buf);
    if (r > 0) {
      line_->queue(buf, static_cast<std::size_t>(r));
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
  const bool up = line_->up();
  if (up && running && !program_reads_caller && to_program_.size() < kMaxPending) {
    in_at = static_cast<int>(n);
    fds[n++] = {line_->in(), POLLIN, 0};
  }
  if (up && line_->pending() > 0) {
    out_at = static_cast<int>(n);
    fds[n++] = {line_->out(), POLLOUT, 0};
  }
  if (program->line_fd() >= 0) {
    short events = 0;
    if (line_->pending() < kMaxPending) events |= POLLIN;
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
  if (out_at >= 0 && line_->up() && fds[out_at].revents != 0) copy_to_caller(program);
  if (line_at >= 0 && program->line_fd() >= 0 && fds[line_at].revents != 0) {
    copy_with_program(program, fds[line_at].revents);
  }
  if (log_at >= 0 && fds[log_at].revents != 0) read_log(program, log);
}

RelayEnd Relay::run(LrzszProcess* program, LrzszLog* log) {
  watchdog_.start(monotonic_ms());
  for (;;) {
    if (stop_signal() != 0) return RelayEnd::kStopped;
    if (program->poll_exit()) to_program_.clear();
    RelayEnd end;
    int timeout = 0;
    if (should_stop(*program, &end, &timeout)) return end;
    wait_and_copy(program, log, timeout);
  }
}

}  // namespace dsz
