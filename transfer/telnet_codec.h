// The telnet coding between a caller's telnet connection and a transfer
// program that speaks plain bytes.
//
// Towards the caller every 0xFF data byte is doubled (IAC IAC).  From the
// caller, IAC IAC is the data byte 0xFF, every other command, option
// negotiation (IAC WILL/WONT/DO/DONT x) and sub-negotiation (IAC SB ...
// IAC SE) is dropped without an answer, and CR NUL is one CR (what a
// telnet client sends for CR when it is not in BINARY mode).  A CR towards
// the caller is sent bare: a client in BINARY mode would keep a NUL added
// after it, and ZModem with control-character escaping never sends a bare
// CR in its data anyway.
//
// Before a transfer dsz asks the caller's client for BINARY mode both
// ways (binary_request()).  The decoder reads the answers as they come in
// the stream: from the caller's WILL BINARY on, CR NUL is data, as a
// client in BINARY mode means it; a WONT BINARY, as an answer or later,
// keeps or brings back the coding above.
// Unasked negotiations are still dropped, never answered.

#ifndef VORNIX_TRANSFER_TELNET_CODEC_H_
#define VORNIX_TRANSFER_TELNET_CODEC_H_

#include <cstddef>
#include <string>

namespace dsz {

// Appends `data` coded for the caller's telnet connection to *out.
void telnet_encode(const char* data, std::size_t n, std::string* out);

// What the caller's client has said to a request for BINARY mode.
enum class BinaryAnswer { kNotAsked, kPending, kAgreed, kRefused };

// Undoes the caller's telnet coding.  Keeps its state between calls, so
// a command split across two reads is still recognised.
class TelnetDecoder {
 public:
  // Appends the data bytes found in `data` to *out.
  void decode(const char* data, std::size_t n, std::string* out);

  // IAC DO BINARY IAC WILL BINARY, to be sent to the caller; from now on
  // the decoder takes the caller's answers.
  std::string binary_request();

  // What undoes what binary_request() obtained: IAC DONT BINARY when the
  // caller's client agreed to send in BINARY mode, IAC WONT BINARY when it
  // agreed to receive in it; "" when neither.  The decoder goes back to
  // the ordinary coding.
  std::string binary_restore();

  // The answers so far: to DO BINARY (the caller's sending) and to WILL
  // BINARY (what dsz sends).
  BinaryAnswer caller_sends_binary() const { return their_; }
  BinaryAnswer caller_takes_binary() const { return ours_; }

 private:
  void option(unsigned char verb, unsigned char option);

  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac };
  State state_ = State::kData;
  unsigned char verb_ = 0;  // WILL, WONT, DO or DONT awaiting its option
  BinaryAnswer their_ = BinaryAnswer::kNotAsked;
  BinaryAnswer ours_ = BinaryAnswer::kNotAsked;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_TELNET_CODEC_H_
