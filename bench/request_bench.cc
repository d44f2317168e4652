// Bytes on the line for the request walk: R in the main menu, the list of
// fifteen owners with its two pauses, a list number, the owner's list of
// twenty files, a file name, the request recorded, no other.  Also the
// file menu's upload walk over the owner's requests to the end.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/capture.h"
#include "bench/screen_cost.h"
#include "bench/session_script.h"
#include "door/vornix.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

namespace {

const std::string& request_dir() {
  static std::string dir = [] {
    std::string d = scratch_dir() + "/requests";
    mkdir(d.c_str(), 0755);
    prepare_door_dir(d);
    std::vector<std::string> owners;
    for (int i = 1; i <= 15; ++i) owners.push_back("Owner Number " + std::to_string(i));
    support::write_file(d + "/VNX.DAT", support::owner_directory(owners));
    write_list_file(d, 20, 4, "Owner Number 1");
    return d;
  }();
  return dir;
}

Captured request_walk(CallerStyle style) {
  if (chdir(request_dir().c_str()) != 0) return Captured();
  std::remove("REQUESTS.DAT");
  Read_Config();
  // L, a key at each of the two pauses, list 1, view it, a name, the key
  // after "no file match", no other request, the closing key.
  return capture(style, keys_of("L  1\rYWANTED.ZIP\r N "), Request_File);
}

// Owner Number 1's upload walk with three requests to others before it
// reaches the end: C (continue) at each, then the end's key, then Q.
Captured upload_walk(CallerStyle style) {
  if (chdir(request_dir().c_str()) != 0) return Captured();
  SlipRecord table[kSlipSlots] = {};
  const char* others[] = {"Owner Number 2", "Owner Number 1", "Owner Number 3",
                          "Owner Number 1", "Owner Number 1"};
  for (int i = 0; i < 5; ++i) table[i * 7] = support::slip("A Requester", others[i], "SOME.ZIP");
  support::write_file("REQUESTS.DAT", std::string(reinterpret_cast<char*>(table), sizeof table));
  Read_Config();
  return capture(style, keys_of("UCCC Q"), File_Menu, "Owner Number 1");
}

int register_requests() {
  for (CallerStyle style : {CallerStyle::kAnsi, CallerStyle::kPlain}) {
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < 32; ++i) all.push_back(i);
    register_screen({"request walk", "Request_File", style, [style] { return request_walk(style); },
                     all});
    register_screen({"upload walk", "File_Menu", style, [style] { return upload_walk(style); },
                     all});
  }
  return 0;
}
const int registered = register_requests();

}  // namespace
