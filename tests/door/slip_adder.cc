// A door node of its own for the slips test: adds records to REQUESTS.DAT
// in a directory that other copies of this program change at the same
// time, as the door's nodes do.
//
//   slip_adder DIR NODE COUNT
//
// Adds COUNT requests naming the files "N<NODE>F0", "N<NODE>F1", ... to
// DIR/REQUESTS.DAT.  Exit status 0 when every one was added; else 1 with
// the reason on standard error.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "door/slips_file.h"
#include "tests/support/records.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: slip_adder DIR NODE COUNT\n");
    return 1;
  }
  std::error_code ec;
  std::filesystem::current_path(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "slip_adder: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    std::string file = "N" + std::string(argv[2]) + "F" + std::to_string(i);
    SlipRecord image[kSlipSlots];
    int slot = -1;
    bool created = false;
    if (add_slip(kRequestFileName, image, support::slip("Req", "Own", file.c_str()), &slot,
                 &created) != SlipAdd::kAdded) {
      std::fprintf(stderr, "slip_adder: %s was not added\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
