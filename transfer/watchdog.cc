#include "transfer/watchdog.h"

#include "transfer/stop_signals.h"

namespace dsz {
namespace {

// Streamed file data counts as a sign of life in pieces this large: more
// than lrzsz's sender puts out of its own accord in a whole idle limit (65
// bytes in the 30 s it waits for a silent receiver), and still less than a
// 300 bps line carries in the default limit.
constexpr std::size_t kDataLifeBytes = 1024;

std::string seconds(int n) { return std::to_string(n) + (n == 1 ? " second" : " seconds"); }

}  // namespace

std::string abort_reason(RelayEnd end, const RelayLimits& limits) {
  switch (end) {
    case RelayEnd::kIdle:
      return "nothing came or went for " + seconds(limits.idle_seconds) + "; transfer aborted";
    case RelayEnd::kTooLong:
      return "the transfer ran longer than " + seconds(limits.total_seconds) + "; aborted";
    case RelayEnd::kLineDropped:
      return "the caller's line dropped; transfer aborted";
    case RelayEnd::kStopped:
      return "stopped by signal " + std::to_string(stop_signal()) + "; transfer aborted";
    case RelayEnd::kCancelled:
      return "the caller cancelled the transfer";
    case RelayEnd::kNoBlock:
    case RelayEnd::kFinished:
      break;
  }
  return "";
}

void Watchdog::start(long long now_ms) {
  started_ = now_ms;
  last_life_ = now_ms;
  unsent_life_ = 0;
}

void Watchdog::sent(std::size_t n, long long now_ms) {
  if (!streamed_send_) return;
  unsent_life_ += n;
  if (unsent_life_ >= kDataLifeBytes) {
    unsent_life_ = 0;
    last_life_ = now_ms;
  }
}

long long Watchdog::idle_left(long long now_ms) const {
  return last_life_ + limits_.idle_seconds * 1000LL - now_ms;
}

long long Watchdog::total_left(long long now_ms) const {
  return started_ + limits_.total_seconds * 1000LL - now_ms;
}

}  // namespace dsz
