// The owner directory: VNX.DAT, 15 owner entries of 53 bytes, read and
// written whole through the data layer (table_file.h).  `FData` is its one
// image in memory; each command fills it from the file itself.
//
// Whatever bytes the file holds, the helpers below never read past a
// field: names are taken up to their first zero byte within the field.

#ifndef VORNIX_DOOR_OWNER_DIRECTORY_H_
#define VORNIX_DOOR_OWNER_DIRECTORY_H_

#include <string>

#include "common/records.h"
#include "door/table_file.h"

extern OwnerEntry FData[kOwnerSlots];

// Fills FData from VNX.DAT; a short file leaves the rest of the table as
// empty entries.  On kMissing and kError FData is all zero.
TableRead load_owner_directory();

// Replaces VNX.DAT with FData.  False, the file untouched, when it cannot.
bool store_owner_directory();

// The entry's text fields, cut at their first zero byte.
std::string owner_name(int slot);
std::string owner_list_file(int slot);

// True when the entry's Name begins with a zero byte.
bool owner_empty(int slot);

// Names compared without regard to letter case.
bool same_name(const std::string& a, const std::string& b);

// The slot (0-based) of the first entry whose Name equals `name` without
// regard to case, or -1.  Empty entries match only an empty name.
int find_owner(const std::string& name);

// The first empty slot, or -1 when all 15 are used.
int first_empty_slot();

// The list number a caller typed: exactly "1" to "15", no leading zero;
// else 0.
int list_number(const char* typed);

// Reads a list number from the caller: at most three digits, echoed, then
// Enter.  What list_number makes of them.
int read_list_number();

// How a search shows its progress: after each entry passed, " Searching...
// [NN]" (NN the slot) at column 1 of `row`, on the line below it when
// `next_line`, then a pause of `pause_ms` (none when 0).
struct SearchCounter {
  int row;
  bool next_line;
  int pause_ms;
};

// find_owner as the caller watches it: the entries are passed one by one,
// each shown through `counter`, until `name` is found.
int search_owner(const std::string& name, const SearchCounter& counter);

// Makes slot `slot` the entry of owner `name`: list number slot + 1, no
// files, its list file from UFiles.
void make_owner(int slot, const std::string& name);

#endif  // VORNIX_DOOR_OWNER_DIRECTORY_H_
