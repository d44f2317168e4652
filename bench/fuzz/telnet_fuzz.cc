// The telnet decoder, fed in pieces of any size, BINARY mode asked for or
// not; and the coding of data bytes, which the decoder must give back
// under either CR rule.

#include <cstdint>
#include <string>

#include "bench/fuzz/fuzz_support.h"
#include "base/telnet_codec.h"

namespace {

// What a telnet line delivers for data bytes: CR NUL becomes CR, and so
// does CR LF where the bytes are keys.
std::string as_delivered(const std::string& data, TelnetCr cr) {
  std::string out;
  bool after_cr = false;
  for (char c : data) {
    if (after_cr && (c == '\0' || (c == '\n' && cr == TelnetCr::kLineEnd))) {
      after_cr = false;
      continue;
    }
    out.push_back(c);
    after_cr = c == '\r';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  std::size_t piece = in.byte() % 17 + 1;
  std::string line = in.rest();

  // Raw bytes off the line, under either rule and with BINARY mode asked
  // for or not: never more data than bytes.
  for (TelnetCr cr : {TelnetCr::kLineEnd, TelnetCr::kNulOnly}) {
    for (bool ask_binary : {false, true}) {
      TelnetDecoder decoder(cr);
      if (ask_binary) decoder.binary_request();
      std::string out;
      for (std::size_t at = 0; at < line.size(); at += piece) {
        std::size_t n = std::min(piece, line.size() - at);
        decoder.decode(reinterpret_cast<const unsigned char*>(line.data()) + at, n, &out);
      }
      FUZZ_CHECK(out.size() <= line.size());
      decoder.binary_restore();
    }
  }

  // The same bytes as data: coded, then decoded in pieces.
  std::string coded;
  telnet_encode(reinterpret_cast<const unsigned char*>(line.data()), line.size(), &coded);
  for (TelnetCr cr : {TelnetCr::kLineEnd, TelnetCr::kNulOnly}) {
    TelnetDecoder back(cr);
    std::string decoded;
    for (std::size_t at = 0; at < coded.size(); at += piece) {
      std::size_t n = std::min(piece, coded.size() - at);
      back.decode(reinterpret_cast<const unsigned char*>(coded.data()) + at, n, &decoded);
    }
    FUZZ_CHECK(decoded == as_delivered(line, cr));
  }
  return 0;
}
