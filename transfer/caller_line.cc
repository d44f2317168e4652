#include "transfer/caller_line.h"

#include <algorithm>

#include "base/clock.h"
#include "transfer/stop_signals.h"

namespace dsz {
namespace {

constexpr int kCancelCount = 10;
constexpr int kCancelFlushMs = 2000;
constexpr int kStoppingFlushMs = 200;
// The caller's line must be quiet this long after the protocol's end; the
// whole settle never takes longer than kSettleMaxMs.
constexpr int kSettleQuietMs = 500;
constexpr int kSettleMaxMs = 3000;

}  // namespace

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

void CallerLine::wrote(std::size_t n) {
  if (double_ff_) {
    const char* data = to_caller_.data();
    for (std::size_t i = 0; i < n; ++i) {
      odd_iac_ = static_cast<unsigned char>(data[i]) == 0xFF ? !odd_iac_ : false;
    }
  }
  to_caller_.consume(n);
}

void CallerLine::flush(int ms) {
  const long long end = monotonic_ms() + ms;
  while (up_ && pending() > 0) {
    const long long left = end - monotonic_ms();
    if (left <= 0) return;
    LineReady ready;
    if (!wait(false, true, static_cast<int>(std::min<long long>(left, 200)), &ready)) return;
    if (ready.out && write_some() == kLineFailed) up_ = false;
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
    LineReady ready;
    if (!wait(true, false, static_cast<int>(std::min(quiet_left, total_left)), &ready)) return;
    if (ready.in) {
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
