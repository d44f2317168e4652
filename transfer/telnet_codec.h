// The telnet coding between a caller's telnet connection and a transfer
// program that speaks plain bytes.
//
// Towards the caller every 0xFF data byte is doubled (IAC IAC).  From the
// caller, IAC IAC is the data byte 0xFF, every other command, option
// negotiation (IAC WILL/WONT/DO/DONT x) and sub-negotiation (IAC SB ...
// IAC SE) is dropped without an answer, and CR NUL is one CR (what a
// telnet client sends for CR when it is not in BINARY mode).  A CR towards
// the caller is sent bare: a client in BINARY mode would keep a NUL added
// after it, and ZModem with control-character escaping, the protocol meant
// for telnet lines, never sends a bare CR in its data anyway.

#ifndef VORNIX_TRANSFER_TELNET_CODEC_H_
#define VORNIX_TRANSFER_TELNET_CODEC_H_

#include <cstddef>
#include <string>

namespace dsz {

// Appends `data` coded for the caller's telnet connection to *out.
void telnet_encode(const char* data, std::size_t n, std::string* out);

// Undoes the caller's telnet coding.  Keeps its state between calls, so
// a command split across two reads is still recognised.
class TelnetDecoder {
 public:
  // Appends the data bytes found in `data` to *out.
  void decode(const char* data, std::size_t n, std::string* out);

 private:
  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac };
  State state_ = State::kData;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_TELNET_CODEC_H_
