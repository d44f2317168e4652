// The caller's connection as a transfer uses it: dsz's standard input and
// output, through the telnet coding when the line is telnet, whichever
// engine runs the transfer.  It holds the bytes coded for the caller that
// have not gone yet, and the steps around every transfer: the request
// for BINARY mode before it, the cancel after a failure, the return to
// the earlier modes and the settle afterwards.
//
// The caller's descriptors are never switched to non-blocking mode (they
// belong to the door, which gets them back).  Each system's twin
// (caller_line_posix.cc, caller_line_win32.cc) reads, writes and waits on
// them in its own way; what lies above that is caller_line.cc.

#ifndef VORNIX_TRANSFER_CALLER_LINE_H_
#define VORNIX_TRANSFER_CALLER_LINE_H_

#include <cstddef>
#include <memory>
#include <string>

#include "base/telnet_codec.h"
#include "transfer/byte_queue.h"

namespace dsz {

// What one read or write on the caller's line did.
constexpr long kLineEnded = 0;   // end of file (reads only)
constexpr long kLineFailed = -1;
constexpr long kNothingReady = -2;

// What a wait on the caller's line found.
struct LineReady {
  bool in = false;     // the caller's bytes (or its end) can be read
  bool out = false;    // bytes for the caller can be written
  bool woken = false;  // a stop signal came
};

class CallerLine {
 public:
  // `in` and `out` may be the same descriptor.  `telnet`: the telnet
  // coding both ways, and the BINARY negotiation; `double_ff`: only 0xFF
  // doubled toward the caller, the caller's bytes taken as they come (a
  // host that undoes telnet on the caller's bytes but not on the door's).
  CallerLine(int in, int out, bool telnet, bool double_ff = false);
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  int in() const { return in_; }
  int out() const { return out_; }
  bool telnet() const { return telnet_; }
  // Whether 0xFF toward the caller is doubled (a byte may become two).
  bool doubles_ff() const { return double_ff_; }

  // One read of at most `max` (<= kMaxRead) raw bytes, appended to *raw:
  // the count, or kLineEnded, kLineFailed, kNothingReady.  Call it on a
  // descriptor that is not a socket only once wait() has said it is
  // readable.
  static constexpr std::size_t kMaxRead = 64 * 1024;
  long read_raw(std::string* raw, std::size_t max);

  // Whether read_raw() may be called before wait() has said the caller's
  // bytes are there (it then finds nothing ready rather than blocking).
  bool reads_unasked() const;

  // Waits at most `ms` milliseconds until the caller's bytes can be read
  // (when `read`), bytes for the caller can be written (when `write`), or
  // a stop signal comes.  False when the wait itself failed.
  bool wait(bool read, bool write, int ms, LineReady* ready);

  // Whether `out` can be written without waiting for wait() first (a
  // socket, which takes what it has room for at once).
  bool out_is_socket() const { return out_is_socket_; }

  // Appends the data bytes in `raw` (the telnet coding undone where the
  // line is telnet) to *out.
  void decode(const std::string& raw, std::string* out);

  // Codes `n` bytes for the caller and queues them.
  void queue(const char* data, std::size_t n);
  // The coded bytes not yet written (where the system writes them on its
  // own time, those on their way count too).
  std::size_t pending() const;
  // Drops the queued bytes (those already on their way still go).
  void drop_pending() { to_caller_.clear(); }

  // One write from the queued bytes: the count written, or kLineFailed,
  // kNothingReady.  On a descriptor that is not a socket, call it only
  // once wait() has said it is writable.
  long write_some();

  // Writes everything queued within `ms` milliseconds, or gives up.
  void flush(int ms);

  // False once the line has dropped.
  bool up() const { return up_; }
  void mark_dropped() { up_ = false; }

  // On a telnet line, before the transfer: queues the request for BINARY
  // mode both ways.  The request goes ahead of the transfer's first bytes
  // and the transfer starts at once: the client's answers are taken where
  // they come in its stream, which is exactly where its coding changes, so
  // nothing waits on a client that never answers.  One that refuses or
  // does not answer keeps the ordinary coding.
  void request_binary();
  // What the client has said to the request so far.
  const TelnetDecoder& decoder() const { return decoder_; }

  // After the transfer: asks the caller's client back into the modes that
  // were in force before request_binary(), where it changed them.
  void restore_modes();

  // Drops what is queued and sends the caller 10 CAN and 10 BS, which stop
  // every XModem, YModem and ZModem program.  Gives up after a few seconds
  // on a stalled line, after a fifth of one when a signal has asked dsz to
  // stop.
  void send_cancel();

  // After the transfer: gives the caller's program time to see the
  // protocol's end and swallows its last bytes (a repeated acknowledgement,
  // an answering cancel), so that what the door sends next is not taken as
  // protocol data and those bytes are not taken as keys.  Returns once the
  // caller has been quiet for half a second, after three seconds at most.
  void settle();

  // What the system's twin keeps beside the descriptors (none on POSIX).
  struct Io;

 private:
  // Queues `bytes` after what was written, never splitting a doubled 0xFF.
  void replace_pending(const std::string& bytes);
  // Takes note of `n` bytes from the front of the queue going to the
  // caller, and drops them from it.
  void wrote(std::size_t n);

  int in_;
  int out_;
  bool in_is_socket_;
  bool out_is_socket_;
  bool telnet_;
  bool double_ff_;
  bool up_ = true;
  TelnetDecoder decoder_{TelnetCr::kNulOnly};  // the caller's bytes are a byte stream
  ByteQueue to_caller_;   // coded bytes for the caller
  std::unique_ptr<char[]> read_buf_{new char[kMaxRead]};
  bool odd_iac_ = false;  // the last byte written was the first of a doubled 0xFF
  std::shared_ptr<Io> io_;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_CALLER_LINE_H_
