// The telnet coding between a caller's telnet connection and a program
// that speaks plain bytes: the door's line, and dsz's relay between the
// caller and lrzsz.
//
// Towards the caller every 0xFF data byte is doubled (IAC IAC).  A CR
// towards the caller is sent bare: a client in BINARY mode would keep a
// NUL added after it, and ZModem with control-character escaping never
// sends a bare CR in its data anyway.
//
// From the caller, IAC IAC is the data byte 0xFF; every other command,
// option negotiation (IAC WILL/WONT/DO/DONT x) and sub-negotiation (IAC SB
// ... IAC SE) is dropped without an answer, so two programs can never
// answer each other in a loop.  CR NUL is one CR (what a telnet client
// sends for CR when it is not in BINARY mode); where the bytes are keys
// rather than a byte stream, CR LF is one CR as well (TelnetCr).
//
// A transfer asks the caller's client for BINARY mode both ways
// (binary_request()).  The decoder reads the answers as they come in the
// stream: from the caller's WILL BINARY on, a client sends its bytes as
// they are, and nothing after a CR is dropped; a WONT BINARY, as an answer
// or later, keeps or brings back the coding above.  A decoder never asked
// takes no notice of the caller's negotiations.

#ifndef VORNIX_BASE_TELNET_CODEC_H_
#define VORNIX_BASE_TELNET_CODEC_H_

#include <cstddef>
#include <string>

// Appends `data` coded for the caller's telnet connection to *out.
void telnet_encode(const char* data, std::size_t n, std::string* out);
inline void telnet_encode(const unsigned char* data, std::size_t n, std::string* out) {
  telnet_encode(reinterpret_cast<const char*>(data), n, out);
}

// What follows a CR from the caller and is dropped with it.
enum class TelnetCr {
  kLineEnd,  // NUL or LF: the caller's keys, where CR NUL and CR LF are one Enter
  kNulOnly,  // NUL only: a byte stream (a transfer), where CR LF is two bytes of data
};

// What the caller's client has said to a request for BINARY mode.
enum class BinaryAnswer { kNotAsked, kPending, kAgreed, kRefused };

// Undoes the caller's telnet coding.  Keeps its state between calls, so
// a command split across two reads is still recognised.
class TelnetDecoder {
 public:
  explicit TelnetDecoder(TelnetCr cr) : cr_(cr) {}

  // Appends the data bytes found in `data` to *out; never more bytes than
  // it was given.
  void decode(const char* data, std::size_t n, std::string* out);
  void decode(const unsigned char* data, std::size_t n, std::string* out) {
    decode(reinterpret_cast<const char*>(data), n, out);
  }

  // IAC DO BINARY IAC WILL BINARY, to be sent to the caller; from now on
  // the decoder takes the caller's answers.
  std::string binary_request();

  // What undoes what binary_request() obtained: IAC DONT BINARY when the
  // caller's client agreed to send in BINARY mode, IAC WONT BINARY when it
  // agreed to receive in it; "" when neither.  The decoder goes back to
  // the ordinary coding.
  std::string binary_restore();

  // The answers so far: to DO BINARY (the caller's sending) and to WILL
  // BINARY (what is sent to the caller).
  BinaryAnswer caller_sends_binary() const { return their_; }
  BinaryAnswer caller_takes_binary() const { return ours_; }

 private:
  void option(unsigned char verb, unsigned char option);
  // Whether `c`, just after a CR, goes with the CR.
  bool ends_cr(unsigned char c) const;

  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac };
  TelnetCr cr_;
  State state_ = State::kData;
  unsigned char verb_ = 0;  // WILL, WONT, DO or DONT awaiting its option
  BinaryAnswer their_ = BinaryAnswer::kNotAsked;
  BinaryAnswer ours_ = BinaryAnswer::kNotAsked;
};

#endif  // VORNIX_BASE_TELNET_CODEC_H_
