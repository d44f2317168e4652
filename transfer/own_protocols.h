// The protocol code dsz's own engine runs: the one place that picks the
// XModem, YModem or ZModem sender or receiver for a transfer and tells it
// what the caller's line is.

#ifndef VORNIX_TRANSFER_OWN_PROTOCOLS_H_
#define VORNIX_TRANSFER_OWN_PROTOCOLS_H_

#include <string>

#include "transfer/engine.h"
#include "transfer/lrzsz.h"

namespace dsz {

// What the protocols are told of the caller's line.
struct ProtocolLine {
  bool telnet = false;  // through the telnet coding
  bool hosted = false;  // a BBS relays the line and may change bytes on it
  // On a telnet line, whether the client agreed to BINARY mode both ways
  // by the time the protocol starts.
  bool binary_agreed = false;
};

// Whether this build's own engine has `protocol`.
bool protocol_built(Protocol protocol);

// Sends the file `source` holds, announced as `offer`; receives one file
// into `sink`.  As engine.h promises: true exactly when the whole file went
// across, else false with a one-line *reason.
bool protocol_send(Protocol protocol, LinePort* port, SendSource* source, const OfferedFile& offer,
                   const ProtocolLine& line, Progress* progress, std::string* reason);
bool protocol_receive(Protocol protocol, LinePort* port, ReceiveSink* sink,
                      const ProtocolLine& line, Progress* progress, std::string* reason);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_OWN_PROTOCOLS_H_
