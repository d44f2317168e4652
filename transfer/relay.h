// The copy loop between the caller's connection and the lrzsz program.
//
// Bytes from the caller go to the program and the program's bytes go to
// the caller, through the telnet coding when the caller's line is telnet;
// on a line that needs only 0xFF doubled toward the caller (Mystic), the
// program's bytes get that and the caller's pass as they are.
// The loop keeps dsz's own watchdog, since lrzsz waits minutes on a silent
// line: the transfer is aborted when the caller has shown no sign of life
// for the idle limit, when it has run longer than the overall limit, when
// the caller's line drops, when the caller cancels, or when a signal asks
// dsz to stop.
//
// Signs of life are the caller's own bytes, and in a ZModem send the
// file's data moving toward the caller (ZModem streams it without waiting
// for answers).  lrzsz's own retries and time-outs never count: a sender
// or receiver that has stopped holds the node for the idle limit, no
// longer.  The data is counted in pieces larger than any header or
// retry lrzsz sends unasked.
//
// The caller cancels with 5 CAN in a row, as ZModem defines it; the loop
// ends the transfer at once, where lrzsz's ZModem sender would carry on
// streaming.  Uploads are left to the receiver where the loop cannot or
// must not judge: an XModem or YModem block carries the file's bytes as
// they are, CAN runs included (rx and rb stop on the caller's CANs
// between blocks), and in the direct mode below rz reads the caller
// itself (and stops on 5 CAN).
//
// The caller's descriptors are never switched to non-blocking mode (they
// belong to the door, which gets them back): sockets are read and written
// with MSG_DONTWAIT, anything else only after poll() has said it is ready.

#ifndef VORNIX_TRANSFER_RELAY_H_
#define VORNIX_TRANSFER_RELAY_H_

#include <cstddef>
#include <string>

#include "base/telnet_codec.h"
#include "transfer/caller_watch.h"
#include "transfer/lrzsz.h"
#include "transfer/lrzsz_process.h"
#include "transfer/program_io.h"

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
  kCancelled,    // the caller sent 5 CAN in a row
  kNoBlock,      // XModem: no block came after the 'C's of the CRC method
};

// What is moving which way, for the watchdog and the cancel.
struct RelayRole {
  bool send = true;       // dsz sends the file (a download)
  bool streamed = true;   // ZModem: the sender streams without answers
  // An XModem receive opening with 'C' (the CRC method): dsz repeats the
  // 'C' every few seconds and ends with kNoBlock when a few brought no
  // block, so that the receive can go on with the checksum method.
  bool crc_start = false;
  // The program has the caller's line itself for the direction that
  // carries the file (its output in a send, its input in a receive); the
  // relay carries only the other direction and reads the program's
  // progress from the system's accounting.
  bool direct = false;
};

class Relay {
 public:
  // `caller_in` and `caller_out` may be the same descriptor.
  Relay(int caller_in, int caller_out, const LineTraits& line, const RelayLimits& limits,
        const RelayRole& role = RelayRole());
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

  // On a telnet line, before the program starts: asks the caller's client
  // for BINARY mode both ways.  The request goes ahead of the program's
  // first bytes and the program starts at once: the client's answers are
  // taken where they come in its stream, which is exactly where its coding
  // changes, so nothing waits on a client that never answers.  One that
  // refuses or does not answer keeps the ordinary coding.
  void request_binary();

  // After the transfer: asks the caller's client back into the modes that
  // were in force before request_binary(), where it changed them.
  void restore_modes();

  // Drops what the program wrote that has not reached the caller yet and
  // sends the caller 10 CAN and 10 BS, which stop every XModem, YModem and
  // ZModem program.  Gives up after a few seconds on a stalled line, after
  // a fifth of one when a signal has asked dsz to stop.
  void send_cancel();

  // After the transfer: gives the caller's program time to see the
  // protocol's end and swallows its last bytes (a repeated acknowledgement,
  // an answering cancel), so that what the door sends next is not taken as
  // protocol data and those bytes are not taken as keys.  Returns once the
  // caller has been quiet for half a second, after three seconds at most.
  void settle();

  // Whether the program gets the caller's line for the file's direction.
  bool direct() const { return role_.direct; }

  // Ends the CRC start (the receive goes on with the checksum method).
  void end_crc_start() { role_.crc_start = false; }

  // Whether the caller's program refused the file with a ZModem ZSKIP.
  bool caller_skipped() const { return watch_.skipped(); }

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
  // The caller's decoded bytes: activity, and what the watch sees in them.
  void note_from_caller(const char* data, std::size_t n);
  // The CRC start: whether to give up on it; else *timeout is shortened
  // to the next 'C' due.
  bool crc_start_over(int* timeout);
  // In the direct mode: what the program moved on the caller's line since
  // the last look, as activity.
  void note_direct_progress(const LrzszProcess& program);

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
  bool telnet_;    // the telnet coding both ways, and the BINARY negotiation
  bool double_ff_;  // 0xFF doubled toward the caller
  RelayLimits limits_;
  RelayRole role_;
  TelnetDecoder decoder_{TelnetCr::kNulOnly};  // the caller's bytes are a byte stream
  Queue to_caller_;   // coded bytes for the caller
  Queue to_program_;  // decoded bytes for the program
  bool odd_iac_ = false;    // the last byte written was the first of a doubled 0xFF
  bool line_up_ = true;
  long long last_activity_ = 0;  // the caller's last sign of life (ms)
  std::size_t data_since_activity_ = 0;  // streamed bytes not yet counted
  CallerWatch watch_;
  int crc_prompts_ = 0;       // 'C's counted for the CRC start
  long long next_prompt_ = 0; // when the next 'C' is due (ms)
  ProgramIo direct_io_;        // the program's counts at the last look
  long long direct_looked_ = 0;
  long long dropped_at_ = 0;     // when the line dropped (ms)
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_RELAY_H_
