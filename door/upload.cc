// The upload that answers a request: the owner sends the file through DSZ
// into the working directory, a return slip for the requester goes into
// SLIPS.DAT, and the request leaves REQUESTS.DAT.
//
// Nothing is written for a transfer that did not complete: the slip is
// written only when the file is there, and the request stays until its
// slip is.  A file already in the working directory (uploaded for another
// requester, or put there by the sysop) is not sent again.  A request is
// answered once: the same owner on two nodes gets one return slip written,
// and the other node is told the request was already answered.
//
// A ZModem upload goes on from what an earlier try left of the file
// (common/partial_uploads.h), unless a request to another owner names a
// file of the same name: those bytes may be that owner's, and are dropped.

#include <cstring>
#include <string>

#include "base/text.h"
#include "door/display.h"
#include "door/file_log.h"
#include "door/file_rules.h"
#include "door/slips_file.h"
#include "door/transfer.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

bool file_present(const std::string& name) { return !find_traffic_file(name).empty(); }

void press_any_key() {
  od_printf("\n\r Press any key to continue...");
  od_get_key(true);
}

// Answers request `slot`, which the caller was shown as `shown`: writes
// the return slip for `requester` and removes the request, both under the
// request table's lock, so that the same owner answering on another node
// at the same moment cannot write a second slip or remove a request that
// has taken the slot since.  Whatever is shown to the caller comes after
// the locks are let go.
void answer_request(int slot, const SlipRecord& shown, const std::string& file,
                    const std::string& requester) {
  std::string file_caps = ascii_upper(file);
  std::string requester_caps = ascii_upper(requester);
  SlipRecord slip;
  fill_slip(&slip, requester_caps.c_str(), od_control.user_name, file_caps.c_str());
  // The slip that creates SLIPS.DAT keeps the requester's letter case.
  SlipRecord first;
  fill_slip(&first, requester.c_str(), od_control.user_name, file_caps.c_str());
  int slip_slot = 0;
  bool created = false;
  SlipAdd added = SlipAdd::kFailed;
  SlipRemove removed = SlipRemove::kFailed;
  bool stands = false;
  {
    TableLock requests_lock(kRequestFileName);
    SlipRecord now[kSlipSlots];
    stands = read_table(kRequestFileName, now, kSlipFileSize) == TableRead::kOk &&
             std::memcmp(&now[slot], &shown, sizeof shown) == 0;
    if (stands) {
      // The file is looked for under the slip table's lock: a download
      // that deletes a file decides under the same lock.
      added = add_slip(kSlipFileName, RSlips, slip, &slip_slot, &created,
                       [&] { return file_present(file); }, &first);
      if (added == SlipAdd::kAdded) {
        removed = remove_slip_locked(kRequestFileName, Requests, slot, &shown);
      }
    }
  }
  if (!stands) {
    tell_already_answered(kRequestFileName);
    press_any_key();
    return;
  }
  switch (added) {
    case SlipAdd::kAdded:
      break;
    case SlipAdd::kRefused:
      od_printf("\n\r File [%s] is not in the door's directory, no slip written...",
                od_harmless(file_caps).c_str());
      od_printf("\n\r The request stays for another try...");
      press_any_key();
      return;
    case SlipAdd::kFull:
      od_set_attrib(12);
      od_printf("\n\r All 50 return slips are in use, no slip written...");
      od_printf("\n\r The request and the file stay for a later upload...");
      od_set_attrib(15);
      press_any_key();
      return;
    case SlipAdd::kFailed:
      table_write_failed(kSlipFileName);
      od_printf("\n\r The request stays for another try...");
      press_any_key();
      return;
  }
  if (created) {
    styled(kNoAttr,
           "\n\r Creating completed request slip of [%s] for [%s]"
           "\n\r Press any key to continue...",
           "\n\r `bright yellow`Creating completed request slip of `bright blue`[`bright "
           "white`%s`bright blue`] `bright yellow`for `bright blue`[`bright white`%s`bright "
           "blue`]"
           "\n\r `bright yellow`Press any key to continue`bright white`...",
           od_harmless(file_caps).c_str(), od_harmless(requester_caps).c_str());
    od_set_attrib(15);
    od_get_key(true);
  } else {
    styled(kNoAttr, "\n\r Creating completed request slip of [%s] for [%s]",
           "\n\r `bright yellow`Creating completed request slip of `bright blue`[`bright "
           "white`%s`bright blue`] `bright yellow`for `bright blue`[`bright white`%s`bright "
           "blue`]",
           od_harmless(file_caps).c_str(), od_harmless(requester_caps).c_str());
    od_set_attrib(15);
    od_printf("\n\r Completed Information Slip... FC=%d", slip_slot);
    press_any_key();
  }
  // The slip is written; a request that could not be removed is told of.
  if (removed != SlipRemove::kRemoved) table_write_failed(kRequestFileName);
}

}  // namespace

void Upload(const char* fileName, const char* requester, int slot) {
  if (slot < 0 || slot >= kSlipSlots) return;
  // The request as the caller was shown it: only that record is answered.
  const SlipRecord shown = Requests[slot];
  std::string file = fileName;
  if (!slot_still_holds(kRequestFileName, slot, shown)) {
    tell_already_answered(kRequestFileName);
    press_any_key();
    return;
  }
  if (check_traffic_name(file) != NameCheck::kOk) {
    od_printf("\n\r\n\r The request names [%s], a file that cannot be received here...",
              od_harmless(file).c_str());
    press_any_key();
    return;
  }
  if (caller_is_sysop()) {
    od_printf("\n\r\n\r Local User Uploading....");
    FileEvent("upload", file).text("for", requester).word("protocol", "local").bytes_of(file).ok();
    od_sleep(300);
  } else if (file_present(file)) {
    od_printf("\n\r\n\r File [%s] is already here, no transfer needed...",
              od_harmless(file).c_str());
    FileEvent("upload", file).text("for", requester).bytes_of(file).outcome("ok", "already here");
  } else {
    char protocol = choose_protocol("\n\r ...Transfer Procotols...");
    if (protocol == 'a' || protocol == 'A') {
      FileEvent("upload", file).text("for", requester).outcome("declined", "at the protocol choice");
      Kill_Notice(slot, shown);
      return;
    }
    styled(kNoAttr, "\n\r\n\r Begin transfer of [%s] Now... [CTRL]-[X] to abort\n\r",
           "\n\r\n\r `bright yellow`Begin transfer of `bright blue`[`bright white`%s`bright "
           "blue`] `bright yellow`Now`bright white`... `bright blue`[`bright white`CTRL`bright "
           "blue`]`bright yellow`-`bright blue`[`bright white`X`bright blue`] `bright yellow`to "
           "abort\n\r",
           od_harmless(file).c_str());
    drop_partial_upload_of_others(file, od_control.user_name);
    bool sent = logged_transfer(Transfer::kUpload, protocol, file, "for", requester);
    od_sleep(1000);
    if (!sent || !file_present(file)) {
      od_printf("\n\r\n\r Transfer of [%s] was not completed, no slip written...",
                od_harmless(file).c_str());
      od_printf("\n\r The request stays for another try...");
      press_any_key();
      return;
    }
  }
  answer_request(slot, shown, file, requester);
}
