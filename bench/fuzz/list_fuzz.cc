// The file-list display: any bytes as a list file (long lines, no line
// ends, control bytes, names of files that are there and that are not),
// with page pausing on and any keys at its prompts.

#include <cstdint>
#include <string>
#include <vector>

#include "bench/capture.h"
#include "bench/fuzz/fuzz_support.h"
#include "toolkit/toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  enter_scratch_dir();
  static bool files_made = false;
  if (!files_made) {
    files_made = true;
    put_file("README.TXT", "hello");
    put_file("Mixed.Zip", std::string(1000, 'z'));
  }
  FuzzInput in(data, size);
  uint8_t how = in.byte();
  std::string list = in.bytes(in.byte() * 16);
  put_file("LIST1.LST", list);
  std::vector<std::string> keys;
  while (in.left() > 0) keys.push_back(in.bytes(1));
  std::size_t lines = 1;
  for (char c : list) lines += c == '\n' || c == '\r';
  Captured out = capture(how & 1 ? CallerStyle::kAnsi : CallerStyle::kPlain, keys, [&] {
    od_control.page_pausing = (how & 2) != 0;
    od_control.user_screen_length = static_cast<int16_t>(how >> 2);
    od_control.utf8 = (how & 128) != 0;
    bool opened = od_list_files("LIST1.LST");
    (void)opened;
  });
  // A file line is cut to its columns; a title is shown whole, each byte
  // at most a three-byte UTF-8 character; and the pause prompts.
  FUZZ_CHECK(out.whole().size() <= 3 * list.size() + lines * 600 + 4096);
  return 0;
}
