/*
 * Holds the owner directory in memory and answers questions about it. A command loads FData, looks
 * up or changes entries by slot, and stores the whole table again; the lookups see only what was
 * last loaded. Slots count from 0, while list numbers shown to callers count from 1.
 */
#include "door/owner_directory.h"

#include <cstring>

#include "base/text.h"
#include "toolkit/toolkit.h"

OwnerEntry FData[kOwnerSlots];

TableRead load_owner_directory() {
  TableRead r = read_table(kOwnerDirectoryFileName, FData, sizeof FData);
  // Clearing here keeps entries from an earlier load from passing for current ones.
  if (r != TableRead::kOk) std::memset(FData, 0, sizeof FData);
  return r;
}

bool store_owner_directory() { return write_table(kOwnerDirectoryFileName, FData, sizeof FData); }

std::string owner_name(int slot) {
  char text[sizeof FData[0].Name + 1];
  field_text(FData[slot].Name, sizeof FData[slot].Name, text);
  return text;
}

std::string owner_list_file(int slot) {
  char text[sizeof FData[0].ListFile + 1];
  field_text(FData[slot].ListFile, sizeof FData[slot].ListFile, text);
  return text;
}

bool owner_empty(int slot) { return FData[slot].Name[0] == '\0'; }

bool same_name(const std::string& a, const std::string& b) {
  return same_ignoring_case(a, b);
}

int find_owner(const std::string& name) {
  for (int i = 0; i < kOwnerSlots; ++i) {
    if (same_name(owner_name(i), name)) return i;
  }
  return -1;
}

int first_empty_slot() {
  for (int i = 0; i < kOwnerSlots; ++i) {
    if (owner_empty(i)) return i;
  }
  return -1;
}

int list_number(const char* typed) {
  for (int n = 1; n <= kOwnerSlots; ++n) {
    // Comparing as text refuses "07" and an empty answer, which a numeric conversion could let
    // through.
    if (std::to_string(n) == typed) return n;
  }
  return 0;
}

int read_list_number() {
  char typed[4];
  od_input_str(typed, 3, '0', '9');
  return list_number(typed);
}

int search_owner(const std::string& name, const SearchCounter& counter) {
  for (int i = 0; i < kOwnerSlots; ++i) {
    // The match is tested before the counter is drawn, so a name in slot 2 shows only 0 and 1.
    if (same_name(owner_name(i), name)) return i;
    od_set_cursor(counter.row, 1);
    if (counter.next_line) {
      od_printf("\n\r Searching... [%2d]", i);
    } else {
      od_printf(" Searching... [%2d]", i);
    }
    if (counter.pause_ms > 0) od_sleep(counter.pause_ms);
  }
  return -1;
}

void make_owner(int slot, const std::string& name) {
  OwnerEntry& e = FData[slot];
  // Wiping the entry first leaves nothing of a former owner behind the new, perhaps shorter,
  // texts.
  std::memset(&e, 0, sizeof e);
  set_field_text(e.Name, sizeof e.Name, name.c_str());
  e.ListNumber.set(slot + 1);
  e.FileCount.set(0);
  set_field_text(e.ListFile, sizeof e.ListFile, UFiles[slot]);
}
