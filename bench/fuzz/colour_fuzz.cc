// The colour-code parser, and od_printf's reading of text: back-quoted
// colour codes and the @ attribute escape in any bytes, to every kind of
// caller.

#include <cstdint>
#include <string>

#include "bench/capture.h"
#include "bench/fuzz/fuzz_support.h"
#include "toolkit/attr.h"
#include "toolkit/toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  enter_scratch_dir();
  FuzzInput in(data, size);
  int attr = 1234;
  std::string all(reinterpret_cast<const char*>(data), size);
  if (odk::parse_colour_code(all.data(), static_cast<int>(all.size()), &attr)) {
    FUZZ_CHECK(attr >= 0 && attr <= 255);
  } else {
    FUZZ_CHECK(attr == 1234);
  }

  uint8_t how = in.byte();
  CallerStyle style = how % 3 == 0 ? CallerStyle::kAnsi
                      : how % 3 == 1 ? CallerStyle::kAvatar
                                     : CallerStyle::kPlain;
  std::string text = in.rest();
  Captured out = capture(style, {}, [&] {
    od_control.utf8 = (how & 4) != 0;
    od_printf("%s", text.c_str());
    od_printf("`bright white`[%s]`white`", text.c_str());
    if (text.size() > 1) od_set_attrib(static_cast<unsigned char>(text[1]));
  });
  // od_printf keeps at most 512 bytes of text; each can become at most a
  // three-byte UTF-8 character or an attribute change.
  FUZZ_CHECK(out.whole().size() <= 3 * 520 * 24);
  return 0;
}
