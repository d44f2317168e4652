// The line a transfer protocol speaks over: read with a deadline, write,
// and nothing else.
//
// XModem, YModem and ZModem are code over this seam, so the same code runs
// on the caller's real connection (the telnet coding, the watchdog and the
// stop signals live behind it, in the port dsz builds) and in memory, in
// unit tests and fuzzers, against lines that damage, delay or stall.
//
// A port that must end the transfer (the line dropped, a stop signal, the
// idle or overall limit passed, the caller's five CANs seen by the port)
// answers kEnd from then on to every read and false to every write; the
// protocol code then stops at once, sends nothing more and reports the
// port's own reason (`end_reason()`).

#ifndef VORNIX_TRANSFER_LINE_PORT_H_
#define VORNIX_TRANSFER_LINE_PORT_H_

#include <cstddef>
#include <string>

namespace dsz {

enum class PortRead {
  kData,     // at least one byte was read
  kTimeout,  // nothing came within the time given
  kEnd,      // the transfer must end: see end_reason()
};

class LinePort {
 public:
  virtual ~LinePort() = default;

  // Reads at most `max` (> 0) bytes into `buf`, waiting at most
  // `timeout_ms` for the first (0: only what is there now).  On kData,
  // *got is the count (>= 1); otherwise *got is 0.
  virtual PortRead read(unsigned char* buf, std::size_t max, int timeout_ms, std::size_t* got) = 0;

  // Writes all `n` bytes, or returns false when the transfer must end.
  virtual bool write(const unsigned char* data, std::size_t n) = 0;

  // Why the port ended the transfer, one line; "" while it has not.
  virtual std::string end_reason() const = 0;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_LINE_PORT_H_
