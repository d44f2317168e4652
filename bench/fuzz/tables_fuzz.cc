// The door's readers of its data files: any bytes in VNX.DAT, REQUESTS.DAT
// and SLIPS.DAT (short, long, names without their zero byte), read by the
// commands that show and change them, driven by any keys.

#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/capture.h"
#include "bench/fuzz/fuzz_support.h"
#include "common/records.h"
#include "door/table_file.h"
#include "door/vornix.h"
#include "toolkit/opendoor.h"

namespace {

void clear_dir() {
  DIR* d = opendir(".");
  if (d == nullptr) abort();
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) unlink(e->d_name);
  }
  closedir(d);
}

// A name from a text field: up to its first zero byte, at most 35 bytes.
std::string name_in(const std::string& field) {
  std::string n = field.substr(0, std::min<std::size_t>(35, field.size()));
  std::size_t zero = n.find('\0');
  return zero == std::string::npos ? n : n.substr(0, zero);
}

void (*const kCommands[])() = {
    Load_Database, Create,   Edit_Listing, View_Files, Search_User,
    Request_File,  File_Menu, View_Slips,  Read_Requests,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  enter_scratch_dir();
  setenv("PATH", "/nonexistent", 1);  // no transfer program to start
  clear_dir();
  FuzzInput in(data, size);
  uint8_t command = in.byte();
  uint8_t files = in.byte();
  std::string owners = in.bytes(in.byte() * 4);  // up to 1020 bytes
  std::string requests = in.bytes(files & 8 ? kSlipFileSize + 40 : in.byte() * 8);
  std::string slips = in.bytes(files & 16 ? kSlipFileSize : in.byte() * 8);
  if (files & 1) put_file(kOwnerFileName, owners);
  if (files & 2) put_file(kRequestFileName, requests);
  if (files & 4) put_file(kSlipFileName, slips);
  put_file(kConfigFileName, std::string(kConfigFileSize, '\0'));
  if (files & 32) put_file("LIST1.LST", "\r\n\r README.TXT   100     a file");

  // The caller is often someone the files name, so that the commands go
  // deep: the owner of entry 1, the owner or requester of record 1.
  std::string user = "Fuzz Caller";
  switch (files >> 6) {
    case 1: user = name_in(owners); break;
    case 2: user = name_in(requests.size() > 36 ? requests.substr(36) : requests); break;
    case 3: user = name_in(slips); break;
  }
  if (user.empty()) user = "x";

  std::vector<std::string> keys;
  while (in.left() > 0) keys.push_back(in.bytes(in.byte() % 4 + 1));
  Read_Config();
  capture(command & 1 ? CallerStyle::kAnsi : CallerStyle::kPlain, keys, [&] {
    void (*run)() = kCommands[(command >> 1) % (sizeof kCommands / sizeof kCommands[0])];
    if (command & 0x80) {
      Request_SlipsFunc(od_control.user_name);
    }
    run();
  }, user.c_str());

  // Whatever the door wrote is a whole table.
  struct {
    const char* name;
    std::size_t size;
    bool given;
    const std::string& bytes;
  } tables[] = {{kOwnerFileName, kOwnerFileSize, (files & 1) != 0, owners},
                {kRequestFileName, kSlipFileSize, (files & 2) != 0, requests},
                {kSlipFileName, kSlipFileSize, (files & 4) != 0, slips}};
  for (const auto& t : tables) {
    FILE* f = std::fopen(t.name, "rb");
    if (f == nullptr) continue;
    std::string now;
    char buf[8192];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) now.append(buf, n);
    std::fclose(f);
    if (t.given && now == t.bytes) continue;  // not written
    FUZZ_CHECK(now.size() == t.size);
  }
  return 0;
}
