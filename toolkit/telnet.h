// The telnet byte work on a line that carries telnet: what the caller's
// side sends is decoded to data bytes, what the door sends is coded.
//
// Input: IAC IAC is the data byte 0xFF; every other command, option
// negotiation and sub-negotiation is dropped (never answered, so two
// programs can never answer each other in a loop); CR NUL and CR LF arrive
// as a lone CR.  Output: every 0xFF is doubled.

#ifndef VORNIX_TOOLKIT_TELNET_H_
#define VORNIX_TOOLKIT_TELNET_H_

#include <cstddef>
#include <string>

namespace odk {

class TelnetDecoder {
 public:
  // Decodes `n` bytes from the line, appending the data bytes to *out.
  // Commands may be split across calls.
  void decode(const unsigned char* in, std::size_t n, std::string* out);

 private:
  enum State { kData, kIac, kOption, kSub, kSubIac, kCr };
  State state_ = kData;
};

// Appends the telnet form of `n` data bytes to *out.
void telnet_encode(const unsigned char* in, std::size_t n, std::string* out);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_TELNET_H_
