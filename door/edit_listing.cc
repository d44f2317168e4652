// Edit Listing: an owner starts, adds to, looks at or kills their list
// file, and the owner directory keeps the count of files added.
//
// The list file is always the one UFiles names for the owner's slot; the
// entry's ListFile is only shown.  A damaged VNX.DAT therefore cannot turn
// the door's writes to another file.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/file_system.h"
#include "door/display.h"
#include "door/file_log.h"
#include "door/file_rules.h"
#include "door/list_writer.h"
#include "door/listing_commands.h"
#include "door/owner_directory.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"
#include "base/text.h"

namespace {

constexpr int kKillFailedCode = 262;
constexpr int kMaxCount = 32767;

std::string caller() { return od_control.user_name; }

bool list_exists(int slot) {
  FileInfo info;
  return file_system().stat(UFiles[slot], &info).ok();
}

// Applies `change` to entry `slot` of what VNX.DAT holds now, under the
// table's lock, if the entry is still the caller's.  False when VNX.DAT
// could not be read.
template <typename Change>
bool change_own_entry(int slot, Change change) {
  TableLock lock(kOwnerDirectoryFileName);
  if (load_owner_directory() != TableRead::kOk) return false;
  if (owner_empty(slot) || !same_name(owner_name(slot), caller())) return true;
  change(FData[slot]);
  store_owner_directory();  // a failed write leaves the old directory; nothing is shown
  return true;
}

// One more file in entry `slot`: the count on disk now, plus one, so
// another node's additions are kept.
void count_added_file(int slot) {
  change_own_entry(slot, [](OwnerEntry& e) {
    int count = e.FileCount.get();
    if (count < kMaxCount) ++count;
    e.FileCount.set(count);
  });
}

// Asks for one file and adds its record.  False when the list file could
// not be opened.
bool add_one_file(int slot) {
  ListAppender list(UFiles[slot]);
  if (!list.ok()) {
    od_set_attrib(5);
    od_printf("\n\r Cannot create files list... None may not exist!");
    press_any_key();
    return false;
  }
  od_set_attrib(8);
  styled(kNoAttr, "\n\r\n\r Enter FileName :", "\n\r\n\r `bright yellow`Enter FileName `bright white`:");
  od_set_attrib(15);
  char typed[14];
  od_input_str(typed, 13, ' ', 127, ":\\/*?");
  std::string name = ascii_upper(typed);
  // A name that no request could ever name is not listed: the caller is
  // told why, as a request would tell them.  An empty name still makes
  // its blank record.
  NameCheck check = check_traffic_name(name);
  if (check != NameCheck::kOk && check != NameCheck::kEmpty) {
    refuse_name(check);
    return true;
  }

  od_set_attrib(8);
  styled(kNoAttr, "   Approx. Size :",
         "   `bright yellow`Approx`bright white`. `bright yellow`Size `bright white`:");
  od_set_attrib(15);
  char size[8];
  od_input_str(size, 7, '0', '9');

  od_set_attrib(15);
  styled(kNoAttr, " 1 Line Desc. 1 :",
         " `bright white`1 `bright yellow`Line Desc`bright white`. `bright yellow`1 `bright white`:");
  char description[50];
  od_input_str(description, 49, ' ', 127);

  FileEvent added("added", name);
  added.word("list", UFiles[slot]).number("bytes", size[0] ? std::atoll(size) : -1);
  // The whole record goes in one write once all three answers are in: a
  // caller who drops the line halfway leaves no part of a record behind.
  if (list.append(list_record(name, size, description))) {
    count_added_file(slot);
    added.ok();
  } else {
    added.failed("the list file could not be written");
    od_set_attrib(5);
    od_printf("\n\r The file could not be added to your list (the disk may be full)...");
  }
  return true;
}

}  // namespace

void Edit_Listing() {
  if (load_owner_directory() != TableRead::kOk) {
    styled(kNoAttr, "\n\r File was not found!!! Database may not exist...",
           "\n\r `bright white`File was not found`white`!!! `bright white`Database may not "
           "exist`white`...");
    od_sleep(3000);
    return;
  }
  int slot = search_owner(caller(), {10, true, 0});
  if (slot < 0) {
    od_set_attrib(15);
    od_printf("\n\r You were not found in our database...");
    od_set_attrib(7);
    od_printf("\n\r You cannot EDIT an entry that does not exist!");
    press_any_key();
    return;
  }

  const OwnerEntry& e = FData[slot];
  styled(2, "\n\r\n\r Owner Of Files : %s",
         "\n\r\n\r `bright yellow`Owner Of Files `bright white`: `bright blue`%s",
         od_harmless(owner_name(slot)).c_str());
  styled(2, "\n\r Current List # : %d",
         "\n\r `bright yellow`Current List # `bright white`: `bright blue`%d", e.ListNumber.get());
  styled(2, "\n\r Total File's   : %d",
         "\n\r `bright yellow`Total File`bright white`'`bright yellow`s   `bright white`: "
         "`bright blue`%d",
         e.FileCount.get());
  styled(2, "\n\r Personal File  : %s\n\r",
         "\n\r `bright yellow`Personal File  `bright white`: `bright blue`%s\n\r",
         od_harmless(owner_list_file(slot)).c_str());

  if (!list_exists(slot)) {
    styled(kNoAttr, "\n\r You have no file listing yet...",
           "\n\r `bright yellow`You have no file listing yet`bright white`...");
    char answer =
        ask("YN\r", kNoAttr, "\n\r Add Some? (Y/n):",
            "\n\r `bright yellow`Add Some`bright white`? `bright blue`(`bright yellow`Y`bright "
            "white`/`bright yellow`n`bright blue`)`bright white`:");
    if (answer == 'N') return;
    CreateList(slot);
  }

  od_set_attrib(15);
  char action =
      ask("AVKQ", kNoAttr, "\n\r (A)dd Files (V)iew Files (K)ill (Q)uit ->",
          "\n\r `bright blue`(`bright white`A`bright blue`)`bright yellow`dd Files `bright "
          "blue`(`bright white`V`bright blue`)`bright yellow`iew Files `bright blue`(`bright "
          "white`K`bright blue`)`bright yellow`ill `bright blue`(`bright white`Q`bright "
          "blue`)`bright yellow`uit `bright white`->`white`");
  switch (action) {
    case 'A':
      Add_Files(slot);
      break;
    case 'V':
      od_list_files(UFiles[slot]);
      break;
    case 'K': {
      FileEvent killed("listing-killed", UFiles[slot]);
      killed.bytes_of(UFiles[slot]);
      Reset_Data(slot);
      Status removed = file_system().remove(UFiles[slot]);
      if (removed.ok()) killed.ok(); else killed.failed(removed.to_string());
      break;
    }
    case 'Q':
      return;
  }
  press_any_key();
}

void CreateList(int slot) {
  od_printf("\n\r\n\r Writing Default Header...");
  // When the header cannot be written nothing is; adding files then starts
  // the file without one.
  start_list_file(UFiles[slot], owner_name(slot));
}

void Add_Files(int slot) {
  for (;;) {
    if (!add_one_file(slot)) return;
    char answer =
        ask("YN\r", kNoAttr, "\n\r Add More? (Y/n):",
            "\n\r `bright yellow`Add More`bright white`? `bright blue`(`bright white`Y`bright "
            "yellow`/`bright white`n`bright blue`)`bright yellow`:");
    if (answer == 'N') return;
  }
}

void Reset_Data(int slot) {
  bool read = change_own_entry(slot, [](OwnerEntry& e) { e.FileCount.set(0); });
  if (!read) {
    od_printf("\n\r Critial Error : Line #%d   Inform SysOp Of Line Num.", kKillFailedCode);
    press_any_key();
  }
}
