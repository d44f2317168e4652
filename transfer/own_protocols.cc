#include "transfer/own_protocols.h"

#include "transfer/xmodem.h"
#include "transfer/ymodem.h"
#include "transfer/zmodem.h"

namespace dsz {
namespace {

const char* protocol_name(Protocol protocol) {
  switch (protocol) {
    case Protocol::kXModem: return "XModem";
    case Protocol::kYModem: return "YModem";
    case Protocol::kZModem: return "ZModem";
  }
  return "?";
}

std::string not_built(Protocol protocol) {
  return std::string(protocol_name(protocol)) +
         " is not in this dsz's own engine; VNX_DSZ_ENGINE=lrzsz runs it with lrzsz";
}

ZmodemOptions zmodem_options(const ProtocolLine& line) {
  ZmodemOptions options;
  options.line.hosted = line.hosted;
  // 0xFF reaches the caller whole on every line: the caller's line
  // doubles it where the line needs that.
  // A telnet client out of BINARY mode may change control bytes on their
  // way (a CR sent as CR LF, say); in BINARY mode they arrive as they are.
  options.line.controls_unsafe = line.telnet && !line.binary_agreed;
  return options;
}

}  // namespace

bool protocol_built(Protocol protocol) {
  switch (protocol) {
    case Protocol::kXModem:
    case Protocol::kYModem:
    case Protocol::kZModem:
      return true;
  }
  return false;
}

bool protocol_send(Protocol protocol, LinePort* port, SendSource* source, const OfferedFile& offer,
                   const ProtocolLine& line, Progress* progress, std::string* reason) {
  if (protocol == Protocol::kZModem) {
    return zmodem_send(port, source, offer, zmodem_options(line), progress, reason);
  }
  if (protocol == Protocol::kXModem) {
    // 128-byte blocks, which every XModem receiver takes.
    return xmodem_send(port, source, offer, XyOptions(), progress, reason);
  }
  if (protocol == Protocol::kYModem) {
    XyOptions options;
    options.long_blocks = true;  // YModem's 1K blocks
    return ymodem_send(port, source, offer, options, progress, reason);
  }
  *reason = not_built(protocol);
  return false;
}

bool protocol_receive(Protocol protocol, LinePort* port, ReceiveSink* sink,
                      const ProtocolLine& line, Progress* progress, std::string* reason) {
  if (protocol == Protocol::kZModem) {
    return zmodem_receive(port, sink, zmodem_options(line), progress, reason);
  }
  if (protocol == Protocol::kXModem) return xmodem_receive(port, sink, XyOptions(), progress, reason);
  if (protocol == Protocol::kYModem) {
    YmodemReceived received;
    return ymodem_receive(port, sink, XyOptions(), progress, &received, reason);
  }
  *reason = not_built(protocol);
  return false;
}

}  // namespace dsz
