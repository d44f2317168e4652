// Requesting a file: the main menu's R.  The caller picks a list owner,
// may look at the owner's list, and names files; a file already in the
// working directory is offered at once, any other name becomes a request
// slip in REQUESTS.DAT for the owner to answer.

#include <cstring>
#include <string>

#include "base/text.h"
#include "door/display.h"
#include "door/file_log.h"
#include "door/file_rules.h"
#include "door/owner_directory.h"
#include "door/slips_file.h"
#include "door/table_file.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

// Shows every used entry as its own block, pausing after lists 8 and 15.
void show_owners() {
  od_printf("\n\r");
  // Counts as the caller will type it, from 1; the entry for list 3 is slot 2.
  for (int number = 1; number <= kOwnerSlots; ++number) {
    if (owner_empty(number - 1)) continue;
    od_set_attrib(15);
    od_printf("\n\r List #   Owner Of List");
    od_set_attrib(14);
    od_printf("\n\r \xC4\xC4\xC4\xC4\xC4\xC4  \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
    od_set_attrib(11);
    // The name comes from the data file, and od_printf acts on colour codes inside text, so it
    // goes through od_harmless first.
    od_printf("\n\r   %d      %s", number, od_harmless(owner_name(number - 1)).c_str());
    od_sleep(200);
    if (number == 8 || number == 15) {
      od_printf(" Pauseing, Press any key...");
      od_get_key(true);
    }
  }
}


// Shown from two places in Write_Request: when the first look finds the table full, and when the
// last slot went to another node while the caller was typing.
void full_notice() {
  od_set_attrib(12);
  od_printf("\n\r All 50 request slots have been filled,");
  od_printf("\n\r Try back later to try your request...");
  od_set_attrib(15);
  od_printf("\n\r Press any key to continue...");
  od_get_key(true);
}

}  // namespace

// Works down a chain of refusals (quit, no directory, bad list number, the caller's own list) and
// reaches Write_Request only with a used slot of another owner. Every branch comes out at the key
// prompt at the end.
void Request_File() {
  char key =
      ask("LQ", kNoAttr,
          "\n\r\n\r You are requesting file, Choose Request"
          "\n\r option (L)ist (Q)uit :",
          "\n\r\n\r `bright yellow`You are requesting file`bright white`, `bright yellow`Choose "
          "Request"
          "\n\r `bright yellow`option `bright blue`(`bright white`L`bright blue`)`bright "
          "yellow`ist `bright blue`(`bright white`Q`bright blue`)`bright yellow`uit `bright "
          "white`:");
  if (key == 'Q') {
    od_printf("\n\r No request data recorded/saved...");
  } else if (load_owner_directory() != TableRead::kOk) {
    od_set_attrib(9);
    od_printf("\n\r File Database was not found, may not exist...");
    od_set_attrib(7);
  } else {
    show_owners();
    styled(kNoAttr, "\n\r\n\r Which 'List #' to request from? ",
           "\n\r\n\r `bright yellow`Which `bright white`'`bright yellow`List #`bright white`' "
           "`bright yellow`to request from`bright white`? ");
    // The slot (from 0) of a used entry, or -1.
    int number = read_list_number();
    // The test for 0 must come first: with it, owner_empty is never asked about slot -1. Typing 3
    // gives slot 2 when list 3 has an owner, else -1.
    int slot = number == 0 || owner_empty(number - 1) ? -1 : number - 1;
    if (slot < 0) {
      od_printf("\n\r Invalid Choice....");
      od_sleep(1000);
    } else if (same_name(owner_name(slot), od_control.user_name)) {
      od_set_attrib(14);
      od_printf("\n\r You cannot request a file from yourself...");
      od_set_attrib(15);
      od_sleep(700);
    } else {
      // Enter is accepted too, and since only N is tested below, it counts as yes.
      char view = ask("YN\r", kNoAttr, "\n\r Would you like to view the list? (Y/n):",
                      "\n\r `bright yellow`Would you like to view the list`bright white`? `bright "
                      "blue`(`bright white`Y`bright yellow`/`bright white`n`bright blue`)`bright "
                      "white`:");
      if (view == 'N') {
        Write_Request(slot);
      } else {
        // The list file is the one UFiles names for the slot, whatever
        // the entry's ListFile holds.
        if (!od_list_files(UFiles[slot])) {
          od_printf("\n\r User does not have any files in listing...");
        } else {
          // Reached only when the list could be shown. A caller who declined to view it goes
          // straight to the request above.
          Write_Request(slot);
        }
      }
    }
  }
  // Write_Request also returns to this point, whatever became of the request.
  od_set_attrib(15);
  od_printf("\n\r\n\r Press any key to continue...");
  od_get_key(true);
}

// Each pass of the loop takes one file name and writes at most one slip; the loop repeats only
// after a slip was written. Uses the FData that Request_File loaded.
void Write_Request(int ownerSlot) {
  // owner_name indexes FData without a check, so the range is settled here.
  if (ownerSlot < 0 || ownerSlot >= kOwnerSlots) return;
  for (;;) {
    // A first look, so a full table is told before the caller types; the
    // slot itself is taken when the request is written.
    if (read_requests() == TableRead::kOk && lowest_free_slot(Requests) < 0) {
      // Only a table that was read and has no free slot ends here. A missing file passes the first
      // look, because add_slip can create it.
      full_notice();
      return;
    }
    SlipRecord request;
    // The record is stored and compared byte by byte, so the bytes behind the short texts must be
    // set as well.
    std::memset(&request, 0, sizeof request);
    std::string owner = owner_name(ownerSlot);

    styled(11, "\n\r Enter File To Request:",
           "\n\r `bright yellow`Enter File To Request`bright white`:`bright blue`");
    // Room for the 13 characters asked for and the closing zero.
    char typed[14];
    od_input_str(typed, 13, ' ', 127);
    // The name is put in capitals before the check, so the search, the slip and the log all use
    // the same spelling.
    std::string name = ascii_upper(typed);
    NameCheck check = check_traffic_name(name);
    if (check == NameCheck::kEmpty) {
      od_printf("\n\r No filename given to record...");
      return;
    }
    if (check != NameCheck::kOk) {
      refuse_name(check);
      return;
    }
    // Zero means the file is already here. No slip is written then, even if the caller declined
    // the download.
    if (Scan(name.c_str()) == 0) {
      od_get_key(true);
      return;
    }

    fill_slip(&request, od_control.user_name, owner.c_str(), name.c_str());
    // add_slip writes through both pointers without testing them, so they are passed although this
    // function has no further use for the values.
    int slot = 0;
    bool created = false;
    // add_slip reads the table again under its lock, so requests that other nodes wrote while this
    // caller was typing are kept. It can therefore still report a full table after the first look
    // found room.
    SlipAdd added = add_slip(kRequestFileName, Requests, request, &slot, &created);
    // Logged before the result is examined, so attempts that failed are recorded along with those
    // that worked.
    log_request(name, owner, added);
    if (added == SlipAdd::kFull) {
      full_notice();
      return;
    }
    if (added != SlipAdd::kAdded) {
      table_write_failed(kRequestFileName);
      return;
    }

    char again = ask("YN\r", kNoAttr,
                     "\n\r\n\r Sending Request Slip To Owner..."
                     "\n\r Request Another? (Y/n):",
                     "\n\r\n\r `bright yellow`Sending Request Slip To Owner`bright white`..."
                     "\n\r `bright yellow`Request Another`bright white`? `bright blue`(`bright "
                     "white`Y`bright yellow`/`bright white`n`bright blue`)`bright yellow`:");
    // Y and Enter both go round again, for the same owner.
    if (again == 'N') return;
  }
}

// Returns 0 when the file was found and 1 when it was not; Write_Request goes on to make a slip
// only on 1.
int Scan(const char* name) {
  std::string found = find_traffic_file(name);
  if (!found.empty()) {
    styled(kNoAttr,
           "\n\r Found File [ %s ], Requested file already exist's,"
           "\n\r Would you like to download file (Y/n):",
           "\n\r `bright yellow`Found File `bright blue`[ `bright white`%s `bright "
           "blue`]`bright white`, `bright yellow`Requested file already exist`bright "
           "white`'`bright yellow`s,"
           "\n\r `bright yellow`Would you like to download file `bright blue`(`bright "
           "white`Y`bright yellow`/`bright white`n`bright blue`)`bright white`:",
           od_harmless(found).c_str());
    char answer = od_get_answer("YN\r");
    // The first argument is where Request_SlipsFunc passes a slip's slot; no slip is involved
    // here, so it is 0. The name passed is the one the search returned, not the one typed.
    if (answer != 'N') Download(0, found.c_str(), 'H');
    return 0;
  }
  styled(kNoAttr,
         "\n\r No File Match's Found For [ %s ]"
         "\n\r Press any key to continue...",
         "\n\r `bright yellow`No File Match's Found For `bright blue`[ `bright white`%s "
         "`bright blue`]"
         "\n\r `bright white`Press any key to continue...",
         od_harmless(name).c_str());
  // The caller acknowledges the miss here, before Write_Request records the request.
  od_get_key(true);
  return 1;
}
