#include "transfer/caller_port.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/clock.h"
#include "transfer/stop_signals.h"

namespace dsz {
namespace {

// Reads from the caller are this large at most.
constexpr std::size_t kReadChunk = CallerLine::kMaxRead;
// Queued bytes for the caller are written once this many have gathered.
constexpr std::size_t kGather = 32 * 1024;
// Bytes read ahead from the caller while writing; past this the port
// stops reading until the protocol has taken some.
constexpr std::size_t kMaxReadAhead = 1024 * 1024;
// Before a read sleeps for the caller's bytes it looks again for this
// long: a sender that streams (a ZModem upload) or answers at once (an
// XModem block's ACK) is then read without waking from a sleep, a wake-up
// its own writes would pay for on a busy machine.
constexpr std::chrono::microseconds kLookBeforeSleep(30);

}  // namespace

CallerPort::CallerPort(CallerLine* line, const RelayLimits& limits, bool send, bool streamed)
    : line_(line), watchdog_(limits, send && streamed), watch_(send, streamed) {
  watchdog_.start(monotonic_ms());
  if (!line_->up()) caller_ended_ = true;
}

bool CallerPort::must_end(long long want_ms, int* wait_ms) {
  if (end_ != RelayEnd::kFinished) return true;
  const long long now = monotonic_ms();
  if (stop_signal() != 0) {
    end_ = RelayEnd::kStopped;
  } else if (watch_.cancelled()) {
    end_ = RelayEnd::kCancelled;
  } else if (caller_ended_ && from_caller_.empty()) {
    end_ = RelayEnd::kLineDropped;
  } else if (watchdog_.total_left(now) <= 0) {
    end_ = RelayEnd::kTooLong;
  } else if (watchdog_.idle_left(now) <= 0) {
    end_ = RelayEnd::kIdle;
  }
  if (end_ != RelayEnd::kFinished) {
    line_->drop_pending();
    return true;
  }
  const long long limit = std::min(watchdog_.idle_left(now), watchdog_.total_left(now));
  *wait_ms = static_cast<int>(std::max<long long>(0, std::min(want_ms, limit)));
  return false;
}

bool CallerPort::read_caller() {
  std::string raw;
  const long r = line_->read_raw(&raw, kReadChunk);
  if (r == kLineEnded || r == kLineFailed) {
    caller_ended_ = true;
    line_->mark_dropped();
    line_->drop_pending();
    return false;
  }
  if (r <= 0) return true;
  watchdog_.caller_heard(monotonic_ms());
  std::string* tail = from_caller_.tail();
  const std::size_t before = tail->size();
  line_->decode(raw, tail);
  watch_.take(tail->data() + before, tail->size() - before, false);
  return true;
}

bool CallerPort::look_before_sleeping() {
  if (!line_->reads_unasked()) return false;
  const auto until = std::chrono::steady_clock::now() + kLookBeforeSleep;
  do {
    if (!read_caller() || !from_caller_.empty()) return true;
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

void CallerPort::serve(unsigned char* buf, std::size_t max, std::size_t* got) {
  const std::size_t n = std::min(max, from_caller_.size());
  std::memcpy(buf, from_caller_.data(), n);
  from_caller_.consume(n);
  *got = n;
}

bool CallerPort::write_now() {
  const long w = line_->write_some();
  if (w == kLineFailed) {
    caller_ended_ = true;
    line_->mark_dropped();
    line_->drop_pending();
    return false;
  }
  if (w > 0) watchdog_.sent(static_cast<std::size_t>(w), monotonic_ms());
  return true;
}

bool CallerPort::drain(std::size_t keep) {
  // A socket takes what it has room for at once: poll() only once full.
  if (line_->out_is_socket() && line_->pending() > keep) write_now();
  while (line_->pending() > keep || (keep == 0 && line_->pending() > 0)) {
    int wait = 0;
    if (must_end(1000, &wait)) return false;
    if (caller_ended_) {
      // Nothing more can reach the caller.
      end_ = RelayEnd::kLineDropped;
      line_->drop_pending();
      return false;
    }
    LineReady ready;
    if (!line_->wait(from_caller_.size() < kMaxReadAhead, true, wait, &ready)) return false;
    if (ready.in && !read_caller()) continue;
    if (ready.out) write_now();
  }
  return true;
}

PortRead CallerPort::read(unsigned char* buf, std::size_t max, int timeout_ms, std::size_t* got) {
  *got = 0;
  if (end_ != RelayEnd::kFinished) return PortRead::kEnd;
  // An answer is awaited: what was written must go first.
  if (!drain(timeout_ms > 0 ? 0 : kGather)) return PortRead::kEnd;
  const long long deadline = monotonic_ms() + std::max(timeout_ms, 0);
  for (;;) {
    if (!from_caller_.empty() && !watch_.cancelled()) {
      serve(buf, max, got);
      return PortRead::kData;
    }
    int wait = 0;
    if (must_end(deadline - monotonic_ms(), &wait)) return PortRead::kEnd;
    if (wait > 0 && look_before_sleeping()) continue;
    LineReady ready;
    if (!line_->wait(true, false, wait, &ready)) {
      caller_ended_ = true;
      continue;
    }
    if (ready.in || ready.woken) {
      if (ready.in) read_caller();
      continue;
    }
    if (monotonic_ms() >= deadline) return PortRead::kTimeout;
  }
}

bool CallerPort::write(const unsigned char* data, std::size_t n) {
  if (end_ != RelayEnd::kFinished) return false;
  line_->queue(reinterpret_cast<const char*>(data), n);
  return drain(kGather);
}

bool CallerPort::binary_agreed(int ms) {
  if (!line_->telnet()) return false;
  const TelnetDecoder& answers = line_->decoder();
  const auto pending = [&answers] {
    return answers.caller_sends_binary() == BinaryAnswer::kPending ||
           answers.caller_takes_binary() == BinaryAnswer::kPending;
  };
  // The request goes out first.
  if (!drain(0)) return false;
  const long long deadline = monotonic_ms() + ms;
  while (pending()) {
    int wait = 0;
    if (must_end(deadline - monotonic_ms(), &wait) || wait <= 0) break;
    LineReady ready;
    if (!line_->wait(true, false, wait, &ready)) break;
    if (ready.in && !read_caller()) break;
  }
  return answers.caller_sends_binary() == BinaryAnswer::kAgreed &&
         answers.caller_takes_binary() == BinaryAnswer::kAgreed;
}

bool CallerPort::flush() { return end_ == RelayEnd::kFinished && drain(0); }

}  // namespace dsz
