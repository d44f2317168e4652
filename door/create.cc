// Create Listing: the caller becomes a list owner, in the first empty slot
// of the owner directory, or is greeted as the owner they already are.
//
// Every change to VNX.DAT is read, changed and written under the table's
// lock in one step, with no wait for the caller in between, so two nodes
// creating listings at once both get their slots.

#include <string>

#include "door/display.h"
#include "door/file_log.h"
#include "door/listing_commands.h"
#include "door/owner_directory.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

// Codes in the notices, so the sysop can tell a failed read from a failed
// write.
constexpr int kReadFailedCode = 73;
constexpr int kWriteFailedCode = 102;

std::string caller() { return od_control.user_name; }

enum class Added { kAdded, kAlreadyOwner, kFull, kReadFailed, kWriteFailed };

// Logs the listing made in directory slot `slot`; `stored` says whether
// VNX.DAT took it.
Added logged_listing(int slot, bool stored) {
  FileEvent e("listing-created", UFiles[slot]);
  if (stored) e.ok(); else e.failed("VNX.DAT could not be written");
  return stored ? Added::kAdded : Added::kWriteFailed;
}

// Gives the caller the first empty slot, unless another node has made
// them an owner meanwhile.
Added add_caller(bool directory_may_be_missing) {
  TableLock lock(kOwnerDirectoryFileName);
  TableRead r = load_owner_directory();
  if (r == TableRead::kMissing && directory_may_be_missing) {
    make_owner(0, caller());  // the first owner of a new directory
    return logged_listing(0, store_owner_directory());
  }
  if (r != TableRead::kOk) return Added::kReadFailed;
  if (find_owner(caller()) >= 0) return Added::kAlreadyOwner;
  int slot = first_empty_slot();
  if (slot < 0) return Added::kFull;
  make_owner(slot, caller());
  return logged_listing(slot, store_owner_directory());
}

}  // namespace

void press_any_key() {
  od_printf("\n\r Press any key to continue...");
  od_get_key(true);
}

void Create() {
  if (load_owner_directory() == TableRead::kMissing) {
    styled(kNoAttr, "\n\r No user files exist... You may create one!...",
           "\n\r `bright white`No vornix exist`white`... `bright white`You may create one`white`...");
    char answer =
        ask("YN", kNoAttr, "\n\r Create List (Y/N):",
            "\n\r `bright yellow`Create List `bright blue`(`bright white`Y`bright yellow`/`bright "
            "white`N`bright blue`)`bright white`:");
    if (answer == 'N') {
      od_printf("\n\r\n\r No list was created...");
      od_sleep(1000);
      return;
    }
    Creat1st();
  }
  Check_Data();
}

void Creat1st() {
  // Another node may have made the directory since the caller was asked:
  // then the caller joins it rather than replacing it.  A directory that is
  // there but cannot be read is never replaced.
  Added r = add_caller(true);
  if (r == Added::kReadFailed || r == Added::kWriteFailed) {
    styled(kNoAttr, "\n\r Could'nt Create 1st Record...",
           "\n\r `bright white`Could'nt Create 1st Record`white`...");
  }
}

void Check_Data() {
  if (load_owner_directory() != TableRead::kOk) {
    styled(kNoAttr, "\n\r File was not found!!!", "\n\r `bright white`File was not found`white`!!!");
    styled(kNoAttr, "\n\r Creating 1st Record...", "\n\r `bright white`Creating 1st Record...");
    od_sleep(3000);
    Creat1st();
    return;
  }
  od_printf("\n\r Searching...");
  int found = search_owner(caller(), {10, true, 700});
  if (found < 0) {
    od_set_attrib(15);
    od_printf("\n\r You were not found in our database...");
    od_set_attrib(7);
    od_printf("\n\r Would you like to create a listing (Y/n):");
    char answer = od_get_answer("YN\r");
    od_printf("%c", answer);
    if (answer == 'N') {
      od_printf("\n\r Listing Not Created...");
      od_sleep(300);
    } else {
      Add_Record();
    }
    return;
  }
  od_set_attrib(13);
  od_printf("\n\r Hello %s...", od_harmless(owner_name(found)).c_str());
  od_printf("\n\r Loading your listing :[%13s]", od_harmless(owner_list_file(found)).c_str());
  od_sleep(200);
  od_printf("\n\r Finished...");
  od_set_attrib(15);
  press_any_key();
}

void Add_Record() {
  switch (add_caller(false)) {
    case Added::kReadFailed:
      od_printf("\n\r Unable to Access DATA. ERROR!! line [%3d]", kReadFailedCode);
      press_any_key();
      break;
    case Added::kWriteFailed:
      od_printf("\n\r Unable to Access DATA. ERROR!! line [%3d]", kWriteFailedCode);
      press_any_key();
      break;
    case Added::kFull:
      od_printf("\n\r All %d listings are taken: the directory is full.", kOwnerSlots);
      press_any_key();
      break;
    case Added::kAdded:
    case Added::kAlreadyOwner:
      break;
  }
}
