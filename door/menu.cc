// The main menu: shows the commands, runs the one the caller picks, and
// shows the menu again, until the caller leaves with G or D.

#include "door/display.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

// The menu's keys, in the order the answer list takes them.
const char kCommandKeys[] = "P?HGICLEVTSRYFD";

// Both ways out, G and D, hand od_exit this same value.
constexpr int kExitErrorlevel = 10;

void show_colour_menu() {
  static const char* const kRows[] = {
      "`bright white blue`[`bright cyan blue`L`bright white blue`]`bright yellow blue`oad "
      "Listings   `bright white blue`[`bright cyan blue`V`bright white blue`]`bright yellow "
      "blue`iew Listing   `bright white on blue`[`bright cyan blue`C`bright white "
      "blue`]`bright yellow blue`reate Listing",
      "`bright white blue`[`bright cyan blue`E`bright white blue`]`bright yellow blue`dit "
      "Listing    `bright white blue`[`bright cyan blue`S`bright white blue`]`bright yellow "
      "blue`earch User    `bright white on blue`[`bright cyan blue`Y`bright white "
      "blue`]`bright yellow blue`our Slips",
      "`bright white blue`[`bright cyan blue`P`bright white blue`]`bright yellow blue`age "
      "SysOp      `bright white blue`[`bright cyan blue`H`bright white blue`]`bright yellow "
      "blue`elp           `bright white on blue`[`bright cyan blue`?`bright white "
      "blue`]`bright yellow blue`Re-Display",
      "`bright white blue`[`bright cyan blue`T`bright white blue`]`bright yellow blue`oggle "
      "Pause    `bright white blue`[`bright cyan blue`I`bright white blue`]`bright yellow "
      "blue`nformation    `bright white blue`[`bright cyan blue`D`bright white blue`]`bright "
      "yellow blue`isconnect",
      "`bright white blue`[`bright cyan blue`R`bright white blue`]`bright yellow blue`equest "
      "File    `bright white blue`[`bright cyan blue`G`bright white blue`]`bright yellow "
      "blue`o To BB's     `bright white blue`[`bright cyan blue`F`bright white blue`]`bright "
      "yellow blue`ile's Menu",
  };
  od_set_attrib(31);
  od_draw_box(2, 2, 54, 8);
  // The box spans rows 2 to 8, so the five entries land on rows 3 to 7. Each shows 51 characters
  // once its colour codes are taken out, which fills columns 3 to 53 between the borders; a longer
  // text would overwrite the right border.
  for (int i = 0; i < 5; ++i) {
    od_set_cursor(3 + i, 3);
    // The row is an argument and not the format, so a percent sign in a row's text would not be
    // taken for a conversion.
    od_printf("%s", kRows[i]);
  }
  od_set_attrib(7);
  // The cursor is still on row 7 after the last entry. Two line feeds bring the prompt to row 9,
  // just below the bottom border.
  od_printf(
      "\n\r\n\r `bright yellow`VNX `bright blue`(`bright white`Time `bright cyan`%2d`bright "
      "blue`) `bright yellow`Command`bright white`:`white`",
      od_control.user_timelimit);
}

void show_plain_menu() {
  od_set_attrib(2);
  od_printf("\n\r Vornix  v1.00");
  od_set_attrib(15);
  od_printf("\n\r \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  od_set_attrib(4);
  od_printf("\n\r [L]oad Listings   [V]iew Listing   [C]reate Listing");
  od_printf("\n\r [E]dit Listing    [S]earch User    [Y]our Slips");
  od_printf("\n\r [P]age SysOp      [H]elp           [?]Re-Display");
  od_printf("\n\r [T]oggle Pause    [I]nformation    [D]isconnect");
  od_printf("\n\r [R]equest File    [G]o To BB's     [F]ile's Menu");
  od_set_attrib(2);
  // The width of 2 keeps the prompt steady when the time left has a single digit: 7 prints as "
  // 7".
  od_printf("\n\r\n\r VNX (Time %2d) Command:", od_control.user_timelimit);
}

// Leaves the door through the exit screen; D drops the line after a key.
[[noreturn]] void leave(bool hang_up) {
  // Paging is turned off first, so a caller who switched it on with T does not get page prompts
  // within the exit screen.
  od_control.page_pausing = 0;
  // One byte more than the field, because a field filled to its last byte has no zero of its own.
  char exit_file[sizeof Config.ExitFile + 1];
  field_text(Config.ExitFile, sizeof Config.ExitFile, exit_file);
  od_send_file(exit_file);
  // The wait lets the caller read the exit screen before the line drops.
  if (hang_up) od_get_key(true);
  od_exit(kExitErrorlevel, hang_up);
}

}  // namespace

// The loop has no way out of its own: it ends only through leave(), which is why the function can
// be marked as never returning.
[[noreturn]] void Run_Main() {
  for (;;) {
    od_clr_scr();
    if (colour_caller()) {
      show_colour_menu();
    } else {
      show_plain_menu();
    }
    // A new command needs its key in kCommandKeys as well as a case below; with only one of the
    // two it could not be picked or would do nothing.
    char key = od_get_answer(kCommandKeys);
    od_printf("%c", key);
    switch (key) {
      case 'L': Load_Database(); break;
      case 'V': View_Files(); break;
      case 'C': Create(); break;
      case 'E': Edit_Listing(); break;
      case 'S': Search_User(); break;
      case 'Y': View_Slips(); break;
      case 'P': od_page(); break;
      case 'H': Help(); break;
      // Nothing to do here, since the next pass of the loop draws the menu again.
      case '?': break;
      case 'T': od_control.page_pausing = od_control.page_pausing ? 0 : 1; break;
      case 'I': Info(); break;
      // No break is needed: leave() does not return, so control cannot run on into the next case.
      case 'D': leave(true);
      case 'R': Request_File(); break;
      case 'G': leave(false);
      case 'F': File_Menu(); break;
    }
  }
}
