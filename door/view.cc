// View Listing and Search User: any caller looks at a list by its number,
// or finds an owner by name and looks at theirs.

#include <cstring>
#include <string>

#include "door/display.h"
#include "door/listing_commands.h"
#include "door/owner_directory.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"
#include "base/text.h"

// A refused number returns after a second's pause; otherwise the listing, or the notice that it is
// unfilled, stays up until a key is pressed.
void View_Files() {
  styled(kNoAttr, "\n\r Which List (1-15):",
         "\n\r `bright yellow`Which List `bright white`(`bright blue`1`bright white`-`bright "
         "blue`15`bright white`)`bright yellow`: ");
  int n = read_list_number();
  if (n == 0) {
    od_printf("\n\r Invalid Choice....");
    od_sleep(1000);
    return;
  }
  od_clr_scr();
  // Callers count lists from 1 and the table from 0: list 3 is UFiles[2].
  if (!od_list_files(UFiles[n - 1])) {
    od_printf("\n\r Error: Current Listing Has Not Been Filled By Anyone...   Which also");
    od_printf("\n\r Error: means that any others ahead of #%d have also not been filled.", n - 1);
  }
  od_set_attrib(15);
  press_any_key();
}

void Search_User() {
  styled(11, "\n\r\n\r Enter User Name/Handle :",
         "\n\r\n\r `bright yellow`Enter User Name`bright blue`/`bright yellow`Handle `bright "
         "white`:");
  od_set_attrib(15);
  // Room for the 25 characters accepted below and the closing zero byte.
  char typed[26];
  od_input_str(typed, 25, ' ', 127);
  std::string answer = ascii_upper(typed);
  // Enter alone goes back to the menu without a message or a pause.
  if (answer.empty()) return;
  if (same_name(answer, od_control.user_name)) {
    od_printf("\n\r\n\r You cannot search for yourself...");
    od_sleep(1000);
    return;
  }

  od_set_attrib(13);
  // Loaded afresh for each search. A directory that cannot be read gets the same notice as a
  // missing one.
  if (load_owner_directory() != TableRead::kOk) {
    styled(kNoAttr, "\n\r No Database's Exist!!!", "\n\r `bright white`No Database's Exist`white`!!!");
    styled(kNoAttr, "\n\r Press any key...", "\n\r `bright white`Press any key...");
    od_get_key(true);
    return;
  }
  od_set_cursor(13, 1);
  od_printf(" Searching...");
  int found = search_owner(answer, {13, false, 700});

  if (found < 0) {
    od_set_attrib(4);
    // Pads to 20 columns but does not cut: BOB gets 17 blanks, while a 25-character name prints
    // whole and widens the brackets.
    od_printf("\n\r [%-20s] Was not found", answer.c_str());
  } else {
    // One slot number serves the directory entry, the owner's name and the listing in UFiles, so
    // these must stay in step.
    const OwnerEntry& e = FData[found];
    od_set_attrib(13);
    od_printf("\n\r Found Search [%-20s]", answer.c_str());
    od_set_attrib(2);
    od_printf("\n\r\n\r Owner Of Files : %s",
              od_harmless(ascii_upper(owner_name(found))).c_str());
    od_printf("\n\r Current List # : %d", e.ListNumber.get());
    od_printf("\n\r Total File's   : %d", e.FileCount.get());
    char yes =
        ask("YN\r", kNoAttr, "\n\r\n\r View Users Listing? (Y/N):",
            "\n\r\n\r `bright yellow`View Users Listing`bright white`? `bright blue`(`bright "
            "white`Y`bright yellow`/`bright white`n`bright blue`)`bright white`:");
    // Only N leaves, skipping the key wait at the end; any other answer shows the listing.
    if (yes == 'N') return;
    if (!od_list_files(UFiles[found])) {
      od_printf("\n\r %s does not contain any files in list yet...", answer.c_str());
    }
  }
  od_set_attrib(15);
  press_any_key();
}
