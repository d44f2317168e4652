// Line noise at the toolkit's prompts: any bytes as the caller's keys into
// line input and the key-list answer, on a raw or a telnet line.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/capture.h"
#include "bench/fuzz/fuzz_support.h"
#include "toolkit/toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  enter_scratch_dir();
  FuzzInput in(data, size);
  uint8_t how = in.byte();
  int max = in.byte() % 60;
  unsigned char low = in.byte() % 64 + 1;
  unsigned char high = static_cast<unsigned char>(low + in.byte() % 200);
  std::vector<std::string> chunks;
  while (in.left() > 0) chunks.push_back(in.bytes(in.byte() % 8 + 1));
  capture(how & 1 ? CallerStyle::kAnsi : CallerStyle::kPlain, chunks, [&] {
    od_control.telnet = (how & 2) != 0;
    od_control.utf8 = (how & 4) != 0;
    for (;;) {
      char buffer[64];
      std::memset(buffer, 0x55, sizeof buffer);
      od_input_str(buffer, max, low, high, ":\\/*?");
      std::size_t n = std::strlen(buffer);
      FUZZ_CHECK(n <= static_cast<std::size_t>(max));
      for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(buffer[i]);
        FUZZ_CHECK(c >= low && c <= high && std::strchr(":\\/*?", c) == nullptr);
      }
      char key = od_get_answer("YN\r");
      FUZZ_CHECK(key == 'Y' || key == 'N' || key == '\r');
    }
  });
  return 0;
}
