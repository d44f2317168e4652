#include "transfer/own_protocols.h"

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

}  // namespace

bool protocol_built(Protocol protocol) {
  switch (protocol) {
    case Protocol::kXModem:
    case Protocol::kYModem:
    case Protocol::kZModem:
      return false;
  }
  return false;
}

bool protocol_send(Protocol protocol, LinePort* port, SendSource* source, const OfferedFile& offer,
                   const ProtocolLine& line, Progress* progress, std::string* reason) {
  (void)port;
  (void)source;
  (void)offer;
  (void)line;
  (void)progress;
  *reason = not_built(protocol);
  return false;
}

bool protocol_receive(Protocol protocol, LinePort* port, ReceiveSink* sink,
                      const ProtocolLine& line, Progress* progress, std::string* reason) {
  (void)port;
  (void)sink;
  (void)line;
  (void)progress;
  *reason = not_built(protocol);
  return false;
}

}  // namespace dsz
