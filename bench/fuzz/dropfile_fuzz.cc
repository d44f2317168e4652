// The drop-file readers: any text, of any of the four kinds, read from a
// string and from a file in a directory search.

#include <cstdint>
#include <string>

#include "bench/fuzz/fuzz_support.h"
#include "toolkit/dropfile.h"

namespace {

const char* const kNames[] = {"DOOR32.SYS", "door.sys", "DORINFO1.DEF", "CHAIN.TXT"};

void check(const odk::DropInfo& info) {
  FUZZ_CHECK(info.seconds_left >= 0 && info.seconds_left <= 32767L * 60);
  FUZZ_CHECK(info.screen_length >= 5 && info.screen_length <= 255);
  FUZZ_CHECK(info.node >= 0 && info.node <= 32767);
  FUZZ_CHECK(info.system_name.size() <= 40 && info.sysop_name.size() <= 40);
  FUZZ_CHECK(info.comm_type >= -1 && info.comm_type <= 2);
  FUZZ_CHECK(info.port >= -1);
  for (bool real : {false, true}) {
    std::string name = odk::drop_caller_name(info, real);
    FUZZ_CHECK(name.size() <= 35);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  enter_scratch_dir();
  FuzzInput in(data, size);
  int which = in.byte() % 4;
  int node = in.byte() % 40;
  std::string text = in.rest();

  odk::DropInfo info;
  std::string error;
  if (odk::parse_drop_file(static_cast<odk::DropKind>(which), text, node, &info, &error)) {
    check(info);
  } else {
    FUZZ_CHECK(!error.empty());
  }

  // The same text as a file found by the directory search.
  for (const char* n : kNames) unlink(n);
  put_file(kNames[which], text);
  odk::DropInfo found;
  if (odk::read_drop_file(".", &found, &error)) check(found);

  // A name of any bytes.
  odk::DropKind kind;
  int dorinfo_node = 0;
  if (drop_file_kind(text.substr(0, 20), &kind, &dorinfo_node)) {
    FUZZ_CHECK(dorinfo_node >= 0);
  }
  return 0;
}
