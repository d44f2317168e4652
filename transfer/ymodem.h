// YModem batch: XModem's blocks (always CRC-16, 128 or 1024 bytes) with
// a block 0 before each file that names it: the name, a NUL, then its
// size in decimal, its modification time and Unix mode in octal, one
// space between them (block 0 goes as a 1K block when they do not fit in
// 128).  The receiver asks with 'C' for each block 0 and for the file's
// first block; an empty block 0 (its first byte NUL) ends the batch.
// The size tells the receiver where the padding of the last block
// begins, so the file arrives exactly as it was.
//
// dsz moves one file a run: the sender sends one, the receiver takes one.
// Both follow the engine's contract (transfer/engine.h); the timings are
// XModem's (transfer/xmodem.h).

#ifndef VORNIX_TRANSFER_YMODEM_H_
#define VORNIX_TRANSFER_YMODEM_H_

#include <string>

#include "transfer/engine.h"
#include "transfer/line_port.h"
#include "transfer/xmodem.h"

namespace dsz {

// Sends `file` (its name, and its size, time and mode where known) from
// `source`, then the empty block 0 that ends the batch.  With the size
// known, exactly that many bytes go: a source that ends sooner fails.
// The name must fit a 1K block 0 with the other fields.  `progress` may
// be null.
bool ymodem_send(LinePort* port, SendSource* source, const OfferedFile& file, const XyOptions& options,
                 Progress* progress, std::string* reason);

// What a YModem receive took.
struct YmodemReceived {
  OfferedFile file;   // what block 0 said of it; the name exactly as sent
  // "" or what followed the file, which had then arrived whole: the
  // sender offered a second file (refused, with a cancel: one file a
  // run), or the batch's end never came.
  std::string note;
};

// Receives one file into `sink`.  The sink is offered the file as block
// 0 describes it: the name as the sender gave it, paths and all (the
// sink judges it and decides where the bytes go), and the size when it
// was given; it must take the file from its start (YModem cannot resume:
// a sink that holds bytes is refused with a cancel).  With the size
// known, exactly that many bytes reach the sink: the padding is cut, a
// sender that stops short fails, and one that goes on far past the size
// is cancelled.  A block 0 that names nothing (no NUL in it), an
// impossible size, and a batch without a file fail with a cancel.  After
// the file the receiver asks for the next block 0: the batch's end ends
// the run; another file is refused with a cancel and told in
// received->note, and the result is still true (the first file is
// whole).  `progress` may be null.
bool ymodem_receive(LinePort* port, ReceiveSink* sink, const XyOptions& options, Progress* progress,
                    YmodemReceived* received, std::string* reason);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_YMODEM_H_
