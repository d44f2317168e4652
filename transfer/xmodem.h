// XModem: one file in numbered blocks of 128 (or 1024) bytes, each
// answered (ACK, or NAK to have it again) before the next goes, checked
// by the 8-bit checksum or by CRC-16 as the receiver asks.
//
// XModem carries neither a name nor a length: the file arrives in whole
// 128-byte units, the last one filled up with 0x1A, and the receiver
// keeps that padding (it cannot tell it from data).  YModem
// (transfer/ymodem.h) adds both over the same blocks.
//
// Both functions follow the engine's contract (transfer/engine.h): true
// exactly when the whole file went across; otherwise false with a
// one-line *reason, the cancel sent first when the failure was ours.

#ifndef VORNIX_TRANSFER_XMODEM_H_
#define VORNIX_TRANSFER_XMODEM_H_

#include <string>

#include "transfer/engine.h"
#include "transfer/line_port.h"

namespace dsz {

// The timings and limits of XModem and YModem, both roles.  The defaults
// are the protocol's own; tests shorten them.  Nothing waits for ever:
// every wait below is bounded, and so is every count of tries.
struct XyOptions {
  // Sender: 1024-byte blocks.  The file's tail of 896 bytes or fewer
  // still goes in 128-byte blocks, which carries less padding.
  bool long_blocks = false;
  // Sender: the wait for the receiver's first byte (and, in YModem, for
  // its ask before each block 0), and for the answer to each block.
  int start_timeout_ms = 60000;
  int answer_timeout_ms = 60000;
  // Both: sends of one block (or of the end) before the sender gives up;
  // errors on one block before the receiver does.
  int retries = 10;
  // Receiver: the time between its first asks for CRC-16 ('C').  After
  // `crc_asks` unanswered ones the XModem receiver falls back to the
  // checksum and asks with NAK, every `block_timeout_ms`.
  int ask_ms = 3000;
  int crc_asks = 3;
  // Receiver: the wait for the start of a block, and between its bytes.
  int block_timeout_ms = 10000;
  int byte_timeout_ms = 1000;
  // Receiver: before a NAK it drops what still comes until the line has
  // been quiet this long (and for at most block_timeout_ms in all).
  int purge_quiet_ms = 1000;
  // Receiver: an EOT is the end only when the line stays quiet this long
  // after it; bytes right behind it mean a damaged block.
  int eot_quiet_ms = 100;
};

// Sends the file `source` holds.  XModem sends no name or length; the
// sender reads `source` to its end, and `file.size` (when known) is only
// the total given to `progress`.  `progress` may be null.
bool xmodem_send(LinePort* port, SendSource* source, const OfferedFile& file, const XyOptions& options,
                 Progress* progress, std::string* reason);

// Receives one file into `sink`, asking for CRC-16 first.  The sink is
// offered a file without a name or a size; it must take it from its
// start (*start_at 0: XModem cannot resume, so a sink that holds bytes
// is refused with a cancel rather than appended to).  Every block's 128
// or 1024 bytes reach the sink, padding included.  `progress` may be
// null.
bool xmodem_receive(LinePort* port, ReceiveSink* sink, const XyOptions& options, Progress* progress,
                    std::string* reason);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_XMODEM_H_
