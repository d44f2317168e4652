// The caller's line as a LinePort, for dsz's own engine: the protocols
// read and write the caller's bytes through it, with the telnet coding,
// dsz's watchdog and the stop signals behind it.
//
// The port ends the transfer (kEnd to every read, false to every write,
// and end_reason() says why, in the same words as the lrzsz engine) when
// the caller's line drops, when a stop signal comes, when the idle or the
// overall limit passes (transfer/watchdog.h says what counts as life), or
// when the caller cancels with 5 CAN in a row where that is a cancel
// (transfer/caller_watch.h).  What the caller sent before hanging up is
// still read first: it may be the last acknowledgement of the file.
//
// Bytes for the caller are gathered and written in large pieces: a write
// returns once its bytes are queued, and they go when enough have
// gathered, when the protocol waits for an answer (a read with a time to
// wait) or at flush().  While it writes, the port goes on reading the
// caller, so a caller that talks while it is sent to never blocks the
// line, and a cancel is seen at once.

#ifndef VORNIX_TRANSFER_CALLER_PORT_H_
#define VORNIX_TRANSFER_CALLER_PORT_H_

#include <cstddef>
#include <string>

#include "transfer/byte_queue.h"
#include "transfer/caller_line.h"
#include "transfer/caller_watch.h"
#include "transfer/line_port.h"
#include "transfer/watchdog.h"

namespace dsz {

class CallerPort : public LinePort {
 public:
  // `send`: dsz sends the file (a download); `streamed`: by ZModem.  The
  // limits start counting now.  `line` stays the caller's.
  CallerPort(CallerLine* line, const RelayLimits& limits, bool send, bool streamed);
  CallerPort(const CallerPort&) = delete;
  CallerPort& operator=(const CallerPort&) = delete;

  PortRead read(unsigned char* buf, std::size_t max, int timeout_ms, std::size_t* got) override;
  bool write(const unsigned char* data, std::size_t n) override;
  std::string end_reason() const override { return abort_reason(end_, watchdog_.limits()); }

  // Writes everything written so far.  False when the port ended first.
  bool flush();

  // On a telnet line: waits at most `ms` for the client's answers to the
  // request for BINARY mode (its data that comes meanwhile is kept for
  // the protocol), and says whether it agreed both ways.  False at once
  // elsewhere.
  bool binary_agreed(int ms);

  // kFinished while the port has not ended the transfer.
  RelayEnd end() const { return end_; }

  // Whether the caller's program refused the file with a ZModem ZSKIP.
  bool caller_skipped() const { return watch_.skipped(); }

 private:
  // Whether the transfer must end now (sets end_); else the longest wait
  // the limits allow, in *wait_ms (at most `want_ms`).
  bool must_end(long long want_ms, int* wait_ms);
  // One read from the caller into from_caller_; false when the line ended.
  bool read_caller();
  // Looks for the caller's bytes for a few microseconds before a read
  // sleeps: true when some came or the line ended.
  bool look_before_sleeping();
  // Writes queued bytes until fewer than `keep` are left.
  bool drain(std::size_t keep);
  // One write of queued bytes; false when the line failed.
  bool write_now();
  // Hands buffered bytes to a read.
  void serve(unsigned char* buf, std::size_t max, std::size_t* got);

  CallerLine* line_;
  Watchdog watchdog_;
  CallerWatch watch_;
  ByteQueue from_caller_;  // decoded bytes not yet read
  bool caller_ended_ = false;  // end of file or an error: the line dropped
  RelayEnd end_ = RelayEnd::kFinished;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_CALLER_PORT_H_
