// The door's readers of its data files: any bytes in VNX.DAT, REQUESTS.DAT
// and SLIPS.DAT (short, long, names without their zero byte), read by the
// commands that show and change them, driven by any keys.
//
// The input first says how to build the tables: either raw bytes, or
// well-formed tables of owners, requests and slips between a few names
// (the caller among them, so the commands go deep), damaged at chosen
// bytes.  The rest of the input is the caller's keys.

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
#include "toolkit/toolkit.h"

namespace {

const char* const kNames[] = {"Fuzz Caller", "FUZZ CALLER", "Bob", "jane doe", "Sysop Person",
                              "x", "Ann`bright red`@\x01%s%n"};
const char* const kFiles[] = {"README.TXT", "GAME.ZIP", "VNX.DAT", "../ETC", "A B", "X*",
                              "LIST1.LST", "FILE.BIN"};

void clear_dir() {
  DIR* d = opendir(".");
  if (d == nullptr) abort();
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) unlink(e->d_name);
  }
  closedir(d);
}

template <typename T>
std::string bytes_of(const T* table, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(table), n * sizeof(T));
}

const char* pick(const char* const* list, std::size_t n, uint8_t b) { return list[b % n]; }

// Well-formed tables from a few bytes each, then damaged: each damage is
// three bytes, an offset (two) and the byte put there.
void build_tables(FuzzInput* in, std::string* owners, std::string* requests,
                  std::string* slips) {
  OwnerEntry o[kOwnerSlots];
  SlipRecord r[kSlipSlots], s[kSlipSlots];
  std::memset(o, 0, sizeof o);
  std::memset(r, 0, sizeof r);
  std::memset(s, 0, sizeof s);
  int n_owners = in->byte() % (kOwnerSlots + 1);
  for (int i = 0; i < n_owners; ++i) {
    set_field_text(o[i].Name, sizeof o[i].Name, pick(kNames, 7, in->byte()));
    o[i].ListNumber.set(i + 1);
    o[i].FileCount.set(in->byte());
    set_field_text(o[i].ListFile, sizeof o[i].ListFile, UFiles[i]);
  }
  for (SlipRecord* t : {r, s}) {
    int n = in->byte() % (kSlipSlots + 1);
    for (int i = 0; i < n; ++i) {
      uint8_t who = in->byte();
      if (who == 0) continue;  // a free record among used ones
      set_field_text(t[i].Requester, sizeof t[i].Requester, pick(kNames, 7, who));
      set_field_text(t[i].Owner, sizeof t[i].Owner, pick(kNames, 7, who >> 3));
      set_field_text(t[i].RequestedFile, sizeof t[i].RequestedFile, pick(kFiles, 8, in->byte()));
      t[i].Year.set(1994);
      t[i].Month.set(in->byte() % 14);
      t[i].Day.set(in->byte() % 33);
    }
  }
  *owners = bytes_of(o, kOwnerSlots);
  *requests = bytes_of(r, kSlipSlots);
  *slips = bytes_of(s, kSlipSlots);
  int damages = in->byte() % 16;
  for (int i = 0; i < damages; ++i) {
    std::string* t = i % 3 == 0 ? owners : i % 3 == 1 ? requests : slips;
    std::size_t at = (in->byte() << 8 | in->byte()) % t->size();
    (*t)[at] = static_cast<char>(in->byte());
  }
  // Now and then a table cut short.
  uint8_t cut = in->byte();
  if (cut & 1) owners->resize(cut % owners->size());
  if (cut & 2) requests->resize((cut * 37u) % requests->size());
  if (cut & 4) slips->resize((cut * 53u) % slips->size());
}

void (*const kCommands[])() = {
    Load_Database, Create,    Edit_Listing, View_Files,    Search_User,
    Request_File,  File_Menu, View_Slips,   Read_Requests, Run_Main,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  enter_scratch_dir();
  setenv("PATH", "/nonexistent", 1);  // no transfer program to start
  clear_dir();
  FuzzInput in(data, size);
  uint8_t command = in.byte();
  uint8_t files = in.byte();
  std::string owners, requests, slips;
  if (files & 0x80) {
    owners = in.bytes(in.byte() * 4);
    requests = in.bytes(in.byte() * 18);
    slips = in.bytes(in.byte() * 18);
  } else {
    build_tables(&in, &owners, &requests, &slips);
  }
  if (files & 1) put_file(kOwnerDirectoryFileName, owners);
  if (files & 2) put_file(kRequestFileName, requests);
  if (files & 4) put_file(kSlipFileName, slips);
  put_file(kConfigFileName, std::string(sizeof(ConfigRecord), '\0'));
  if (files & 8) put_file("LIST1.LST", "\r\n\r README.TXT   100     a file\r\n\rGAME.ZIP 1 x");
  if (files & 16) put_file("README.TXT", "a file that is there");
  const char* user = (files & 32) ? "Fuzz Caller" : (files & 64) ? "bob" : "Sysop Person";

  std::vector<std::string> keys;
  while (in.left() > 0) keys.push_back(in.bytes(in.byte() % 4 + 1));
  Read_Config();
  capture(command & 1 ? CallerStyle::kAnsi : CallerStyle::kPlain, keys, [&] {
    void (*run)() = kCommands[(command >> 1) % (sizeof kCommands / sizeof kCommands[0])];
    if (command & 0x80) Request_SlipsFunc(od_control.user_name);
    if (command & 0x40) Read_Requests();
    run();
  }, user);

  // Whatever the door wrote is a whole table.
  struct {
    const char* name;
    std::size_t size;
    bool given;
    const std::string& bytes;
  } tables[] = {{kOwnerDirectoryFileName, kOwnerDirectoryFileSize, (files & 1) != 0, owners},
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
