// dsz's own watchdog over a transfer, whichever engine runs it: the idle
// and overall limits, what counts as a sign of life, and why a transfer
// was aborted.
//
// Signs of life are the caller's own bytes, and in a ZModem send the
// file's data moving toward the caller (ZModem streams it without waiting
// for answers).  A program's own retries and time-outs never count: a
// sender or receiver that has stopped holds the node for the idle limit,
// no longer.  The data is counted in pieces larger than any header or
// retry a sender puts out unasked.

#ifndef VORNIX_TRANSFER_WATCHDOG_H_
#define VORNIX_TRANSFER_WATCHDOG_H_

#include <cstddef>
#include <string>

namespace dsz {

struct RelayLimits {
  int idle_seconds = 60;      // nothing moving either way
  int total_seconds = 14400;  // the whole transfer
};

// How a transfer's time on the line ended.
enum class RelayEnd {
  kFinished,     // the protocol (or the program) ended by itself
  kIdle,         // nothing moved for the idle limit
  kTooLong,      // the overall limit passed
  kLineDropped,  // the caller's line closed or failed
  kStopped,      // SIGHUP, SIGTERM or SIGINT arrived
  kCancelled,    // the caller sent 5 CAN in a row
  kNoBlock,      // XModem: no block came after the 'C's of the CRC method
};

// The one-line reason for an aborted transfer ("" for kFinished and
// kNoBlock, which are no aborts).
std::string abort_reason(RelayEnd end, const RelayLimits& limits);

class Watchdog {
 public:
  // `streamed_send`: the file's data toward the caller counts as life.
  Watchdog(const RelayLimits& limits, bool streamed_send)
      : limits_(limits), streamed_send_(streamed_send) {}

  // Starts both limits at `now_ms`.
  void start(long long now_ms);
  // The caller sent something.
  void caller_heard(long long now_ms) { last_life_ = now_ms; }
  // `n` bytes went toward the caller.
  void sent(std::size_t n, long long now_ms);

  // Milliseconds until each limit passes (<= 0: it has).
  long long idle_left(long long now_ms) const;
  long long total_left(long long now_ms) const;

  const RelayLimits& limits() const { return limits_; }

 private:
  RelayLimits limits_;
  bool streamed_send_;
  long long started_ = 0;
  long long last_life_ = 0;
  std::size_t unsent_life_ = 0;  // streamed bytes not yet counted
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_WATCHDOG_H_
