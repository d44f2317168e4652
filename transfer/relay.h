// The copy loop between the caller's connection and the lrzsz program.
//
// Bytes from the caller go to the program and the program's bytes go to
// the caller, through the telnet coding when the caller's line is telnet.
// The loop keeps dsz's own watchdog, since lrzsz waits minutes on a silent
// line: the transfer is aborted when no byte has moved to or from the
// caller for the idle limit, when it has run longer than the overall limit,
// when the caller's line drops, or when a signal asks dsz to stop.
//
// The caller's descriptors are never switched to non-blocking mode (they
// belong to the door, which gets them back): sockets are read and written
// with MSG_DONTWAIT, anything else only after poll() has said it is ready.

#ifndef VORNIX_TRANSFER_RELAY_H_
#define VORNIX_TRANSFER_RELAY_H_

#include <cstddef>
#include <string>

#include "transfer/lrzsz.h"
#include "transfer/telnet_codec.h"

namespace dsz {

struct RelayLimits {
  int idle_seconds = 60;      // nothing moving either way
  int total_seconds = 14400;  // the whole transfer
};

enum class RelayEnd {
  kFinished,     // the program ended; what it wrote has been passed on
  kIdle,         // nothing moved for the idle limit
  kTooLong,      // the overall limit passed
  kLineDropped,  // the caller's line closed or failed
  kStopped,      // SIGHUP, SIGTERM or SIGINT arrived
};

class Relay {
 public:
  // `caller_in` and `caller_out` may be the same descriptor.
  Relay(int caller_in, int caller_out, bool telnet, const RelayLimits& limits);
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // Copies between the caller and `program`, feeding the program's
  // standard error to *log, until the program has ended and everything it
  // wrote has reached the caller (kFinished), or until the transfer has to
  // be aborted (the other ends; the program is then still running and the
  // caller is responsible for ending it).  When the caller's line drops,
  // the program gets end of file on its line and two seconds to end by
  // itself: kFinished if it does, kLineDropped if not.
  RelayEnd run(LrzszProcess* program, LrzszLog* log);

  // Drops what the program wrote that has not reached the caller yet and
  // sends the caller 10 CAN and 10 BS, which stop every XModem, YModem and
  // ZModem program.  Gives up after a few seconds on a stalled line.
  void send_cancel();

  // After the transfer: gives the caller's program time to see the
  // protocol's end and swallows its last bytes (a repeated acknowledgement,
  // an answering cancel), so that what the door sends next is not taken as
  // protocol data and those bytes are not taken as keys.  Returns once the
  // caller has been quiet for half a second, after three seconds at most.
  void settle();

  // False once the caller's line has dropped.
  bool line_up() const { return line_up_; }

  // How long the idle and overall limits are, for reasons.
  const RelayLimits& limits() const { return limits_; }

 private:
  // One read from the caller; bytes appended raw to *out.  >0 bytes, 0 at
  // end of file, -1 on error, -2 when nothing was ready.
  long read_caller(std::string* out);
  // One write of pending bytes to the caller; same results as read_caller.
  long write_caller();
  // Writes everything pending for the caller within `ms` milliseconds.
  void flush_caller(int ms);
  void note_written(std::size_t n);

  // Pieces of run(): whether to stop (and how, in *end), else the poll
  // timeout; one poll and the copying it allows; and the copying steps.
  bool should_stop(const LrzszProcess& program, long long start, RelayEnd* end, int* timeout);
  void wait_and_copy(LrzszProcess* program, LrzszLog* log, int timeout);
  void copy_from_caller(LrzszProcess* program);
  void copy_to_caller(LrzszProcess* program);
  void copy_with_program(LrzszProcess* program, short revents);
  void read_log(LrzszProcess* program, LrzszLog* log);
  void drop_line(LrzszProcess* program);

  // Bytes waiting for one side, taken from the front without moving the
  // rest every time.
  class Queue {
   public:
    bool empty() const { return head_ == bytes_.size(); }
    std::size_t size() const { return bytes_.size() - head_; }
    const char* data() const { return bytes_.data() + head_; }
    std::string* tail() { return &bytes_; }  // appending here adds to the back
    void consume(std::size_t n);
    void clear() {
      bytes_.clear();
      head_ = 0;
    }

   private:
    std::string bytes_;
    std::size_t head_ = 0;
  };

  int in_;
  int out_;
  bool in_is_socket_;
  bool out_is_socket_;
  bool telnet_;
  RelayLimits limits_;
  TelnetDecoder decoder_;
  Queue to_caller_;   // coded bytes for the caller
  Queue to_program_;  // decoded bytes for the program
  bool odd_iac_ = false;    // the last byte written was the first of a doubled 0xFF
  bool line_up_ = true;
  long long last_activity_ = 0;  // last byte to or from the caller (ms)
  long long dropped_at_ = 0;     // when the line dropped (ms)
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_RELAY_H_
