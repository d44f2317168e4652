// The copy loop between the caller's connection and the lrzsz program.
//
// Bytes from the caller go to the program and the program's bytes go to
// the caller, through the caller's line (transfer/caller_line.h: the
// telnet coding where the line is telnet, 0xFF doubled toward the caller
// alone where only that is needed, as under Mystic).  The loop keeps dsz's own
// watchdog (transfer/watchdog.h), since lrzsz waits minutes on a silent
// line: the transfer is aborted when the caller has shown no sign of life
// for the idle limit, when it has run longer than the overall limit, when
// the caller's line drops, when the caller cancels, or when a signal asks
// dsz to stop.
//
// The caller cancels with 5 CAN in a row, as ZModem defines it; the loop
// ends the transfer at once, where lrzsz's ZModem sender would carry on
// streaming.  Uploads are left to the receiver where the loop cannot or
// must not judge: an XModem or YModem block carries the file's bytes as
// they are, CAN runs included (rx and rb stop on the caller's CANs
// between blocks), and in the direct mode below rz reads the caller
// itself (and stops on 5 CAN).

#ifndef VORNIX_TRANSFER_RELAY_H_
#define VORNIX_TRANSFER_RELAY_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "transfer/byte_queue.h"
#include "transfer/caller_line.h"
#include "transfer/caller_watch.h"
#include "transfer/engine.h"
#include "transfer/lrzsz.h"
#include "transfer/lrzsz_process.h"
#include "transfer/program_io.h"
#include "transfer/watchdog.h"

namespace dsz {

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
  // Copies to and from the caller on `line`, which stays the caller's.
  Relay(CallerLine* line, const RelayLimits& limits, const RelayRole& role = RelayRole());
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

  // Tells `progress` (it stays the caller's) how far the file has come,
  // of `total` bytes (0: unknown): reckoned from the bytes that pass in the
  // file's direction, protocol and all, so only about.
  void set_progress(Progress* progress, std::uint64_t total) {
    progress_ = progress;
    total_ = total;
  }

  // Whether the program gets the caller's line for the file's direction.
  bool direct() const { return role_.direct; }

  // Ends the CRC start (the receive goes on with the checksum method).
  void end_crc_start() { role_.crc_start = false; }

  // Whether the caller's program refused the file with a ZModem ZSKIP.
  bool caller_skipped() const { return watch_.skipped(); }

  // False once the caller's line has dropped.
  bool line_up() const { return line_->up(); }

  // How long the idle and overall limits are, for reasons.
  const RelayLimits& limits() const { return watchdog_.limits(); }

 private:
  // The program's counts since the last look, in the direct mode, as
  // activity.
  void note_direct_progress(const LrzszProcess& program);
  // The caller's decoded bytes: activity, and what the watch sees in them.
  void note_from_caller(const char* data, std::size_t n);
  // One write to the caller; false when the line failed.
  bool write_caller();
  // `n` more bytes passed in the file's direction.
  void moved(std::uint64_t n);
  // The CRC start: whether to give up on it; else *timeout is shortened
  // to the next 'C' due.
  bool crc_start_over(int* timeout);

  // Pieces of run(): whether to stop (and how, in *end), else the poll
  // timeout; one poll and the copying it allows; and the copying steps.
  bool should_stop(const LrzszProcess& program, RelayEnd* end, int* timeout);
  void wait_and_copy(LrzszProcess* program, LrzszLog* log, int timeout);
  void copy_from_caller(LrzszProcess* program);
  void copy_to_caller(LrzszProcess* program);
  void copy_with_program(LrzszProcess* program, short revents);
  void read_log(LrzszProcess* program, LrzszLog* log);
  void drop_line(LrzszProcess* program);

  CallerLine* line_;
  Watchdog watchdog_;
  RelayRole role_;
  ByteQueue to_program_;  // decoded bytes for the program
  CallerWatch watch_;
  int crc_prompts_ = 0;       // 'C's counted for the CRC start
  long long next_prompt_ = 0; // when the next 'C' is due (ms)
  ProgramIo direct_io_;        // the program's counts at the last look
  long long direct_looked_ = 0;
  long long dropped_at_ = 0;     // when the line dropped (ms)
  Progress* progress_ = nullptr;
  std::uint64_t total_ = 0;
  std::uint64_t moved_ = 0;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_RELAY_H_
