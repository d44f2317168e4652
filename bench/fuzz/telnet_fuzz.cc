// The telnet decoder, fed in pieces of any size; and the coding of data
// bytes, which the decoder must give back.

#include <cstdint>
#include <string>

#include "bench/fuzz/fuzz_support.h"
#include "toolkit/telnet.h"

namespace {

// What a telnet line delivers for data bytes: CR LF and CR NUL become CR.
std::string as_delivered(const std::string& data) {
  std::string out;
  bool after_cr = false;
  for (char c : data) {
    if (after_cr && (c == '\n' || c == '\0')) {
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

  // Raw bytes off the line: never more data than bytes.
  odk::TelnetDecoder decoder;
  std::string out;
  for (std::size_t at = 0; at < line.size(); at += piece) {
    std::size_t n = std::min(piece, line.size() - at);
    decoder.decode(reinterpret_cast<const unsigned char*>(line.data()) + at, n, &out);
  }
  FUZZ_CHECK(out.size() <= line.size());

  // The same bytes as data: coded, then decoded in pieces.
  std::string coded;
  odk::telnet_encode(reinterpret_cast<const unsigned char*>(line.data()), line.size(), &coded);
  odk::TelnetDecoder back;
  std::string decoded;
  for (std::size_t at = 0; at < coded.size(); at += piece) {
    std::size_t n = std::min(piece, coded.size() - at);
    back.decode(reinterpret_cast<const unsigned char*>(coded.data()) + at, n, &decoded);
  }
  FUZZ_CHECK(decoded == as_delivered(line));
  return 0;
}
