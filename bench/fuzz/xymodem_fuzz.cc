// XModem's and YModem's block reader and both ends on any bytes: the
// receivers take whatever a sender could send, in pieces of any size,
// and the senders whatever a receiver could answer.  None may crash,
// hang or hand the sink more than it was told (YModem: never past the
// size block 0 gave, and exactly that size when the receive succeeds).

#include <cstdint>
#include <string>

#include "bench/fuzz/fuzz_support.h"
#include "tests/support/bytes_port.h"
#include "tests/support/memory_files.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_block.h"
#include "transfer/ymodem.h"

namespace {

dsz::XyOptions instant() {
  dsz::XyOptions o;
  o.start_timeout_ms = 1;
  o.answer_timeout_ms = 1;
  o.ask_ms = 0;
  o.block_timeout_ms = 0;
  o.byte_timeout_ms = 0;
  o.purge_quiet_ms = 0;
  o.eot_quiet_ms = 0;
  return o;
}

void read_blocks(const std::string& line, std::size_t piece, bool crc) {
  test_support::BytesPort port(line, piece, true);
  dsz::xy::ByteLine bytes(&port);
  dsz::xy::Block block;
  for (int reads = 0; reads < 100000; ++reads) {
    const dsz::xy::Read r = dsz::xy::read_block(&bytes, crc, 0, 0, &block);
    if (r == dsz::xy::Read::kEnd) return;
    if (r == dsz::xy::Read::kBlock) FUZZ_CHECK(block.size == 128 || block.size == 1024);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint8_t mode = in.byte();
  const std::size_t piece = mode % 7 + 1;
  const bool ends = mode & 0x10;  // the line ends after the bytes, or goes quiet
  const std::string line = in.rest();

  read_blocks(line, piece, mode & 0x08);

  dsz::XyOptions options = instant();
  options.long_blocks = mode & 0x20;
  {
    test_support::BytesPort port(line, piece, ends);
    test_support::MemorySink sink;
    std::string reason;
    if (dsz::xmodem_receive(&port, &sink, options, nullptr, &reason)) FUZZ_CHECK(sink.data().size() % 128 == 0);
  }
  {
    test_support::BytesPort port(line, piece, ends);
    test_support::MemorySink sink;
    dsz::YmodemReceived got;
    std::string reason;
    const bool ok = dsz::ymodem_receive(&port, &sink, options, nullptr, &got, &reason);
    if (!sink.offers().empty() && sink.offers()[0].size_known) {
      FUZZ_CHECK(sink.data().size() <= sink.offers()[0].size);
      if (ok) FUZZ_CHECK(sink.data().size() == sink.offers()[0].size);
    }
  }

  // The senders, the bytes being the receiver's answers.
  const std::string file(mode & 0x40 ? 3000 : 200, 'f');
  test_support::MemorySource source(file);
  dsz::OfferedFile offer;
  offer.name = "f";
  offer.size = file.size();
  offer.size_known = true;
  for (bool y : {false, true}) {
    test_support::BytesPort port(line, piece, ends);
    std::string reason;
    if (y) {
      dsz::ymodem_send(&port, &source, offer, options, nullptr, &reason);
    } else {
      dsz::xmodem_send(&port, &source, offer, options, nullptr, &reason);
    }
  }
  return 0;
}
