// The requester's side of return slips: the log-in scan that offers the
// download of every file uploaded for the caller, and the main menu's Y,
// which shows the slips without the offer.

#include <string>

#include "door/display.h"
#include "door/slips_file.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

// The in-use test matters when `name` is empty: a free slot has an empty Requester and would
// otherwise match.
bool slip_for(const SlipRecord& r, const char* name) {
  return slip_in_use(r) && field_is_name(r.Requester, sizeof r.Requester, name);
}

// The five lines that show return slip `slot`.
void show_slip(int slot, const SlipRecord& r) {
  // These copies are for display only. Request_SlipsFunc takes the file name from the record again
  // for the download.
  std::string owner = od_harmless(slip_owner(r));
  std::string file = od_harmless(slip_file(r));
  int month = r.Month.get(), day = r.Day.get(), year = r.Year.get();
  // The slot is shown as it is, counted from 0, and filled on the right to two columns: slot 3
  // prints as "3 ".
  styled(kNoAttr,
         "\n\r Request Slip...`bright white`, `bright yellow`Record #`bright blue`[`bright "
         "white`%-2d`bright blue`]",
         "\n\r `bright green`Request Slip...`bright white`, `bright green`Record #`bright "
         "blue`[`bright white`%-2d`bright blue`]",
         slot);
  styled(kNoAttr,
         "\n\r \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
         "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",
         "\n\r `bright cyan`\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
         "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  styled(kNoAttr, "\n\r Filename Owner Is  : %s",
         "\n\r `bright green`Filename Owner Is  `bright white`: `bright cyan`%s", owner.c_str());
  styled(kNoAttr, "\n\r Owner's Filename   : %s",
         "\n\r `bright green`Owner's Filename   `bright white`: `bright cyan`%s", file.c_str());
  styled(kNoAttr, "\n\r File Recieved Date : %d/%d/%d",
         "\n\r `bright green`File Recieved Date `bright white`: `bright cyan`%d`bright "
         "white`/`bright cyan`%d`bright white`/`bright cyan`%d",
         month, day, year);
}

}  // namespace

// Goes through all slots and stops at each slip made out to `user_name`. Slips for other callers
// are passed over without a word.
void Request_SlipsFunc(const char* user_name) {
  // Anything but a good read, a missing file or an error alike, gets the same message, so the loop
  // below runs only on a table that was read.
  if (read_slips() != TableRead::kOk) {
    styled(kNoAttr, "\n\r Sorry, no requests for [%s] have been filled...",
           "\n\r `bright yellow`Sorry`bright white`, `bright yellow`no requests for `bright "
           "blue`[`bright white`%s`bright blue`] `bright yellow`have been filled`bright "
           "white`...",
           od_harmless(user_name).c_str());
  } else {
    for (int slot = 0; slot < kSlipSlots; ++slot) {
      // After a download the table is the one the slip's removal read back.
      const SlipRecord& r = RSlips[slot];
      // Tested afresh for each slot, since a download may have changed the table since the last
      // one.
      if (!slip_for(r, user_name)) continue;
      show_slip(slot, r);
      char key = ask("DC", kNoAttr, "\n\r\n\r (D)ownload (C)ontinue :",
                     "\n\r\n\r `bright blue`(`bright white`D`bright blue`)`bright green`ownload "
                     "`bright blue`(`bright white`C`bright blue`)`bright green`ontinue `bright "
                     "white`:");
      // C leaves the slip where it is, so it is offered again at the next scan.
      if (key == 'D') {
        // A copy is taken because `r` refers into RSlips, and Download may read that table again
        // while it still needs the name.
        std::string file = slip_file(r);
        Download(slot, file.c_str(), 'G');
      }
    }
    // Printed at the end of the walk whether or not a slip was found.
    od_printf("\n\r Search Completed...");
  }
  od_printf("\n\r Press any key to continue...");
  od_get_key(true);
}

// Shows the same slips as Request_SlipsFunc but changes nothing: the table is read once and each
// slip waits for a key.
void View_Slips() {
  if (read_slips() != TableRead::kOk) {
    od_printf("\n\r No return slips exist for you...");
    od_sleep(1000);
    return;
  }
  for (int slot = 0; slot < kSlipSlots; ++slot) {
    const SlipRecord& r = RSlips[slot];
    // If no slip is the caller's, the loop ends without a message and the menu returns.
    if (!slip_for(r, od_control.user_name)) continue;
    show_slip(slot, r);
    styled(kNoAttr, "\n\r\n\r Press any key to continue...",
           "\n\r `bright white`Press any key to continue`bright blue`...");
    od_get_key(true);
  }
}
