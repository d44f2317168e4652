// ZModem's header and subpacket reader on any bytes, in pieces of any
// size, with and without control bytes dropped; any data read back as a
// subpacket through every line kind's escaping; and the receiver and
// sender held to their bounds by whatever the other side says.

#include <cstdint>
#include <string>

#include "bench/fuzz/fuzz_support.h"
#include "tests/support/bytes_port.h"
#include "tests/support/memory_files.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_frames.h"

namespace {

bool carries_data(unsigned char type) {
  return type == dsz::kZFile || type == dsz::kZData || type == dsz::kZSInit || type == dsz::kZCommand;
}

void read_all(const std::string& line, std::size_t piece, bool drop) {
  test_support::BytesPort port(line, piece, true);
  dsz::ZReader reader(&port);
  if (drop) reader.drop_controls();
  for (int frames = 0; frames < 10000; ++frames) {
    dsz::ZHeader h;
    bool crc32 = false;
    const dsz::ZRead r = reader.read_header(&h, &crc32, 0);
    if (r == dsz::ZRead::kEnd || r == dsz::ZRead::kTimeout) return;
    if (r != dsz::ZRead::kOk || !carries_data(h.type)) continue;
    for (int packets = 0; packets < 10000; ++packets) {
      unsigned char end = 0;
      const dsz::ZRead d = reader.read_subpacket(crc32, &end, 0);
      if (d != dsz::ZRead::kOk) break;
      FUZZ_CHECK(reader.size() <= dsz::kMaxSubpacket);
      FUZZ_CHECK(end >= dsz::kZCrcE && end <= dsz::kZCrcW);
      if (end == dsz::kZCrcE || end == dsz::kZCrcW) break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint8_t mode = in.byte();
  const std::size_t piece = mode % 13 + 1;
  const std::string line = in.rest();

  read_all(line, piece, false);
  read_all(line, 0, true);

  // The same bytes as data: escaped for a line kind, read back whole.
  if (line.size() <= dsz::kMaxSubpacket) {
    dsz::LineEscapes kind;
    kind.hosted = mode & 0x10;
    kind.ff_unsafe = mode & 0x20;
    kind.controls_unsafe = mode & 0x40;
    const bool crc32 = mode & 0x80;
    dsz::ZdleEncoder enc(dsz::sender_escapes(kind, false));
    std::string sent;
    dsz::put_subpacket(reinterpret_cast<const unsigned char*>(line.data()), line.size(), dsz::kZCrcG, crc32, &enc,
                       &sent);
    test_support::BytesPort port(sent, piece, true);
    dsz::ZReader reader(&port);
    if (kind.controls_unsafe) reader.drop_controls();
    unsigned char end = 0;
    FUZZ_CHECK(reader.read_subpacket(crc32, &end, 0) == dsz::ZRead::kOk);
    FUZZ_CHECK(end == dsz::kZCrcG);
    FUZZ_CHECK(std::string(reinterpret_cast<const char*>(reader.data()), reader.size()) == line);
  }

  // Both ends against these bytes as the peer's: they end, within bounds.
  dsz::ZmodemOptions options;
  options.timeout_ms = 1;
  options.reask_ms = 1;
  options.finish_ms = 1;
  {
    test_support::BytesPort port(line, piece, true);
    test_support::MemorySink sink;
    std::string reason;
    dsz::zmodem_receive(&port, &sink, options, nullptr, &reason);
    FUZZ_CHECK(sink.data().size() <= line.size());
  }
  {
    test_support::BytesPort port(line, piece, true);
    test_support::MemorySource source(std::string(3000, 'x'));
    dsz::OfferedFile file;
    file.name = "f";
    file.size = 3000;
    file.size_known = true;
    std::string reason;
    dsz::zmodem_send(&port, &source, file, options, nullptr, &reason);
  }
  return 0;
}
