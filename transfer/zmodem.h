// ZModem over a LinePort: one file sent, or one file received, in a
// session with the caller's program.
//
// Both follow engine.h's contract: true exactly when the whole file went
// across, otherwise false with a one-line reason; after a failure of
// their own they have sent the cancel, after the peer's cancel or the
// port's end nothing more.
//
// The sender streams (one ZDATA, ZCRCG subpackets, now and then a ZCRCQ,
// ZCRCE at the end), goes back wherever the receiver asks (ZRPOS, never
// past the end), answers a resume (ZRPOS at the part the receiver holds)
// and a CRC request, and reports a refusal (ZSKIP) as "skipped".  A
// receiver that gives a buffer size, or cannot overlap its disk and the
// line, gets segments ending in ZCRCW, each acknowledged.
//
// The receiver asks for full streaming, CRC-32 and (only where the line
// needs it) ESCCTL; every header it sends is hex.  It passes the offer to
// the sink, which may resume (ZRPOS at what it holds) or refuse (ZSKIP);
// a second file in the batch is skipped.  It never runs a command the
// sender sends.  Mid-file, when nothing comes for a short while, it asks
// again (ZRPOS) long before a sender would time out: some hosts hold the
// caller's bytes back until the door sends something.

#ifndef VORNIX_TRANSFER_ZMODEM_H_
#define VORNIX_TRANSFER_ZMODEM_H_

#include <cstddef>
#include <string>

#include "transfer/engine.h"
#include "transfer/line_escapes.h"
#include "transfer/line_port.h"

namespace dsz {

struct ZmodemOptions {
  LineEscapes line;               // what the line needs escaped
  int timeout_ms = 10000;         // the longest wait for an answer or for data
  int retries = 10;               // sender: tries of one step (ZSINIT, the offer, ZEOF)
  int errors = 20;                // damaged frames in a row before giving up
  int reask_ms = 1500;            // receiver: quiet mid-file before it asks again
  int finish_ms = 2000;           // receiver: the wait for "OO" after ZFIN
  std::size_t subpacket = 1024;   // sender: data bytes a subpacket at first (at most 8192)
  // Sender: a subpacket twice as long after each one, up to this (as
  // Synchronet's sender and lrzsz's `sz -8` send them; lrzsz, Synchronet
  // and zmodem.js take up to 8192); after an error the rest of the file
  // goes `subpacket` long, for a receiver that cannot take more.
  std::size_t subpacket_max = 8192;
};

bool zmodem_send(LinePort* port, SendSource* source, const OfferedFile& file, const ZmodemOptions& options,
                 Progress* progress, std::string* reason);

bool zmodem_receive(LinePort* port, ReceiveSink* sink, const ZmodemOptions& options,
                    Progress* progress, std::string* reason);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_ZMODEM_H_
