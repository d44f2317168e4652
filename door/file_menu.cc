// The list owner's side of requests: the notices of requests made to the
// caller (at log-in and from the file menu) and the file menu, whose
// upload walk leads to the upload of one requested file.

#include <string>

#include "door/display.h"
#include "door/slips_file.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

// Whether request `r` was made to the caller.
bool for_caller(const SlipRecord& r) {
  // The use check comes first, so a slot that is not in use never matches, whatever its Owner
  // field holds. The field's size goes along to bound the comparison.
  return slip_in_use(r) && field_is_name(r.Owner, sizeof r.Owner, od_control.user_name);
}

// Prints the request and its prompt but reads no key; Read_Requests() takes the answer straight
// after, so the two keys named in the prompt and those accepted there must stay in step.
void show_request(int slot, const SlipRecord& r) {
  // The names come from the slip table and are printed through a call that reads colour codes in
  // its arguments, so they are made harmless first.
  std::string requester = od_harmless(slip_requester(r));
  std::string file = od_harmless(slip_file(r));
  int year = r.Year.get(), month = r.Month.get(), day = r.Day.get();
  if (colour_caller()) {
    // The number is the table index, counted from 0 and padded on the right to two places: slot 7
    // shows as "7 " inside the brackets.
    od_printf(
        "\n\r `bright yellow`Found User Request`bright white`, `bright yellow`Record #`bright "
        "blue`[`bright white`%-2d`bright blue`]",
        slot);
    od_printf("\n\r `bright cyan`\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
              "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
    od_printf("\n\r `bright yellow`User Requesting Is `bright white`: `bright cyan`%s",
              requester.c_str());
    od_printf("\n\r `bright yellow`Requesting Filename`bright white`: `bright cyan`%s",
              file.c_str());
    od_printf(
        "\n\r `bright yellow`Date Requested Was `bright white`: `bright cyan`%d`bright "
        "white`/`bright cyan`%d`bright white`/`bright cyan`%d",
        month, day, year);
    od_printf(
        "\n\r\n\r `bright blue`(`bright white`S`bright blue`)`bright yellow`kip Slips  `bright "
        "blue`(`bright white`C`bright blue`)`bright yellow`ontinue `bright white`:");
  } else {
    od_printf("\n\r Found User Request, Record #[%-2d]", slot);
    od_printf("\n\r \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
              "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
    od_printf("\n\r User Requesting Is : %s", requester.c_str());
    od_printf("\n\r Requesting Filename: %s", file.c_str());
    od_printf("\n\r Date Requested Was : %d/%d/%d", year, month, day);
    od_printf("\n\r\n\r (S)kip Slips (C)ontinue :");
  }
}

// One request in the upload walk, in the same words for both forms.
void show_upload_request(int slot, const SlipRecord& r) {
  od_printf(
      "\n\r\n\r `bright yellow`Uploading Requests`bright white`, `bright yellow`Record #`bright "
      "blue`[`bright white`%-2d`bright blue`]",
      slot);
  od_printf("\n\r `bright cyan`\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  od_printf("\n\r `bright yellow`User Requesting Is `bright white`: `bright cyan`%s",
            od_harmless(slip_requester(r)).c_str());
  od_printf("\n\r `bright yellow`Requesting Filename`bright white`: `bright cyan`%s",
            od_harmless(slip_file(r)).c_str());
  od_printf(
      "\n\r `bright yellow`Date Requested Was `bright white`: `bright cyan`%d`bright "
      "white`/`bright cyan`%d`bright white`/`bright cyan`%d",
      r.Month.get(), r.Day.get(), r.Year.get());
  od_printf(
      "\n\r\n\r `bright blue`(`bright white`U`bright blue`)`bright yellow`pload `bright "
      "blue`(`bright white`C`bright blue`)`bright yellow`ontinue `bright white`:");
}

void show_file_menu() {
  // The screen is cleared on every pass of the menu loop, so a message that has to be read needs
  // its own pause before control comes back here.
  od_clr_scr();
  // The colour form places its text with cursor moves, while the plain form uses only line breaks
  // and so needs no cursor control from the terminal.
  if (colour_caller()) {
    od_set_attrib(31);
    // The box spans columns 2 to 39 and rows 2 to 5. The cursor calls take the row first: the two
    // menu lines go on rows 3 and 4 from column 3, inside the border, and the command prompt on
    // row 6, below it. A longer menu line must still end before column 39.
    od_draw_box(2, 2, 39, 5);
    od_set_cursor(3, 3);
    od_printf(
        "`bright white blue`[`bright cyan blue`U`bright white blue`]`bright yellow "
        "blue`pload Request    `bright white blue`[`bright cyan blue`F`bright white "
        "blue`]`bright yellow blue`ile Help");
    od_set_cursor(4, 3);
    od_printf(
        "`bright white blue`[`bright cyan blue`C`bright white blue`]`bright yellow "
        "blue`heck Requests    `bright white blue`[`bright cyan blue`Q`bright white "
        "blue`]`bright yellow blue`uit to VNX");
    od_set_cursor(6, 2);
    od_printf(
        "`bright yellow`Files `bright blue`(`bright white`Time `bright cyan`%2d`bright blue`) "
        "`bright yellow`Command`bright white`:`white`",
        od_control.user_timelimit);
  } else {
    od_set_attrib(2);
    od_printf("\n\r VNX File Menu    v1.00");
    od_set_attrib(15);
    od_printf("\n\r \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
              "\xC4\xC4\xC4");
    od_set_attrib(4);
    od_printf("\n\r [U]pload Request   [F]ile Help");
    od_printf("\n\r [C]heck Requests   [Q]uit To VNX");
    od_set_attrib(2);
    od_printf("\n\r\n\r Files (Time %2d) Command:", od_control.user_timelimit);
  }
}

// The upload walk.  True when the file menu goes on, false when it is
// left for the main menu.
bool upload_walk() {
  // Fills the shared Requests table afresh for each walk. Any result but kOk, a read error
  // included, shows the same message and leaves the file menu.
  if (read_requests() != TableRead::kOk) {
    od_set_attrib(15);
    od_printf("\n\r There have been no requests for you...");
    od_sleep(1000);
    return false;
  }
  for (int slot = 0; slot < kSlipSlots; ++slot) {
    const SlipRecord& r = Requests[slot];
    if (!for_caller(r)) continue;
    show_upload_request(slot, r);
    // Enter is accepted too and, like C, goes on to the next request; only U acts on this one.
    char key = od_get_answer("UC\r");
    od_putch(key);
    if (key == 'U') {
      // Both names are copied because r refers into the shared Requests table: the pointers handed
      // to Upload() then stay valid even if the table is read again meanwhile. They are the slip's
      // own text, not the harmless form made for the screen.
      std::string file = slip_file(r);
      std::string requester = slip_requester(r);
      Upload(file.c_str(), requester.c_str(), slot);
      // One upload ends the walk, whatever became of it. Later requests are not offered until the
      // caller comes back to the file menu and starts again from slot 0.
      return false;
    }
  }
  // Reached when each matching request was passed over, and also when none was found for the
  // caller.
  od_set_attrib(12);
  od_printf("\n\r End of request's database...");
  od_printf("\n\r Press any key to continue...");
  // Waits for a key, as returning true makes File_Menu() clear the screen at once.
  od_get_key(true);
  return true;
}

}  // namespace

void Read_Requests() {
  if (read_requests() != TableRead::kOk) {
    od_set_attrib(15);
    od_printf("\n\r There have been no requests...");
    od_sleep(1000);
  } else {
    for (int slot = 0; slot < kSlipSlots; ++slot) {
      const SlipRecord& r = Requests[slot];
      if (!for_caller(r)) continue;
      show_request(slot, r);
      // Both strings hold the same two keys. Enter is not among them, unlike in the upload walk.
      char key = od_get_answer(colour_caller() ? "SC" : "CS");
      od_putch(key);
      // The key comes back as it is listed, so a typed "s" also matches here. C simply lets the
      // loop go on to the next slot.
      if (key == 'S') break;
    }
  }
  // Printed on every path: after a failed read, after a skip, and when no request was for the
  // caller.
  od_printf("\n\r Search completed...");
}

// Redraws the menu after each command until Q is chosen or the upload walk asks to leave. Both
// ways out return to whoever called.
void File_Menu() {
  for (;;) {
    show_file_menu();
    char key = od_get_answer("UCQF");
    od_putch(key);
    switch (key) {
      case 'F':
        File_Help();
        break;
      case 'Q':
        return;
      case 'C':
        Read_Requests();
        break;
      case 'U':
        // False means the table could not be read or an upload was started; true means the walk
        // reached its end and the menu is shown again.
        if (!upload_walk()) return;
        break;
    }
  }
}
